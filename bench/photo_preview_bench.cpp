// The host's preview of a 12-megapixel phone photo (4000 × 3000, turned by its EXIF orientation) at the
// collage's copy side, 1024, against what the other photo commands pay for the same photo: the whole
// conversion to a JPEG and the judging at an eighth. One thread each; the photo commands run two at once.
// Then nine previews, as a collage's pick of nine photos asks for them, on 1 to 8 workers together: the
// time until the last is made.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "src/photo_conversion.hpp"

namespace {

// Smooth fields of colour with fine grain, as a camera's photo, as a JPEG at 92 with an EXIF segment that
// turns it a quarter clockwise.
const std::vector<std::uint8_t>& phone_photo() {
    static const std::vector<std::uint8_t> photo = [] {
        constexpr unsigned width = 4000;
        constexpr unsigned height = 3000;
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = width;
        info.image_height = height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 92, TRUE);
        jpeg_start_compress(&info, TRUE);
        const std::string exif("Exif\0\0II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0",
                               32);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                          static_cast<unsigned>(exif.size()));
        std::vector<std::uint8_t> row(std::size_t{width} * 3);
        std::uint32_t seed = 12345;
        while (info.next_scanline < height) {
            const double y = info.next_scanline;
            for (unsigned x = 0; x < width; ++x) {
                seed = seed * 1103515245U + 12345U;
                const int grain = static_cast<int>((seed >> 16U) % 17) - 8;
                row[x * 3] =
                    static_cast<std::uint8_t>(128 + 100 * std::sin(x / 300.0) * std::cos(y / 500) + grain);
                row[x * 3 + 1] = static_cast<std::uint8_t>(120 + 90 * std::sin((x + y) / 400) + grain);
                row[x * 3 + 2] = static_cast<std::uint8_t>(110 + 80 * std::cos(x / 700.0 - y / 350) + grain);
            }
            JSAMPROW rows = row.data();
            jpeg_write_scanlines(&info, &rows, 1);
        }
        jpeg_finish_compress(&info);
        std::vector<std::uint8_t> bytes(buffer, buffer + size);
        jpeg_destroy_compress(&info);
        std::free(buffer);  // NOLINT(cppcoreguidelines-no-malloc): libjpeg's memory destination allocates it
        return bytes;
    }();
    return photo;
}

void BM_Preview(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    static_cast<void>(phone_photo());  // made once, outside the time taken
    for (auto _ : state) {
        auto preview = tollen::host::jpeg_photo_preview(phone_photo(), side);
        if (!preview) {
            state.SkipWithError(preview.error().reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(preview->file.data());
    }
}
BENCHMARK(BM_Preview)->Arg(1024)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_NinePreviews(benchmark::State& state) {
    constexpr int photos = 9;
    const auto workers = static_cast<int>(state.range(0));
    static_cast<void>(phone_photo());  // made once, outside the time taken
    for (auto _ : state) {
        std::atomic<int> next = 0;
        std::atomic<bool> failed = false;
        {
            std::vector<std::jthread> threads;
            for (int index = 0; index < workers; ++index) {
                threads.emplace_back([&] {
                    while (next.fetch_add(1) < photos) {
                        failed = failed || !tollen::host::jpeg_photo_preview(phone_photo(), 1024).has_value();
                    }
                });
            }
        }
        if (failed) {
            state.SkipWithError("a preview was refused");
            return;
        }
    }
}
BENCHMARK(BM_NinePreviews)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeConversion(benchmark::State& state) {
    for (auto _ : state) {
        auto converted = tollen::host::reencode_jpeg_photo(phone_photo(), 92);
        benchmark::DoNotOptimize(converted->data());
    }
}
BENCHMARK(BM_WholeConversion)->Unit(benchmark::kMillisecond);

void BM_Judging(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(tollen::host::jpeg_photo_damaged(phone_photo()));
    }
}
BENCHMARK(BM_Judging)->Unit(benchmark::kMillisecond);

}  // namespace
