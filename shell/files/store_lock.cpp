/*
 * Takes an exclusive flock on a lock file without waiting, first creating its folders and then the
 * file itself with mode 0600, refusing a symbolic link as the last name. The StoreLock that is
 * returned owns the descriptor, so the lock lasts as long as that object.
 */
#include "shell/files/store_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace tollen::shell {

std::expected<StoreLock, StoreLock::Error> StoreLock::take(const std::filesystem::path& path) {
    std::error_code folder_error;
    std::filesystem::create_directories(path.parent_path(), folder_error);
    if (folder_error) {
        return std::unexpected(
            Error{Refusal::Unavailable, path.parent_path().string() + ": " + folder_error.message()});
    }
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) {
        return std::unexpected(Error{Refusal::Unavailable, path.string() + ": " + std::strerror(errno)});
    }
    // An interrupted call is retried. EWOULDBLOCK means another process already holds the lock;
    // any other error counts as Unavailable.
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return std::unexpected(Error{Refusal::Held, path.string() + " is held by another program"});
        }
        if (errno != EINTR) {
            return std::unexpected(Error{Refusal::Unavailable, path.string() + ": " + std::strerror(errno)});
        }
    }
    return StoreLock(std::move(file));
}

std::filesystem::path store_lock_path(const std::filesystem::path& web_view_data) {
    // For a data folder /s/app/webview, the lock file is /s/app/running.lock.
    return web_view_data.parent_path() / "running.lock";
}

}  // namespace tollen::shell
