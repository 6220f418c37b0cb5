// The photo conversion of the host's own command, on any bytes: a JPEG or PNG, a cut or mangled one, or
// none. Checked: nothing but a refusal or a file of the format asked for comes out (a JPEG, a BMP of the
// length its header gives, a WebP, a JPEG with two copies no larger than asked, a PNG that libpng reads
// back at the size of the BMP, a JPEG's preview), every way refuses what the others refuse (the WebP also a
// side past its most; the preview, decoded at a scale, may take what only lack of memory left), what is
// converted was judged by its header first and is never judged damaged, and the EXIF reader gives an
// orientation from 1 to 8.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "src/photo_conversion.hpp"
#include "src/png_photo.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/png_files.hpp"

namespace {

using tollen::fuzz::check;
using tollen::host::PhotoTarget;

bool is_jpeg(const tollen::shell::Bytes& bytes) {
    return bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

void check_judged(std::span<const std::uint8_t> input, PhotoTarget target) {
    check(tollen::host::photo_work_bytes(input, target, 16).has_value(),
          "a converted photo judged by its header");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const int orientation = tollen::host::exif_orientation(input);
    check(orientation >= 1 && orientation <= 8, "an orientation from 1 to 8");
    const auto converted = tollen::host::reencode_jpeg_photo(input, 90);
    if (converted) {
        check(is_jpeg(*converted), "a JPEG comes out");
        check_judged(input, PhotoTarget::jpeg);
    }
    const bool damaged = tollen::host::jpeg_photo_damaged(input);
    check(!damaged || (!converted && converted.error().kind == tollen::host::PhotoRefusal::Kind::Damaged),
          "judged damaged only when the conversion refuses it as damaged");
    const auto bmp = tollen::host::jpeg_photo_as_bmp(input);
    check(bmp.has_value() == converted.has_value(), "the BMP refused as the JPEG is");
    if (bmp) {
        const auto& bytes = *bmp;
        check(bytes.size() > 54 && bytes[0] == 'B' && bytes[1] == 'M', "a BMP comes out");
        const std::uint32_t declared =
            bytes[2] | (bytes[3] << 8U) | (bytes[4] << 16U) | (std::uint32_t{bytes[5]} << 24U);
        check(declared == bytes.size(), "the BMP's declared length");
        check_judged(input, PhotoTarget::bmp);
    }
    const auto webp = tollen::host::jpeg_photo_as_webp(input, 50);
    check(!webp || converted, "no WebP of a photo the JPEG refuses");
    if (webp) {
        check(webp->size() > 12 && std::equal(webp->begin(), webp->begin() + 4, "RIFF") &&
                  std::equal(webp->begin() + 8, webp->begin() + 12, "WEBP"),
              "a WebP comes out");
        check_judged(input, PhotoTarget::webp);
    } else if (converted) {
        check(webp.error().reason.find("16383") != std::string::npos, "a WebP refused only for its side");
    }
    const auto with_copies = tollen::host::reencode_jpeg_photo_with_copies(input, 90, 16);
    // A transparent picture's copies are the page's to make (its copy keeps the transparency).
    const bool left_transparent = converted && !with_copies &&
                                  with_copies.error().kind == tollen::host::PhotoRefusal::Kind::LeftToPage &&
                                  with_copies.error().reason == tollen::host::transparent_copies_reason;
    check(with_copies.has_value() == converted.has_value() || left_transparent,
          "the copies refused as the JPEG is");
    if (with_copies) {
        check(with_copies->file == *converted, "the file as without copies");
        check(is_jpeg(with_copies->file_copy) && is_jpeg(with_copies->original_copy), "JPEG copies come out");
        check_judged(input, PhotoTarget::jpeg_with_copies);
    }
    const auto png = tollen::host::photo_as_png(input);
    check(png.has_value() == converted.has_value(), "the PNG refused as the JPEG is");
    if (png) {
        const auto back = tollen::test::read_png_rgba(*png);
        check(back.read, "a PNG that libpng reads comes out");
        const auto& bytes = *bmp;
        const std::uint32_t width = bytes[18] | (bytes[19] << 8U) | (bytes[20] << 16U) | (bytes[21] << 24U);
        const std::uint32_t height = bytes[22] | (bytes[23] << 8U) | (bytes[24] << 16U) | (bytes[25] << 24U);
        check(back.width == width && back.height == height, "the PNG as large as the BMP");
        check_judged(input, PhotoTarget::png);
    }
    if (tollen::host::is_png(input)) {
        const auto header = tollen::host::read_png_header(input);
        const auto decoded = tollen::host::decode_png(input);
        check(header.has_value() || !decoded, "no PNG decoded that its chunks refuse");
        check(!header || !decoded ||
                  (decoded->width == header->width && decoded->height == header->height &&
                   decoded->rgb.size() == std::size_t{decoded->width} * decoded->height * decoded->channels),
              "a decoded PNG of its header's size");
        check(!damaged, "a PNG is never judged by the JPEG's decoder");
    }
    // Small enough that most photos are decoded at a scale, which must refuse as the whole decode does.
    const auto preview = tollen::host::jpeg_photo_preview(input, 16);
    check(tollen::host::is_png(input)
              ? !preview
              : preview.has_value() == converted.has_value() ||
                    (!converted && converted.error().kind == tollen::host::PhotoRefusal::Kind::LeftToPage),
          "the preview refused as the JPEG is, and of a JPEG alone");
    if (preview) {
        check(is_jpeg(preview->file), "a JPEG preview comes out");
        check(preview->width > 0 && preview->height > 0, "the photo's size with its preview");
        check_judged(input, PhotoTarget::preview);
    }
    return 0;
}
