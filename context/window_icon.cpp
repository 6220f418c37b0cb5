#include "context/window_icon.hpp"

#include <array>
#include <cstddef>

namespace tollen::context {
namespace {

constexpr int icon_size = 32;
constexpr int subsamples = 4;  // per axis, so 16 samples per pixel
constexpr int sub_unit = 8;    // sample coordinates in eighths of a pixel

struct Rgb {
    int r, g, b;
};
constexpr Rgb ring_colour{0x3b, 0x82, 0xf6};
constexpr Rgb background{0xff, 0xff, 0xff};

// Ring geometry in eighths of a pixel, centred on the square.
constexpr int centre = icon_size / 2 * sub_unit;
constexpr int outer_radius = 13 * sub_unit;
constexpr int inner_radius = 8 * sub_unit + sub_unit / 2;

constexpr bool on_ring(int x, int y) {
    const int dx = x - centre;
    const int up = centre - y;
    const int distance_squared = dx * dx + up * up;
    if (distance_squared > outer_radius * outer_radius || distance_squared < inner_radius * inner_radius) {
        return false;
    }
    // The opening: the wedge from about 15 to 75 degrees above the horizontal, on the right.
    const bool in_opening = dx > 0 && up > 0 && up * 15 >= dx * 4 && up * 15 <= dx * 56;
    return !in_opening;
}

constexpr std::uint8_t blend(int from, int to, int covered) {
    constexpr int total = subsamples * subsamples;
    return static_cast<std::uint8_t>((from * (total - covered) + to * covered + total / 2) / total);
}

constexpr std::array<std::uint8_t, std::size_t{icon_size} * icon_size * 4> draw_icon() {
    std::array<std::uint8_t, std::size_t{icon_size} * icon_size * 4> pixels{};
    for (int row = 0; row < icon_size; ++row) {
        for (int column = 0; column < icon_size; ++column) {
            int covered = 0;
            for (int sy = 0; sy < subsamples; ++sy) {
                for (int sx = 0; sx < subsamples; ++sx) {
                    const int x = column * sub_unit + 1 + 2 * sx;
                    const int y = row * sub_unit + 1 + 2 * sy;
                    covered += on_ring(x, y) ? 1 : 0;
                }
            }
            const auto at = static_cast<std::size_t>((row * icon_size + column) * 4);
            pixels[at + 0] = blend(background.r, ring_colour.r, covered);
            pixels[at + 1] = blend(background.g, ring_colour.g, covered);
            pixels[at + 2] = blend(background.b, ring_colour.b, covered);
            pixels[at + 3] = 0xff;
        }
    }
    return pixels;
}

constexpr auto icon_pixels = draw_icon();

}  // namespace

WindowIconImage default_window_icon_image() {
    return WindowIconImage{.rgba = icon_pixels, .width = icon_size, .height = icon_size};
}

}  // namespace tollen::context
