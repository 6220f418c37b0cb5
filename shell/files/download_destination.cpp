/*
 * Picks a free name in a downloads folder and saves bytes under it. reserve_download resolves and
 * opens the folder and cleans the suggested name. It then tries "name", "name (1)" and so on,
 * claiming the first free one by creating an empty file exclusively and recording its device and
 * inode. save_download writes the bytes over that reservation. If the write fails,
 * release_download removes the reservation, but only while it is still the same empty regular
 * file.
 */
#include "shell/files/download_destination.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "shell/files/file_descriptor.hpp"
#include "shell/files/file_names.hpp"
#include "shell/files/file_write.hpp"

namespace tollen::shell {

namespace {

namespace fs = std::filesystem;

// Bounds the numbered suffixes; after " (10000)" the reservation gives up.
constexpr int max_attempts = 10'000;

std::string failure(std::string_view what, const fs::path& path, int error) {
    return "failed to " + std::string(what) + " at path: " + path.string() +
           " with error: " + std::strerror(error);
}

// The downloads folder made when missing, with every link on its way resolved: what it names is the
// folder the user chose, wherever it lives.
std::expected<fs::path, std::string> resolved_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // The create error is overwritten; only canonical's error is reported, and canonical fails if
    // the folder still does not exist.
    fs::path resolved = fs::canonical(folder, error);
    if (error) {
        return std::unexpected(failure("open folder", folder, error.value()));
    }
    return resolved;
}

bool exists_in(int folder, const std::string& name) {
    struct stat info {};
    // Anything but a missing entry, an entry that cannot be examined included, counts as there.
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace

std::size_t download_name_limit(const fs::path& folder) {
    const std::size_t limit = name_limit(folder);
    // Leaves room to append partial_download_ending. A limit no longer than that ending still
    // allows one character.
    return limit > partial_download_ending.size() ? limit - partial_download_ending.size() : 1;
}

std::string download_file_name(std::string_view suggested_name) {
    if (const auto slash = suggested_name.find_last_of("/\\"); slash != std::string_view::npos) {
        // Only the part after the last slash or backslash is kept, so "a/b\c.txt" becomes "c.txt".
        suggested_name.remove_prefix(slash + 1);
    }
    // Also turns "." and ".." into nothing.
    suggested_name.remove_prefix(std::min(suggested_name.find_first_not_of('.'), suggested_name.size()));
    if (suggested_name.empty()) {
        return "download";
    }
    return without_control_characters(suggested_name);
}

std::expected<ReservedDownload, std::string> reserve_download(const fs::path& folder,
                                                              std::string_view suggested_name) {
    const auto resolved = resolved_folder(folder);
    if (!resolved) {
        return std::unexpected(resolved.error());
    }
    const FileDescriptor opened(::open(resolved->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.valid()) {
        return std::unexpected(failure("open folder", folder, errno));
    }
    const std::string name = download_file_name(suggested_name);
    const std::size_t limit = download_name_limit(*resolved);
    for (int attempt = 0; attempt <= max_attempts; ++attempt) {
        // Attempt 0 uses the bare name, and attempt 3 adds " (3)". fit_file_name joins name and
        // suffix within the limit.
        const std::string suffix = attempt == 0 ? std::string() : " (" + std::to_string(attempt) + ")";
        const std::string candidate = fit_file_name(name, suffix, limit);
        // A candidate whose name with partial_download_ending is already taken is skipped, so the
        // two names never clash.
        if (exists_in(opened.get(), candidate + std::string(partial_download_ending))) {
            continue;
        }
        // O_EXCL never follows a link at the name and fails for anything already there.
        FileDescriptor created(::openat(opened.get(), candidate.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!created.valid()) {
            // A file created under the name between the check and this open gives EEXIST, and the
            // loop moves on to the next number.
            if (errno == EEXIST) {
                continue;
            }
            return std::unexpected(failure("create file", *resolved / candidate, errno));
        }
        ReservedDownload reserved{.path = *resolved / candidate};
        struct stat info {};
        // Device and inode let release_download tell the reserved file from one that replaced it
        // later.
        if (::fstat(created.get(), &info) == 0) {
            reserved.device = info.st_dev;
            reserved.inode = info.st_ino;
        }
        return reserved;
    }
    return std::unexpected("no free name for " + name + " in " + folder.string());
}

void release_download(const ReservedDownload& reserved) {
    const FileDescriptor folder(
        ::open(reserved.path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return;
    }
    const std::string name = reserved.path.filename().string();
    struct stat info {};
    // The file is removed only while it is still an empty regular file with the recorded device
    // and inode, so a file written to or swapped in stays.
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_size == 0 && info.st_dev == reserved.device && info.st_ino == reserved.inode) {
        ::unlinkat(folder.get(), name.c_str(), 0);
    }
}

std::expected<fs::path, std::string> save_download(const fs::path& folder, std::string_view suggested_name,
                                                   std::span<const std::uint8_t> bytes) {
    const auto reserved = reserve_download(folder, suggested_name);
    if (!reserved) {
        return std::unexpected(reserved.error());
    }
    // The content goes into a temporary file and then over the empty one reserved for it: the name never
    // shows a file half written.
    const auto written =
        write_file_atomically(reserved->path, bytes, WriteOptions{.create = false}, reserved->path.string());
    if (!written) {
        // Without this, the empty reservation would keep the name taken.
        release_download(*reserved);
        return std::unexpected(written.error());
    }
    return reserved->path;
}

}  // namespace tollen::shell
