#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tollen::shell {

// The base folders that compiled scope patterns start with.
enum class BaseFolder { AppData, Download, Picture, Document, Resource };

// Resolves a base folder to an absolute path, or none when it cannot be determined (its items then
// allow nothing). Called at every test, so the answer reflects the folders as they are now.
using BaseFolderResolver = std::function<std::optional<std::filesystem::path>(BaseFolder)>;

// The Linux base folders: $APPDATA = XDG data home / identifier; $DOWNLOAD = user_download_folder();
// $PICTURE, $DOCUMENT = the XDG user folders; $RESOURCE = the folder of the running executable.
[[nodiscard]] BaseFolderResolver system_base_folders(std::string identifier);

// The variable a compiled pattern starts with ("$DOWNLOAD" -> Download), or none.
[[nodiscard]] std::optional<BaseFolder> base_folder_of_variable(std::string_view variable);

// The path of the running executable; none when the system does not tell.
[[nodiscard]] std::optional<std::filesystem::path> running_executable();

// The user's downloads folder: the XDG download folder, or "Downloads" in the home folder when the user
// has none set. The scope's $DOWNLOAD and the page's link downloads both use it.
[[nodiscard]] std::filesystem::path user_download_folder();

}  // namespace tollen::shell
