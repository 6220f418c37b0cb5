/*
 * Builds a throwaway directory tree under the system temp folder for file-scope tests and hands
 * out a resolver that maps each shell::BaseFolder to a folder inside it. The constructor creates
 * every folder and file up front, and the destructor removes the whole tree. Copying is deleted,
 * so only one object owns the root and removes it. expand lets a test write expected paths without
 * knowing the random root name.
 */
#pragma once

// Test support: a temporary home with the XDG folders, the program's own folder and places outside the
// file access scope, removed again at the end.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/files/file_scope.hpp"

namespace tollen::test {

namespace fs = std::filesystem;

// A temporary home with the XDG folders, the program's own folder and places outside the scope.
class ScopeFolders {
public:
    ScopeFolders() {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer,
        // and root_ takes the name it made.
        std::string pattern = (fs::temp_directory_path() / "tollen-scope-XXXXXX").string();
        root_ = fs::path(mkdtemp(pattern.data()));
        for (const char* folder :
             {"home/Downloads/sub", "home/Pictures", "home/Desktop/folder/a",
              "home/.local/share/org.tollen.app", "home/Downloads-evil", "app/sub", "outside", "real-docs"}) {
            fs::create_directories(root_ / folder);
        }
        // Documents is a symlink to real-docs, so the Document folder the resolver returns
        // resolves to a place outside home.
        fs::create_directory_symlink(root_ / "real-docs", root_ / "home/Documents");
        write(root_ / "home/Downloads/existing.png", "old");
        write(root_ / "app/res.txt", "resource");
        write(root_ / "outside/secret.txt", "secret");
    }
    ~ScopeFolders() {
        // With the error_code overload, a failed removal is ignored instead of throwing from the
        // destructor.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ScopeFolders(const ScopeFolders&) = delete;
    ScopeFolders& operator=(const ScopeFolders&) = delete;

    static void write(const fs::path& file, std::string_view content) { std::ofstream(file) << content; }

    [[nodiscard]] const fs::path& root() const { return root_; }
    [[nodiscard]] fs::path home() const { return root_ / "home"; }

    shell::BaseFolderResolver resolver(std::vector<shell::BaseFolder> unknown = {}) const {
        // root and unknown are captured by value, so the resolver does not refer back to this
        // object. Listing a folder in unknown makes it resolve to nullopt.
        return [root = root_, unknown](shell::BaseFolder folder) -> std::optional<fs::path> {
            if (std::ranges::find(unknown, folder) != unknown.end()) {
                return std::nullopt;
            }
            switch (folder) {
                case shell::BaseFolder::AppData:
                    return root / "home/.local/share/org.tollen.app";
                case shell::BaseFolder::Download:
                    return root / "home/Downloads";
                case shell::BaseFolder::Picture:
                    return root / "home/Pictures";
                case shell::BaseFolder::Document:
                    return root / "home/Documents";
                case shell::BaseFolder::Resource:
                    return root / "app";
            }
            // Reached only for a value outside the enum's named cases.
            return std::nullopt;
        };
    }

    // "{root}" in `text` replaced by the temporary root.
    [[nodiscard]] std::string expand(std::string_view text) const {
        std::string expanded(text);
        // The search restarts from the start after each replacement. For example, "{root}/a" with
        // root "/tmp/x" becomes "/tmp/x/a".
        for (auto at = expanded.find("{root}"); at != std::string::npos; at = expanded.find("{root}")) {
            // 6 is the length of "{root}".
            expanded.replace(at, 6, root_.string());
        }
        return expanded;
    }

private:
    fs::path root_;
};

}  // namespace tollen::test
