/*
 * Checks tollen::host::photo_cut_short against JPEG and PNG files built in memory by the test
 * helpers. It must refuse each file cut after any byte, or padded with zeros after a cut. It must
 * accept whole files, bytes after the end, damage inside the picture, a wrong CRC on an ancillary
 * chunk, and files of other kinds. The small helpers below make a JPEG, cut a byte vector short
 * and join two vectors.
 */
#include "src/photo_structure.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/jpeg_files.hpp"
#include "tests/png_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tollen::host::photo_cut_short;

// Each kind sets one encoder option in jpeg: progressive scans, or a restart interval of 1.
enum class JpegKind { baseline, progressive, restarts };

// A small JPEG of noise, with an APP1 segment holding `app1` after its start when given.
Bytes jpeg(JpegKind kind, const Bytes& app1 = {}) {
    tollen::test::JpegSettings settings{.progressive = kind == JpegKind::progressive,
                                        .restart_interval = kind == JpegKind::restarts ? 1U : 0U};
    if (!app1.empty()) {
        // JPEG_APP0 + 1 is the APP1 marker code; the payload bytes are carried as a string.
        settings.markers.push_back({.code = JPEG_APP0 + 1, .payload = std::string(app1.begin(), app1.end())});
    }
    return tollen::test::encode_with(tollen::test::noise(48, 32), settings);
}

// length must not exceed bytes.size(), or the iterator arithmetic runs past the end.
Bytes prefix(const Bytes& bytes, std::size_t length) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
}

Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(PhotoStructure, TakesEachWholeJpegAndRefusesItCutAfterAnyByte) {
    for (const auto kind : {JpegKind::baseline, JpegKind::progressive, JpegKind::restarts}) {
        const auto whole = jpeg(kind);
        EXPECT_FALSE(photo_cut_short(whole)) << static_cast<int>(kind);
        // Cuts start at 3 because a bare two-byte start marker {0xff, 0xd8} is left to the
        // decoder, as the last test shows.
        for (std::size_t length = 3; length < whole.size(); ++length) {
            ASSERT_TRUE(photo_cut_short(prefix(whole, length)))
                << static_cast<int>(kind) << " cut at " << length;
        }
    }
}

TEST(PhotoStructure, TellsBytesAfterAJpegsEndFromZerosAfterItsCut) {
    const auto whole = jpeg(JpegKind::baseline);
    EXPECT_FALSE(photo_cut_short(joined(whole, Bytes{'m', 'o', 'r', 'e'})));
    const auto half = whole.size() / 2;
    // The zeros make the file as long as the whole one, so only its contents can show the cut.
    EXPECT_TRUE(photo_cut_short(joined(prefix(whole, half), Bytes(whole.size() - half, 0))));
}

TEST(PhotoStructure, DoesNotTakeTheEndOfAnExifThumbnailForThePicturesEnd) {
    // "Exif\0\0" followed by a whole JPEG puts a thumbnail, with its own end marker, inside the
    // outer picture's APP1 segment.
    const Bytes exif = joined(Bytes{'E', 'x', 'i', 'f', 0, 0}, jpeg(JpegKind::baseline));
    const auto whole = jpeg(JpegKind::progressive, exif);
    EXPECT_FALSE(photo_cut_short(whole));
    // Dropping the last 200 bytes cuts the outer picture but leaves the thumbnail's end marker in
    // place.
    EXPECT_TRUE(photo_cut_short(prefix(whole, whole.size() - 200)));
}

TEST(PhotoStructure, LeavesAJpegDamagedInsideToTheDecoder) {
    auto damaged = jpeg(JpegKind::baseline);
    // Flipping bits 40 bytes before the end damages the data without shortening the file.
    damaged[damaged.size() - 40] ^= 0x55U;
    EXPECT_FALSE(photo_cut_short(damaged));
}

TEST(PhotoStructure, TakesAWholePngAndRefusesItCutAfterAnyByte) {
    const auto whole = tollen::test::write_png(
        {.width = 9, .height = 5, .colour = PNG_COLOR_TYPE_RGB_ALPHA, .rows = Bytes(9 * 5 * 4, 0x5a)});
    EXPECT_FALSE(photo_cut_short(whole));
    // Cuts start at 8, the end of the PNG signature.
    for (std::size_t length = 8; length < whole.size(); ++length) {
        ASSERT_TRUE(photo_cut_short(prefix(whole, length))) << "cut at " << length;
    }
}

TEST(PhotoStructure, JudgesAPngByItsChunks) {
    using tollen::test::png_chunk;
    using tollen::test::png_chunk_at;
    using tollen::test::with_png_chunk;
    const auto whole =
        with_png_chunk(tollen::test::write_png({.width = 4, .height = 2, .rows = Bytes(4 * 2 * 3, 7)}),
                       png_chunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}));
    const auto wrong_crc = [&whole](std::string_view type) {
        auto bytes = whole;
        const auto at = png_chunk_at(bytes, type);
        // A chunk is a 4-byte length, a 4-byte type, then the data, so at + 8 + length is the
        // first CRC byte. This takes at as the offset of the chunk's length field.
        bytes[at + 8 + tollen::test::be32_at(bytes, at)] ^= 1U;
        return bytes;
    };
    // Cutting at the offset where IEND starts keeps every other chunk whole.
    const auto without_iend = prefix(whole, png_chunk_at(whole, "IEND"));
    // IHDR's length made 0xff00000d: far more than the file holds.
    auto overlong = whole;
    // Offset 8 is the first byte of IHDR's length, just after the signature.
    overlong[8] = 0xff;
    const struct {
        std::string name;
        Bytes bytes;
        bool refused;
    } cases[] = {
        {"a whole PNG", whole, false},
        {"bytes after IEND", joined(whole, Bytes{'t', 'a', 'i', 'l'}), false},
        {"a wrong CRC on an ancillary chunk", wrong_crc("tEXt"), false},
        {"a wrong CRC on IHDR", wrong_crc("IHDR"), true},
        {"a wrong CRC on IDAT", wrong_crc("IDAT"), true},
        {"a wrong CRC on IEND", wrong_crc("IEND"), true},
        {"no IEND", without_iend, true},
        {"zeros after a cut", joined(prefix(whole, 40), Bytes(40, 0)), true},
        {"a chunk declaring more than the file holds", overlong, true},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(photo_cut_short(test_case.bytes), test_case.refused) << test_case.name;
    }
}

TEST(PhotoStructure, LeavesOtherFilesToTheDecoder) {
    // The count 16 is needed because the literal holds NUL bytes, which would otherwise end the
    // string.
    const std::string webp("RIFF\0\0\0\0WEBPVP8 ", 16);
    for (const auto& bytes : {Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'},
                              Bytes(webp.begin(), webp.end()), Bytes{}, Bytes{0xff, 0xd8}}) {
        EXPECT_FALSE(photo_cut_short(bytes));
    }
}

}  // namespace
