#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/files/file_descriptor.hpp"

namespace tollen::shell {

// How a file write treats an existing file and a missing one. Defaults: create a missing file, replace
// the old content.
struct WriteOptions {
    bool append = false;      // keep the old content and add the new after it
    bool create = true;       // create a missing file
    bool create_new = false;  // fail when the file exists
    // A new file's permission bits before the umask; 0666 when none. Set-user-ID, set-group-ID and sticky
    // bits are ignored: a written file never has them.
    std::optional<mode_t> mode = std::nullopt;
};

// The system calls through which content reaches the disk. A test replaces them to make a write fail
// part-way, as a full disk does.
struct FileWriteCalls {
    ssize_t (*write)(int, const void*, std::size_t) = ::write;
    int (*fsync)(int) = ::fsync;
};

// A write under way: its content goes into a new temporary file in the target's folder as it comes, and
// `commit` flushes it and renames it over the target. Until then the old file stays as it was; a write
// given up (destroyed without a commit, or failed at any step) removes its temporary file. The checks are
// those of write_file_atomically below. Errors name the shown path and the system's error.
class AtomicFileWrite {
public:
    // Opens the folder of `file` (an absolute path without symbolic links, as the file access scope
    // answers it), checks the target and makes the temporary file; with `options.append`, the old content
    // is copied into it first.
    [[nodiscard]] static std::expected<AtomicFileWrite, std::string> open(const std::filesystem::path& file,
                                                                          const WriteOptions& options,
                                                                          std::string_view shown_path,
                                                                          const FileWriteCalls& calls = {});
    AtomicFileWrite(AtomicFileWrite&& other) noexcept;
    AtomicFileWrite& operator=(AtomicFileWrite&& other) noexcept;
    AtomicFileWrite(const AtomicFileWrite&) = delete;
    AtomicFileWrite& operator=(const AtomicFileWrite&) = delete;
    ~AtomicFileWrite();

    // Adds `data` to the temporary file. A failure gives the write up.
    [[nodiscard]] std::expected<void, std::string> append(std::span<const std::uint8_t> data);
    // Flushes the temporary file and puts it in the target's place. A failure gives the write up.
    [[nodiscard]] std::expected<void, std::string> commit();

private:
    AtomicFileWrite() = default;
    void give_up();
    [[nodiscard]] std::unexpected<std::string> failed(std::string_view what, int error);

    FileDescriptor folder_;
    FileDescriptor out_;
    std::string name_;
    std::string temporary_;
    std::string shown_path_;
    bool create_new_ = false;
    FileWriteCalls calls_;
};

// Writes `data` as the new content of `file`, an absolute path without symbolic links (as the file
// access scope answers it). The content goes into a new temporary file in the same folder, is flushed and
// then renamed over the target: a failure at any step removes the temporary and leaves the old file as it
// was, and a hard link to the old file keeps the old content. Every folder on the way is opened without
// following links, so a folder swapped for a link after the scope test is refused; a target that is not
// a regular file (folder, FIFO, device, socket, link) is refused without being opened. Errors name
// `shown_path` and the system's error.
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& file,
                                                                     std::span<const std::uint8_t> data,
                                                                     const WriteOptions& options,
                                                                     std::string_view shown_path,
                                                                     const FileWriteCalls& calls = {});

}  // namespace tollen::shell
