// Google Benchmark: the host's crop of a 12-megapixel phone photo (4000 × 3000 stored with EXIF orientation
// 6, 3000 × 4000 shown) as a PNG, the cropper's first box at 800 × 600 (3000 × 3463), against the same
// photo decoded, taken to sRGB, turned and written as a BMP: what of the crop is the decode and turn, and
// what the PNG's filter and deflate. The photo is smooth colour fields with fine grain, as the window
// benchmarks' photo (bench/image/photo.ts), made here through the host's own PNG and JPEG writers.
//
// Beside them the PNG writer alone on the crop's pixels, 3000 × 3463 RGB: its rows deflated in one run
// and in as many as their size makes (on up to four threads), against the writer it replaced, the same
// filter and one libdeflate thread at level 2; each with the file's size.
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench/grainy_photo.hpp"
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
        const auto png = tollen::host::encode_png(width, height, 3, [&](std::uint32_t y, std::uint8_t* row) {
            tollen::bench::grainy_row(width, y, seed, row);
        });
        const auto jpeg = tollen::host::reencode_jpeg_photo(png.value(), 92);
        return with_orientation(jpeg.value(), 6);
    }();
    return photo;
}

constexpr std::uint32_t crop_width = 3000;
constexpr std::uint32_t crop_height = 3463;

// The crop's pixels, RGB rows from the top.
const std::vector<std::uint8_t>& crop_pixels() {
    static const std::vector<std::uint8_t> pixels = [] {
        std::vector<std::uint8_t> rgb(std::size_t{crop_width} * crop_height * 3);
        std::uint32_t seed = 12345;
        for (std::uint32_t y = 0; y < crop_height; ++y) {
            tollen::bench::grainy_row(crop_width, y, seed, rgb.data() + std::size_t{crop_width} * 3 * y);
        }
        return rgb;
    }();
    return pixels;
}

void PngWriter(benchmark::State& state) {
    const auto& pixels = crop_pixels();
    const std::size_t stride = std::size_t{crop_width} * 3;
    std::size_t size = 0;
    for (auto _ : state) {
        auto png = tollen::host::encode_png(
            crop_width, crop_height, 3,
            [&](std::uint32_t y, std::uint8_t* row) { std::memcpy(row, pixels.data() + stride * y, stride); },
            {}, static_cast<std::size_t>(state.range(0)));
        size = png.value().size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
// 1: one run on one thread; 0: as many runs as the rows' size makes.
BENCHMARK(PngWriter)->ArgName("runs")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writer before: the same filter, then one libdeflate thread at level 2 for the whole stream.
void PngWriterBeforeLibdeflate2(benchmark::State& state) {
    const auto& pixels = crop_pixels();
    const std::size_t stride = std::size_t{crop_width} * 3;
    auto* compressor = libdeflate_alloc_compressor(2);
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> filtered((stride + 1) * crop_height);
        std::vector<std::uint8_t> above(stride);
        for (std::uint32_t y = 0; y < crop_height; ++y) {
            const auto* row = pixels.data() + stride * y;
            auto* line = filtered.data() + (stride + 1) * y;
            line[0] = 2;
            for (std::size_t x = 0; x < stride; ++x) {
                line[x + 1] = static_cast<std::uint8_t>(row[x] - above[x]);
            }
            above.assign(row, row + stride);
        }
        std::vector<std::uint8_t> deflated(libdeflate_zlib_compress_bound(compressor, filtered.size()));
        size = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), deflated.data(),
                                        deflated.size()) +
               57;  // the signature and the chunks around the data
        benchmark::DoNotOptimize(deflated);
    }
    libdeflate_free_compressor(compressor);
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(PngWriterBeforeLibdeflate2)->Unit(benchmark::kMillisecond)->UseRealTime();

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
