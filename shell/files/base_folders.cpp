/*
 * Maps scope variables such as $DOWNLOAD to base folders and resolves each folder to a path, using
 * GLib's user folders and /proc/self/exe. system_base_folders returns a resolver that captures the
 * identifier and looks the folder up again on every call. A folder that cannot be found gives
 * none. The downloads folder is the exception: it falls back to Downloads in the home folder.
 */
#include "shell/files/base_folders.hpp"

#include <glib.h>

#include <array>

namespace tollen::shell {
namespace {

namespace fs = std::filesystem;

struct Variable {
    std::string_view text;
    BaseFolder folder;
};
constexpr std::array variables{
    Variable{"$APPDATA", BaseFolder::AppData},   Variable{"$DOWNLOAD", BaseFolder::Download},
    Variable{"$PICTURE", BaseFolder::Picture},   Variable{"$DOCUMENT", BaseFolder::Document},
    Variable{"$RESOURCE", BaseFolder::Resource},
};

std::optional<fs::path> data_home_folder(const std::string& identifier) {
    const char* data_home = g_get_user_data_dir();
    // An empty identifier would make the data home itself the program's folder, so it gives none
    // as well.
    if (data_home == nullptr || *data_home == '\0' || identifier.empty()) {
        return std::nullopt;
    }
    return fs::path(data_home) / identifier;
}

// A special folder set to the home folder itself means "none" (the XDG user-folder convention); taking
// it as given would put the whole home, with the web view's stored data, inside the file scope.
std::optional<fs::path> special_folder(GUserDirectory directory) {
    const char* folder = g_get_user_special_dir(directory);
    if (folder == nullptr || *folder == '\0') {
        return std::nullopt;
    }
    const fs::path path(folder);
    const fs::path home(g_get_home_dir());
    std::error_code error;
    const bool is_home =
        (path / "").lexically_normal() == (home / "").lexically_normal() || fs::equivalent(path, home, error);
    if (is_home) {
        return std::nullopt;
    }
    return path;
}

std::optional<fs::path> executable_folder() {
    const auto executable = running_executable();
    if (!executable || !executable->has_parent_path()) {
        return std::nullopt;
    }
    return executable->parent_path();
}

}  // namespace

std::optional<BaseFolder> base_folder_of_variable(std::string_view variable) {
    for (const auto& entry : variables) {
        if (entry.text == variable) {
            return entry.folder;
        }
    }
    return std::nullopt;
}

BaseFolderResolver system_base_folders(std::string identifier) {
    return [identifier = std::move(identifier)](BaseFolder folder) -> std::optional<fs::path> {
        switch (folder) {
            case BaseFolder::AppData:
                return data_home_folder(identifier);
            case BaseFolder::Download:
                return user_download_folder();
            case BaseFolder::Picture:
                return special_folder(G_USER_DIRECTORY_PICTURES);
            case BaseFolder::Document:
                return special_folder(G_USER_DIRECTORY_DOCUMENTS);
            case BaseFolder::Resource:
                return executable_folder();
        }
        // Reached only for a value outside the five enumerators.
        return std::nullopt;
    };
}

std::optional<fs::path> running_executable() {
    std::error_code error;
    // The link names the running binary. Reading it fails where /proc is not mounted.
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return executable;
}

fs::path user_download_folder() {
    if (auto folder = special_folder(G_USER_DIRECTORY_DOWNLOAD)) {
        return *folder;
    }
    return fs::path(g_get_home_dir()) / "Downloads";
}

}  // namespace tollen::shell
