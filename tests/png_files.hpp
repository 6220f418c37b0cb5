#pragma once

// Test support: PNG files written by libpng as other programs write them, read back by libpng alone, and
// their chunks added, replaced or cut, with zlib's CRC.

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tollen::test {

using PngBytes = std::vector<std::uint8_t>;

// A PNG to write: its rows as libpng takes them (samples packed at `depth` bits, 16-bit ones high byte
// first), with a palette and transparency (tRNS's data: a palette's alphas, or the transparent colour's
// 16-bit samples) where given.
struct PngSpec {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int colour = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> rows{};
    std::vector<std::uint8_t> palette{};  // red, green, blue a colour
    std::vector<std::uint8_t> transparency{};
};

inline void put_be32(PngBytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> static_cast<unsigned>(shift)));
    }
}

inline std::uint32_t be32_at(const PngBytes& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24U) | (std::uint32_t{bytes[at + 1]} << 16U) |
           (std::uint32_t{bytes[at + 2]} << 8U) | bytes[at + 3];
}

// `spec` written by libpng.
inline PngBytes write_png(const PngSpec& spec) {
    PngBytes out;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    if (setjmp(png_jmpbuf(writer)) != 0) {  // NOLINT(cert-err52-cpp): libpng's error exit
        std::fputs("libpng could not write a test PNG\n", stderr);
        std::abort();
    }
    png_set_write_fn(
        writer, &out,
        [](png_structp png, png_bytep data, std::size_t length) {
            auto* bytes = static_cast<PngBytes*>(png_get_io_ptr(png));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(writer, info, spec.width, spec.height, spec.depth, spec.colour,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::size_t at = 0; at + 2 < spec.palette.size(); at += 3) {
        palette.push_back({spec.palette[at], spec.palette[at + 1], spec.palette[at + 2]});
    }
    if (!palette.empty()) {
        png_set_PLTE(writer, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (!spec.transparency.empty()) {
        png_color_16 key{};
        const auto sample = [&](std::size_t index) {
            return static_cast<png_uint_16>((spec.transparency[index * 2] << 8U) |
                                            spec.transparency[index * 2 + 1]);
        };
        if (spec.colour == PNG_COLOR_TYPE_GRAY) {
            key.gray = sample(0);
        } else if (spec.colour == PNG_COLOR_TYPE_RGB) {
            key.red = sample(0);
            key.green = sample(1);
            key.blue = sample(2);
        }
        png_set_tRNS(writer, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()),
                     spec.colour == PNG_COLOR_TYPE_PALETTE ? nullptr : &key);
    }
    png_write_info(writer, info);
    const std::size_t stride = png_get_rowbytes(writer, info);
    std::vector<png_bytep> rows(spec.height);
    for (std::size_t y = 0; y < spec.height; ++y) {
        rows[y] = const_cast<png_bytep>(spec.rows.data() + stride * y);  // NOLINT: libpng only reads them
    }
    png_write_image(writer, rows.data());
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return out;
}

// RGBA pixels as libpng's simplified reader gives them, or none when it refuses the file.
struct ReadBack {
    bool read = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t colour_type = 0;  // as the file's header states it
    std::vector<std::uint8_t> rgba;
};

inline ReadBack read_png_rgba(const std::vector<std::uint8_t>& png) {
    ReadBack back;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        return back;
    }
    image.format = PNG_FORMAT_RGBA;
    back.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, back.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return back;
    }
    back.read = true;
    back.width = image.width;
    back.height = image.height;
    back.colour_type = png.size() > 25 ? png[25] : 0;
    return back;
}

// A chunk of `type` with `data` and its CRC.
inline PngBytes png_chunk(std::string_view type, const std::vector<std::uint8_t>& data) {
    PngBytes chunk;
    put_be32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    const auto crc = crc32(0, chunk.data() + 4, static_cast<uInt>(data.size() + 4));
    put_be32(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

// Where the first chunk of `type` starts in `png`, or its size when there is none.
inline std::size_t png_chunk_at(const PngBytes& png, std::string_view type) {
    for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + be32_at(png, at)) {
        if (std::string_view(reinterpret_cast<const char*>(png.data() + at + 4), 4) == type) {
            return at;
        }
    }
    return png.size();
}

// `png` with `chunk` before its first chunk of `before`.
inline PngBytes with_png_chunk(PngBytes png, const PngBytes& chunk, std::string_view before = "IDAT") {
    const auto at = png_chunk_at(png, before);
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return png;
}

// `png` with its first chunk of `type` given `data` (and its CRC).
inline PngBytes with_png_chunk_data(PngBytes png, std::string_view type,
                                    const std::vector<std::uint8_t>& data) {
    const auto at = png_chunk_at(png, type);
    const auto end = at + 12 + be32_at(png, at);
    const auto chunk = png_chunk(type, data);
    png.erase(png.begin() + static_cast<std::ptrdiff_t>(at), png.begin() + static_cast<std::ptrdiff_t>(end));
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return png;
}

// The data of the first chunk of `type` in `png`.
inline std::vector<std::uint8_t> png_chunk_data(const PngBytes& png, std::string_view type) {
    const auto at = png_chunk_at(png, type);
    return {png.begin() + static_cast<std::ptrdiff_t>(at + 8),
            png.begin() + static_cast<std::ptrdiff_t>(at + 8 + be32_at(png, at))};
}

}  // namespace tollen::test
