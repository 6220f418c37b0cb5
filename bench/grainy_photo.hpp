#pragma once

// Benchmark support: the photo the host's codec benchmarks work on, smooth colour fields with fine grain,
// as the window benchmarks' photo (bench/image/photo.ts).

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tollen::bench {

// A row `y` of smooth colour fields with fine grain, `width` RGB pixels; `seed` carries the grain on.
inline void grainy_row(std::uint32_t width, std::uint32_t y, std::uint32_t& seed, std::uint8_t* row) {
    const auto grain = [&seed] {
        seed = (seed * 1103515245U + 12345U) & 0x7FFFFFFFU;
        return static_cast<int>(seed % 17U) - 8;
    };
    const auto clamp = [](double value) {
        return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
    };
    for (std::size_t x = 0; x < width; ++x) {
        row[x * 3] =
            clamp(128 + 100 * std::sin(static_cast<double>(x) / 300.0) * std::cos(y / 500.0) + grain());
        row[x * 3 + 1] = clamp(120 + 90 * std::sin(static_cast<double>(x + y) / 400.0) + grain());
        row[x * 3 + 2] = clamp(110 + 80 * std::cos(static_cast<double>(x) / 700.0 - y / 350.0) + grain());
    }
}

}  // namespace tollen::bench
