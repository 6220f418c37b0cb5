/*
 * Chooses the web view's data, cache and legacy folders from the XDG base folders, and moves the
 * web view's known entries out of the legacy folder. migrate_web_view_data lists the matching
 * entries, moves each one into a ".moving" sibling of the target through move_entry, and then
 * renames that sibling onto the target.
 */
#include "shell/files/web_view_folders.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

namespace tollen::shell {

namespace fs = std::filesystem;

namespace {

// What WebKitGTK writes into its website data folder (its caches go to the cache folder).
constexpr std::array<std::string_view, 8> web_view_entries = {
    "storage",   "localstorage", "databases",      "indexeddb",
    "mediakeys", "itp",          "serviceworkers", "deviceidhashsalts",
};

std::string failure(std::string_view what, const fs::path& path, const std::error_code& error) {
    return std::string(what) + " " + path.string() + ": " + error.message();
}

// Moves one entry; across file systems by a copy that is complete before the original goes.
std::expected<void, std::string> move_entry(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) {
        return {};
    }
    // Only a cross-device rename falls back to copying; any other rename error is returned as it
    // is.
    if (error != std::errc::cross_device_link) {
        return std::unexpected(failure("cannot move", from, error));
    }
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        return std::unexpected(failure("cannot copy", from, error));
    }
    // The original is removed only after the copy has succeeded, so a failed copy leaves the
    // original in place for the next run.
    fs::remove_all(from, error);
    if (error) {
        return std::unexpected(failure("cannot remove", from, error));
    }
    return {};
}

}  // namespace

WebViewFolders web_view_folders(const UserBaseFolders& base, std::string_view identifier) {
    const std::string id(identifier);
    // With identifier "app", data is $XDG_STATE_HOME/app/webview, cache is $XDG_CACHE_HOME/app and
    // legacy_data is $XDG_DATA_HOME/app.
    return {.data = base.state_home / id / "webview",
            .cache = base.cache_home / id,
            .legacy_data = base.data_home / id};
}

bool is_web_view_entry(std::string_view name) {
    return std::ranges::find(web_view_entries, name) != std::ranges::end(web_view_entries);
}

std::expected<void, std::string> migrate_web_view_data(const fs::path& legacy, const fs::path& target) {
    std::error_code error;
    // symlink_status counts even a dangling link at the target as existing, so an existing target
    // means there is nothing to move. A legacy path that is not a folder also means there is
    // nothing to move.
    if (fs::exists(fs::symlink_status(target, error)) || !fs::is_directory(legacy, error)) {
        return {};
    }
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(legacy, error)) {
        if (is_web_view_entry(entry.path().filename().string())) {
            entries.push_back(entry.path());
        }
    }
    if (error) {
        return std::unexpected(failure("cannot read", legacy, error));
    }
    fs::path gathering = target;
    gathering += ".moving";
    // A sibling left by an interrupted run still needs its final rename, even when the legacy
    // folder has no entries left.
    if (entries.empty() && !fs::exists(gathering, error)) {
        return {};
    }
    fs::create_directories(gathering, error);
    if (error) {
        return std::unexpected(failure("cannot create", gathering, error));
    }
    for (const auto& from : entries) {
        const fs::path to = gathering / from.filename();
        // A copy that an interrupted run left half done is made again from the original.
        fs::remove_all(to, error);
        if (auto moved = move_entry(from, to); !moved) {
            return moved;
        }
    }
    // This single rename is the only step that makes the target exist, so the target appears all
    // at once with every entry in it.
    fs::rename(gathering, target, error);
    if (error) {
        return std::unexpected(failure("cannot move", gathering, error));
    }
    return {};
}

}  // namespace tollen::shell
