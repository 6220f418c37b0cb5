#include "src/photo_structure.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace tollen::host {
namespace {

constexpr std::array<std::uint8_t, 3> jpeg_start = {0xff, 0xd8, 0xff};
constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};
constexpr std::uint8_t marker_byte = 0xff;
constexpr std::uint8_t end_of_image = 0xd9;
constexpr std::uint8_t start_of_scan = 0xda;
// A chunk's length, type and CRC around its data.
constexpr std::size_t chunk_frame = 12;
// The bit of a chunk type's first letter that marks it ancillary.
constexpr std::uint8_t ancillary_bit = 0x20;

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> start) {
    return bytes.size() >= start.size() && std::ranges::equal(bytes.first(start.size()), start);
}

// Markers that stand alone, without a length: TEM, the restart markers and the start of the image.
bool stands_alone(std::uint8_t marker) {
    constexpr std::uint8_t tem = 0x01;
    constexpr std::uint8_t first_restart = 0xd0;
    constexpr std::uint8_t start_of_image = 0xd8;
    return marker == tem || (marker >= first_restart && marker <= start_of_image);
}

// The segments up to the first scan are walked by their lengths (an EXIF thumbnail inside one has markers
// of its own), then the scan data is searched for the end-of-image marker: inside scan data a 0xff byte is
// followed by 0x00 or a restart marker, so 0xff 0xd9 can only be the end.
bool jpeg_cut_short(std::span<const std::uint8_t> bytes) {
    const std::size_t end = bytes.size();
    std::size_t at = 2;
    for (;;) {
        // Bytes before a marker that are not one are skipped, as the decoder skips them; so is fill.
        while (at < end && bytes[at] != marker_byte) {
            ++at;
        }
        while (at < end && bytes[at] == marker_byte) {
            ++at;
        }
        if (at >= end) {
            return true;
        }
        const std::uint8_t marker = bytes[at++];
        // An end before any scan, or a length too small for itself: no picture, for the decoder to say so.
        if (marker == end_of_image) {
            return false;
        }
        if (stands_alone(marker)) {
            continue;
        }
        if (at + 2 > end) {
            return true;
        }
        const std::size_t length = (std::size_t{bytes[at]} << 8U) | bytes[at + 1];
        if (length < 2) {
            return false;
        }
        at += length;
        if (at > end) {
            return true;
        }
        if (marker == start_of_scan) {
            break;
        }
    }
    for (std::size_t found = at; found + 1 < end; ++found) {
        if (bytes[found] == marker_byte && bytes[found + 1] == end_of_image) {
            return false;
        }
    }
    return true;
}

std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24U) | (std::uint32_t{bytes[at + 1]} << 16U) |
           (std::uint32_t{bytes[at + 2]} << 8U) | bytes[at + 3];
}

bool is_letter(std::uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// The chunks walked up to IEND, the CRC of each critical one checked.
bool png_cut_short(std::span<const std::uint8_t> bytes) {
    constexpr std::array<std::uint8_t, 4> iend = {'I', 'E', 'N', 'D'};
    for (std::size_t at = png_signature.size();;) {
        if (bytes.size() - at < chunk_frame) {
            return true;
        }
        const std::size_t length = be32(bytes, at);
        const auto type = bytes.subspan(at + 4, 4);
        // A chunk type of other bytes than letters: what a file filled up with zeros after its cut shows.
        if (!std::ranges::all_of(type, is_letter)) {
            return true;
        }
        if (length > bytes.size() - at - chunk_frame) {
            return true;
        }
        const auto type_and_data = bytes.subspan(at + 4, 4 + length);
        const bool critical = (type[0] & ancillary_bit) == 0;
        if (critical &&
            libdeflate_crc32(0, type_and_data.data(), type_and_data.size()) != be32(bytes, at + 8 + length)) {
            return true;
        }
        if (std::ranges::equal(type, iend)) {
            return false;
        }
        at += chunk_frame + length;
    }
}

}  // namespace

bool photo_cut_short(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, jpeg_start)) {
        return jpeg_cut_short(bytes);
    }
    if (starts_with(bytes, png_signature)) {
        return png_cut_short(bytes);
    }
    return false;
}

}  // namespace tollen::host
