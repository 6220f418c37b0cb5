#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tollen::shell {

// Z85: every 4 bytes become 5 characters of an 85-character printable alphabet. The byte count must be
// a multiple of 4 (none otherwise); decoding wants a multiple of 5 characters from the alphabet.
[[nodiscard]] std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace tollen::shell
