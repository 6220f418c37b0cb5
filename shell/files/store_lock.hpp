#pragma once

// The one program that may write the user's stored data: an advisory lock on a file beside the web view's
// store. The session bus normally keeps a second start from opening a window at all; this lock decides
// where that bus is missing or differs (no session bus, two displays sharing one home), so that two pages
// never write one store. The system drops the lock when its process ends, however it ends.

#include <expected>
#include <filesystem>
#include <string>

#include "shell/files/file_descriptor.hpp"

namespace tollen::shell {

class StoreLock {
public:
    enum class Refusal {
        // Another running program holds the lock.
        Held,
        // The lock file could not be made or opened; the error text says why.
        Unavailable,
    };
    struct Error {
        Refusal refusal;
        std::string message;
    };

    // Takes the lock on `path` without waiting, making the file and its folders where they are missing.
    [[nodiscard]] static std::expected<StoreLock, Error> take(const std::filesystem::path& path);

private:
    explicit StoreLock(FileDescriptor file) : file_(std::move(file)) {}
    FileDescriptor file_;
};

// The lock file of the store kept in `web_view_data` (the web view's data folder).
[[nodiscard]] std::filesystem::path store_lock_path(const std::filesystem::path& web_view_data);

}  // namespace tollen::shell
