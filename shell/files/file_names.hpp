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

// `name` with every control or format character replaced by "_": the Unicode categories Cc (U+0000 to
// U+001F, U+007F to U+009F) and Cf (among them the bidirectional overrides and marks such as U+202E, and
// the zero-width characters), the characters the web view replaces in a download's name. Bytes that are
// not UTF-8 are kept as they are.
[[nodiscard]] std::string without_control_characters(std::string_view name);

// `name` made to fit in `max_bytes` bytes of UTF-8 with `suffix` (" (1)") before its extension: the
// part before the extension is cut, in whole characters, and the extension is kept unless it leaves no
// room for a character before it, in which case the whole name is cut.
[[nodiscard]] std::string fit_file_name(std::string_view name, std::string_view suffix,
                                        std::size_t max_bytes);

}  // namespace tollen::shell
