#pragma once

#include <string>
#include <string_view>

namespace tollen::support {

// Replaces every "%XX" (two hex digits, either case) with the byte it names. A "%" not followed by two
// hex digits stays as it is; "+" is not a space. The result is raw bytes and need not be valid UTF-8.
[[nodiscard]] std::string percent_decode(std::string_view text);

}  // namespace tollen::support
