/*
 * Picks a path for a download that never replaces an existing entry. The suggested name is cut to
 * its last component. It is tried as it is, then with numbered suffixes, until a path with nothing
 * at it is found or the attempts run out.
 */
#include "shell/gtk/download_destination.hpp"

#include <string>
#include <system_error>

namespace tollen::shell::gtk {

namespace {

constexpr int max_attempts = 10'000;

// Example: "a/b\\c.txt" gives "c.txt", while "dir/" leaves an empty name and gives "download".
std::string safe_file_name(std::string_view suggested) {
    if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
        suggested.remove_prefix(slash + 1);
    }
    if (suggested.empty() || suggested == "." || suggested == "..") {
        return "download";
    }
    return std::string(suggested);
}

bool taken(const std::filesystem::path& path) {
    std::error_code error;
    // This looks at the entry itself, not at a link's target, so a dangling link still counts as
    // present.
    const auto status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return false;
    }
    // Anything else, an entry that cannot be examined included, counts as taken: a download never
    // replaces anything.
    return true;
}

}  // namespace

std::optional<std::filesystem::path> unique_download_path(const std::filesystem::path& folder,
                                                          std::string_view suggested_name) {
    const std::filesystem::path name(safe_file_name(suggested_name));
    if (const auto candidate = folder / name; !taken(candidate)) {
        return candidate;
    }
    // Example: "report.tar.gz" has stem "report.tar" and extension ".gz", giving "report.tar
    // (1).gz". ".bashrc" has no extension, giving ".bashrc (1)".
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    for (int attempt = 1; attempt <= max_attempts; ++attempt) {
        auto candidate = folder / (stem + " (" + std::to_string(attempt) + ")" + extension);
        if (!taken(candidate)) {
            return candidate;
        }
    }
    // All 10,000 numbered names were taken.
    return std::nullopt;
}

}  // namespace tollen::shell::gtk
