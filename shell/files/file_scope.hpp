#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/commands/access_authority.hpp"
#include "shell/files/base_folders.hpp"
#include "shell/files/wildcard_pattern.hpp"

namespace tollen::shell {

// What a file command wants to do with a path.
enum class FileAccess { Read, Write };

// A refused path (or a failed addition), with the text the page receives.
struct ScopeError {
    std::string message;
};

// The paths on which the file-system service's commands may act: compiled items resolved through the
// base folders at each test, plus a run-time allowed set that dialogs extend. Safe to use from any thread.
class FileAccessScope {
public:
    // `compiled_items`: the file-system service's global scope, patterns beginning with a base-folder
    // variable ("$DOWNLOAD/**"), each of kind read or write.
    FileAccessScope(std::vector<ScopePathItem> compiled_items, BaseFolderResolver base_folders);

    // Tests one path as a file command names it (a plain absolute path or a file URL), by this system's
    // file rules: names compare exactly, letter case included, and only "/" separates them. On success
    // answers the path to act on, symbolic links resolved, so what was tested is what gets touched (the
    // write opens every folder of it without following links). Refused: ".." names, NUL characters,
    // other URLs, relative paths, unresolvable links, paths outside the scope.
    [[nodiscard]] std::expected<std::filesystem::path, ScopeError> check(std::string_view path,
                                                                         FileAccess access) const;

    // Adds one file, matched literally, to the run-time allowed set (save and open dialogs).
    std::expected<void, ScopeError> allow_file(const std::filesystem::path& file);
    // Adds a folder, matched literally, with its direct entries or everything below it.
    std::expected<void, ScopeError> allow_folder(const std::filesystem::path& folder, bool recursive);

private:
    std::expected<void, ScopeError> add_patterns(const std::vector<std::string>& texts);

    std::vector<ScopePathItem> compiled_items_;
    BaseFolderResolver base_folders_;
    mutable std::mutex mutex_;
    std::vector<WildcardPattern> allowed_;  // run-time allowed set; guarded by mutex_
};

// Resolves symbolic links along an absolute path as far as it exists (a dangling link is followed to its
// target's text); none when a link cannot be read or links loop.
[[nodiscard]] std::optional<std::filesystem::path> resolve_links(const std::filesystem::path& path);

}  // namespace tollen::shell
