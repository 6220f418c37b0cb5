#include "shell/files/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "shell/files/file_descriptor.hpp"

namespace tollen::shell {
namespace {

namespace fs = std::filesystem;

constexpr mode_t permission_bits = 0777;

std::string failure(std::string_view what, std::string_view shown_path, int error) {
    return "failed to " + std::string(what) + " file at path: " + std::string(shown_path) +
           " with error: " + std::strerror(error);
}

// Opens the folder `folder` (absolute, without links) one name at a time from the root, never following
// a link: a folder on the way that was replaced by a link since the scope test fails with ELOOP.
std::expected<FileDescriptor, int> open_folder_without_links(const fs::path& folder) {
    FileDescriptor current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) {
        return std::unexpected(errno);
    }
    for (const auto& name : folder.relative_path()) {
        const std::string text = name.string();
        if (text.empty() || text == ".") {
            continue;
        }
        if (text == "..") {
            return std::unexpected(EINVAL);
        }
        FileDescriptor next(
            ::openat(current.get(), text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            return std::unexpected(errno);
        }
        current = std::move(next);
    }
    return current;
}

// Writes the whole buffer; answers the system's error.
int write_fully(int fd, std::span<const std::uint8_t> data, const FileWriteCalls& calls) {
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t count = calls.write(fd, data.data() + written, data.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (count == 0) {
            return EIO;
        }
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

// Copies the old content of `name` (a regular file, the one `expected` describes) into `to`.
int copy_old_content(int folder, const std::string& name, const struct stat& expected, int to,
                     const FileWriteCalls& calls) {
    FileDescriptor from(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from.valid()) {
        return errno;
    }
    struct stat info {};
    if (::fstat(from.get(), &info) != 0) {
        return errno;
    }
    if (!S_ISREG(info.st_mode) || info.st_ino != expected.st_ino || info.st_dev != expected.st_dev) {
        return EINVAL;  // replaced since it was looked at
    }
    std::array<std::uint8_t, std::size_t{64} * 1024> buffer{};
    while (true) {
        const ssize_t count = ::read(from.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (count == 0) {
            return 0;
        }
        if (const int error =
                write_fully(to, std::span(buffer).first(static_cast<std::size_t>(count)), calls);
            error != 0) {
            return error;
        }
    }
}

// A name for the temporary file that no other write picks: random, hidden, short enough for any target.
std::string temporary_name() {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char hex[] = "0123456789abcdef";
    std::uint64_t value = random() ^ (counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL);
    std::string name = ".tollen-write-";
    for (int i = 0; i < 16; ++i) {
        name += hex[value & 15];
        value >>= 4;
    }
    return name;
}

// Moves the finished temporary file to its name: over the old file, or only where none exists.
int move_into_place(int folder, const std::string& temporary, const std::string& name, bool create_new) {
    if (!create_new) {
        return ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
    }
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without RENAME_NOREPLACE: a hard link also fails when the name exists.
    if (::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) {
        return errno;
    }
    ::unlinkat(folder, temporary.c_str(), 0);
    return 0;
}

}  // namespace

std::expected<AtomicFileWrite, std::string> AtomicFileWrite::open(const fs::path& file,
                                                                  const WriteOptions& options,
                                                                  std::string_view shown_path,
                                                                  const FileWriteCalls& calls) {
    const std::string name = file.filename().string();
    if (!file.is_absolute() || name.empty() || name == "." || name == "..") {
        return std::unexpected(failure("open", shown_path, EINVAL));
    }
    auto folder = open_folder_without_links(file.parent_path());
    if (!folder) {
        return std::unexpected(failure("open", shown_path, folder.error()));
    }

    struct stat old {};
    bool exists = false;
    if (::fstatat(folder->get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        exists = true;
        if (!S_ISREG(old.st_mode)) {
            return std::unexpected("failed to open file at path: " + std::string(shown_path) +
                                   " with error: not a regular file");
        }
        if (options.create_new) {
            return std::unexpected(failure("open", shown_path, EEXIST));
        }
    } else if (errno != ENOENT) {
        return std::unexpected(failure("open", shown_path, errno));
    } else if (!options.create && !options.create_new) {
        return std::unexpected(failure("open", shown_path, ENOENT));
    }

    // Only permission bits: a write never makes a set-user-ID, set-group-ID or sticky file, whatever mode
    // it is asked for or the old file had (the kernel itself drops the first two when a file is written).
    const mode_t new_mode = (exists ? old.st_mode : options.mode.value_or(0666)) & permission_bits;
    AtomicFileWrite write;
    write.folder_ = std::move(*folder);
    write.name_ = name;
    write.shown_path_ = std::string(shown_path);
    write.create_new_ = options.create_new;
    write.calls_ = calls;
    for (int attempt = 0; attempt < 16 && !write.out_.valid(); ++attempt) {
        write.temporary_ = temporary_name();
        write.out_.reset(::openat(write.folder_.get(), write.temporary_.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_mode));
        if (!write.out_.valid() && errno != EEXIST) {
            write.temporary_.clear();
            return std::unexpected(failure("open", shown_path, errno));
        }
    }
    if (!write.out_.valid()) {
        write.temporary_.clear();
        return std::unexpected(failure("open", shown_path, EEXIST));
    }
    // An existing file keeps its permission bits exactly; the umask applies only to a new one.
    if (exists && ::fchmod(write.out_.get(), new_mode) != 0) {
        return write.failed("write", errno);
    }
    if (exists && options.append) {
        if (const int error = copy_old_content(write.folder_.get(), name, old, write.out_.get(), calls);
            error != 0) {
            return write.failed("write", error);
        }
    }
    return write;
}

AtomicFileWrite::AtomicFileWrite(AtomicFileWrite&& other) noexcept
    : folder_(std::move(other.folder_)),
      out_(std::move(other.out_)),
      name_(std::move(other.name_)),
      temporary_(std::exchange(other.temporary_, {})),
      shown_path_(std::move(other.shown_path_)),
      create_new_(other.create_new_),
      calls_(other.calls_) {}

AtomicFileWrite& AtomicFileWrite::operator=(AtomicFileWrite&& other) noexcept {
    if (this != &other) {
        give_up();
        folder_ = std::move(other.folder_);
        out_ = std::move(other.out_);
        name_ = std::move(other.name_);
        temporary_ = std::exchange(other.temporary_, {});
        shown_path_ = std::move(other.shown_path_);
        create_new_ = other.create_new_;
        calls_ = other.calls_;
    }
    return *this;
}

AtomicFileWrite::~AtomicFileWrite() {
    give_up();
}

void AtomicFileWrite::give_up() {
    out_.reset();
    if (!temporary_.empty() && folder_.valid()) {
        ::unlinkat(folder_.get(), temporary_.c_str(), 0);
    }
    temporary_.clear();
}

std::unexpected<std::string> AtomicFileWrite::failed(std::string_view what, int error) {
    give_up();
    return std::unexpected(failure(what, shown_path_, error));
}

std::expected<void, std::string> AtomicFileWrite::append(std::span<const std::uint8_t> data) {
    if (temporary_.empty()) {
        return failed("write", EBADF);
    }
    if (const int error = write_fully(out_.get(), data, calls_); error != 0) {
        return failed("write", error);
    }
    return {};
}

std::expected<void, std::string> AtomicFileWrite::commit() {
    if (temporary_.empty()) {
        return failed("write", EBADF);
    }
    if (calls_.fsync(out_.get()) != 0) {
        return failed("write", errno);
    }
    if (const int error = out_.close(); error != 0) {
        return failed("write", error);
    }
    if (const int error = move_into_place(folder_.get(), temporary_, name_, create_new_); error != 0) {
        return failed("write", error);
    }
    temporary_.clear();
    // The rename itself reaches the disk with the folder; a folder that cannot be flushed is no failure
    // of the write, whose content is already safe.
    ::fsync(folder_.get());
    return {};
}

std::expected<void, std::string> write_file_atomically(const fs::path& file,
                                                       std::span<const std::uint8_t> data,
                                                       const WriteOptions& options,
                                                       std::string_view shown_path,
                                                       const FileWriteCalls& calls) {
    auto write = AtomicFileWrite::open(file, options, shown_path, calls);
    if (!write) {
        return std::unexpected(write.error());
    }
    if (auto appended = write->append(data); !appended) {
        return appended;
    }
    return write->commit();
}

}  // namespace tollen::shell
