#pragma once

// Where a download started by the page is saved. Names no GTK type, so it can be tested without a display.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tollen::shell::gtk {

// A path in `folder` for a download the server suggests to call `suggested_name`: only the name's last
// component is used (never a folder part, never "." or ".."), and a name that is taken (by a file, a
// folder or a dangling link) gets " (1)", " (2)", ... before its extension. None when no free name is
// found.
[[nodiscard]] std::optional<std::filesystem::path> unique_download_path(const std::filesystem::path& folder,
                                                                        std::string_view suggested_name);

}  // namespace tollen::shell::gtk
