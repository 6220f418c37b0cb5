/*
 * Tells a media type from leading bytes. Fixed magic prefixes are tried first, in table order,
 * then WebP's split RIFF header. Bitmaps and icons come last, because their short or zero-filled
 * magic needs header fields checked as well. Every read is guarded by a length check.
 */
#include "assets/serving/file_signature.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace tollen::assets {
namespace {

// The length test comes first, so memcmp never reads past a short buffer; `at` shifts the match,
// as for "WEBP" at offset 8.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() &&
           std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

// Little-endian read; the caller must ensure `at + 4` does not exceed the size. For example, bytes
// 28 00 00 00 give 40.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8U) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16U) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24U);
}

// "BM" alone would match text; a bitmap also has zero reserved words and a known info-header size.
bool is_bitmap(std::span<const std::uint8_t> bytes) {
    // The 18-byte minimum covers both reads, bytes 6 to 9 and 14 to 17.
    if (!starts_with(bytes, "BM") || bytes.size() < 18 || le32(bytes, 6) != 0) {
        return false;
    }
    constexpr std::array<std::uint32_t, 6> header_sizes{12, 40, 52, 56, 108, 124};
    return std::ranges::find(header_sizes, le32(bytes, 14)) != header_sizes.end();
}

// Reserved 0, type 1, at least one image, and room for the directory entries.
bool is_icon(std::span<const std::uint8_t> bytes) {
    if (!starts_with(bytes, std::string_view("\x00\x00\x01\x00", 4)) || bytes.size() < 6) {
        return false;
    }
    // The image count is little-endian in bytes 4 and 5. Each directory entry takes 16 bytes after
    // the 6-byte header, so two images need at least 38 bytes.
    const std::size_t count = bytes[4] | (static_cast<std::size_t>(bytes[5]) << 8U);
    return count > 0 && bytes.size() >= 6 + (16 * count);
}

struct Signature {
    std::string_view magic;
    std::string_view type;
};

using namespace std::string_view_literals;

// The sv literals keep embedded NUL bytes, so "\0asm" matches all four bytes.
constexpr std::array signatures{
    Signature{"\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{"\xff\xd8\xff"sv, "image/jpeg"},
    Signature{"GIF87a"sv, "image/gif"},
    Signature{"GIF89a"sv, "image/gif"},
    Signature{"\0asm"sv, "application/wasm"},
    Signature{"%PDF-"sv, "application/pdf"},
    Signature{"wOFF"sv, "font/woff"},
    Signature{"wOF2"sv, "font/woff2"},
};

}  // namespace

std::optional<std::string_view> recognise_file_signature(std::span<const std::uint8_t> bytes) {
    for (const Signature& signature : signatures) {
        if (starts_with(bytes, signature.magic)) {
            return signature.type;
        }
    }
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) {
        return "image/webp";
    }
    if (is_bitmap(bytes)) {
        return "image/bmp";
    }
    if (is_icon(bytes)) {
        return "image/vnd.microsoft.icon";
    }
    return std::nullopt;
}

}  // namespace tollen::assets
