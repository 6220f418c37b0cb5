#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tollen::context {

// A window icon as RGBA pixels (red, green, blue, alpha; rows top to bottom) in the program's constant
// data. The record refers to the bytes and never copies them.
struct WindowIconImage {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const WindowIconImage& other) const {
        return width == other.width && height == other.height && rgba.data() == other.rgba.data() &&
               rgba.size() == other.rgba.size();
    }
};

// The program's default window icon: 32 x 32, fully opaque, a blue ring open at its upper right on a
// white square.
[[nodiscard]] WindowIconImage default_window_icon_image();

// The same picture drawn for a square of `size` pixels, as RGBA bytes: the desktop icons are made from it
// at build time, so the window and the desktop show one picture.
[[nodiscard]] std::vector<std::uint8_t> draw_program_icon(std::uint32_t size);

}  // namespace tollen::context
