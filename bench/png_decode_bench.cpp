// Google Benchmark: the host's PNG decoder on a 12-megapixel photo as a browser's canvas saves one,
// 4000 × 3000 RGBA, every pixel opaque, its rows filtered adaptively and deflated at zlib's default level
// (libpng's writer with its defaults): the decoder's own way, libdeflate inflating the rows whole and the
// filters undone in place, against libpng's way that it replaced for this kind of PNG. Both end in the
// same RGB pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/grainy_photo.hpp"
#include "src/png_photo.hpp"
#include "tests/png_files.hpp"

namespace {

const tollen::test::PngBytes& canvas_png() {
    static const tollen::test::PngBytes png = [] {
        constexpr std::uint32_t width = 4000;
        constexpr std::uint32_t height = 3000;
        tollen::test::PngSpec spec{.width = width, .height = height, .colour = PNG_COLOR_TYPE_RGB_ALPHA};
        spec.rows.resize(std::size_t{width} * height * 4);
        std::vector<std::uint8_t> row(std::size_t{width} * 3);
        std::uint32_t seed = 12345;
        for (std::uint32_t y = 0; y < height; ++y) {
            tollen::bench::grainy_row(width, y, seed, row.data());
            auto* rgba = spec.rows.data() + std::size_t{width} * 4 * y;
            for (std::size_t x = 0; x < width; ++x) {
                rgba[x * 4] = row[x * 3];
                rgba[x * 4 + 1] = row[x * 3 + 1];
                rgba[x * 4 + 2] = row[x * 3 + 2];
                rgba[x * 4 + 3] = 0xFF;
            }
        }
        return tollen::test::write_png(spec);
    }();
    return png;
}

void PngDecode(benchmark::State& state) {
    const auto& png = canvas_png();
    for (auto _ : state) {
        auto decoded = tollen::host::decode_png(png);
        benchmark::DoNotOptimize(decoded.value().rgb.data());
    }
    state.counters["file_MiB"] = static_cast<double>(png.size()) / (1 << 20);
}
BENCHMARK(PngDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void PngDecodeWithLibpng(benchmark::State& state) {
    const auto& png = canvas_png();
    for (auto _ : state) {
        auto decoded = tollen::host::decode_png_with_libpng(png);
        benchmark::DoNotOptimize(decoded.value().rgb.data());
    }
}
BENCHMARK(PngDecodeWithLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
