#pragma once

// Whole numbers written in decimal digits, as the bridge's headers and the build tools' arguments carry
// them.

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace tollen::support {

// `text` as a number when it is one or more decimal digits and nothing else (no sign, blank, point or
// exponent) and its value fits in `T`; none otherwise.
template <std::unsigned_integral T>
[[nodiscard]] std::optional<T> parse_decimal(std::string_view text) {
    T value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tollen::support
