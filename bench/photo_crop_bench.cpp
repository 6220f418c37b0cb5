// Google Benchmark: the host's crop of a 12-megapixel phone photo (4000 × 3000 stored with EXIF orientation
// 6, 3000 × 4000 shown) as a PNG, the cropper's first box at 800 × 600 (3000 × 3463), against the same
// photo decoded, taken to sRGB, turned and written as a BMP: what of the crop is the decode and turn, and
// what the PNG's filter and deflate. The photo is smooth colour fields with fine grain, as the window
// benchmarks' photo (bench/image/photo.ts), made here through the host's own PNG and JPEG writers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "src/photo_conversion.hpp"
#include "src/png_photo.hpp"

namespace {

using tollen::shell::Bytes;

// `jpeg` with an EXIF segment after its start marker giving the orientation `orientation`.
Bytes with_orientation(const Bytes& jpeg, std::uint8_t orientation) {
    const std::string exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    Bytes payload(exif.begin(), exif.end());
    payload.insert(payload.end(), {orientation, 0, 0, 0, 0, 0, 0, 0});
    const auto length = payload.size() + 2;
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(),
               {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8U), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

const Bytes& phone_photo() {
    static const Bytes photo = [] {
        constexpr std::uint32_t width = 4000;
        constexpr std::uint32_t height = 3000;
        std::uint32_t seed = 12345;
        const auto grain = [&seed] {
            seed = (seed * 1103515245U + 12345U) & 0x7FFFFFFFU;
            return static_cast<int>(seed % 17U) - 8;
        };
        const auto rows = [&](std::uint32_t y, std::uint8_t* row) {
            for (std::size_t x = 0; x < width; ++x) {
                const auto clamp = [](double value) {
                    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
                };
                row[x * 3] = clamp(
                    128 + 100 * std::sin(static_cast<double>(x) / 300.0) * std::cos(y / 500.0) + grain());
                row[x * 3 + 1] = clamp(120 + 90 * std::sin(static_cast<double>(x + y) / 400.0) + grain());
                row[x * 3 + 2] =
                    clamp(110 + 80 * std::cos(static_cast<double>(x) / 700.0 - y / 350.0) + grain());
            }
        };
        const auto png = tollen::host::encode_png(width, height, 3, rows);
        const auto jpeg = tollen::host::reencode_jpeg_photo(png.value(), 92);
        return with_orientation(jpeg.value(), 6);
    }();
    return photo;
}

void CropAsPng(benchmark::State& state) {
    const auto& photo = phone_photo();
    for (auto _ : state) {
        auto png = tollen::host::photo_crop_as_png(photo, {.x = 0, .y = 268, .width = 3000, .height = 3463});
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(CropAsPng)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecodedAndTurnedAsBmp(benchmark::State& state) {
    const auto& photo = phone_photo();
    for (auto _ : state) {
        auto bmp = tollen::host::jpeg_photo_as_bmp(photo);
        benchmark::DoNotOptimize(bmp);
    }
}
BENCHMARK(DecodedAndTurnedAsBmp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
