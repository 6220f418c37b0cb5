/*
 * Tests for the host's photo conversions and for the page commands that reach them. The
 * conversions take a JPEG, or a PNG for some targets, and make an upright sRGB JPEG with or
 * without scaled copies, a WebP, a BMP, a PNG or PNG crop, a preview, or a damage judgement.
 * Helpers build synthetic pictures, JPEGs, EXIF payloads and ICC profiles, then decode the results
 * with libjpeg and libwebp and compare pixels. `PhotoCommandTest` routes calls through a
 * `CommandRouter` over a 32 MiB photo budget, and `SentPhotoCommandTest` adds photos sent in
 * pieces. Most command tests check that a reply equals the matching direct call, or that its
 * refusal has the expected kind and reason.
 */
#include "src/photo_conversion.hpp"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <webp/decode.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

#include "shell/commands/command_router.hpp"
#include "src/held_files.hpp"
#include "src/own_page_commands.hpp"
#include "src/photo_work.hpp"
#include "src/platform_rules/phone_commands.hpp"
#include "src/sent_photos.hpp"
#include "tests/allocation_meter.hpp"
#include "tests/command_capture.hpp"
#include "tests/jpeg_files.hpp"
#include "tests/png_files.hpp"
#include "tests/resident_memory.hpp"
#include "tests/scope_folders.hpp"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the bytes its allocator holds; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // NOLINT(bugprone-reserved-identifier)
#endif

namespace tollen {
namespace {

using shell::Bytes;
using test::encode;
using test::encode_with;
using test::JpegSettings;
using test::Marker;
using test::noise;
using test::Picture;
using test::Rgb;

// The four colours of `quarters`. Any two of them differ by at least 170 in some channel, so
// `near`'s tolerance of 40 cannot mistake one for another after JPEG loss or colour conversion.
constexpr Rgb red{230, 30, 30};
constexpr Rgb green{30, 200, 30};
constexpr Rgb blue{30, 30, 230};
constexpr Rgb yellow{230, 230, 30};

// 64 × 32, its quarters red and green above, blue and yellow below, each on whole 16 × 16 blocks so the
// JPEG keeps them clean.
Picture quarters() {
    // Pixels are appended row by row, left to right, three bytes each, so the vector ends with
    // width × height × 3 bytes.
    Picture picture{.width = 64, .height = 32, .rgb = {}};
    for (unsigned y = 0; y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
            // Rows 0 to 15 form the top half and columns 0 to 31 the left half. Every boundary
            // falls on a multiple of 16, so no 16 × 16 chroma block mixes two colours.
            const auto& colour = y < 16 ? (x < 32 ? red : green) : (x < 32 ? blue : yellow);
            // `Rgb` holds ints; each one is narrowed to a byte, and the constants above all fit.
            for (const int channel : colour) {
                picture.rgb.push_back(static_cast<std::uint8_t>(channel));
            }
        }
    }
    return picture;
}

// Smooth colour with some grain, 37 × 21 (rows of 111 bytes: a BMP pads them).
Picture odd_sized() {
    // 37 × 21 is on no multiple of 8 or 16 either way, so the encoder's partial blocks and the
    // BMP's row padding are both exercised.
    Picture picture{.width = 37, .height = 21, .rgb = {}};
    for (unsigned y = 0; y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
            // The channels stay within a byte everywhere. At the far corner (36, 20) red is 216 +
            // 10 = 226 and blue is 200 − 72 − 60 = 68, and green's largest value is 220 + 9 = 229.
            picture.rgb.push_back(static_cast<std::uint8_t>(x * 6 + (y % 3) * 5));
            picture.rgb.push_back(static_cast<std::uint8_t>(y * 11 + (x % 4) * 3));
            picture.rgb.push_back(static_cast<std::uint8_t>(200 - x * 2 - y * 3));
        }
    }
    return picture;
}

// `jpeg` with its frame header declaring `width` × `height`; its data stays as it was.
Bytes declaring(Bytes jpeg, unsigned width, unsigned height) {
    // After FF C0 (or FF C2), the length and the precision: the height, then the width.
    auto frame = std::string(jpeg.begin(), jpeg.end()).find("\xFF\xC0");
    // When there is no baseline frame header, the progressive one (SOF2) is tried.
    if (frame == std::string::npos) {
        frame = std::string(jpeg.begin(), jpeg.end()).find("\xFF\xC2");
    }
    // EXPECT rather than ASSERT: gtest's ASSERT macros can only return from a function that
    // returns void.
    EXPECT_NE(frame, std::string::npos);
    // Past the marker come two length bytes and one precision byte, so height and width are
    // big-endian pairs at offsets 5–6 and 7–8. For example, 65000 = 0xFDE8 is written as FD E8.
    jpeg.at(frame + 5) = static_cast<std::uint8_t>(height >> 8U);
    jpeg.at(frame + 6) = static_cast<std::uint8_t>(height & 0xFFU);
    jpeg.at(frame + 7) = static_cast<std::uint8_t>(width >> 8U);
    jpeg.at(frame + 8) = static_cast<std::uint8_t>(width & 0xFFU);
    return jpeg;
}

// A JPEG decoded to RGB as libjpeg does by default.
Picture decode(const Bytes& jpeg) {
    // The reference decoder the outputs are checked against. With libjpeg's default error manager
    // a fatal error ends the process, so it is only given files the conversion has already
    // accepted or that the tests made whole.
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // The whole buffer is the source. `jpeg` must outlive the decompress object, which it does
    // here.
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Forcing RGB output gives three samples per pixel whatever the stored colour space, which the
    // buffer size below assumes.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    Picture picture{.width = info.output_width, .height = info.output_height, .rgb = {}};
    // The product is taken in `size_t` so that a large width × height cannot overflow `unsigned`.
    picture.rgb.resize(std::size_t{picture.width} * picture.height * 3);
    while (info.output_scanline < info.output_height) {
        // Each call fills the row at the current `output_scanline`, one line at a time, until
        // every row is read.
        JSAMPROW row = picture.rgb.data() + std::size_t{info.output_scanline} * picture.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // Frees libjpeg's memory for this image. `finish` must come first, or the decoder objects a
    // scan was left unread.
    jpeg_destroy_decompress(&info);
    return picture;
}

// An EXIF payload with one directory entry: `tag` of `type` and `count`, value `value`.
std::string exif(int value, bool big_endian = false, int tag = 0x0112, int type = 3, int count = 1) {
    // A TIFF header: the byte-order mark, 42, offset 8 to the first directory, and then that
    // directory's entry count of 1, written in the chosen byte order.
    std::string tiff = big_endian ? std::string("MM\0\x2a\0\0\0\x08\0\x01", 10)
                                  : std::string("II\x2a\0\x08\0\0\0\x01\0", 10);
    // Writes the low 16 bits of `number` in the payload's byte order.
    const auto put16 = [&](int number) {
        const char high = static_cast<char>((number >> 8) & 0xFF);
        const char low = static_cast<char>(number & 0xFF);
        tiff += big_endian ? std::string{high, low} : std::string{low, high};
    };
    // A 32-bit field built from two halves. Only the lower half carries a value, so `number` must
    // fit in 16 bits.
    const auto put32 = [&](int number) {
        if (big_endian) {
            put16(0);
            put16(number);
        } else {
            put16(number);
            put16(0);
        }
    };
    // The single 12-byte entry. The defaults are tag 0x0112, the EXIF orientation tag, type 3
    // (SHORT) and count 1; tests vary each to check that only that exact form is read.
    put16(tag);
    put16(type);
    put32(count);
    put16(value);  // a SHORT sits at the start of the four value bytes
    put16(0);
    put32(0);  // no next directory
    // The APP1 payload begins with "Exif" and two zero bytes before the TIFF data. The whole
    // payload is 6 + 10 + 12 + 4 = 32 bytes.
    return std::string("Exif\0\0", 6) + tiff;
}

// An RGB colour profile with sRGB's curves and white whose red and blue primaries are swapped: what it
// calls red is sRGB's blue. `with_srgb_primaries` gives sRGB itself.
std::string profile(bool with_srgb_primaries) {
    // The D65 white point and sRGB's three primaries, each in xyY with Y = 1.
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyY red_primary{0.64, 0.33, 1.0};
    const cmsCIExyY green_primary{0.30, 0.60, 1.0};
    const cmsCIExyY blue_primary{0.15, 0.06, 1.0};
    // Swapping only the red and blue primaries keeps curves and white equal to sRGB's. A correct
    // conversion therefore trades each pixel's red and blue values, and an ignored profile shows
    // up as unchanged colours.
    const cmsCIExyYTRIPLE primaries{with_srgb_primaries ? red_primary : blue_primary, green_primary,
                                    with_srgb_primaries ? blue_primary : red_primary};
    // Little CMS parametric type 4 with the sRGB constants: gamma, a, b, c, d.
    const std::array<cmsFloat64Number, 5> srgb_curve{2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb_curve.data());
    // The same curve serves all three channels.
    std::array<cmsToneCurve*, 3> curves{curve, curve, curve};
    cmsHPROFILE made = cmsCreateRGBProfile(&white, &primaries, curves.data());
    cmsUInt32Number size = 0;
    // The first call, given no buffer, only reports the size; the second writes that many bytes.
    cmsSaveProfileToMem(made, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(made, bytes.data(), &size);
    cmsCloseProfile(made);
    // The tone curve is freed only after the profile made from it has been saved and closed.
    cmsFreeToneCurve(curve);
    return bytes;
}

// A profile as its APP2 segment carries it (one segment of one).
Marker icc_marker(const std::string& profile) {
    // An APP2 segment: the 12-byte "ICC_PROFILE" id with its terminating zero, then sequence
    // number 1 and total count 1, so the whole profile sits in one segment.
    return {JPEG_APP0 + 2, std::string("ICC_PROFILE\0\x01\x01", 14) + profile};
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    // A view over `text`'s bytes. It is only valid while `text` lives and is unchanged.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// True when every channel is within 40 of the wanted value. That tolerance covers JPEG loss at the
// qualities used and the rounding of colour conversion.
bool near(const Rgb& seen, const Rgb& wanted) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
        if (std::abs(seen[channel] - wanted[channel]) > 40) {
            return false;
        }
    }
    return true;
}

TEST(PhotoConversion, TurnsEveryOrientationUpright) {
    struct Case {
        int orientation;
        // The quarters as shown: top left, top right, bottom left, bottom right.
        std::array<Rgb, 4> shown;
    };
    // Each entry lists the stored quarters as an EXIF orientation shows them. For example, 6 turns
    // the picture clockwise, so the stored bottom left (blue) comes to the top left and the stored
    // top left (red) to the top right.
    const std::vector<Case> cases = {
        {1, {red, green, blue, yellow}}, {2, {green, red, yellow, blue}}, {3, {yellow, blue, green, red}},
        {4, {blue, yellow, red, green}}, {5, {red, blue, green, yellow}}, {6, {blue, red, yellow, green}},
        {7, {yellow, green, blue, red}}, {8, {green, yellow, red, blue}},
    };
    const auto source = quarters();
    for (const auto& test_case : cases) {
        SCOPED_TRACE("orientation " + std::to_string(test_case.orientation));
        // Only the orientation marker is given, so any change in the picture comes from the turn
        // alone.
        const auto converted =
            host::reencode_jpeg_photo(encode(source, {{JPEG_APP0 + 1, exif(test_case.orientation)}}), 92);
        ASSERT_TRUE(converted.has_value()) << converted.error().reason;
        const auto shown = decode(*converted);
        // Orientations 5 to 8 swap the axes, so the stored 64 × 32 is shown as 32 × 64.
        const bool turned = test_case.orientation >= 5;
        ASSERT_EQ(shown.width, turned ? 32U : 64U);
        ASSERT_EQ(shown.height, turned ? 64U : 32U);
        // The points at a quarter and three quarters of each side are the centres of the four
        // quarters: x 16 and 48, y 8 and 24 for an unturned picture.
        const unsigned right = shown.width * 3 / 4;
        const unsigned left = shown.width / 4;
        const unsigned top = shown.height / 4;
        const unsigned bottom = shown.height * 3 / 4;
        const std::array<Rgb, 4> seen = {shown.at(left, top), shown.at(right, top), shown.at(left, bottom),
                                         shown.at(right, bottom)};
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            EXPECT_TRUE(near(seen[quarter], test_case.shown[quarter]))
                << "quarter " << quarter << ": " << seen[quarter][0] << "," << seen[quarter][1] << ","
                << seen[quarter][2];
        }
    }
}

TEST(PhotoConversion, TakesTheColoursFromTheColourProfileToSrgb) {
    struct Case {
        const char* label;
        std::string profile;
        std::array<Rgb, 4> shown;
    };
    // Under the swapped profile each quarter's red and blue values trade places: red shows as
    // blue, blue as red, green stays, and yellow (230, 230, 30) becomes cyan (30, 230, 230).
    const std::vector<Case> cases = {
        {"sRGB", profile(true), {red, green, blue, yellow}},
        {"red and blue swapped",
         profile(false),
         {{{30, 30, 230}, {30, 200, 30}, {230, 30, 30}, {30, 230, 230}}}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        const auto converted = host::reencode_jpeg_photo(
            encode(quarters(), {icc_marker(test_case.profile), {JPEG_APP0 + 1, exif(3)}}), 92);
        ASSERT_TRUE(converted.has_value()) << converted.error().reason;
        const auto shown = decode(*converted);
        // Half a turn as well: the bottom right quarter shows first.
        const std::array<Rgb, 4> seen = {shown.at(48, 24), shown.at(16, 24), shown.at(48, 8),
                                         shown.at(16, 8)};
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            EXPECT_TRUE(near(seen[quarter], test_case.shown[quarter]))
                << "quarter " << quarter << ": " << seen[quarter][0] << "," << seen[quarter][1] << ","
                << seen[quarter][2];
        }
    }
}

TEST(PhotoConversion, JpegCarriesNoOrientationAndFollowsTheQuality) {
    const auto source = odd_sized();
    const auto jpeg = encode(source, {{JPEG_APP0 + 1, exif(3)}});
    // The same source at two qualities. The coarse file must come out smaller, which shows the
    // quality argument reaches the encoder.
    const auto fine = host::reencode_jpeg_photo(jpeg, 92);
    const auto coarse = host::reencode_jpeg_photo(jpeg, 10);
    ASSERT_TRUE(fine.has_value()) << fine.error().reason;
    ASSERT_TRUE(coarse.has_value()) << coarse.error().reason;
    EXPECT_LT(coarse->size(), fine->size());
    // Turned already: another program must not turn it again.
    EXPECT_EQ(std::string(fine->begin(), fine->end()).find("Exif"), std::string::npos);
    const auto shown = decode(*fine);
    ASSERT_EQ(shown.width, source.width);
    int worst = 0;
    for (unsigned y = 0; y < source.height; ++y) {
        for (unsigned x = 0; x < source.width; ++x) {
            // Orientation 3 is a half turn, so shown (x, y) must hold source (w − 1 − x, h − 1 −
            // y).
            const auto wanted = source.at(source.width - 1 - x, source.height - 1 - y);
            const auto seen = shown.at(x, y);
            for (std::size_t channel = 0; channel < 3; ++channel) {
                worst = std::max(worst, std::abs(seen[channel] - wanted[channel]));
            }
        }
    }
    // At quality 92 on this smooth picture, the largest error in any channel of any pixel is at
    // most 24.
    EXPECT_LE(worst, 24);
}

TEST(PhotoConversion, LeavesToThePageWhatItsDecoderDrawsOtherwiseAndRefusesADamagedPhoto) {
    using Kind = host::PhotoRefusal::Kind;
    const auto plain = encode(quarters());
    Bytes bad_table = plain;
    // The first Huffman table's class and number byte (after FF C4 and its length) made one that is none.
    const auto table = std::string(bad_table.begin(), bad_table.end()).find("\xFF\xC4");
    ASSERT_NE(table, std::string::npos);
    // 0x3F puts class 3 in the high nibble and id 15 in the low one. Neither is a valid Huffman
    // table, so libjpeg fails as it reads the table.
    bad_table[table + 4] = 0x3F;
    // Dropping the last 40 bytes removes the end marker and part of the scan data. The copy below
    // then adds an end marker back.
    Bytes cut_then_ended(plain.begin(), plain.end() - 40);
    cut_then_ended.insert(cut_then_ended.end(), {0xFF, 0xD9});
    struct Case {
        const char* label;
        Bytes file;
        Kind kind;
        const char* reason;
    };
    // LeftToPage covers files this code declines but another decoder may still draw: bad profiles,
    // CMYK, sizes over the limit, other formats. Damaged covers files libjpeg decodes only with a
    // warning or an error. Each reason must contain the given fragment.
    const std::vector<Case> cases = {
        {"an unreadable colour profile", encode(quarters(), {icc_marker("profile")}), Kind::LeftToPage,
         "colour profile"},
        {"CMYK", encode(quarters(), {}, true), Kind::LeftToPage, "colour space"},
        {"over the pixel limit", declaring(plain, 65000, 65000), Kind::LeftToPage, "pixels"},
        {"a GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, Kind::LeftToPage, "not a JPEG"},
        {"empty", Bytes{}, Kind::LeftToPage, "not a JPEG"},
        // Its scan cut off part-way (libjpeg fills the rest with grey and warns), with or without an end.
        {"cut short", Bytes(plain.begin(), plain.end() - 40), Kind::Damaged, "warned"},
        {"cut short, then an end marker", cut_then_ended, Kind::Damaged, "warned"},
        {"a header declaring more than the data holds", declaring(plain, 200, 200), Kind::Damaged, "warned"},
        {"a corrupt Huffman table", bad_table, Kind::Damaged, "libjpeg"},
        {"a JPEG's start and nothing else", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, Kind::Damaged, "warned"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        const auto converted = host::reencode_jpeg_photo(test_case.file, 92);
        // Every case is refused. Both the kind and a fragment of the reason are checked, so a
        // refusal for the wrong cause fails too.
        ASSERT_FALSE(converted.has_value());
        EXPECT_EQ(converted.error().kind, test_case.kind) << converted.error().reason;
        EXPECT_NE(converted.error().reason.find(test_case.reason), std::string::npos)
            << converted.error().reason;
    }
}

// 256 × 192 of grain, too busy to compress much: a cut at any share of the file falls inside its scan.
Picture grain() {
    // 256 × 192 × 3 = 147456 bytes, and the largest product, 147455 × 7919, is below 2^32, so the
    // unsigned arithmetic never wraps.
    Picture picture{.width = 256, .height = 192, .rgb = {}};
    for (unsigned i = 0; i < picture.width * picture.height * 3; ++i) {
        // 7919 mod 251 is 138, which is prime to 251, so the values run through all of 0 to 250
        // before repeating. A row of 768 bytes is 15 mod 251, so neighbouring rows are offset from
        // each other and the picture compresses poorly.
        picture.rgb.push_back(static_cast<std::uint8_t>((i * 7919U) % 251U));
    }
    return picture;
}

// The judgement alone is what a conversion would find: damaged exactly where it refuses a photo as damaged.
TEST(PhotoDamage, JudgesAPhotoAsTheConversionRefusesIt) {
    const auto whole = encode(grain());
    // Cut inside its data, then ended with an end marker as a whole file ends.
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 6 / 10));
    cut.insert(cut.end(), {0xFF, 0xD9});
    // Its frame header stating 2048 × 2048: the data holds an eighth of that each way.
    Bytes overstated = whole;
    const auto frame = std::string(overstated.begin(), overstated.end()).find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // Offsets 5 and 7 past the SOF0 marker are the high bytes of height and width. Writing 08 00
    // into both pairs declares 2048 × 2048.
    for (const std::size_t at : {frame + 5, frame + 7}) {
        overstated[at] = 0x08;
        overstated[at + 1] = 0x00;
    }
    // Stray bytes between two segments (libjpeg warns and skips them; every pixel is there).
    Bytes padded = whole;
    // Three zero bytes go just before the quantisation tables (FF DB). libjpeg skips them with a
    // warning about extraneous data, yet every pixel still decodes.
    const auto tables = std::string(padded.begin(), padded.end()).find("\xFF\xDB");
    ASSERT_NE(tables, std::string::npos);
    // The insert goes before the marker, so the segment itself stays whole.
    padded.insert(padded.begin() + static_cast<std::ptrdiff_t>(tables), {0x00, 0x00, 0x00});
    struct Case {
        const char* label;
        Bytes file;
        bool damaged;
    };
    // The stray-bytes case shows that a warning alone does not make a photo damaged; only a file
    // whose pixels cannot all be decoded does. A non-JPEG and a CMYK photo are not damaged, only
    // left to the page.
    const std::vector<Case> cases = {
        {"whole", whole, false},
        {"whole, stray bytes between two segments", padded, false},
        {"whole, with an orientation", encode(grain(), {{JPEG_APP0 + 1, exif(6)}}), false},
        {"CMYK", encode(quarters(), {}, true), false},
        {"cut inside its data, an end marker after", cut, true},
        {"cut without an end", Bytes(whole.begin(), whole.end() - 200), true},
        {"a header stating more than the data holds", overstated, true},
        {"not a JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, false},
        {"a JPEG's start and nothing else", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, true},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        // The judgement alone must agree with the conversion: a file is damaged exactly when
        // `reencode_jpeg_photo` refuses it with kind Damaged.
        EXPECT_EQ(host::jpeg_photo_damaged(test_case.file), test_case.damaged);
        const auto converted = host::reencode_jpeg_photo(test_case.file, 90);
        EXPECT_EQ(!converted && converted.error().kind == host::PhotoRefusal::Kind::Damaged,
                  test_case.damaged);
    }
}

TEST(PhotoConversion, CopiesShowTheFileAndThePhotoUprightAndScaledDown) {
    // Orientation 6 turns the 64 × 32 picture to 32 × 64 upright.
    const auto jpeg = encode(quarters(), {{JPEG_APP0 + 1, exif(6)}});
    struct Case {
        std::uint32_t side;
        unsigned width;
        unsigned height;
    };
    // Upright the photo is 32 × 64; a side past that gives its own size, never more.
    for (const auto& test_case : {Case{32, 16, 32}, Case{64, 32, 64}, Case{500, 32, 64}}) {
        SCOPED_TRACE("side " + std::to_string(test_case.side));
        const auto made = host::reencode_jpeg_photo_with_copies(jpeg, 92, test_case.side);
        ASSERT_TRUE(made.has_value()) << made.error().reason;
        // The main file of the call with copies must be byte for byte the one made without copies.
        EXPECT_EQ(made->file, host::reencode_jpeg_photo(jpeg, 92).value());
        // Both copies must be upright and scaled the same: `file_copy` is drawn from the
        // re-encoded file and `original_copy` from the photo as decoded.
        for (const auto* copy : {&made->file_copy, &made->original_copy}) {
            const auto shown = decode(*copy);
            ASSERT_EQ(shown.width, test_case.width);
            ASSERT_EQ(shown.height, test_case.height);
            const std::array<Rgb, 4> seen = {shown.at(shown.width / 4, shown.height / 4),
                                             shown.at(shown.width * 3 / 4, shown.height / 4),
                                             shown.at(shown.width / 4, shown.height * 3 / 4),
                                             shown.at(shown.width * 3 / 4, shown.height * 3 / 4)};
            // The quarters as a clockwise turn shows them, as in the orientation 6 entry above.
            const std::array<Rgb, 4> wanted = {blue, red, yellow, green};
            for (std::size_t quarter = 0; quarter < 4; ++quarter) {
                EXPECT_TRUE(near(seen[quarter], wanted[quarter])) << "quarter " << quarter;
            }
        }
    }
}

TEST(PhotoConversion, CopiesAverageThePixelsTheyCoverAndShowTheFilesLoss) {
    // Columns of one pixel, black and white by turns: halved, every pixel is their mean, grey.
    Picture stripes{.width = 64, .height = 32, .rgb = {}};
    for (unsigned y = 0; y < stripes.height; ++y) {
        for (unsigned x = 0; x < stripes.width; ++x) {
            const auto value = static_cast<std::uint8_t>(x % 2 == 0 ? 0 : 255);
            stripes.rgb.insert(stripes.rgb.end(), {value, value, value});
        }
    }
    const auto jpeg = encode(stripes);
    // Quality 100 and side 32 halve the 64-wide stripes to 32 × 16.
    const auto fine = host::reencode_jpeg_photo_with_copies(jpeg, 100, 32);
    ASSERT_TRUE(fine.has_value()) << fine.error().reason;
    const auto copy = decode(fine->original_copy);
    ASSERT_EQ(copy.width, 32U);
    // A two-pixel border is left out of the check; only the interior is held to grey.
    for (unsigned y = 2; y < copy.height - 2; ++y) {
        for (unsigned x = 2; x < copy.width - 2; ++x) {
            EXPECT_TRUE(near(copy.at(x, y), {128, 128, 128})) << x << ", " << y;
        }
    }
    // At the lowest quality the file's copy shows its loss; the photo's copy does not.
    const auto coarse = host::reencode_jpeg_photo_with_copies(encode(odd_sized()), 1, 64);
    ASSERT_TRUE(coarse.has_value()) << coarse.error().reason;
    const auto source = odd_sized();
    // The mean absolute difference per channel between a copy and the source.
    const auto distance = [&source](const Bytes& copy_bytes) {
        const auto shown = decode(copy_bytes);
        long total = 0;
        for (unsigned y = 0; y < source.height; ++y) {
            for (unsigned x = 0; x < source.width; ++x) {
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    total += std::abs(shown.at(x, y)[channel] - source.at(x, y)[channel]);
                }
            }
        }
        // Integer division: the total over all 37 × 21 × 3 = 2331 samples, divided by their count.
        return total / static_cast<long>(source.width * source.height * 3);
    };
    // The copy of the original must stay close to the source (at most 6), while the copy of the
    // quality-1 file must carry its loss (at least 12). This shows the two copies come from
    // different pixels.
    EXPECT_LE(distance(coarse->original_copy), 6);
    EXPECT_GE(distance(coarse->file_copy), 12);
}

// 1024 × 512: the four colours of `quarters`, shaded by a gentle slope, as a photo's fields of colour are.
Picture shaded_quarters() {
    // 1024 × 512 gives an eighth scale of exactly 128 × 64, and the larger preview sides below.
    Picture picture{.width = 1024, .height = 512, .rgb = {}};
    for (unsigned y = 0; y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
            const auto& colour = y < 256 ? (x < 512 ? red : green) : (x < 512 ? blue : yellow);
            for (const int channel : colour) {
                // Each channel drops by (x + y) / 64, at most (1023 + 511) / 64 = 23. The smallest
                // channel, 30, therefore never goes below 7.
                picture.rgb.push_back(static_cast<std::uint8_t>(channel - static_cast<int>((x + y) / 64)));
            }
        }
    }
    return picture;
}

// `picture` scaled down to `width` × `height`, each pixel the mean of those it covers.
Picture box_shrunk(const Picture& picture, unsigned width, unsigned height) {
    // One sum per output channel and one count per output pixel.
    std::vector<std::uint64_t> sums(std::size_t{width} * height * 3);
    std::vector<std::uint64_t> counts(std::size_t{width} * height);
    for (unsigned y = 0; y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
            // Integer scaling maps each source pixel to the output pixel that covers it. For 512 →
            // 64 columns, x = 0 to 7 all fall into column 0.
            const std::size_t at =
                std::size_t{y * height / picture.height} * width + x * width / picture.width;
            counts[at] += 1;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                sums[at * 3 + channel] += static_cast<std::uint64_t>(picture.at(x, y)[channel]);
            }
        }
    }
    Picture shrunk{.width = width, .height = height, .rgb = std::vector<std::uint8_t>(sums.size())};
    for (std::size_t at = 0; at < sums.size(); ++at) {
        // `counts[at / 3]` is the count of the pixel the channel belongs to. The max with 1 keeps
        // an output pixel no source pixel reached from dividing by zero.
        shrunk.rgb[at] = static_cast<std::uint8_t>(sums[at] / std::max<std::uint64_t>(1, counts[at / 3]));
    }
    return shrunk;
}

TEST(PhotoPreview, ShowsWhatTheConversionShowsScaledDown) {
    // Turned and with a profile that swaps red and blue: upright 512 × 1024, every step of the conversion.
    const auto jpeg = encode(shaded_quarters(), {icc_marker(profile(false)), {JPEG_APP0 + 1, exif(6)}});
    // The reference is the full conversion at quality 100, decoded and 512 wide once upright.
    const auto full = decode(host::reencode_jpeg_photo(jpeg, 100).value());
    ASSERT_EQ(full.width, 512U);
    struct Case {
        std::uint32_t side;
        unsigned width;  // the preview's; its height is twice that
    };
    // An eighth exactly, a quarter scaled down further, a half, whole scaled down, and never enlarged. (The
    // preview's own JPEG blurs colours a pixel or two past an edge: on a smaller picture that outweighs the
    // rest.)
    for (const auto& test_case :
         {Case{128, 64}, Case{200, 100}, Case{500, 250}, Case{700, 350}, Case{2000, 512}}) {
        SCOPED_TRACE("side " + std::to_string(test_case.side));
        const auto preview = host::jpeg_photo_preview(jpeg, test_case.side);
        ASSERT_TRUE(preview.has_value()) << preview.error().reason;
        // The preview reports the photo's upright size, 512 × 1024, whatever side it was drawn at.
        EXPECT_EQ(preview->width, 512U);
        EXPECT_EQ(preview->height, 1024U);
        const auto shown = decode(preview->file);
        ASSERT_EQ(shown.width, test_case.width);
        ASSERT_EQ(shown.height, test_case.width * 2);
        // The box average of the full conversion at the preview's size is what the preview should
        // show.
        const auto wanted = box_shrunk(full, shown.width, shown.height);
        long total = 0;
        for (std::size_t at = 0; at < shown.rgb.size(); ++at) {
            total += std::abs(shown.rgb[at] - wanted.rgb[at]);
        }
        // A mean absolute difference of at most 2 per sample allows for the preview's own JPEG
        // loss.
        EXPECT_LE(total / static_cast<long>(shown.rgb.size()), 2)
            << "the mean difference from the conversion";
    }
}

TEST(PhotoPreview, RefusesWhatTheConversionRefuses) {
    const auto whole = encode(grain());
    struct Case {
        const char* label;
        Bytes file;
        host::PhotoRefusal::Kind kind;
    };
    // The cases span both refusal kinds: a cut scan is Damaged; CMYK, a pixel count over the limit
    // and an unknown format are LeftToPage.
    const std::vector<Case> cases = {
        {"cut inside its data", Bytes(whole.begin(), whole.end() - 200), host::PhotoRefusal::Kind::Damaged},
        {"CMYK", encode(quarters(), {}, true), host::PhotoRefusal::Kind::LeftToPage},
        {"over the pixel limit", declaring(encode(quarters()), 65000, 65000),
         host::PhotoRefusal::Kind::LeftToPage},
        {"neither a JPEG nor a PNG", Bytes{1, 2, 3}, host::PhotoRefusal::Kind::LeftToPage},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        const auto converted = host::reencode_jpeg_photo(test_case.file, 90);
        ASSERT_FALSE(converted.has_value());
        EXPECT_EQ(converted.error().kind, test_case.kind);
        // A preview must refuse with the same kind at a tiny side and at a large one, so scaling
        // down cannot get past a check the full conversion makes.
        for (const std::uint32_t side : {16U, 4096U}) {
            const auto preview = host::jpeg_photo_preview(test_case.file, side);
            ASSERT_FALSE(preview.has_value());
            EXPECT_EQ(preview.error().kind, test_case.kind) << preview.error().reason;
        }
    }
}

TEST(PhotoConversion, ReadsTheOrientationFromExif) {
    const std::string cut = exif(6);
    struct Case {
        const char* label;
        std::string payload;
        int orientation;
    };
    // Anything but one orientation entry of type SHORT, count 1 and a value from 1 to 8 gives
    // orientation 1: another tag, a value of 9, a LONG, two values, a cut entry, a bad byte-order
    // mark, or a directory offset past the end.
    const std::vector<Case> cases = {
        {"little-endian 6", exif(6), 6},
        {"big-endian 8", exif(8, true), 8},
        {"big-endian 3", exif(3, true), 3},
        {"another tag only", exif(6, false, 0x0110), 1},
        {"a value past 8", exif(9), 1},
        {"a LONG, not a SHORT", exif(6, false, 0x0112, 4), 1},
        {"two values", exif(6, false, 0x0112, 3, 2), 1},
        {"the entry cut off", cut.substr(0, cut.size() - 10), 1},
        {"no TIFF header", std::string("Exif\0\0XX\x2a\0\x08\0\0\0", 14), 1},
        {"the directory past the end", std::string("Exif\0\0II\x2a\0\xff\0\0\0", 14), 1},
        {"not EXIF", std::string("http://ns.adobe.com/xap/1.0/\0", 29), 1},
        {"empty", std::string(), 1},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(host::exif_orientation(bytes_of(test_case.payload)), test_case.orientation)
            << test_case.label;
    }
}

// Reads a little-endian field of `size` bytes.
std::uint32_t field(const Bytes& bytes, std::size_t at, std::size_t size) {
    // Bytes are taken from the highest address down, each shifted in below the last, so the first
    // byte ends least significant. For example, 36 00 reads as 0x0036 = 54.
    std::uint32_t value = 0;
    for (std::size_t index = size; index-- > 0;) {
        value = (value << 8U) | bytes[at + index];
    }
    return value;
}

TEST(PhotoAsBmp, WritesTheUprightPhotoAsThePageWritesABmp) {
    struct Case {
        int orientation;
        unsigned width;
        unsigned height;
    };
    // 37 × 21: rows of 111 bytes, padded to 112; turned, 21 × 37: rows of 63, padded to 64.
    for (const auto& test_case : {Case{1, 37, 21}, Case{6, 21, 37}}) {
        SCOPED_TRACE(test_case.orientation);
        const auto jpeg = encode(odd_sized(), {{JPEG_APP0 + 1, exif(test_case.orientation)}});
        const auto bmp = host::jpeg_photo_as_bmp(jpeg);
        ASSERT_TRUE(bmp.has_value()) << bmp.error().reason;
        const std::size_t width_bytes = std::size_t{test_case.width} * 3;
        // BMP rows round up to a multiple of four bytes.
        const std::size_t row_size = (width_bytes + 3) / 4 * 4;
        // The file is a 14-byte file header, a 40-byte info header and the padded rows, with no
        // palette.
        ASSERT_EQ(bmp->size(), 54 + row_size * test_case.height);
        EXPECT_EQ(std::string(bmp->begin(), bmp->begin() + 2), "BM");
        // Each entry is {offset, size, value}. They cover file size, data offset 54, info header
        // size 40, width, a positive height (rows stored bottom up), one plane, 24 bits per pixel,
        // no compression, the pixel data's size, and 2835 pixels per metre (72 dpi) each way.
        const std::vector<std::array<std::uint32_t, 3>> header = {
            {2, 4, static_cast<std::uint32_t>(bmp->size())},
            {10, 4, 54},
            {14, 4, 40},
            {18, 4, test_case.width},
            {22, 4, test_case.height},
            {26, 2, 1},
            {28, 2, 24},
            {30, 4, 0},
            {34, 4, static_cast<std::uint32_t>(row_size * test_case.height)},
            {38, 4, 2835},
            {42, 4, 2835},
        };
        for (const auto& [at, size, value] : header) {
            EXPECT_EQ(field(*bmp, at, size), value) << "at " << at;
        }
        // Without a profile the pixels are libjpeg's own, turned: equal to the last bit.
        const auto stored = decode(jpeg);
        for (unsigned y = 0; y < test_case.height; ++y) {
            // A positive height means the first stored row is the bottom one, so shown row y is
            // stored row height − 1 − y.
            const auto* row = bmp->data() + 54 + (test_case.height - 1 - y) * row_size;
            for (unsigned x = 0; x < test_case.width; ++x) {
                const auto source =
                    test_case.orientation == 6 ? stored.at(y, stored.height - 1 - x) : stored.at(x, y);
                const auto* pixel = row + std::size_t{x} * 3;
                // BMP pixels are stored blue, green, red.
                ASSERT_EQ((Rgb{pixel[2], pixel[1], pixel[0]}), source) << x << ", " << y;
            }
            // The padding bytes at the end of each row must all be zero.
            for (std::size_t pad = width_bytes; pad < row_size; ++pad) {
                ASSERT_EQ(row[pad], 0) << "padding of row " << y;
            }
        }
    }
}

TEST(PhotoAsWebp, WritesTheUprightPhotoAtTheQualityAsked) {
    const auto jpeg = encode(quarters(), {{JPEG_APP0 + 1, exif(6)}});
    const auto fine = host::jpeg_photo_as_webp(jpeg, 95);
    const auto coarse = host::jpeg_photo_as_webp(encode(odd_sized()), 5);
    ASSERT_TRUE(fine.has_value()) << fine.error().reason;
    ASSERT_TRUE(coarse.has_value()) << coarse.error().reason;
    int width = 0;
    int height = 0;
    // `WebPDecodeRGB` returns a buffer that must be released with `WebPFree`, so the deleter is
    // set to it.
    const std::unique_ptr<std::uint8_t, decltype(&WebPFree)> rgb(
        WebPDecodeRGB(fine->data(), fine->size(), &width, &height), &WebPFree);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(width, 32);  // turned a quarter: 64 × 32 shown as 32 × 64
    ASSERT_EQ(height, 64);
    // Reads pixel (x, y) from the packed RGB rows, `width` pixels wide.
    const auto at = [&](int x, int y) {
        const auto* pixel = rgb.get() + (static_cast<std::size_t>(y) * width + x) * 3;
        return Rgb{pixel[0], pixel[1], pixel[2]};
    };
    // Turned clockwise, the stored bottom left (blue) is shown top left, the stored top left (red) top right.
    for (const auto& [x, y, colour] : {std::tuple{8, 16, blue}, std::tuple{24, 16, red},
                                       std::tuple{8, 48, yellow}, std::tuple{24, 48, green}}) {
        const auto seen = at(x, y);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(seen[channel], colour[channel], 24) << x << ", " << y << " channel " << channel;
        }
    }
    // `WebPGetInfo` returns 1 when the data begins with a valid WebP header, so even quality 5
    // makes a readable file.
    EXPECT_EQ(WebPGetInfo(coarse->data(), coarse->size(), nullptr, nullptr), 1);
    EXPECT_LT(coarse->size(), host::jpeg_photo_as_webp(encode(odd_sized()), 95)->size())
        << "a lower quality makes a smaller file";
    // CMYK is refused for WebP as it is for JPEG.
    EXPECT_FALSE(host::jpeg_photo_as_webp(encode(quarters(), {}, true), 90).has_value()) << "CMYK";
}

TEST(PhotoAsBmp, RefusesWhatTheJpegConversionRefuses) {
    // A CMYK JPEG, a bare start marker with nothing after it, and bytes of no known format: each
    // is refused.
    EXPECT_FALSE(host::jpeg_photo_as_bmp(encode(quarters(), {}, true)).has_value());
    EXPECT_FALSE(host::jpeg_photo_as_bmp(Bytes{0xFF, 0xD8, 0xFF}).has_value());
    EXPECT_FALSE(host::jpeg_photo_as_bmp(Bytes{1, 2, 3}).has_value());
}

// A script of `count` scans (64 to 127) for a grey JPEG: its DC, then each AC coefficient on its own, the
// first `count - 64` of them in two steps of precision.
std::vector<jpeg_scan_info> grey_scans(int count) {
    // One scan of component 0. Ss to Se select the coefficients, and Ah and Al are the previous
    // and current successive-approximation bit positions.
    const auto scan = [](int first, int last, int high, int low) {
        jpeg_scan_info info{};
        info.comps_in_scan = 1;
        info.component_index[0] = 0;
        info.Ss = first;
        info.Se = last;
        info.Ah = high;
        info.Al = low;
        return info;
    };
    // The first `refined` AC coefficients are sent at Al = 1 and later refined with Ah = 1, Al =
    // 0, so there are 1 + 63 + refined = count scans. For example, count 127 refines all 63.
    const int refined = count - 64;
    std::vector<jpeg_scan_info> scans = {scan(0, 0, 0, 0)};
    for (int coefficient = 1; coefficient < 64; ++coefficient) {
        // Coefficients past `refined` are sent whole in their only scan.
        scans.push_back(scan(coefficient, coefficient, 0, coefficient <= refined ? 1 : 0));
    }
    for (int coefficient = 1; coefficient <= refined; ++coefficient) {
        // The refinement scans come after every first pass, as progressive JPEG requires.
        scans.push_back(scan(coefficient, coefficient, 1, 0));
    }
    return scans;
}

// `jpeg` up to the start of its scan `scan` (counting from 1): the scans before it whole, no end.
Bytes before_scan(const Bytes& jpeg, int scan) {
    // Finds the `scan`-th start-of-scan marker (FF DA) and keeps everything before it, so there is
    // no end marker and the remaining scans are missing.
    const std::string text(jpeg.begin(), jpeg.end());
    std::size_t at = 0;
    for (int seen = 0; seen < scan; ++seen) {
        // Each search starts just past the previous marker. Entropy-coded data stuffs a 00 after
        // every FF, so an FF DA found this way is a real marker.
        at = text.find("\xFF\xDA", seen == 0 ? 0 : at + 2);
        EXPECT_NE(at, std::string::npos) << "scan " << seen + 1;
    }
    return Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(PhotoConversion, RefusesMoreScansThanACameraWrites) {
    const auto picture = noise(48, 40);
    // The most scans `grey_scans` can make. The cut case below takes its first scans from this
    // file.
    const auto many = encode_with(picture, {.grey = true, .scans = grey_scans(127)});
    struct Case {
        const char* label;
        Bytes jpeg;
        bool converted;
    };
    const std::vector<Case> cases = {
        {"libjpeg's own progression", encode_with(picture, {.grey = true, .progressive = true}), true},
        {"the most scans", encode_with(picture, {.grey = true, .scans = grey_scans(host::max_photo_scans)}),
         true},
        {"one more", encode_with(picture, {.grey = true, .scans = grey_scans(host::max_photo_scans + 1)}),
         false},
        // Stopped at the scan past the most, before the missing rest would make the decoder warn.
        {"cut after the scan past the most", before_scan(many, host::max_photo_scans + 2), false},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        // The WebP path and the JPEG path must apply the same limit.
        for (const bool webp : {false, true}) {
            const auto converted = webp ? host::jpeg_photo_as_webp(test_case.jpeg, 80)
                                        : host::reencode_jpeg_photo(test_case.jpeg, 80);
            ASSERT_EQ(converted.has_value(), test_case.converted)
                << (converted ? std::string() : converted.error().reason);
            // `jpeg_photo_damaged` must also judge by the count, so the judgement agrees with both
            // conversions.
            EXPECT_EQ(host::jpeg_photo_damaged(test_case.jpeg), !test_case.converted)
                << "judged as converted";
            if (!converted) {
                EXPECT_EQ(converted.error().kind, host::PhotoRefusal::Kind::Damaged);
                // The reason names the limit, as in "<max_photo_scans> scans".
                EXPECT_NE(converted.error().reason.find(std::to_string(host::max_photo_scans) + " scans"),
                          std::string::npos)
                    << converted.error().reason;
            }
        }
    }
}

TEST(PhotoAsWebp, RefusesASidePastTheMostAWebpHoldsByItsHeader) {
    // A side of exactly `max_webp_side` is accepted. Eight rows keep the noise photo small.
    const auto wide = encode(noise(host::max_webp_side, 8));
    ASSERT_TRUE(host::jpeg_photo_as_webp(wide, 50).has_value()) << "the most a WebP holds";
    // Their data is that of 64 × 32: decoding them would end in the decoder's warning, not the side.
    for (const auto& [width, height] :
         {std::pair{host::max_webp_side + 1, 8U}, std::pair{8U, host::max_webp_side + 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const auto jpeg = declaring(encode(quarters()), width, height);
        const auto converted = host::jpeg_photo_as_webp(jpeg, 50);
        ASSERT_FALSE(converted.has_value());
        EXPECT_EQ(converted.error().kind, host::PhotoRefusal::Kind::LeftToPage);
        // 16383 is the largest side the WebP format can store, and the reason states it.
        EXPECT_NE(converted.error().reason.find("16383"), std::string::npos) << converted.error().reason;
        // The header-only work estimate refuses with the very same reason, so a call is refused
        // before it takes a share of the budget.
        const auto work = host::photo_work_bytes(jpeg, host::PhotoTarget::webp);
        ASSERT_FALSE(work.has_value());
        EXPECT_EQ(work.error().reason, converted.error().reason);
        // A JPEG target has no such side limit.
        EXPECT_TRUE(host::photo_work_bytes(jpeg, host::PhotoTarget::jpeg).has_value())
            << "a JPEG may be that wide";
    }
}

TEST(PhotoWorkBytes, RefusesByTheHeaderWhatTheConversionRefuses) {
    struct Case {
        const char* label;
        Bytes file;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"CMYK", encode(quarters(), {}, true), "colour space"},
        {"over the pixel limit", declaring(encode(quarters()), 65000, 65000), "pixels"},
        {"a GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "not a JPEG"},
        {"a JPEG's start and nothing else", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, "warned"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        // Every target must refuse from the header with the same fragment as the conversion. 64
        // serves as the side for the targets that take one.
        for (const auto target :
             {host::PhotoTarget::jpeg, host::PhotoTarget::jpeg_with_copies, host::PhotoTarget::webp,
              host::PhotoTarget::bmp, host::PhotoTarget::check, host::PhotoTarget::preview}) {
            const auto work = host::photo_work_bytes(test_case.file, target, 64);
            ASSERT_FALSE(work.has_value());
            EXPECT_NE(work.error().reason.find(test_case.reason), std::string::npos) << work.error().reason;
        }
    }
}

// What the heap holds now, as the allocator in use counts it (libjpeg's, little CMS's and libwebp's
// memory included).
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer, the bytes its allocator currently holds for the program.
    return __sanitizer_get_current_allocated_bytes();
#else
    // glibc's counts: `uordblks` is the bytes of ordinary allocations in use and `hblkhd` the
    // bytes in blocks mapped directly. Together they cover large buffers as well.
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The ways a photo is converted, each by its name.
struct Conversion {
    // The name shown in the trace.
    const char* label;
    // The target whose work estimate `photo_work_bytes` gives for this conversion.
    host::PhotoTarget target;
    // Runs the conversion with the given stop token and reports success only, so one loop can
    // drive every target.
    std::function<bool(const Bytes&, std::stop_token)> convert;  // true when converted
    bool jpeg_only = false;                                      // a PNG is left to the page
};

bool is_png_file(const Bytes& photo) {
    // PNG files begin with 0x89 'P'. Only the first two signature bytes are checked.
    return photo.size() > 4 && photo[0] == 0x89 && photo[1] == 'P';
}

const std::vector<Conversion>& conversions() {
    // Built on the first call and then shared by every test that walks the conversions.
    static const std::vector<Conversion> all = {
        {"JPEG", host::PhotoTarget::jpeg,
         [](const Bytes& jpeg, std::stop_token stop) {
             // Quality 100 in every entry.
             return host::reencode_jpeg_photo(jpeg, 100, stop).has_value();
         }},
        {"JPEG with copies", host::PhotoTarget::jpeg_with_copies,
         [](const Bytes& jpeg, std::stop_token stop) {
             // `max_copy_side` gives the largest copies the command accepts.
             return host::reencode_jpeg_photo_with_copies(jpeg, 100, host::max_copy_side, stop).has_value();
         }},
        {"WebP", host::PhotoTarget::webp,
         [](const Bytes& jpeg, std::stop_token stop) {
             return host::jpeg_photo_as_webp(jpeg, 100, stop).has_value();
         }},
        {"BMP", host::PhotoTarget::bmp,
         [](const Bytes& jpeg, std::stop_token stop) {
             return host::jpeg_photo_as_bmp(jpeg, stop).has_value();
         }},
        {"PNG", host::PhotoTarget::png,
         [](const Bytes& photo, std::stop_token stop) {
             return host::photo_as_png(photo, stop).has_value();
         }},
        // Budgeted as the whole photo's PNG; inside every photo these conversions are given, turned or not.
        {"PNG crop", host::PhotoTarget::png,
         [](const Bytes& photo, std::stop_token stop) {
             return host::photo_crop_as_png(photo, {.x = 1, .y = 2, .width = 30, .height = 29}, stop)
                 .has_value();
         }},
        {"preview", host::PhotoTarget::preview,
         [](const Bytes& jpeg, std::stop_token stop) {
             // `jpeg_only` is set: a preview of a PNG is left to the page, so the loops skip PNG
             // photos for it.
             return host::jpeg_photo_preview(jpeg, host::max_copy_side, stop).has_value();
         },
         true},
    };
    return all;
}

// `picture` as an interlaced RGBA PNG, half its pixels half transparent: every step of its decoding and
// of laying it on white taken; or, not `transparent`, every pixel opaque (a transparent picture's copies
// are the page's to make).
Bytes png_of(const Picture& picture, bool transparent = true, bool interlaced = true) {
    test::PngSpec spec{.width = picture.width,
                       .height = picture.height,
                       .colour = PNG_COLOR_TYPE_RGB_ALPHA,
                       .interlaced = interlaced};
    // Each RGB pixel gets a fourth byte: 0xFF for even pixels or when opaque is asked for, and for
    // odd pixels the low byte of their index. Odd indices never give 0, so no pixel is fully
    // transparent.
    for (std::size_t index = 0; index * 3 < picture.rgb.size(); ++index) {
        spec.rows.insert(spec.rows.end(), picture.rgb.begin() + static_cast<std::ptrdiff_t>(index * 3),
                         picture.rgb.begin() + static_cast<std::ptrdiff_t>(index * 3 + 3));
        spec.rows.push_back(index % 2 == 0 || !transparent ? 0xFF : static_cast<std::uint8_t>(index));
    }
    return test::write_png(spec);
}

TEST(PhotoConversion, LetsGoOfEverythingWhenAnAllocationFails) {
    // Progressive (libjpeg's buffer of the whole photo), with a colour profile and turned: every step taken;
    // and a PNG with alpha, interlaced (libpng's way) and not (inflated whole).
    const auto jpeg = encode_with(
        quarters(), {.markers = {icc_marker(profile(true)), {JPEG_APP0 + 1, exif(6)}}, .progressive = true});
    for (const auto& conversion : conversions()) {
        // With copies, the PNGs are made opaque, because a transparent picture's copies are the
        // page's to make and would be refused.
        const bool copies = conversion.target == host::PhotoTarget::jpeg_with_copies;
        for (const auto& [photo_label, photo] :
             {std::pair("JPEG", jpeg), std::pair("PNG", png_of(quarters(), !copies)),
              std::pair("plain PNG", png_of(quarters(), !copies, false))}) {
            if (conversion.jpeg_only && is_png_file(photo)) {
                continue;
            }
            SCOPED_TRACE(std::string(conversion.label) + " of a " + photo_label);
            std::int64_t blocks = 0;
            {
                // An uncounted first run, so that one-time setup does not count among the blocks
                // to fail.
                ASSERT_TRUE(conversion.convert(
                    photo, {}));  // and once more below, counted: the first may set things up
                const test::AllocationMeter meter;
                ASSERT_TRUE(conversion.convert(photo, {}));
                // The number of allocations one conversion makes. Each of them is then made to
                // fail in turn.
                blocks = meter.blocks_made();
            }
            ASSERT_GT(blocks, 2);
            // Failing each block from the first to the last: the conversion must report failure,
            // never crash, and give back what it took.
            for (std::int64_t failing = 1; failing <= blocks; ++failing) {
                SCOPED_TRACE("block " + std::to_string(failing) + " of " + std::to_string(blocks));
                const auto fail = [&] {
                    test::AllocationMeter meter;
                    meter.fail_block(failing);
                    return conversion.convert(photo, {});
                };
                // Twice: the first exception thrown along a way may leave the unwinder's lookups cached.
                EXPECT_FALSE(fail());
                const auto before = heap_in_use();
                // The heap is measured before and after a second failing run. Memory the first run
                // left cached in the unwinder is therefore not counted as a leak.
                EXPECT_FALSE(fail());
                // The allocator's per-thread cache of small blocks counts as held: a few hundred bytes come
                // and go with it. libjpeg's structures alone are more than 16 KiB.
                EXPECT_LT(heap_in_use(), before + 4096) << "memory kept after a failed allocation";
            }
        }
    }
}

TEST(PhotoConversion, StopsWhenAskedTo) {
    // A 640 × 480 progressive photo takes long enough that a stop already requested is seen before
    // the conversion ends.
    const auto jpeg = encode_with(noise(640, 480), {.progressive = true});
    for (const auto& conversion : conversions()) {
        const bool copies = conversion.target == host::PhotoTarget::jpeg_with_copies;
        for (const auto& photo : {jpeg, png_of(noise(640, 480), !copies)}) {
            if (conversion.jpeg_only && is_png_file(photo)) {
                continue;
            }
            SCOPED_TRACE(conversion.label);
            std::stop_source stop;
            // Stop is requested before the call, so every conversion must see the token and return
            // false.
            stop.request_stop();
            EXPECT_FALSE(conversion.convert(photo, stop.get_token()));
            // The same photo converts with an empty token, so the refusal above came from the stop
            // and not from the photo.
            EXPECT_TRUE(conversion.convert(photo, {}));
        }
    }
    std::stop_source stop;
    stop.request_stop();
    const auto stopped = host::reencode_jpeg_photo(jpeg, 90, stop.get_token());
    ASSERT_FALSE(stopped.has_value());
    // A stopped conversion reports kind Stopped, distinct from LeftToPage and Damaged.
    EXPECT_EQ(stopped.error().kind, host::PhotoRefusal::Kind::Stopped) << stopped.error().reason;
}

TEST(PhotoWorkBytes, BoundsWhatAConversionTakes) {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer its shadow and quarantine memory count as resident, so peaks would
    // exceed any bound.
    GTEST_SKIP() << "the sanitizer's shadow and quarantine are resident memory too";
#endif
    // 3 megapixels of noise (the most work a pixel for every encoder), to be turned: progressive with every
    // colour at full resolution (libjpeg's largest buffer, the decoding's peak), and baseline (the
    // encoding's peak), each with a colour profile; and as a PNG with alpha, interlaced and not.
    const std::vector<Marker> markers = {{JPEG_APP0 + 1, exif(6)}, icc_marker(profile(true))};
    // 2000 × 1500 noise, progressive at full chroma resolution with a profile and orientation 6,
    // reaches the decoder's largest buffer.
    const auto progressive =
        encode_with(noise(2000, 1500), {.markers = markers, .full_colour = true, .progressive = true});
    const auto baseline = encode_with(noise(2000, 1500), {.markers = markers});
    for (const auto& conversion : conversions()) {
        const bool copies = conversion.target == host::PhotoTarget::jpeg_with_copies;
        for (const auto& jpeg : {progressive, baseline, png_of(noise(2000, 1500), !copies),
                                 png_of(noise(2000, 1500), !copies, false)}) {
            if (conversion.jpeg_only && is_png_file(jpeg)) {
                continue;
            }
            SCOPED_TRACE(conversion.label);
            // The estimate from the header, for `max_copy_side` where copies are made.
            const auto bound = host::photo_work_bytes(jpeg, conversion.target, host::max_copy_side);
            ASSERT_TRUE(bound.has_value()) << bound.error().reason;
            // The estimate must cover at least the decoded photo: 2000 × 1500 × 3 = 9,000,000
            // bytes.
            EXPECT_GE(*bound, std::uint64_t{2000} * 1500 * 3) << "the decoded photo at least";
            const auto peak = test::peak_memory_of([&] {
                if (!conversion.convert(jpeg, {})) {
                    // A failed conversion ends the process, so a refusal cannot pass as a low
                    // peak.
                    std::abort();
                }
            });
            // Some platforms cannot report peak resident memory; the test is skipped there.
            if (!peak) {
                GTEST_SKIP() << "the peak resident memory cannot be measured here";
            }
            // The measured peak must not exceed the estimate, since the budget relies on it.
            EXPECT_LE(*peak, *bound);
            // Shifting by 20 converts bytes to whole MiB.
            std::cout << conversion.label << ": peak " << (*peak >> 20U) << " MiB, bound " << (*bound >> 20U)
                      << " MiB\n";
        }
    }
}

TEST(PhotoPreview, DecodesNoMoreThanTheSideShownNeeds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow and quarantine are resident memory too";
#endif
    // 2000 × 1500 of noise: 9 MB decoded whole. Shown at 250 it is decoded at an eighth (250 × 188).
    const auto jpeg = encode(noise(2000, 1500));
    // The estimate for a preview at side 250.
    const auto bound = host::photo_work_bytes(jpeg, host::PhotoTarget::preview, 250);
    ASSERT_TRUE(bound.has_value()) << bound.error().reason;
    const auto peak = test::peak_memory_of([&] {
        if (!host::jpeg_photo_preview(jpeg, 250).has_value()) {
            std::abort();
        }
    });
    if (!peak) {
        GTEST_SKIP() << "the peak resident memory cannot be measured here";
    }
    EXPECT_LE(*peak, *bound);
    // Below the 9,000,000 bytes of the whole decoded photo, which shows the preview did not decode
    // at full size.
    EXPECT_LT(*peak, std::uint64_t{2000} * 1500 * 3) << "less than the photo decoded whole";
}

class PhotoCommandTest : public ::testing::Test {
protected:
    // The page the calls come from.
    std::shared_ptr<shell::PageSession> page = std::make_shared<shell::PageSession>();
    // Room for the small photos converted here, not for a large one.
    host::PhotoWork photos{std::uint64_t{32} << 20U};
    // The program's file scope over a home of the test's own.
    test::ScopeFolders folders;
    // Access under the program's own authority, resolved against the test's temporary folders.
    shell::FileAccessScope scope{test::program_access_authority().file_scope_items(), folders.resolver()};
    shell::TaskRuntime tasks{2};
    // App commands go first to the own-page photo and file commands and, when those do not handle
    // a call, to `handle_app_command`. The short-circuit `||` gives each request one handler.
    shell::CommandRouter router{{.access = &test::program_access_authority(),
                                 .app_commands =
                                     [this](shell::CommandRequest& request, shell::TaskRuntime& runtime) {
                                         return host::handle_own_page_command(
                                                    request,
                                                    {.tasks = runtime, .photos = photos, .scope = scope}) ||
                                                host::handle_app_command(request, runtime);
                                     },
                                 .tasks = &tasks}};

    // The files kept for `page`.
    host::HeldFiles& held() { return page->kept<host::HeldFiles>(); }

    // A call from `page`, the program's own.
    shell::CommandRequest own_request(std::string command, shell::CommandBody body,
                                      shell::CommandHeaders headers = {}) {
        // `capture` receives the reply. The page is set so that per-page state, such as held and
        // sent files, is found.
        auto request = test::page_request(std::move(command), std::move(body), capture, std::move(headers));
        request.page = page;
        return request;
    }

    shell::CommandReply call(shell::CommandRequest request) {
        // The reply may come from a worker thread; `only` waits for it.
        router.route(std::move(request));
        const auto reply = capture.only();
        EXPECT_TRUE(reply.has_value());
        // A second wait of 20 ms must still count one reply, which catches a command that answers
        // twice.
        EXPECT_EQ(capture.wait_for(2, std::chrono::milliseconds(20)), 1U) << "answered more than once";
        // A missing reply has already failed the EXPECT above; the error reply lets the caller
        // continue without a crash.
        return reply.value_or(shell::CommandReply::error("no reply"));
    }

    // Calls `command` from the program's own page, or from another page when `remote`, and expects an
    // answer of `kind`: a refusal's ("left", "damaged", "refused"), whose reason starts with the command's
    // name, or "fault", an error text that names the command; either says `fragment`.
    void expect_refused(const std::string& command, const shell::CommandBody& body,
                        const shell::CommandHeaders& headers, bool remote, std::string_view kind,
                        std::string_view fragment) {
        // A fresh capture for each call, since `call` expects exactly one reply in it.
        capture = test::ReplyCapture();
        auto request = own_request(command, body, headers);
        if (remote) {
            // Marks the call as coming from a page other than the program's own.
            request.origin = shell::PageOrigin::Remote;
            request.page_url = "https://example.invalid/";
        }
        const auto reply = call(std::move(request));
        ASSERT_TRUE(reply.is_error());
        const auto& value = std::get<nlohmann::json>(reply.payload);
        // A fault's payload is a bare error string that names the command. A refusal is an object
        // with `kind` and `reason`.
        if (kind == "fault") {
            ASSERT_TRUE(value.is_string()) << value.dump();
            EXPECT_NE(reply.error_text().find(command), std::string::npos) << reply.error_text();
            EXPECT_NE(reply.error_text().find(fragment), std::string::npos) << reply.error_text();
            return;
        }
        ASSERT_TRUE(value.is_object()) << value.dump();
        EXPECT_EQ(value.value("kind", ""), kind) << value.dump();
        const auto reason = value.value("reason", "");
        // `rfind` from position 0 checks that the reason starts with "<command>: ".
        EXPECT_EQ(reason.rfind(command + ": ", 0), 0U) << reason;
        EXPECT_NE(reason.find(fragment), std::string::npos) << reason;
    }

    // A call `expect_each_refused` makes: `expect_refused`'s arguments, with a label.
    struct RefusedCall {
        const char* label;
        shell::CommandBody body;
        shell::CommandHeaders headers;
        bool remote;
        const char* kind;
        const char* fragment;
    };

    // Calls `expect_refused` for each entry, with its label in the trace.
    void expect_each_refused(const std::string& command, const std::vector<RefusedCall>& calls) {
        for (const auto& refused : calls) {
            SCOPED_TRACE(refused.label);
            expect_refused(command, refused.body, refused.headers, refused.remote, refused.kind,
                           refused.fragment);
        }
    }

    // Every reply of `own_request` and `call` lands here; each test resets it before a call.
    test::ReplyCapture capture;
};

TEST_F(PhotoCommandTest, AnswersTheConvertedFile) {
    const auto jpeg = encode(quarters(), {{JPEG_APP0 + 1, exif(6)}});
    struct Case {
        const char* format;  // the header, or null for none
        const char* quality;
        int percent;
    };
    // Quality header to percent: "0.92" → 92, "1" → 100, and both "0.004" and "0" → 1, the lowest.
    // Without a format the output is JPEG; "webp" makes a WebP.
    const std::vector<Case> cases = {{nullptr, "0.92", 92}, {"jpeg", "1", 100},   {nullptr, "0.004", 1},
                                     {nullptr, "0", 1},     {"webp", "0.92", 92}, {"webp", "0.3", 30}};
    for (const auto& test_case : cases) {
        SCOPED_TRACE(std::string(test_case.format != nullptr ? test_case.format : "no format") + " at " +
                     test_case.quality);
        capture = test::ReplyCapture();
        shell::CommandHeaders headers = {{"quality", test_case.quality}};
        if (test_case.format != nullptr) {
            headers.emplace("format", test_case.format);
        }
        const auto reply = call(own_request("convert_photo", jpeg, headers));
        ASSERT_FALSE(reply.is_error()) << reply.error_text();
        const bool webp = test_case.format != nullptr && std::string_view(test_case.format) == "webp";
        // The command's bytes must equal the direct conversion at that percent.
        EXPECT_EQ(std::get<Bytes>(reply.payload),
                  webp ? host::jpeg_photo_as_webp(jpeg, test_case.percent).value()
                       : host::reencode_jpeg_photo(jpeg, test_case.percent).value());
    }
}

TEST_F(PhotoCommandTest, AnswersWhetherAPhotoIsDamaged) {
    const auto whole = encode(grain());
    // Cut inside its data, an end marker after: whole in its structure, damaged to the decoder. Cut short,
    // it is the page's to judge, which refuses it by its structure.
    const Bytes cut_short(whole.begin(), whole.end() - 200);
    auto cut = cut_short;
    cut.insert(cut.end(), {0xFF, 0xD9});
    for (const auto& [label, photo, damaged] :
         {std::tuple{"whole", whole, false}, std::tuple{"cut", cut, true},
          std::tuple{"cut short", cut_short, false}}) {
        SCOPED_TRACE(label);
        capture = test::ReplyCapture();
        // Format "check" answers {"damaged": bool} instead of a file.
        const auto reply = call(own_request("convert_photo", photo, {{"format", "check"}}));
        ASSERT_FALSE(reply.is_error()) << reply.error_text();
        EXPECT_EQ(std::get<nlohmann::json>(reply.payload), (nlohmann::json{{"damaged", damaged}}));
    }
    // Even a judgement is refused to another page.
    expect_refused("convert_photo", whole, {{"format", "check"}}, true, "refused", "own page");
}

// The parts of a reply with copies: each after its length in four bytes, most significant first.
std::vector<Bytes> unpacked(const Bytes& reply) {
    std::vector<Bytes> parts;
    std::size_t at = 0;
    // Each part is a four-byte big-endian length followed by that many bytes.
    while (at + 4 <= reply.size()) {
        const std::size_t size = (std::size_t{reply[at]} << 24U) | (std::size_t{reply[at + 1]} << 16U) |
                                 (std::size_t{reply[at + 2]} << 8U) | reply[at + 3];
        at += 4;
        // A length running past the reply fails the test and stops the parse.
        if (at + size > reply.size()) {
            ADD_FAILURE() << "a part runs past the reply";
            break;
        }
        parts.emplace_back(reply.begin() + static_cast<std::ptrdiff_t>(at),
                           reply.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    // Every byte must belong to some part, with no trailing bytes.
    EXPECT_EQ(at, reply.size());
    return parts;
}

TEST_F(PhotoCommandTest, AnswersTheFileAndBothCopiesWhenAskedForCopies) {
    const auto jpeg = encode(quarters(), {{JPEG_APP0 + 1, exif(6)}});
    // A "copy-side" header asks for copies. Quality 0.8 means 80.
    const auto reply = call(own_request("convert_photo", jpeg, {{"quality", "0.8"}, {"copy-side", "32"}}));
    ASSERT_FALSE(reply.is_error()) << reply.error_text();
    const auto parts = unpacked(std::get<Bytes>(reply.payload));
    const auto made = host::reencode_jpeg_photo_with_copies(jpeg, 80, 32).value();
    // The parts come in a fixed order: the file, the file's copy, then the original's copy.
    ASSERT_EQ(parts.size(), 3U);
    EXPECT_EQ(parts[0], made.file);
    EXPECT_EQ(parts[1], made.file_copy);
    EXPECT_EQ(parts[2], made.original_copy);
}

TEST_F(PhotoCommandTest, AnswersThePreviewAfterThePhotosUprightSize) {
    const auto jpeg = encode(quarters(), {{JPEG_APP0 + 1, exif(6)}});
    const auto reply = call(own_request("convert_photo", jpeg, {{"format", "preview"}, {"copy-side", "16"}}));
    ASSERT_FALSE(reply.is_error()) << reply.error_text();
    const auto parts = unpacked(std::get<Bytes>(reply.payload));
    ASSERT_EQ(parts.size(), 2U);
    // The first part is the upright width and height as two big-endian four-byte numbers: 32 and
    // 64 for the turned 64 × 32 picture.
    EXPECT_EQ(parts[0], (Bytes{0, 0, 0, 32, 0, 0, 0, 64}));
    EXPECT_EQ(parts[1], host::jpeg_photo_preview(jpeg, 16).value().file);
}

TEST_F(PhotoCommandTest, KeepsABmpForItsPageUntilDroppedOrThePageIsReplaced) {
    const auto jpeg = encode(quarters(), {{JPEG_APP0 + 1, exif(6)}});
    const auto expected = host::jpeg_photo_as_bmp(jpeg).value();
    // A BMP is kept for the page rather than sent back: the reply gives its size and the id it is
    // held under.
    const auto convert = [&] {
        capture = test::ReplyCapture();
        const auto reply = call(own_request("convert_photo", jpeg, {{"format", "bmp"}}));
        EXPECT_FALSE(reply.is_error()) << reply.error_text();
        const auto answer = std::get<nlohmann::json>(reply.payload);
        EXPECT_EQ(answer.at("size"), expected.size());
        return answer.at("held").get<std::string>();
    };
    // The kind of a refusal, or "none" when the call succeeded.
    const auto refusal_of = [&](const char* command, const std::string& id) {
        capture = test::ReplyCapture();
        const auto reply = call(own_request(command, nlohmann::json{{"held", id}, {"name", "a.bmp"}}));
        return reply.is_error() ? std::get<nlohmann::json>(reply.payload).value("kind", "fault") : "none";
    };
    const auto first = convert();
    ASSERT_NE(held().find(first), nullptr);
    EXPECT_EQ(*held().find(first), expected);

    // Two conversions under way at once may end in either order: each file stays until dropped.
    const auto second = convert();
    EXPECT_NE(second, first);
    EXPECT_NE(held().find(first), nullptr);
    EXPECT_EQ(refusal_of("drop_held_file", first), "none");
    EXPECT_EQ(held().find(first), nullptr);
    EXPECT_NE(held().find(second), nullptr);
    // Dropping an id already dropped still succeeds.
    EXPECT_EQ(refusal_of("drop_held_file", first), "none") << "dropped again: no matter";
    // A dropped file can no longer be saved.
    EXPECT_EQ(refusal_of("save_held_file", first), "refused");

    // The page replaced (a reload, a navigation, a crashed web process): its file goes with it, and the new
    // page cannot reach it by the old id.
    const std::weak_ptr<const Bytes> kept = held().find(second);
    const std::weak_ptr<shell::PageSession> old_page = page;
    // Replacing the session stands for a reload or navigation; `held()` now reads the new page's
    // files.
    page = std::make_shared<shell::PageSession>();
    EXPECT_EQ(refusal_of("save_held_file", second), "refused");
    EXPECT_EQ(held().find(second), nullptr);
    // Stopping the tasks ends any work still holding the old page, so the last references go.
    tasks.stop();  // the last call of the old page done
    EXPECT_TRUE(old_page.expired());
    // The old page's held file is freed together with the page.
    EXPECT_TRUE(kept.expired()) << "the old page's file let go of";
}

TEST_F(PhotoCommandTest, WritesAKeptFileToAPathTheScopeAllows) {
    const Bytes bytes{0x89, 'P', 'N', 'G', 0, 255};
    const auto id = held().hold(bytes);
    const auto chosen = folders.home() / "Desktop/chosen.png";
    // Only a path the scope allows may be written.
    ASSERT_TRUE(scope.allow_file(chosen));
    // Existing content is replaced by the held bytes.
    test::ScopeFolders::write(chosen, "old content");
    const auto reply =
        call(own_request("write_held_file", nlohmann::json{{"held", id}, {"path", chosen.string()}}));
    ASSERT_FALSE(reply.is_error()) << reply.error_text();
    EXPECT_EQ(test::ScopeFolders::read(chosen), std::string(bytes.begin(), bytes.end()));
    // Writing leaves the file held, so it can be written again.
    EXPECT_NE(held().find(id), nullptr) << "still kept";

    const auto outside = folders.root() / "outside/taken.png";
    struct Case {
        const char* label;
        shell::CommandBody body;
        bool remote;
        const char* kind;
        const char* fragment;
    };
    // Another page and an unknown id are refused; a path outside the scope, a relative path or no
    // path are faults whose text names the path or the field.
    const std::vector<Case> cases = {
        {"from another page", nlohmann::json{{"held", id}, {"path", chosen.string()}}, true, "refused",
         "own page"},
        {"a file not kept", nlohmann::json{{"held", "x"}, {"path", chosen.string()}}, false, "refused",
         "no such file"},
        {"a path outside the scope", nlohmann::json{{"held", id}, {"path", outside.string()}}, false, "fault",
         "taken.png"},
        {"a relative path", nlohmann::json{{"held", id}, {"path", "chosen.png"}}, false, "fault",
         "chosen.png"},
        {"no path", nlohmann::json{{"held", id}}, false, "fault", "`path`"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        expect_refused("write_held_file", test_case.body, {}, test_case.remote, test_case.kind,
                       test_case.fragment);
    }
    // A refused write creates nothing outside the scope.
    EXPECT_FALSE(std::filesystem::exists(outside));
}

TEST(HeldFiles, LetsGoOfTheOldestBeyondTheMostKept) {
    host::HeldFiles held;
    std::vector<std::string> ids;
    // Exactly `max_kept` files are held, each one byte long, and all stay findable.
    for (std::uint8_t index = 0; index < host::HeldFiles::max_kept; ++index) {
        ids.push_back(held.hold(Bytes{index}));
    }
    for (std::uint8_t index = 0; index < host::HeldFiles::max_kept; ++index) {
        ASSERT_NE(held.find(ids[index]), nullptr);
        EXPECT_EQ(*held.find(ids[index]), Bytes{index});
    }
    // One more than `max_kept` evicts only the oldest.
    const auto newest = held.hold(Bytes{7});
    EXPECT_EQ(held.find(ids[0]), nullptr) << "the oldest let go of";
    EXPECT_NE(held.find(ids[1]), nullptr);
    EXPECT_NE(held.find(newest), nullptr);
}

TEST(HeldFiles, LetsGoOfTheOldestBeyondTheMostBytesButNeverTheNewest) {
    // A cap of 10 bytes. 4 + 4 = 8 fit; a third 4 makes 12, so the oldest goes, leaving 8.
    host::HeldFiles held(10);
    const auto first = held.hold(Bytes(4, 1));
    const auto second = held.hold(Bytes(4, 2));
    EXPECT_NE(held.find(first), nullptr) << "8 bytes of 10";
    const auto third = held.hold(Bytes(4, 3));
    EXPECT_EQ(held.find(first), nullptr) << "12 bytes: the oldest let go of";
    EXPECT_NE(held.find(second), nullptr);
    // Dropping the second leaves 4 bytes, so 6 more makes exactly 10, which is within the cap.
    held.drop(second);
    const auto fourth = held.hold(Bytes(6, 4));
    EXPECT_NE(held.find(third), nullptr) << "a dropped file's bytes no longer count";
    // Holding 20 bytes evicts every older file, and the new one stays even though it alone exceeds
    // the cap.
    const auto large = held.hold(Bytes(20, 5));
    EXPECT_EQ(held.find(third), nullptr);
    EXPECT_EQ(held.find(fourth), nullptr);
    ASSERT_NE(held.find(large), nullptr) << "the newest is kept whatever its size";
    EXPECT_EQ(held.find(large)->size(), 20U);
}

TEST(HeldFiles, GivesIdsNoPageCanGuess) {
    host::HeldFiles held;
    std::set<std::string> seen;
    std::string previous;
    for (int index = 0; index < 200; ++index) {
        const auto id = held.hold(Bytes{1});
        // 32 lowercase hex digits, which is 128 bits.
        ASSERT_EQ(id.size(), 32U) << id;
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_TRUE(seen.insert(id).second) << "given twice: " << id;
        // A count, however written, shares most of its digits with the one before; random ids do not.
        const auto shared = std::ranges::mismatch(id, previous).in1 - id.begin();
        EXPECT_LT(shared, 8) << previous << " then " << id;
        previous = id;
    }
}

TEST_F(PhotoCommandTest, RefusesBadCallsForKeptFiles) {
    const auto id = held().hold(Bytes{1, 2, 3});
    struct Case {
        const char* label;
        const char* command;
        shell::CommandBody body;
        bool remote;
        const char* kind;
        const char* fragment;
    };
    // Remote calls are refused; an unknown id is refused; a missing name, a non-string id or a
    // byte body are faults naming the field.
    const std::vector<Case> cases = {
        {"saving from another page", "save_held_file", nlohmann::json{{"held", id}, {"name", "a.bmp"}}, true,
         "refused", "own page"},
        {"dropping from another page", "drop_held_file", nlohmann::json{{"held", id}}, true, "refused",
         "own page"},
        {"saving a file not kept", "save_held_file", nlohmann::json{{"held", "x"}, {"name", "a.bmp"}}, false,
         "refused", "no such file"},
        {"saving without a name", "save_held_file", nlohmann::json{{"held", id}}, false, "fault", "`name`"},
        {"saving a number", "save_held_file", nlohmann::json{{"held", 1}, {"name", "a.bmp"}}, false, "fault",
         "`held`"},
        {"saving bytes", "save_held_file", Bytes{1}, false, "fault", "`held`"},
        {"dropping without an id", "drop_held_file", nlohmann::json::object(), false, "fault", "`held`"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        expect_refused(test_case.command, test_case.body, {}, test_case.remote, test_case.kind,
                       test_case.fragment);
    }
    // No refused call may drop or change the held file.
    EXPECT_NE(held().find(id), nullptr) << "kept through every refused call";
}

TEST_F(PhotoCommandTest, RefusesBadCallsAndOtherPages) {
    const auto jpeg = encode(quarters());
    // Cut inside its data, an end marker after: whole in its structure, damaged to the decoder.
    const auto cut_short = Bytes(jpeg.begin(), jpeg.end() - 40);
    auto cut = cut_short;
    cut.insert(cut.end(), {0xFF, 0xD9});
    auto png = png_of(quarters());
    // IEND is the last 12 bytes of a PNG: length, type and CRC, with no data.
    png.resize(png.size() - 12);  // without its IEND
    const shell::CommandHeaders good = {{"quality", "0.9"}};
    // A remote call is refused before its body or headers are examined. Quality must be a number
    // from 0 to 1, copy-side a whole number from 1 to 8192, format a known one, and crops and
    // copies only go with the formats that take them.
    const std::vector<RefusedCall> cases = {
        {"a JPEG cut short", cut_short, good, false, "left", "cut short"},
        {"a JPEG cut short as a BMP", cut_short, {{"format", "bmp"}}, false, "left", "cut short"},
        {"a PNG without its end", png, {{"format", "png"}}, false, "left", "cut short"},
        {"another page", jpeg, good, true, "refused", "own page"},
        {"a BMP from another page", jpeg, {{"format", "bmp"}}, true, "refused", "own page"},
        {"a bad call from another page", nlohmann::json::object(), {}, true, "refused", "own page"},
        {"a JSON body", nlohmann::json::object(), good, false, "fault", "`body`"},
        {"no quality", jpeg, {}, false, "fault", "`quality`"},
        {"quality over 1", jpeg, {{"quality", "2"}}, false, "fault", "`quality`"},
        {"quality below 0", jpeg, {{"quality", "-0.1"}}, false, "fault", "`quality`"},
        {"quality not a number", jpeg, {{"quality", "0.9x"}}, false, "fault", "`quality`"},
        {"quality NaN", jpeg, {{"quality", "nan"}}, false, "fault", "`quality`"},
        {"copy side 0", jpeg, {{"quality", "0.9"}, {"copy-side", "0"}}, false, "fault", "`copy-side`"},
        {"copy side past the most",
         jpeg,
         {{"quality", "0.9"}, {"copy-side", "8193"}},
         false,
         "fault",
         "`copy-side`"},
        {"copy side in pixels",
         jpeg,
         {{"quality", "0.9"}, {"copy-side", "800px"}},
         false,
         "fault",
         "`copy-side`"},
        {"copy side negative",
         jpeg,
         {{"quality", "0.9"}, {"copy-side", "-800"}},
         false,
         "fault",
         "`copy-side`"},
        {"another format", jpeg, {{"format", "gif"}}, false, "fault", "`format`"},
        {"a BMP with copies", jpeg, {{"format", "bmp"}, {"copy-side", "32"}}, false, "fault", "with copies"},
        {"a WebP with copies",
         jpeg,
         {{"format", "webp"}, {"quality", "0.9"}, {"copy-side", "32"}},
         false,
         "fault",
         "with copies"},
        {"a WebP without quality", jpeg, {{"format", "webp"}}, false, "fault", "`quality`"},
        {"a photo left to the page", Bytes{1, 2, 3}, good, false, "left", "not a JPEG"},
        {"a WebP of a photo left to the page",
         Bytes{1, 2, 3},
         {{"format", "webp"}, {"quality", "0.9"}},
         false,
         "left",
         "not a JPEG"},
        {"a BMP of a photo left to the page",
         Bytes{1, 2, 3},
         {{"format", "bmp"}},
         false,
         "left",
         "not a JPEG"},
        {"a damaged photo", cut, good, false, "damaged", "warned"},
        {"a damaged photo with copies",
         cut,
         {{"quality", "0.9"}, {"copy-side", "32"}},
         false,
         "damaged",
         "warned"},
        {"a WebP of a damaged photo",
         cut,
         {{"format", "webp"}, {"quality", "0.9"}},
         false,
         "damaged",
         "warned"},
        {"a BMP of a damaged photo", cut, {{"format", "bmp"}}, false, "damaged", "warned"},
        {"a preview from another page",
         jpeg,
         {{"format", "preview"}, {"copy-side", "32"}},
         true,
         "refused",
         "own page"},
        {"a preview without its side", jpeg, {{"format", "preview"}}, false, "fault", "`copy-side`"},
        {"a preview past the most side",
         jpeg,
         {{"format", "preview"}, {"copy-side", "8193"}},
         false,
         "fault",
         "`copy-side`"},
        {"a preview of a photo left to the page",
         Bytes{1, 2, 3},
         {{"format", "preview"}, {"copy-side", "32"}},
         false,
         "left",
         "not a JPEG"},
        {"a preview of a damaged photo",
         cut,
         {{"format", "preview"}, {"copy-side", "32"}},
         false,
         "damaged",
         "warned"},
    };
    expect_each_refused("convert_photo", cases);
}

TEST_F(PhotoCommandTest, GatesOnlyThePhotoCommandsAndLeavesThePhoneCommandsToEveryPage) {
    // The phone builds' commands answer any page alike; a name the gate does not know passes it untouched.
    for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "another page" : "the own page");
        capture = test::ReplyCapture();
        // A phone command; both the own page and another page get a success.
        auto request = own_request("scan_media_file", nlohmann::json{{"path", "/tmp/x.png"}});
        if (remote) {
            request.origin = shell::PageOrigin::Remote;
            request.page_url = "https://example.invalid/";
        }
        const auto reply = call(std::move(request));
        EXPECT_FALSE(reply.is_error()) << reply.error_text();
    }
    capture = test::ReplyCapture();
    const auto unknown = call(own_request("convert_photos", Bytes{1}));
    // A name close to a known one still finds no command and gets the router's standard not-found
    // text.
    EXPECT_EQ(unknown.error_text(), shell::errors::command_not_found("convert_photos"));
    // A call that no page made has no page to keep a file for.
    capture = test::ReplyCapture();
    // A request with no page set has nowhere to keep the BMP, so it is refused.
    const auto pageless =
        call(test::page_request("convert_photo", encode(quarters()), capture, {{"format", "bmp"}}));
    ASSERT_TRUE(pageless.is_error());
    EXPECT_EQ(std::get<nlohmann::json>(pageless.payload).value("kind", ""), "refused")
        << pageless.error_text();
}

}  // namespace
}  // namespace tollen

namespace tollen {
namespace {

TEST_F(PhotoCommandTest, ConvertsWithinTheBudgetOnWorkersOfItsOwn) {
    const auto jpeg = encode(quarters());
    const auto conversions = 6;
    test::ReplyCapture converted;
    {
        // The whole budget taken: every conversion waits for its share.
        auto everything = photos.budget.take(photos.budget.total());
        ASSERT_TRUE(everything.has_value());
        // Six conversions are queued, each waiting for a share.
        for (int index = 0; index < conversions; ++index) {
            auto request = test::page_request("convert_photo", jpeg, converted, {{"quality", "0.8"}});
            request.page = page;
            router.route(std::move(request));
        }
        // A command on the shell's workers (as a dialog or a file write) answers meanwhile.
        const auto write = call(test::page_request(
            "save_to_photos",
            nlohmann::json{{"data", nlohmann::json::array()}, {"fileName", "a"}, {"mimeType", "b"}},
            capture));
        EXPECT_TRUE(write.is_error());
        // No conversion may answer while the budget is fully taken.
        EXPECT_EQ(converted.count(), 0U) << "a conversion ran beyond the budget";
    }
    // Once `everything` goes out of scope its share returns, and all six conversions finish.
    ASSERT_EQ(converted.wait_for(conversions), static_cast<std::size_t>(conversions));
    // Each finished conversion gives its share back.
    EXPECT_EQ(photos.budget.taken(), 0U);
}

TEST_F(PhotoCommandTest, PreviewsBesideConversionsThatWaitForTheirShare) {
    const auto jpeg = encode(quarters());
    const shell::CommandHeaders preview = {{"format", "preview"}, {"copy-side", "16"}};
    // A preview at side 16 needs less than a full conversion; the test depends on that.
    const auto preview_bytes = host::photo_work_bytes(jpeg, host::PhotoTarget::preview, 16).value();
    ASSERT_LT(preview_bytes, host::photo_work_bytes(jpeg, host::PhotoTarget::jpeg).value());
    test::ReplyCapture converted;
    {
        // Room for one preview and no conversion: both conversion workers wait for their share.
        auto taken = photos.budget.take(photos.budget.total() - preview_bytes);
        ASSERT_TRUE(taken.has_value());
        // One conversion for each conversion worker, so every worker is waiting for a share.
        for (std::size_t index = 0; index < host::photo_workers; ++index) {
            auto request = test::page_request("convert_photo", jpeg, converted, {{"quality", "0.8"}});
            request.page = page;
            router.route(std::move(request));
        }
        // More previews than either pool has workers, one after another, each within what is left.
        for (std::size_t index = 0; index <= host::photo_preview_workers; ++index) {
            capture = test::ReplyCapture();
            const auto reply = call(own_request("convert_photo", jpeg, preview));
            ASSERT_FALSE(reply.is_error()) << reply.error_text();
            EXPECT_EQ(unpacked(std::get<Bytes>(reply.payload)).size(), 2U);
        }
        // While the previews ran, no waiting conversion got a share.
        EXPECT_EQ(converted.count(), 0U) << "a conversion ran beyond the budget";
    }
    ASSERT_EQ(converted.wait_for(host::photo_workers), host::photo_workers);
    EXPECT_EQ(photos.budget.taken(), 0U);
}

TEST_F(PhotoCommandTest, LeavesAPhotoOverTheWholeBudgetToThePageAndGivesBackEveryShare) {
    // 4000 x 4000 declared: 48 MB decoded, more than the 32 MiB here.
    expect_refused("convert_photo", declaring(encode(quarters()), 4000, 4000), {{"quality", "0.8"}}, false,
                   "left", "MiB");
    const auto jpeg = encode(quarters());
    struct Case {
        const char* label;
        Bytes photo;
        shell::CommandHeaders headers;
    };
    // Successes, refusals and faults alike must give back whatever share they took.
    const std::vector<Case> cases = {
        {"converted", jpeg, {{"quality", "0.8"}}},
        {"with copies", jpeg, {{"quality", "0.8"}, {"copy-side", "16"}}},
        {"kept as a BMP", jpeg, {{"format", "bmp"}}},
        {"damaged", Bytes(jpeg.begin(), jpeg.end() - 40), {{"format", "webp"}, {"quality", "0.8"}}},
        {"a bad quality", jpeg, {{"quality", "2"}}},
        {"checked", jpeg, {{"format", "check"}}},
        {"previewed", jpeg, {{"format", "preview"}, {"copy-side", "16"}}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        capture = test::ReplyCapture();
        // Only the budget is checked, so the reply is discarded.
        static_cast<void>(call(own_request("convert_photo", test_case.photo, test_case.headers)));
        EXPECT_EQ(photos.budget.taken(), 0U) << "a share kept after the answer";
    }
}

}  // namespace
}  // namespace tollen

namespace tollen {
namespace {

TEST_F(PhotoCommandTest, ANewerConversionOfAPagesJobReplacesTheOlder) {
    const auto jpeg = encode(quarters());
    struct Call {
        const char* label;
        const char* webview;
        const char* job;     // or none
        const char* answer;  // "converted", or the refusal's kind
    };
    // Queued in this order while the budget is taken, so that none has started.
    const std::vector<Call> calls = {
        {"the first of a job", "main", "compress", "replaced"},
        {"the same job in another web view", "other", "compress", "converted"},
        {"another job", "main", "convert", "converted"},
        {"no job", "main", nullptr, "converted"},
        {"the newest of the job", "main", "compress", "converted"},
    };
    std::vector<test::ReplyCapture> replies(calls.size());
    {
        // Holding the whole budget keeps every call queued, so the replacement happens before any
        // of them starts.
        auto everything = photos.budget.take(photos.budget.total());
        ASSERT_TRUE(everything.has_value());
        for (std::size_t index = 0; index < calls.size(); ++index) {
            shell::CommandHeaders headers = {{"quality", "0.8"}};
            if (calls[index].job != nullptr) {
                headers.emplace("job", calls[index].job);
            }
            auto request = test::page_request("convert_photo", jpeg, replies[index], headers);
            request.page = page;
            // The web view is part of what makes two calls the same job.
            request.webview_label = calls[index].webview;
            router.route(std::move(request));
        }
    }
    for (std::size_t index = 0; index < calls.size(); ++index) {
        SCOPED_TRACE(calls[index].label);
        const auto reply = replies[index].only();
        ASSERT_TRUE(reply.has_value());
        if (std::string_view(calls[index].answer) == "converted") {
            EXPECT_FALSE(reply->is_error()) << reply->error_text();
        } else {
            ASSERT_TRUE(reply->is_error());
            // The replaced call answers with a refusal of kind "replaced".
            EXPECT_EQ(std::get<nlohmann::json>(reply->payload).value("kind", ""), calls[index].answer)
                << reply->error_text();
        }
    }
}

// The part of a picture read back as RGBA, as the page's canvas cuts it from the picture it shows.
TEST(PhotoAsPng, TurnsInStripsWhatTheBmpTurnsRowByRow) {
    // The PNG's rows are turned a strip of them at once, the BMP's one at a time: equal pixels in every
    // orientation, for sizes that are no whole number of strips, a single pixel, one row and one column.
    const std::vector<Picture> pictures = {odd_sized(), noise(5, 53), noise(100, 3),
                                           noise(1, 1), noise(19, 1), noise(1, 35)};
    // Every picture in every orientation: the PNG must hold the same pixels as the BMP.
    for (const auto& picture : pictures) {
        for (const int orientation : {1, 2, 3, 4, 5, 6, 7, 8}) {
            SCOPED_TRACE(std::to_string(picture.width) + " × " + std::to_string(picture.height) +
                         ", orientation " + std::to_string(orientation));
            const auto jpeg = encode(picture, {{JPEG_APP0 + 1, exif(orientation)}});
            const auto bmp = host::jpeg_photo_as_bmp(jpeg);
            const auto png = host::photo_as_png(jpeg);
            ASSERT_TRUE(bmp.has_value()) << bmp.error().reason;
            ASSERT_TRUE(png.has_value()) << png.error().reason;
            const auto shown = test::read_png_rgba(*png);
            ASSERT_TRUE(shown.read);
            // Width and height come from the BMP's info header at offsets 18 and 22.
            const std::uint32_t width = field(*bmp, 18, 4);
            const std::uint32_t height = field(*bmp, 22, 4);
            ASSERT_EQ(shown.width, width);
            ASSERT_EQ(shown.height, height);
            const std::size_t row_size = (std::size_t{width} * 3 + 3) / 4 * 4;
            for (std::uint32_t y = 0; y < height; ++y) {
                // BMP rows are bottom up and padded to four bytes; the PNG read back is packed
                // RGBA, top down.
                const auto* row = bmp->data() + 54 + (height - 1 - y) * row_size;
                for (std::uint32_t x = 0; x < width; ++x) {
                    const auto* bgr = row + std::size_t{x} * 3;
                    const auto* rgba = shown.rgba.data() + (std::size_t{y} * width + x) * 4;
                    // Only RGB is compared; an opaque JPEG's alpha is not part of the check.
                    ASSERT_EQ((Rgb{rgba[0], rgba[1], rgba[2]}), (Rgb{bgr[2], bgr[1], bgr[0]}))
                        << x << ", " << y;
                }
            }
        }
    }
}

// Copies the region's rows out of a packed RGBA picture. The region must lie inside `whole`.
std::vector<std::uint8_t> part_of(const test::ReadBack& whole, const host::PhotoRegion& region) {
    std::vector<std::uint8_t> part;
    for (std::uint32_t y = region.y; y < region.y + region.height; ++y) {
        const auto* row = whole.rgba.data() + (std::size_t{y} * whole.width + region.x) * 4;
        part.insert(part.end(), row, row + std::size_t{region.width} * 4);
    }
    return part;
}

TEST(PhotoCrop, HoldsExactlyThePixelsOfThatPartOfThePhotoAsShown) {
    // The photo as shown is what `photo_as_png` writes of it (the page shows it so: upright, in sRGB).
    const auto grainy = encode(grain());
    std::vector<std::uint8_t> rgba;
    // 40 × 30 RGBA with every alpha from 0 to 255 occurring, so a crop must keep alpha exactly.
    for (std::uint32_t i = 0; i < 40U * 30U; ++i) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i / 5),
                                 static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(i % 256)});
    }
    const auto translucent =
        test::write_png({.width = 40, .height = 30, .colour = PNG_COLOR_TYPE_RGBA, .rows = rgba});
    struct Case {
        std::string label;
        Bytes photo;
        host::PhotoRegion region;
    };
    std::vector<Case> cases;
    for (const int orientation : {1, 2, 3, 4, 5, 6, 7, 8}) {
        // 256 × 192 stored; 192 × 256 shown when turned. Odd offsets and sizes, off the 8 × 8 blocks.
        const auto photo = encode(grain(), {{JPEG_APP0 + 1, exif(orientation)}});
        // 13 + 101 = 114 and 21 + 67 = 88 fit inside 256 × 192 and 192 × 256 alike.
        cases.push_back(
            {"orientation " + std::to_string(orientation) + ", inside", photo, {13, 21, 101, 67}});
        // The last pixel as shown: (191, 255) when turned, (255, 191) otherwise.
        cases.push_back({"orientation " + std::to_string(orientation) + ", bottom right corner",
                         photo,
                         {orientation >= 5 ? 191U : 255U, orientation >= 5 ? 255U : 191U, 1, 1}});
    }
    cases.push_back({"the whole photo", grainy, {0, 0, 256, 192}});
    cases.push_back({"a PNG with alpha", translucent, {3, 5, 30, 20}});
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        const auto whole = host::photo_as_png(test_case.photo);
        const auto crop = host::photo_crop_as_png(test_case.photo, test_case.region);
        ASSERT_TRUE(whole.has_value()) << whole.error().reason;
        ASSERT_TRUE(crop.has_value()) << crop.error().reason;
        const auto shown = test::read_png_rgba(*whole);
        const auto cut = test::read_png_rgba(*crop);
        ASSERT_TRUE(shown.read && cut.read);
        EXPECT_EQ(cut.width, test_case.region.width);
        EXPECT_EQ(cut.height, test_case.region.height);
        // An opaque JPEG gives an RGB PNG and the alpha PNG an RGBA one, for the crop as for the
        // whole.
        EXPECT_EQ(cut.colour_type, shown.colour_type) << "RGB for an opaque photo, RGBA with its alpha kept";
        // The crop must be exactly the region's pixels in the whole-photo PNG.
        EXPECT_TRUE(cut.rgba == part_of(shown, test_case.region)) << "not the pixels of that part";
    }
}

TEST(PhotoCrop, LeavesToThePageAPartNotWhollyInsideThePhotoAsShown) {
    // 192 × 256 as shown.
    const auto turned = encode(grain(), {{JPEG_APP0 + 1, exif(6)}});
    // Each region ends past 192 × 256 as shown. 100 + 0xFFFFFFF0 wraps in 32 bits to 84, which
    // would pass a naive end check. A zero width is refused too.
    const std::vector<std::pair<const char*, host::PhotoRegion>> cases = {
        {"past the right edge as stored but not as shown", {0, 0, 256, 10}},
        {"one pixel past the bottom", {0, 200, 192, 57}},
        {"starting past the edge", {192, 0, 1, 1}},
        {"sides that wrap around", {100, 0, 0xFFFFFFF0U, 1}},
        {"no width", {0, 0, 0, 10}},
    };
    for (const auto& [label, region] : cases) {
        SCOPED_TRACE(label);
        const auto crop = host::photo_crop_as_png(turned, region);
        ASSERT_FALSE(crop.has_value());
        EXPECT_EQ(crop.error().kind, host::PhotoRefusal::Kind::LeftToPage) << crop.error().reason;
    }
}

TEST_F(PhotoCommandTest, KeepsTheCropAskedForAndRefusesBadCrops) {
    const auto jpeg = encode(grain(), {{JPEG_APP0 + 1, exif(6)}});
    const auto reply = call(
        own_request("convert_photo", jpeg, {{"format", "png"}, {"crop", "13,21,101,67"}, {"job", "crop"}}));
    ASSERT_FALSE(reply.is_error()) << reply.error_text();
    const auto id = std::get<nlohmann::json>(reply.payload).at("held").get<std::string>();
    ASSERT_NE(held().find(id), nullptr);
    // The kept file must equal a direct crop of the same region.
    EXPECT_EQ(*held().find(id), host::photo_crop_as_png(jpeg, {13, 21, 101, 67}).value());

    struct Case {
        const char* label;
        Bytes photo;
        shell::CommandHeaders headers;
        const char* kind;
        const char* fragment;
    };
    // 0,0,256,192 fits the stored photo but not the 192 × 256 shown, so it is left as outside. A
    // small crop of a huge declared photo is still refused by its pixel count. Wrong counts, zero
    // sides and negatives are faults.
    const std::vector<Case> cases = {
        {"a crop past the photo", jpeg, {{"format", "png"}, {"crop", "0,0,256,192"}}, "left", "outside"},
        {"a few bytes declaring 65000 × 65000",
         declaring(encode(grain()), 65000, 65000),
         {{"format", "png"}, {"crop", "0,0,10,10"}},
         "left",
         "pixels"},
        {"three numbers", jpeg, {{"format", "png"}, {"crop", "0,0,10"}}, "fault", "`crop`"},
        {"five numbers", jpeg, {{"format", "png"}, {"crop", "0,0,10,10,1"}}, "fault", "`crop`"},
        {"no height", jpeg, {{"format", "png"}, {"crop", "0,0,10,0"}}, "fault", "`crop`"},
        {"a negative start", jpeg, {{"format", "png"}, {"crop", "-1,0,10,10"}}, "fault", "`crop`"},
        {"a crop of a BMP", jpeg, {{"format", "bmp"}, {"crop", "0,0,10,10"}}, "fault", "only a PNG"},
        {"a crop of a JPEG", jpeg, {{"quality", "0.9"}, {"crop", "0,0,10,10"}}, "fault", "only a PNG"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        expect_refused("convert_photo", test_case.photo, test_case.headers, false, test_case.kind,
                       test_case.fragment);
    }
    expect_refused("convert_photo", jpeg, {{"format", "png"}, {"crop", "0,0,10,10"}}, true, "refused",
                   "own page");
}

}  // namespace
}  // namespace tollen

namespace tollen {
namespace {

// The headers of the piece of `total` bytes from `offset` of the photo `id`.
shell::CommandHeaders piece_headers(const std::string& id, std::size_t offset, std::size_t total) {
    // The id, the piece's offset and the whole photo's size in bytes, as decimal strings.
    return {
        {"photo-id", id}, {"photo-offset", std::to_string(offset)}, {"photo-total", std::to_string(total)}};
}

class SentPhotoCommandTest : public PhotoCommandTest {
protected:
    // Sends `photo` from the page in pieces of `piece` bytes under `id`, each answered with null.
    void send_in_pieces(const std::string& id, const Bytes& photo, std::size_t piece) {
        // Pieces go in order of offset; the last may be shorter. Each must be answered with JSON
        // null.
        for (std::size_t at = 0; at < photo.size(); at += piece) {
            capture = test::ReplyCapture();
            const auto end = std::min(at + piece, photo.size());
            const Bytes bytes(photo.begin() + static_cast<std::ptrdiff_t>(at),
                              photo.begin() + static_cast<std::ptrdiff_t>(end));
            const auto reply = call(own_request("photo_piece", bytes, piece_headers(id, at, photo.size())));
            ASSERT_FALSE(reply.is_error()) << reply.error_text();
            EXPECT_EQ(std::get<nlohmann::json>(reply.payload), nullptr);
        }
    }

    // Converts with `headers` the photo `body`, or with "photo-id" as well the photo sent under it. A kept
    // file's answer is given with the file's bytes in place of its id.
    shell::CommandReply convert(const shell::CommandBody& body, shell::CommandHeaders headers) {
        capture = test::ReplyCapture();
        auto reply = call(own_request("convert_photo", body, std::move(headers)));
        // A held id is random, so it is replaced by the held bytes. Two replies can then be
        // compared by content.
        if (auto* answer = std::get_if<nlohmann::json>(&reply.payload);
            !reply.is_error() && answer != nullptr && answer->contains("held")) {
            // An id that finds no file becomes null.
            const auto kept = held().find(answer->at("held").get<std::string>());
            (*answer)["held"] = kept != nullptr ? nlohmann::json::binary(*kept) : nlohmann::json();
        }
        return reply;
    }
};

TEST_F(SentPhotoCommandTest, ConvertsAPhotoSentInPiecesAsItConvertsTheSameBody) {
    const auto jpeg = encode(grain(), {{JPEG_APP0 + 1, exif(6)}});
    const auto png = png_of(quarters(), false);
    const Bytes cut_short(jpeg.begin(), jpeg.end() - 40);
    struct Case {
        const char* label;
        const Bytes& photo;
        shell::CommandHeaders headers;
    };
    // Every format, and refusals as well, must come out the same from pieces as from a single
    // body.
    const std::vector<Case> cases = {
        {"a JPEG", jpeg, {{"quality", "0.8"}}},
        {"a JPEG with copies", jpeg, {{"quality", "0.8"}, {"copy-side", "32"}}},
        {"a JPEG as a WebP", jpeg, {{"format", "webp"}, {"quality", "0.7"}}},
        {"a JPEG as a BMP", jpeg, {{"format", "bmp"}}},
        {"a JPEG as a PNG", jpeg, {{"format", "png"}}},
        {"a JPEG's crop", jpeg, {{"format", "png"}, {"crop", "3,5,40,20"}}},
        {"a JPEG checked", jpeg, {{"format", "check"}}},
        {"a JPEG's preview", jpeg, {{"format", "preview"}, {"copy-side", "16"}, {"job", "preview"}}},
        {"a PNG", png, {{"quality", "0.9"}, {"job", "compress"}}},
        {"a PNG as a WebP", png, {{"format", "webp"}, {"quality", "0.7"}}},
        {"a PNG as a BMP", png, {{"format", "bmp"}}},
        {"a PNG as a PNG", png, {{"format", "png"}}},
        {"a PNG's preview, left to the page", png, {{"format", "preview"}, {"copy-side", "16"}}},
        {"a JPEG without a quality", jpeg, {}},
        {"a JPEG cut short, left to the page", cut_short, {{"quality", "0.8"}}},
        {"a JPEG cut short, checked", cut_short, {{"format", "check"}}},
    };
    int sent = 0;
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        const auto from_body = convert(test_case.photo, test_case.headers);
        // Each case needs a new id, because a sent photo is used up by one conversion.
        const auto id = "photo-" + std::to_string(sent++);
        // A piece size of size / 3 + 1 sends each photo in three pieces.
        send_in_pieces(id, test_case.photo, test_case.photo.size() / 3 + 1);
        auto headers = test_case.headers;
        headers.emplace("photo-id", id);
        // With "photo-id" the body is empty; the photo comes from the pieces.
        const auto from_pieces = convert(Bytes{}, headers);
        EXPECT_EQ(from_pieces.is_error(), from_body.is_error()) << from_pieces.error_text();
        EXPECT_EQ(from_pieces.payload, from_body.payload);
    }
    // The same with no body at all, as a call without arguments.
    send_in_pieces("no-body", jpeg, 4096);
    // A JSON null body, as a call without arguments sends, is taken like an empty one.
    const auto without_arguments = convert(nlohmann::json(), {{"photo-id", "no-body"}, {"quality", "0.8"}});
    ASSERT_FALSE(without_arguments.is_error()) << without_arguments.error_text();
    EXPECT_EQ(std::get<Bytes>(without_arguments.payload), host::reencode_jpeg_photo(jpeg, 80).value());
}

TEST_F(SentPhotoCommandTest, ConvertsASentPhotoOnceAndOnlyWhole) {
    const auto jpeg = encode(quarters());
    send_in_pieces("once", jpeg, 500);
    // The first conversion uses the photo up, so the same id then finds none.
    const auto first = convert(Bytes{}, {{"photo-id", "once"}, {"quality", "0.8"}});
    ASSERT_FALSE(first.is_error()) << first.error_text();
    expect_refused("convert_photo", Bytes{}, {{"photo-id", "once"}, {"quality", "0.8"}}, false, "fault",
                   "no photo is sent under that id");

    // Half of it sent: refused, and let go of, so that its next piece finds nothing.
    capture = test::ReplyCapture();
    // Only 500 bytes of the announced total are sent.
    const auto first_half = call(own_request("photo_piece", Bytes(jpeg.begin(), jpeg.begin() + 500),
                                             piece_headers("cut", 0, jpeg.size())));
    ASSERT_FALSE(first_half.is_error()) << first_half.error_text();
    // Converting a partly sent photo is refused and discards it, so the next piece finds nothing
    // to join.
    expect_refused("convert_photo", Bytes{}, {{"photo-id", "cut"}}, false, "fault", "no whole photo");
    expect_refused("photo_piece", Bytes(jpeg.begin() + 500, jpeg.end()),
                   piece_headers("cut", 500, jpeg.size()), false, "fault", "no photo is sent");

    send_in_pieces("kept", jpeg, 1000);
    // A body besides the id, a remote page, or an unknown or malformed id are all refused.
    const std::vector<RefusedCall> cases = {
        {"an id never sent", Bytes{}, {{"photo-id", "never"}}, false, "fault", "no photo is sent"},
        {"an id no page may give", Bytes{}, {{"photo-id", "a b"}}, false, "fault", "no photo is sent"},
        {"a body besides", jpeg, {{"photo-id", "kept"}}, false, "fault", "takes no body"},
        {"arguments besides",
         nlohmann::json{{"quality", 1}},
         {{"photo-id", "kept"}},
         false,
         "fault",
         "takes no body"},
        {"another page", Bytes{}, {{"photo-id", "kept"}}, true, "refused", "own page"},
    };
    expect_each_refused("convert_photo", cases);
    // Refused calls leave the named photo under way.
    EXPECT_EQ(page->kept<host::SentPhotos>().under_way(), 1U) << "the photo a refused call named stays";
}

TEST_F(SentPhotoCommandTest, AnswersEachPieceOrWhyItIsRefused) {
    const auto over = std::to_string(host::SentPhotos::max_photo_bytes + 1);
    // Missing or malformed headers are faults. A total over `max_photo_bytes` is left to the page
    // with the limit in MiB. A piece at a nonzero offset with nothing before it finds no photo.
    const std::vector<RefusedCall> cases = {
        {"no id", Bytes{1}, {{"photo-offset", "0"}, {"photo-total", "1"}}, false, "fault", "`photo-id`"},
        {"no offset", Bytes{1}, {{"photo-id", "a"}, {"photo-total", "1"}}, false, "fault", "`photo-offset`"},
        {"no total", Bytes{1}, {{"photo-id", "a"}, {"photo-offset", "0"}}, false, "fault", "`photo-total`"},
        {"a negative offset",
         Bytes{1},
         {{"photo-id", "a"}, {"photo-offset", "-1"}, {"photo-total", "1"}},
         false,
         "fault",
         "`photo-offset`"},
        {"an offset in hexadecimal",
         Bytes{1},
         {{"photo-id", "a"}, {"photo-offset", "0x0"}, {"photo-total", "1"}},
         false,
         "fault",
         "`photo-offset`"},
        {"a total past any number",
         Bytes{1},
         {{"photo-id", "a"}, {"photo-offset", "0"}, {"photo-total", "99999999999999999999999"}},
         false,
         "fault",
         "`photo-total`"},
        {"arguments for a body", nlohmann::json{{"bytes", 1}}, piece_headers("a", 0, 1), false, "fault",
         "body"},
        {"a bad id", Bytes{1}, piece_headers("a.b", 0, 1), false, "fault", "id"},
        {"a photo larger than a call",
         Bytes{1},
         {{"photo-id", "a"}, {"photo-offset", "0"}, {"photo-total", over}},
         false,
         "left",
         "256 MiB"},
        {"a later piece first", Bytes{1}, piece_headers("a", 1, 2), false, "fault", "no photo is sent"},
        {"another page", Bytes{1}, piece_headers("a", 0, 1), true, "refused", "own page"},
    };
    expect_each_refused("photo_piece", cases);
    // No refused piece starts a photo.
    EXPECT_EQ(page->kept<host::SentPhotos>().under_way(), 0U);

    // A new page has none of the old page's photos.
    send_in_pieces("old", Bytes{1, 2, 3}, 2);
    page = std::make_shared<shell::PageSession>();
    expect_refused("convert_photo", Bytes{}, {{"photo-id", "old"}}, false, "fault", "no photo is sent");
}

}  // namespace
}  // namespace tollen
