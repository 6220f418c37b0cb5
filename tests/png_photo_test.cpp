/*
 * Checks the host's PNG decoding and encoding against a model of the page's reader and against
 * libpng. Most tests build a PngSpec with varied and its helpers, have libpng write it through
 * tests/png_files.hpp, run it through host::decode_png or the photo conversions, and compare
 * pixels with page_pixel. plain_png writes files by hand so that row filters, IDAT splits and the
 * length of the inflated data can be chosen freely, and expect_decoded_as_libpng_decodes requires
 * decode_png and decode_png_with_libpng to agree on pixels or on the refusal. Other tests cover
 * stop tokens, the refusal kinds for damaged files and for files left to the page, and the memory
 * a refusal may take.
 */
#include "src/png_photo.hpp"

#include <gtest/gtest.h>
#include <webp/decode.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "src/photo_conversion.hpp"
#include "tests/allocation_meter.hpp"
#include "tests/png_files.hpp"

namespace tollen {
namespace {

using shell::Bytes;
using test::PngSpec;

// The RGBA a pixel of `spec` is as the page's reader (web/tools/image/pngReader.ts) gives it: 16-bit
// samples their high byte, samples of under 8 bits scaled to 8, grey as RGB, a palette's colour and alpha
// (255 past its tRNS, black past its colours), alpha 0 where a grey or RGB pixel is the transparent colour
// at the file's own depth.
std::array<int, 4> page_pixel(const PngSpec& spec, std::uint32_t x, std::uint32_t y) {
    // Samples a pixel has: a palette index and a grey level are each one sample.
    const int channels = spec.colour == PNG_COLOR_TYPE_RGB          ? 3
                         : spec.colour == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : spec.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                    : 1;
    // Bytes a row holds, its samples packed at `depth` bits and rounded up to a whole byte, with
    // no filter byte, since spec.rows is libpng's unfiltered input: grey 1-bit, 23 wide, gives (23
    // × 1 × 1 + 7) / 8 = 3 bytes.
    const std::size_t stride = (std::size_t{spec.width} * channels * spec.depth + 7) / 8;
    // The raw sample at the file's depth; nothing is scaled here, so transparent-colour checks can
    // compare whole samples.
    const auto sample = [&](int channel) {
        const std::size_t index = std::size_t{x} * channels + channel;
        const auto* row = spec.rows.data() + stride * y;
        if (spec.depth == 16) {
            // A 16-bit sample is two bytes, high byte first.
            return (row[index * 2] << 8) | row[index * 2 + 1];
        }
        if (spec.depth == 8) {
            return int{row[index]};
        }
        // Samples under 8 bits sit from each byte's high bit down: at depth 2, sample 5 starts at
        // bit 10, so byte 1 is shifted right by 8 − 2 − 2 = 4 and masked with 3.
        const std::size_t bit = index * spec.depth;
        return (row[bit / 8] >> (8 - spec.depth - static_cast<int>(bit % 8))) & ((1 << spec.depth) - 1);
    };
    // To 8 bits: a 16-bit sample keeps its high byte, and one under 8 bits scales by 255 over its
    // largest value, truncating: 4-bit 5 gives 5 × 255 / 15 = 85, 2-bit 1 gives 85, 1-bit 1 gives
    // 255.
    const auto narrow = [&](int value) {
        return spec.depth == 16 ? value >> 8 : spec.depth < 8 ? value * 255 / ((1 << spec.depth) - 1) : value;
    };
    std::array<int, 4> samples{};
    // Starts true only when grey or RGB has a tRNS colour; a palette's tRNS holds alphas instead,
    // and those are handled in its case below.
    bool keyed = !spec.transparency.empty() &&
                 (spec.colour == PNG_COLOR_TYPE_GRAY || spec.colour == PNG_COLOR_TYPE_RGB);
    for (int channel = 0; channel < channels; ++channel) {
        samples[channel] = sample(channel);
        // Each channel is compared at full depth before narrowing, so a single mismatching channel
        // clears the key; this is why 0x1299 stays opaque against a key of 0x1234 although both
        // narrow to 0x12.
        if (keyed && samples[channel] !=
                         ((spec.transparency[channel * 2] << 8) | spec.transparency[channel * 2 + 1])) {
            keyed = false;
        }
    }
    switch (spec.colour) {
        case PNG_COLOR_TYPE_PALETTE: {
            // An index past the palette gives black, and one past the tRNS alphas gives 255: with
            // alphas {0, 128, 255, 17}, entry 3 has alpha 17 and entry 4 has 255.
            const auto entry = static_cast<std::size_t>(samples[0]);
            const bool known = entry * 3 + 2 < spec.palette.size();
            const int alpha = entry < spec.transparency.size() ? spec.transparency[entry] : 255;
            return {known ? spec.palette[entry * 3] : 0, known ? spec.palette[entry * 3 + 1] : 0,
                    known ? spec.palette[entry * 3 + 2] : 0, alpha};
        }
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            const int grey = narrow(samples[0]);
            return {grey, grey, grey,
                    spec.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? narrow(samples[1]) : (keyed ? 0 : 255)};
        }
        default:
            // RGB and RGBA: only RGBA carries alpha; RGB is transparent only where all three
            // samples equal the key.
            return {narrow(samples[0]), narrow(samples[1]), narrow(samples[2]),
                    channels == 4 ? narrow(samples[3]) : (keyed ? 0 : 255)};
    }
}

// `width` × `height` of `spec`'s kind, its samples varied, bytes from a fixed sequence.
PngSpec varied(int colour, int depth, std::uint32_t width = 23, std::uint32_t height = 17) {
    // Palette and transparency stay empty; the helpers below add them.
    PngSpec spec{.width = width, .height = height, .colour = colour, .depth = depth};
    const int channels = colour == PNG_COLOR_TYPE_RGB          ? 3
                         : colour == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                               : 1;
    // The same row size page_pixel works out, so every byte of every row is filled.
    const std::size_t stride = (std::size_t{width} * channels * depth + 7) / 8;
    // A linear congruential step from a fixed seed, keeping bits 16 to 23 of the state, so every
    // run writes the same bytes and each case is repeatable.
    std::uint32_t state = 99;
    for (std::size_t index = 0; index < stride * height; ++index) {
        state = state * 1103515245U + 12345U;
        spec.rows.push_back(static_cast<std::uint8_t>(state >> 16U));
    }
    return spec;
}

PngSpec with_transparency(PngSpec spec, std::vector<std::uint8_t> transparency) {
    spec.transparency = std::move(transparency);
    return spec;
}

PngSpec interlaced(PngSpec spec) {
    spec.interlaced = true;
    return spec;
}

// A palette of `colours` entries, each colour from its index.
PngSpec with_palette(PngSpec spec, std::size_t colours) {
    // The byte casts wrap modulo 256, so 256 entries still fit; the green byte, 255 − index,
    // differs in every entry.
    for (std::size_t index = 0; index < colours; ++index) {
        spec.palette.insert(spec.palette.end(),
                            {static_cast<std::uint8_t>(index * 7), static_cast<std::uint8_t>(255 - index),
                             static_cast<std::uint8_t>(index * 3 + 1)});
    }
    return spec;
}

// Grey 16-bit samples of which every third is the transparent one, 0x1234.
PngSpec keyed_grey16() {
    auto spec = varied(PNG_COLOR_TYPE_GRAY, 16);
    // A 16-bit sample is two bytes, so stepping six bytes sets every third sample to the key.
    for (std::size_t at = 0; at + 1 < spec.rows.size(); at += 6) {
        spec.rows[at] = 0x12;
        spec.rows[at + 1] = 0x34;
    }
    // 0x1299 has the transparent colour's high byte but is another colour: opaque.
    spec.rows[2] = 0x12;
    spec.rows[3] = 0x99;
    // The key as two bytes, high first, which write_png turns into tRNS's grey sample.
    return with_transparency(spec, {0x12, 0x34});
}

// A case name for SCOPED_TRACE and the spec that is written for it.
struct KindCase {
    const char* label;
    PngSpec spec;
};

// Covers every colour type and each grey depth. The 4-bit key {0, 5} is matched at its raw value
// 5, not at its narrowed 85. The palettes have an entry for every possible index. The 1 × 1
// interlaced file has its only pixel in Adam7's first pass.
std::vector<KindCase> kinds() {
    return {
        {"RGB", varied(PNG_COLOR_TYPE_RGB, 8)},
        {"RGBA", varied(PNG_COLOR_TYPE_RGB_ALPHA, 8)},
        {"RGB 16-bit", varied(PNG_COLOR_TYPE_RGB, 16)},
        {"RGBA 16-bit", varied(PNG_COLOR_TYPE_RGB_ALPHA, 16)},
        {"grey 1-bit", varied(PNG_COLOR_TYPE_GRAY, 1)},
        {"grey 2-bit", varied(PNG_COLOR_TYPE_GRAY, 2)},
        {"grey 4-bit", varied(PNG_COLOR_TYPE_GRAY, 4)},
        {"grey 8-bit", varied(PNG_COLOR_TYPE_GRAY, 8)},
        {"grey 16-bit with a transparent colour", keyed_grey16()},
        {"grey and alpha 16-bit", varied(PNG_COLOR_TYPE_GRAY_ALPHA, 16)},
        {"grey 4-bit with a transparent colour", with_transparency(varied(PNG_COLOR_TYPE_GRAY, 4), {0, 5})},
        {"palette 8-bit with alphas for some",
         with_transparency(with_palette(varied(PNG_COLOR_TYPE_PALETTE, 8), 256), {0, 128, 255, 17})},
        {"palette 2-bit", with_palette(varied(PNG_COLOR_TYPE_PALETTE, 2), 4)},
        {"RGB interlaced", interlaced(varied(PNG_COLOR_TYPE_RGB, 8))},
        {"palette 1-bit interlaced, 1 × 1",
         interlaced(with_palette(varied(PNG_COLOR_TYPE_PALETTE, 1, 1, 1), 2))},
        {"grey and alpha interlaced, 9 × 3", interlaced(varied(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 9, 3))},
    };
}

TEST(PngPhoto, DecodesEveryKindAsThePagesReaderDoes) {
    for (const auto& [label, spec] : kinds()) {
        SCOPED_TRACE(label);
        const auto png = test::write_png(spec);
        // decode_png gives width, height, channels and packed pixels in `rgb`, or a refusal
        // carrying a kind and a reason.
        const auto decoded = host::decode_png(png);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().reason;
        ASSERT_EQ(decoded->width, spec.width);
        ASSERT_EQ(decoded->height, spec.height);
        // Expected channels come from the model: 3 only when every pixel's modelled alpha is 255.
        bool opaque = true;
        for (std::uint32_t y = 0; y < spec.height; ++y) {
            for (std::uint32_t x = 0; x < spec.width; ++x) {
                opaque = opaque && page_pixel(spec, x, y)[3] == 255;
            }
        }
        // RGB where the page's writer would write RGB: every pixel opaque.
        ASSERT_EQ(decoded->channels, opaque ? 3U : 4U);
        for (std::uint32_t y = 0; y < spec.height; ++y) {
            for (std::uint32_t x = 0; x < spec.width; ++x) {
                const auto* pixel =
                    decoded->rgb.data() + (std::size_t{y} * spec.width + x) * decoded->channels;
                // A 3-channel result has no alpha byte, so 255 stands in for it and the whole RGBA
                // can still be compared with the model.
                const std::array<int, 4> got = {pixel[0], pixel[1], pixel[2], opaque ? 255 : pixel[3]};
                ASSERT_EQ(got, page_pixel(spec, x, y)) << "at " << x << ", " << y;
            }
        }
    }
}

// Whether `back`, a PNG read back, holds the pixels of `spec` as the page's reader gives them.
void expect_pixels_of(const PngSpec& spec, const test::ReadBack& back) {
    // The ASSERTs here end only this helper when they fail, as gtest does for a void function; the
    // calling test goes on and reports the failure.
    ASSERT_EQ(back.width, spec.width);
    ASSERT_EQ(back.height, spec.height);
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        for (std::uint32_t x = 0; x < spec.width; ++x) {
            // read_png_rgba asks libpng for RGBA, so every pixel is four bytes, whatever the
            // file's colour type.
            const auto* pixel = back.rgba.data() + (std::size_t{y} * spec.width + x) * 4;
            ASSERT_EQ((std::array<int, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), page_pixel(spec, x, y))
                << "at " << x << ", " << y;
        }
    }
}

// encode_png takes a size, a channel count and a callback that fills row y. The 301 × 7 and 5 ×
// 203 shapes give a wide picture and a tall one.
TEST(PngPhoto, WritesWhatAnotherDecoderReadsBackPixelForPixel) {
    for (const auto& [label, spec] : {KindCase{"opaque", varied(PNG_COLOR_TYPE_RGB, 8, 301, 7)},
                                      KindCase{"with alpha", varied(PNG_COLOR_TYPE_RGB_ALPHA, 8, 5, 203)}}) {
        SCOPED_TRACE(label);
        const std::size_t channels = spec.colour == PNG_COLOR_TYPE_RGB ? 3 : 4;
        // 8-bit samples, so a row is exactly width × channels bytes with no packing.
        const std::size_t stride = spec.width * channels;
        const auto written =
            host::encode_png(spec.width, spec.height, channels, [&](std::uint32_t y, std::uint8_t* row) {
                std::memcpy(row, spec.rows.data() + stride * y, stride);
            });
        ASSERT_TRUE(written.has_value()) << written.error().reason;
        const auto back = test::read_png_rgba(*written);
        ASSERT_TRUE(back.read);
        // The colour type is read from the file's byte 25: 8 signature bytes, 8 bytes of IHDR's
        // length and type, then width, height and depth.
        EXPECT_EQ(back.colour_type, channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA);
        expect_pixels_of(spec, back);
        // The file holds nothing but its header, its data and its end, as the page's writer writes it.
        EXPECT_EQ(test::png_chunk_at(*written, "IEND") + 12, written->size());
        // The first IDAT sits right after the signature (8) and IHDR (12 plus 13 data bytes), so
        // no chunk comes between them.
        EXPECT_EQ(test::png_chunk_at(*written, "IDAT"), 8U + 25U);
    }
}

// The picture's data, inflated by zlib as one stream (its Adler-32 checked): the rows each with its filter
// byte, or nothing when zlib refuses it.
std::optional<std::vector<std::uint8_t>> inflated_data(const Bytes& png, std::size_t filtered_size) {
    // Only the first IDAT is read: a stream spread over several chunks would fail here as cut
    // short.
    const auto data = test::png_chunk_data(png, "IDAT");
    // One spare byte lets a stream that is one byte too long still inflate, so the size check in
    // the test reports it instead of a refusal.
    std::vector<std::uint8_t> rows(filtered_size + 1);
    uLongf size = rows.size();
    // uncompress returns Z_OK only for a whole zlib stream whose Adler-32 matches and whose output
    // fits the buffer.
    if (uncompress(rows.data(), &size, data.data(), data.size()) != Z_OK) {
        return std::nullopt;
    }
    // Trimmed to the bytes actually inflated.
    rows.resize(size);
    return rows;
}

TEST(PngPhoto, DeflatesRunsOfRowsIntoOneStreamThatDecodesPixelForPixel) {
    // Noise (which deflate may store as it is) and smooth colour (which it codes), in one run, a few, one
    // a row, more runs asked for than there are rows, and as many as the picture's size makes.
    auto smooth = varied(PNG_COLOR_TYPE_RGB, 8, 640, 480);
    // Each byte is its pixel's column / 4 plus its row / 3, casting modulo 256: the last pixel
    // gives 639 / 4 + 479 / 3 = 318, stored as 62.
    for (std::size_t index = 0; index < smooth.rows.size(); ++index) {
        smooth.rows[index] = static_cast<std::uint8_t>(index / 3 % 640 / 4 + index / (640 * 3) / 3);
    }
    // `segments` is passed straight to encode_png; 0 is the case that leaves the count to the
    // picture's size.
    struct RunsCase {
        const char* label;
        PngSpec spec;
        std::size_t segments;
    };
    for (const auto& [label, spec, segments] :
         {RunsCase{"one pixel, one run", varied(PNG_COLOR_TYPE_RGB, 8, 1, 1), 1},
          RunsCase{"one pixel, runs asked for past its one row", varied(PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, 1),
                   8},
          RunsCase{"one row", varied(PNG_COLOR_TYPE_RGB, 8, 301, 1), 4},
          RunsCase{"one column, a run a row", varied(PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, 203), 203},
          RunsCase{"noise, one run", varied(PNG_COLOR_TYPE_RGB, 8, 301, 7), 1},
          RunsCase{"noise, three runs of unequal rows", varied(PNG_COLOR_TYPE_RGB, 8, 301, 7), 3},
          RunsCase{"noise with alpha, more runs than rows", varied(PNG_COLOR_TYPE_RGB_ALPHA, 8, 5, 203),
                   1000},
          RunsCase{"smooth, one run", smooth, 1}, RunsCase{"smooth, seven runs", smooth, 7},
          RunsCase{"smooth, by its size", smooth, 0}}) {
        SCOPED_TRACE(label);
        const std::size_t channels = spec.colour == PNG_COLOR_TYPE_RGB ? 3 : 4;
        const std::size_t stride = spec.width * channels;
        // `{}` is an empty stop token, so only the segment count differs from the plain call.
        const auto written = host::encode_png(
            spec.width, spec.height, channels,
            [&](std::uint32_t y, std::uint8_t* row) {
                std::memcpy(row, spec.rows.data() + stride * y, stride);
            },
            {}, segments);
        ASSERT_TRUE(written.has_value()) << written.error().reason;
        // Each row is inflated with its filter byte in front: 301 × 7 RGB gives (903 + 1) × 7 =
        // 6328 bytes.
        const auto filtered = inflated_data(*written, (stride + 1) * spec.height);
        ASSERT_TRUE(filtered.has_value()) << "zlib refuses the joined stream";
        EXPECT_EQ(filtered->size(), (stride + 1) * spec.height);
        const auto back = test::read_png_rgba(*written);
        ASSERT_TRUE(back.read);
        expect_pixels_of(spec, back);
    }
}

TEST(PngPhoto, StopsWritingWhereverTheStopComes) {
    // Asked while the first rows are given, half-way, and at the last row, when only the deflating threads
    // are left to see it; each ends with nothing written and no row given after the one that asked.
    const auto spec = varied(PNG_COLOR_TYPE_RGB, 8, 600, 400);
    // Three bytes a pixel, matching the 3 channels passed to encode_png.
    const std::size_t stride = std::size_t{spec.width} * 3;
    for (const std::uint32_t asking : {0U, 200U, 399U}) {
        SCOPED_TRACE(asking);
        std::stop_source stop;
        // Holds the row of the latest call, so equality with `asking` below shows that no call
        // came after the one that asked.
        std::uint32_t last_given = 0;
        const auto written = host::encode_png(
            spec.width, spec.height, 3,
            [&](std::uint32_t y, std::uint8_t* row) {
                std::memcpy(row, spec.rows.data() + stride * y, stride);
                last_given = y;
                // The stop is asked from inside the row callback, while encode_png is still
                // running.
                if (y == asking) {
                    stop.request_stop();
                }
            },
            stop.get_token(), 16);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().kind, host::PhotoRefusal::Kind::Stopped);
        EXPECT_EQ(last_given, asking);
    }
}

// 2 × 1: a half-transparent red and a wholly transparent green.
PngSpec half_transparent() {
    // Pixel one is red 200, 10, 20 at alpha 128; pixel two is pure green at alpha 0.
    return {.width = 2,
            .height = 1,
            .colour = PNG_COLOR_TYPE_RGB_ALPHA,
            .rows = {200, 10, 20, 128, 0, 255, 0, 0}};
}

TEST(PngPhoto, LaysAlphaOnWhiteForJpegAndBmpAndKeepsItInWebpAndPng) {
    const auto png = test::write_png(half_transparent());
    // As the page's BMP writer: (colour × alpha + 255 × (255 − alpha)) / 255, rounded.
    const std::array<std::array<int, 3>, 2> on_white = {{{227, 132, 137}, {255, 255, 255}}};
    const auto bmp = host::jpeg_photo_as_bmp(png);
    ASSERT_TRUE(bmp.has_value()) << bmp.error().reason;
    for (std::size_t x = 0; x < 2; ++x) {
        // The pixels are taken to start after a 54-byte header; with one row, row order and
        // padding do not matter.
        const auto* pixel = bmp->data() + 54 + x * 3;  // blue, green, red
        EXPECT_EQ((std::array<int, 3>{pixel[2], pixel[1], pixel[0]}), on_white[x]) << x;
    }
    // Only checked to succeed; the JPEG's pixels are not compared.
    const auto jpeg = host::reencode_jpeg_photo(png, 100);
    ASSERT_TRUE(jpeg.has_value()) << jpeg.error().reason;
    // PNG keeps alpha, so the read-back bytes must equal the input rows exactly.
    const auto kept = host::photo_as_png(png);
    ASSERT_TRUE(kept.has_value()) << kept.error().reason;
    const auto back = test::read_png_rgba(*kept);
    ASSERT_TRUE(back.read);
    EXPECT_EQ(back.rgba, (std::vector<std::uint8_t>{200, 10, 20, 128, 0, 255, 0, 0}));
    const auto webp = host::jpeg_photo_as_webp(png, 100);
    ASSERT_TRUE(webp.has_value()) << webp.error().reason;
    int width = 0;
    int height = 0;
    // WebPFree as deleter, so the decoded buffer is freed even when an ASSERT returns early.
    const std::unique_ptr<std::uint8_t, decltype(&WebPFree)> rgba(
        WebPDecodeRGBA(webp->data(), webp->size(), &width, &height), &WebPFree);
    ASSERT_NE(rgba, nullptr);
    // Only the alphas, bytes 3 and 7, are compared; the WebP's colours are not checked.
    EXPECT_EQ(rgba.get()[3], 128);
    EXPECT_EQ(rgba.get()[7], 0);
}

TEST(PngPhoto, LeavesCopiesOfATransparentPictureToThePageButNotOfAnOpaqueOne) {
    // The page shows the photo's copy beside the file's; a JPEG copy would show the transparency on white.
    const auto transparent =
        host::reencode_jpeg_photo_with_copies(test::write_png(half_transparent()), 80, 8);
    // A transparent picture is refused as LeftToPage with the fixed reason the host exports, so
    // the page can make its copies.
    ASSERT_FALSE(transparent.has_value());
    EXPECT_EQ(transparent.error().kind, host::PhotoRefusal::Kind::LeftToPage);
    EXPECT_EQ(transparent.error().reason, host::transparent_copies_reason);
    // Alpha that is 255 everywhere shows nothing through: the host makes the copies.
    const auto opaque =
        host::reencode_jpeg_photo_with_copies(test::write_png({.width = 2,
                                                               .height = 1,
                                                               .colour = PNG_COLOR_TYPE_RGB_ALPHA,
                                                               .rows = {200, 10, 20, 255, 0, 255, 0, 255}}),
                                              80, 8);
    ASSERT_TRUE(opaque.has_value()) << opaque.error().reason;
    // With every alpha 255 the copies are made here, and the original's copy is not empty.
    EXPECT_FALSE(opaque->original_copy.empty());
}

// A PNG of `width` × `height` declared, its data a few bytes.
Bytes declaring(std::uint32_t width, std::uint32_t height) {
    // A 4 × 4 RGB file; its IDAT is left as written, so any other declared size disagrees with the
    // data.
    auto png = test::write_png(varied(PNG_COLOR_TYPE_RGB, 8, 4, 4));
    // IHDR's first eight data bytes are width and height, high bytes first.
    std::vector<std::uint8_t> header = test::png_chunk_data(png, "IHDR");
    header[0] = static_cast<std::uint8_t>(width >> 24U);
    header[1] = static_cast<std::uint8_t>(width >> 16U);
    header[2] = static_cast<std::uint8_t>(width >> 8U);
    header[3] = static_cast<std::uint8_t>(width);
    header[4] = static_cast<std::uint8_t>(height >> 24U);
    header[5] = static_cast<std::uint8_t>(height >> 16U);
    header[6] = static_cast<std::uint8_t>(height >> 8U);
    header[7] = static_cast<std::uint8_t>(height);
    // The CRC is recomputed, so only the size is wrong, not the chunk.
    return test::with_png_chunk_data(png, "IHDR", header);
}

TEST(PngPhoto, RefusesDamagedFilesAndLeavesToThePageWhatItsDecoderDrawsOtherwise) {
    using Kind = host::PhotoRefusal::Kind;
    // 64 × 64 RGB: (192 + 1) × 64 = 12352 bytes of filtered rows before deflating.
    const auto whole = test::write_png(varied(PNG_COLOR_TYPE_RGB, 8, 64, 64));
    const auto idat = test::png_chunk_at(whole, "IDAT");
    auto bad_crc = whole;
    // Skips IDAT's 8 bytes of length and type and flips a bit in its data, leaving the length
    // intact so only the CRC fails.
    bad_crc[idat + 20] ^= 0x40U;
    // Ends inside the first IDAT, with neither its CRC nor IEND.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(idat + 40));
    auto short_data = test::png_chunk_data(whole, "IDAT");
    // Half the stream with a fresh CRC: the chunk is well formed, the zlib stream is not complete.
    short_data.resize(short_data.size() / 2);
    auto corrupt_data = test::png_chunk_data(whole, "IDAT");
    corrupt_data[0] = 0x79;                                       // not a zlib header
    std::vector<std::uint8_t> gamma_one = {0, 1, 0x86, 0xA0};     // 1.0
    std::vector<std::uint8_t> screen_gamma = {0, 0, 0xB1, 0x8F};  // 1 / 2.2
    struct Case {
        const char* label;
        Bytes png;
        Kind kind;  // what is refused; LeftToPage for the page to convert
        // False means decode_png and photo_work_bytes must both succeed, whatever `kind` says.
        bool refused = true;
    };
    // Damaged cases are broken files; LeftToPage cases are valid files whose features the host
    // leaves to the page.
    const std::vector<Case> cases = {
        {"a bad CRC in its data", bad_crc, Kind::Damaged},
        {"cut off inside its data", cut, Kind::Damaged},
        {"its data's stream cut short", test::with_png_chunk_data(whole, "IDAT", short_data), Kind::Damaged},
        {"its data's stream corrupt", test::with_png_chunk_data(whole, "IDAT", corrupt_data), Kind::Damaged},
        {"a header its data cannot fill", declaring(60000, 60000 / 64), Kind::Damaged},
        {"a header of no size", declaring(0, 5), Kind::Damaged},
        {"an unknown critical chunk", test::with_png_chunk(whole, test::png_chunk("ZZZZ", {1})), Kind::Damaged},
        {"a palette's colours and no palette", test::with_png_chunk_data(whole, "IHDR", [&] {
             auto header = test::png_chunk_data(whole, "IHDR");
             // Byte 9 of IHDR's data is the colour type (after width, height and depth); a palette
             // type with no PLTE chunk must be refused.
             header[9] = PNG_COLOR_TYPE_PALETTE;
             return header;
         }()),
         Kind::Damaged},
        {"more pixels than converted here", declaring(1U << 14U, 1U << 13U), Kind::LeftToPage},
        {"a colour profile", test::with_png_chunk(whole, test::png_chunk("iCCP", {'p', 0, 0, 0x78, 1})),
         Kind::LeftToPage},
        {"an animation", test::with_png_chunk(whole, test::png_chunk("acTL", {0, 0, 0, 1, 0, 0, 0, 0})),
         Kind::LeftToPage},
        {"a gamma of its own", test::with_png_chunk(whole, test::png_chunk("gAMA", gamma_one)), Kind::LeftToPage},
        {"the screen's gamma", test::with_png_chunk(whole, test::png_chunk("gAMA", screen_gamma)), Kind::Damaged,
         false},
        {"a bad CRC in an ancillary chunk",
         [&] {
             auto png = test::with_png_chunk(whole, test::png_chunk("tEXt", {'a', 0, 'b'}));
             // 8 bytes of length and type plus 3 of data puts byte 11 at the start of tEXt's CRC;
             // a bad CRC in an ancillary chunk must still let the file decode.
             png[test::png_chunk_at(png, "tEXt") + 11] ^= 1U;
             return png;
         }(),
         Kind::Damaged, false},
    };
    // The binding renames `refused` to `is_refused`; the order follows Case's fields.
    for (const auto& [label, png, kind, is_refused] : cases) {
        SCOPED_TRACE(label);
        const auto decoded = host::decode_png(png);
        // photo_work_bytes judges the file from its chunks, before decoding.
        const auto judged = host::photo_work_bytes(png, host::PhotoTarget::png);
        if (!is_refused) {
            EXPECT_TRUE(decoded.has_value()) << decoded.error().reason;
            EXPECT_TRUE(judged.has_value()) << judged.error().reason;
            continue;
        }
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, kind) << decoded.error().reason;
        // Judged by its chunks alone, before anything is allocated for its pixels, where that can tell.
        if (decoded.error().reason.rfind("libpng", 0) != 0) {
            ASSERT_FALSE(judged.has_value());
            EXPECT_EQ(judged.error().kind, kind) << judged.error().reason;
        }
        const test::AllocationMeter meter;
        EXPECT_FALSE(host::photo_as_png(png).has_value());
        // A refusal must peak under 1 MiB as the meter reports, so a large declared size is never
        // allocated first.
        EXPECT_LT(meter.peak_bytes(), std::size_t{1} << 20U) << "memory taken for a refused file";
    }
}

TEST(PngPhoto, RefusesAPictureWhoseDataRunsOutAsDamaged) {
    // 8000 × 8000 grey, 1 bit a pixel: its header's size fits the ratio deflate reaches, but its stream
    // ends after a few rows. Refused at the first row missing; the pixels' memory, never written, is never
    // resident.
    auto spec = varied(PNG_COLOR_TYPE_GRAY, 1, 8000, 8);
    auto png = test::write_png(spec);
    std::vector<std::uint8_t> header = test::png_chunk_data(png, "IHDR");
    // Width and height are under 65536, so only the height's two low bytes change: 8000 rows
    // declared, 8,008,000 filtered bytes expected.
    header[6] = 8000 >> 8;
    header[7] = 8000 & 0xFF;
    png = test::with_png_chunk_data(png, "IHDR", header);
    // The declared size passes the judgement by chunks, so the refusal must come while rows are
    // read.
    const auto needed = host::photo_work_bytes(png, host::PhotoTarget::png);
    ASSERT_TRUE(needed.has_value()) << needed.error().reason;
    const auto converted = host::photo_as_png(png);
    ASSERT_FALSE(converted.has_value());
    EXPECT_EQ(converted.error().kind, host::PhotoRefusal::Kind::Damaged) << converted.error().reason;
}

// An 8-bit RGB or RGBA PNG whose rows are filtered as `filter_of` says (0 to 4, or any byte), written by
// the PNG rules alone, not by libpng, and its zlib stream cut into `pieces` IDAT chunks; `rows` changes
// the filtered rows before they are deflated (`extra` bytes after them, or fewer).
struct PlainPng {
    // `filter_of` gives each row's filter byte, `pieces` the number of IDAT chunks, `extra` bytes
    // appended to (positive) or cut from (negative) the filtered rows, and `transparent` lowers
    // some alphas.
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::size_t channels = 3;
    std::uint8_t (*filter_of)(std::uint32_t y) = [](std::uint32_t) -> std::uint8_t { return 0; };
    std::size_t pieces = 1;
    std::ptrdiff_t extra = 0;
    bool transparent = false;
};

// The Paeth predictor with PNG's tie order of left, then above, then above-left: left 10, above
// 20, above-left 15 estimate 15, distances 5, 5, 0, so above-left wins.
std::uint8_t paeth_of(int left, int above, int above_left) {
    const int estimate = left + above - above_left;
    const int to_left = std::abs(estimate - left);
    const int to_above = std::abs(estimate - above);
    const int to_above_left = std::abs(estimate - above_left);
    if (to_left <= to_above && to_left <= to_above_left) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(to_above <= to_above_left ? above : above_left);
}

Bytes plain_png(const PlainPng& plain) {
    const std::size_t stride = plain.width * plain.channels;
    std::vector<std::uint8_t> pixels(stride * plain.height);
    for (std::size_t at = 0; at < pixels.size(); ++at) {
        // Smooth runs and jumps, so that each filter meets both.
        pixels[at] = static_cast<std::uint8_t>((at * 7 + (at / stride) * 13) ^ (at % 11 == 0 ? 0xA5 : 0));
        if (plain.channels == 4 && at % 4 == 3) {
            // With `transparent`, every other pixel's alpha is its index modulo 256; such an index
            // is 3 modulo 8, so never 255, and every such pixel is not opaque.
            pixels[at] = plain.transparent && at % 8 == 3 ? static_cast<std::uint8_t>(at) : 0xFF;
        }
    }
    std::vector<std::uint8_t> filtered;
    // The row above the first is zeros, as the PNG rules define.
    const std::vector<std::uint8_t> zeros(stride);
    for (std::uint32_t y = 0; y < plain.height; ++y) {
        const auto* row = pixels.data() + stride * y;
        const auto* above = y == 0 ? zeros.data() : row - stride;
        const std::uint8_t filter = plain.filter_of(y);
        filtered.push_back(filter);
        for (std::size_t x = 0; x < stride; ++x) {
            // The first pixel of a row has no left or above-left neighbour and uses 0; at 8 bits a
            // pixel is `channels` bytes.
            const int left = x >= plain.channels ? row[x - plain.channels] : 0;
            const int above_left = x >= plain.channels ? above[x - plain.channels] : 0;
            const int predicted = filter == 1   ? left
                                  : filter == 2 ? above[x]
                                  : filter == 3 ? (left + above[x]) / 2
                                  : filter == 4 ? paeth_of(left, above[x], above_left)
                                                : 0;
            // The difference wraps modulo 256, as filtering requires.
            filtered.push_back(static_cast<std::uint8_t>(row[x] - predicted));
        }
    }
    // At 9 × 6 RGB a row is 27 + 1 = 28 bytes, so -28 drops exactly the last row and 40 adds bytes
    // past it.
    if (plain.extra >= 0) {
        filtered.insert(filtered.end(), static_cast<std::size_t>(plain.extra), 0);
    } else {
        filtered.resize(filtered.size() - static_cast<std::size_t>(-plain.extra));
    }
    std::vector<std::uint8_t> deflated(compressBound(filtered.size()));
    uLongf size = deflated.size();
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(compress2(deflated.data(), &size, filtered.data(), filtered.size(), 6), Z_OK);
    deflated.resize(size);
    // The fixed 8-byte PNG signature.
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    test::put_be32(header, plain.width);
    test::put_be32(header, plain.height);
    // Depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter method and no
    // interlacing.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(plain.channels == 4 ? 6 : 2), 0, 0, 0});
    const auto add = [&png](std::string_view type, const std::vector<std::uint8_t>& data) {
        const auto chunk = test::png_chunk(type, data);
        png.insert(png.end(), chunk.begin(), chunk.end());
    };
    add("IHDR", header);
    // Rounded up, so the last piece may be shorter and there may be fewer pieces than asked: 10
    // bytes in 9 pieces gives pieces of 2 and only 5 IDAT chunks.
    const std::size_t piece = (deflated.size() + plain.pieces - 1) / plain.pieces;
    for (std::size_t at = 0; at < deflated.size(); at += piece) {
        add("IDAT", {deflated.begin() + static_cast<std::ptrdiff_t>(at),
                     deflated.begin() + static_cast<std::ptrdiff_t>(std::min(deflated.size(), at + piece))});
    }
    // IEND has no data, only its length, type and CRC.
    add("IEND", {});
    return png;
}

// Whether `png` is decoded, or refused, alike by `decode_png` and by libpng's way.
void expect_decoded_as_libpng_decodes(const Bytes& png) {
    const auto decoded = host::decode_png(png);
    const auto reference = host::decode_png_with_libpng(png);
    // On a mismatch the message shows the reason of whichever one refused; gtest builds the
    // message only when the assertion fails.
    ASSERT_EQ(decoded.has_value(), reference.has_value())
        << (decoded ? reference.error().reason : decoded.error().reason);
    if (!decoded) {
        EXPECT_EQ(decoded.error().kind, reference.error().kind);
        // The refusals must match in their reason text too, not just their kind.
        EXPECT_EQ(decoded.error().reason, reference.error().reason);
        return;
    }
    EXPECT_EQ(decoded->width, reference->width);
    EXPECT_EQ(decoded->height, reference->height);
    EXPECT_EQ(decoded->channels, reference->channels);
    // Compared with ==, so a mismatch reports false rather than printing both buffers.
    EXPECT_TRUE(decoded->rgb == reference->rgb);
}

std::uint8_t row_filter(std::uint32_t y) {
    // Cycles through filters 0 to 4, one a row, so each filter follows each other filter's output.
    return static_cast<std::uint8_t>(y % 5);
}

TEST(PngPhoto, ReadsPlainRgbAndRgbaRowsOfEveryFilterAsLibpngDoes) {
    using Filter = std::uint8_t (*)(std::uint32_t);
    // Captureless lambdas convert to the plain function pointer PlainPng holds.
    const std::array<std::pair<const char*, Filter>, 6> filters = {{
        {"none", [](std::uint32_t) -> std::uint8_t { return 0; }},
        {"sub", [](std::uint32_t) -> std::uint8_t { return 1; }},
        {"up", [](std::uint32_t) -> std::uint8_t { return 2; }},
        {"average", [](std::uint32_t) -> std::uint8_t { return 3; }},
        {"Paeth", [](std::uint32_t) -> std::uint8_t { return 4; }},
        {"each in turn", &row_filter},
    }};
    struct Shape {
        std::uint32_t width;
        std::uint32_t height;
        std::size_t channels;
        bool transparent;
    };
    // Covers 1 × 1, a single RGBA column, and RGBA that is wholly opaque and so must decode to 3
    // channels.
    for (const auto& [width, height, channels, transparent] :
         {Shape{1, 1, 3, false}, Shape{37, 11, 3, false}, Shape{1, 9, 4, true}, Shape{29, 13, 4, true},
          Shape{23, 7, 4, false}}) {
        for (const auto& [label, filter] : filters) {
            SCOPED_TRACE(std::string(label) + ", " + std::to_string(width) + " × " + std::to_string(height) +
                         " of " + std::to_string(channels));
            const auto png = plain_png({.width = width,
                                        .height = height,
                                        .channels = channels,
                                        .filter_of = filter,
                                        .transparent = transparent});
            expect_decoded_as_libpng_decodes(png);
            const auto decoded = host::decode_png(png);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->channels, transparent ? 4U : 3U) << "RGBA only where a pixel is not opaque";
        }
    }
}

TEST(PngPhoto, LeavesToLibpngWhatItsOwnReadingDoesNotTake) {
    // Row 3 gets filter 5; the others use Paeth.
    const auto bad_filter = [](std::uint32_t y) -> std::uint8_t { return y == 3 ? 5 : 4; };
    const auto bad_check = [] {
        auto png = plain_png({.width = 9, .height = 6, .filter_of = &row_filter});
        auto data = test::png_chunk_data(png, "IDAT");
        data.back() ^= 0x01U;  // the Adler-32 that ends the zlib stream
        return test::with_png_chunk_data(png, "IDAT", data);
    };
    const auto split_by_a_chunk = [] {
        auto png = plain_png({.width = 9, .height = 6, .filter_of = &row_filter, .pieces = 3});
        const auto text = test::png_chunk("tEXt", {'a', 0, 'b'});
        // The end of the first IDAT: its start plus 12 bytes of framing plus its length; with 3
        // pieces, a text chunk placed there splits the IDAT run.
        const auto second =
            test::png_chunk_at(png, "IDAT") + 12 + test::be32_at(png, test::png_chunk_at(png, "IDAT"));
        png.insert(png.begin() + static_cast<std::ptrdiff_t>(second), text.begin(), text.end());
        return png;
    };
    struct Case {
        const char* label;
        Bytes png;
        // nullopt means only agreement with libpng is checked, whether it accepts the file or
        // refuses it.
        std::optional<host::PhotoRefusal::Kind> refused;
    };
    const std::vector<Case> cases = {
        {"an unknown row filter", plain_png({.width = 9, .height = 6, .filter_of = bad_filter}),
         host::PhotoRefusal::Kind::Damaged},
        {"a row missing", plain_png({.width = 9, .height = 6, .filter_of = &row_filter, .extra = -28}),
         host::PhotoRefusal::Kind::Damaged},
        {"data past the last row",
         plain_png({.width = 9, .height = 6, .filter_of = &row_filter, .extra = 40}), std::nullopt},
        {"a wrong check of the data", bad_check(), std::nullopt},
        {"its data in IDAT chunks with another between them", split_by_a_chunk(), std::nullopt},
        {"its data in many IDAT chunks",
         plain_png({.width = 31, .height = 17, .channels = 4, .filter_of = &row_filter, .pieces = 9}),
         std::nullopt},
    };
    for (const auto& [label, png, refused] : cases) {
        SCOPED_TRACE(label);
        expect_decoded_as_libpng_decodes(png);
        const auto decoded = host::decode_png(png);
        if (refused) {
            ASSERT_FALSE(decoded.has_value());
            EXPECT_EQ(decoded.error().kind, *refused);
        }
    }
}

TEST(PngPhoto, StopsWhenAskedTo) {
    for (const auto& png :
         {test::write_png(interlaced(varied(PNG_COLOR_TYPE_RGB_ALPHA, 8, 200, 100))),
          plain_png({.width = 200, .height = 100, .channels = 4, .filter_of = &row_filter})}) {
        std::stop_source stop;
        // The stop is asked before the call, so decoding must refuse before returning any pixels.
        stop.request_stop();
        const auto decoded = host::decode_png(png, stop.get_token());
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, host::PhotoRefusal::Kind::Stopped);
        // The same bytes decode without the token, so the refusal above comes from the stop alone.
        EXPECT_TRUE(host::decode_png(png).has_value());
    }
    std::stop_source stop;
    stop.request_stop();
    // Stopped before any row is given, encode_png must refuse as Stopped too.
    const auto written = host::encode_png(
        4, 4, 3, [](std::uint32_t, std::uint8_t* row) { std::memset(row, 0, 12); }, stop.get_token());
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, host::PhotoRefusal::Kind::Stopped);
}

}  // namespace
}  // namespace tollen
