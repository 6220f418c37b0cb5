#include "context/window_icon.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tollen::context {
namespace {

constexpr std::uint32_t window_icon_size = 32;
constexpr int subsamples = 4;  // per axis, so 16 samples per pixel
constexpr int sub_unit = 8;    // sample coordinates in eighths of a pixel

struct Rgb {
    int r, g, b;
};
constexpr Rgb ring_colour{0x3b, 0x82, 0xf6};
constexpr Rgb background{0xff, 0xff, 0xff};

// Ring geometry in eighths of a pixel, centred on the square and scaled with it: at 32 pixels the outer
// radius is 13 pixels and the inner one 8.5.
struct RingGeometry {
    int centre;
    int outer_radius;
    int inner_radius;

    constexpr explicit RingGeometry(std::uint32_t size)
        : centre(static_cast<int>(size) / 2 * sub_unit),
          outer_radius(13 * static_cast<int>(size) * sub_unit / 32),
          inner_radius(17 * static_cast<int>(size) * sub_unit / 64) {}

    [[nodiscard]] constexpr bool on_ring(int x, int y) const {
        const int dx = x - centre;
        const int up = centre - y;
        const long long distance_squared = static_cast<long long>(dx) * dx + static_cast<long long>(up) * up;
        if (distance_squared > static_cast<long long>(outer_radius) * outer_radius ||
            distance_squared < static_cast<long long>(inner_radius) * inner_radius) {
            return false;
        }
        // The opening: the wedge from about 15 to 75 degrees above the horizontal, on the right.
        const bool in_opening = dx > 0 && up > 0 && up * 15 >= dx * 4 && up * 15 <= dx * 56;
        return !in_opening;
    }
};

constexpr std::uint8_t blend(int from, int to, int covered) {
    constexpr int total = subsamples * subsamples;
    return static_cast<std::uint8_t>((from * (total - covered) + to * covered + total / 2) / total);
}

// Writes the picture's RGBA pixels for a square of `size` pixels into `pixels` (size * size * 4 bytes).
template <typename Pixels>
constexpr void draw_icon(std::uint32_t size, Pixels& pixels) {
    const RingGeometry ring(size);
    const int edge = static_cast<int>(size);
    for (int row = 0; row < edge; ++row) {
        for (int column = 0; column < edge; ++column) {
            int covered = 0;
            for (int sy = 0; sy < subsamples; ++sy) {
                for (int sx = 0; sx < subsamples; ++sx) {
                    const int x = column * sub_unit + 1 + 2 * sx;
                    const int y = row * sub_unit + 1 + 2 * sy;
                    covered += ring.on_ring(x, y) ? 1 : 0;
                }
            }
            const std::size_t at =
                (std::size_t{size} * static_cast<std::size_t>(row) + static_cast<std::size_t>(column)) * 4;
            pixels[at + 0] = blend(background.r, ring_colour.r, covered);
            pixels[at + 1] = blend(background.g, ring_colour.g, covered);
            pixels[at + 2] = blend(background.b, ring_colour.b, covered);
            pixels[at + 3] = 0xff;
        }
    }
}

constexpr auto icon_pixels = [] {
    std::array<std::uint8_t, std::size_t{window_icon_size} * window_icon_size * 4> pixels{};
    draw_icon(window_icon_size, pixels);
    return pixels;
}();

}  // namespace

WindowIconImage default_window_icon_image() {
    return WindowIconImage{.rgba = icon_pixels, .width = window_icon_size, .height = window_icon_size};
}

std::vector<std::uint8_t> draw_program_icon(std::uint32_t size) {
    std::vector<std::uint8_t> pixels(std::size_t{size} * size * 4);
    draw_icon(size, pixels);
    return pixels;
}

}  // namespace tollen::context
