#include "shell/files/download_destination.hpp"

#include <string>
#include <system_error>

#include "shell/files/file_names.hpp"

namespace tollen::shell {

namespace {

constexpr int max_attempts = 10'000;

std::string safe_file_name(std::string_view suggested) {
    if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
        suggested.remove_prefix(slash + 1);
    }
    if (suggested.empty() || suggested == "." || suggested == "..") {
        return "download";
    }
    return without_control_characters(suggested);
}

bool taken(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    // Anything but a missing entry, an entry that cannot be examined included, counts as taken: a download
    // never replaces anything.
    return status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::size_t download_name_limit(const std::filesystem::path& folder) {
    const std::size_t limit = name_limit(folder);
    return limit > partial_download_ending.size() ? limit - partial_download_ending.size() : 1;
}

std::optional<std::filesystem::path> unique_download_path(const std::filesystem::path& folder,
                                                          std::string_view suggested_name,
                                                          std::size_t max_name_bytes) {
    const std::string name = safe_file_name(suggested_name);
    if (const auto candidate = folder / fit_file_name(name, "", max_name_bytes); !taken(candidate)) {
        return candidate;
    }
    for (int attempt = 1; attempt <= max_attempts; ++attempt) {
        const std::string suffix = " (" + std::to_string(attempt) + ")";
        auto candidate = folder / fit_file_name(name, suffix, max_name_bytes);
        if (!taken(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace tollen::shell
