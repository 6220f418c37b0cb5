/*
 * Decodes percent escapes one byte at a time: each "%" followed by two hex digits becomes one
 * byte, and every other byte, including a "%" without two digits after it, is copied unchanged.
 * For example, "%4a" gives (4 << 4) | 10 = 74.
 */
#include "support/percent_decode.hpp"

#include <optional>

namespace tollen::support {
namespace {

std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound makes sure both digits lie inside `text`, so a "%" in one of the last two
        // places is copied as is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                decoded += static_cast<char>((*high << 4U) | *low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

}  // namespace tollen::support
