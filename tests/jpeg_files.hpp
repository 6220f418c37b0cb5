#pragma once

// Test support: JPEG photos written by libjpeg from pictures given pixel by pixel, as cameras and other
// programs write them.

#include <jpeglib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tollen::test {

using Rgb = std::array<int, 3>;

// A picture to encode: RGB rows from the top.
struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> rgb;

    [[nodiscard]] Rgb at(unsigned x, unsigned y) const {
        const auto* pixel = rgb.data() + (std::size_t{y} * width + x) * 3;
        return {pixel[0], pixel[1], pixel[2]};
    }
};

struct Marker {
    int code;
    std::string payload;
};

// How a test photo is written.
struct JpegSettings {
    std::vector<Marker> markers{};        // after the start
    bool cmyk = false;                    // each pixel's RGB inverted, black 0
    bool grey = false;                    // the red channel only
    bool full_colour = false;             // no colour sampled down: the most coefficients a pixel
    bool progressive = false;             // libjpeg's own script of scans
    std::vector<jpeg_scan_info> scans{};  // or this script
    unsigned restart_interval = 0;        // a restart marker after every so many blocks
};

// `picture` as a JPEG at quality 95.
inline std::vector<std::uint8_t> encode_with(const Picture& picture, const JpegSettings& settings) {
    const bool cmyk = settings.cmyk;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = picture.width;
    info.image_height = picture.height;
    info.input_components = cmyk ? 4 : (settings.grey ? 1 : 3);
    info.in_color_space = cmyk ? JCS_CMYK : (settings.grey ? JCS_GRAYSCALE : JCS_RGB);
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (settings.full_colour) {
        for (int component = 0; component < info.num_components; ++component) {
            info.comp_info[component].h_samp_factor = 1;
            info.comp_info[component].v_samp_factor = 1;
        }
    }
    if (settings.progressive) {
        jpeg_simple_progression(&info);
    }
    if (!settings.scans.empty()) {
        info.scan_info = settings.scans.data();
        info.num_scans = static_cast<int>(settings.scans.size());
    }
    info.restart_interval = settings.restart_interval;
    jpeg_start_compress(&info, TRUE);
    for (const auto& marker : settings.markers) {
        jpeg_write_marker(&info, marker.code, reinterpret_cast<const JOCTET*>(marker.payload.data()),
                          static_cast<unsigned>(marker.payload.size()));
    }
    std::vector<std::uint8_t> row;
    while (info.next_scanline < info.image_height) {
        row.clear();
        for (unsigned x = 0; x < picture.width; ++x) {
            const auto pixel = picture.at(x, info.next_scanline);
            for (const int channel : pixel) {
                row.push_back(static_cast<std::uint8_t>(cmyk ? 255 - channel : channel));
                if (settings.grey) {
                    break;
                }
            }
            if (cmyk) {
                row.push_back(0);
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// `picture` as a baseline JPEG at quality 95 with `markers` after the start, or as CMYK when asked.
inline std::vector<std::uint8_t> encode(const Picture& picture, const std::vector<Marker>& markers = {},
                                        bool cmyk = false) {
    return encode_with(picture, {.markers = markers, .cmyk = cmyk});
}

// Noise, the hardest for every encoder: the most bytes and work a pixel.
inline Picture noise(unsigned width, unsigned height) {
    Picture picture{
        .width = width, .height = height, .rgb = std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
    std::uint32_t state = 12345;
    for (auto& value : picture.rgb) {
        state = state * 1664525U + 1013904223U;
        value = static_cast<std::uint8_t>(state >> 24U);
    }
    return picture;
}

}  // namespace tollen::test
