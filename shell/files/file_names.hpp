#pragma once

// Names that the file system can hold, made from names that pages and servers propose.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tollen::shell {

// The limit for one name, in bytes, on the file systems Linux mounts for a user's files.
inline constexpr std::size_t usual_name_limit = 255;

// The most bytes one name may take in `folder` (usual_name_limit where the system cannot tell).
[[nodiscard]] std::size_t name_limit(const std::filesystem::path& folder);

// `name` with every control character (U+0000 to U+001F, U+007F) replaced by "_".
[[nodiscard]] std::string without_control_characters(std::string_view name);

// `name` made to fit in `max_bytes` bytes of UTF-8 with `suffix` (" (1)") before its extension: the
// part before the extension is cut, in whole characters, and the extension is kept unless it leaves no
// room for a character before it, in which case the whole name is cut.
[[nodiscard]] std::string fit_file_name(std::string_view name, std::string_view suffix,
                                        std::size_t max_bytes);

}  // namespace tollen::shell
