#pragma once

// Where a download started by the page is saved. Names no GTK type, so it can be tested without a display.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tollen::shell {

// The engine writes a download to "<destination>.wkdownload" first and renames it when it is complete,
// so a download's name must leave room for this ending within the file system's limit.
inline constexpr std::string_view partial_download_ending = ".wkdownload";

// The most bytes a download's name may take in `folder`: the file system's limit for a name there less
// the partial file's ending.
[[nodiscard]] std::size_t download_name_limit(const std::filesystem::path& folder);

// A path in `folder` for a download the server suggests to call `suggested_name`: only the name's last
// component is used (never a folder part, never "." or ".."), control characters become "_", and the
// name is fitted into `max_name_bytes` (fit_file_name). A name that is taken (by a file, a folder or a
// dangling link) gets " (1)", " (2)", ... before its extension, fitted the same way. None when no free
// name is found.
[[nodiscard]] std::optional<std::filesystem::path> unique_download_path(const std::filesystem::path& folder,
                                                                        std::string_view suggested_name,
                                                                        std::size_t max_name_bytes);

}  // namespace tollen::shell
