#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tollen::assets {

// The media type of `bytes` told by their leading signature (PNG, JPEG, GIF, WebP, BMP, ICO,
// WebAssembly, PDF, WOFF, WOFF2); none when no signature matches. Never guesses text types.
[[nodiscard]] std::optional<std::string_view> recognise_file_signature(std::span<const std::uint8_t> bytes);

}  // namespace tollen::assets
