// The photo conversion of the host's own command, on any bytes: a JPEG, a cut or mangled one, or none.
// Checked: nothing but a refusal or a JPEG (or a BMP of the length its header gives) comes out, and the EXIF
// reader gives an orientation from 1 to 8.

#include <cstdint>
#include <span>

#include "src/photo_conversion.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const int orientation = tollen::host::exif_orientation(input);
    tollen::fuzz::check(orientation >= 1 && orientation <= 8, "an orientation from 1 to 8");
    const auto converted = tollen::host::reencode_jpeg_photo(input, 90);
    if (converted) {
        tollen::fuzz::check(converted->size() > 4 && (*converted)[0] == 0xFF && (*converted)[1] == 0xD8,
                            "a JPEG comes out");
    }
    const auto bmp = tollen::host::jpeg_photo_as_bmp(input);
    tollen::fuzz::check(bmp.has_value() == converted.has_value(), "the BMP refused as the JPEG is");
    if (bmp) {
        const auto& bytes = *bmp;
        tollen::fuzz::check(bytes.size() > 54 && bytes[0] == 'B' && bytes[1] == 'M', "a BMP comes out");
        const std::uint32_t declared =
            bytes[2] | (bytes[3] << 8U) | (bytes[4] << 16U) | (std::uint32_t{bytes[5]} << 24U);
        tollen::fuzz::check(declared == bytes.size(), "the BMP's declared length");
    }
    return 0;
}
