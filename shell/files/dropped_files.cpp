#include "shell/files/dropped_files.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "support/glib_handles.hpp"

namespace tollen::shell {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

// The whole content of the regular file at `path` if it has at most `limit` bytes. The type is tested
// on the opened file, so a path swapped for something else after the test is not read; opening never
// waits (a pipe or a device is refused before anything is read).
std::optional<std::vector<std::uint8_t>> read_regular_file(const char* path, std::size_t limit) {
    const FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < 0 || static_cast<std::size_t>(status.st_size) > limit) {
        return std::nullopt;
    }
    // One byte more than allowed is asked for, so a file that grew since the test is refused too.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    if (filled > limit) {
        return std::nullopt;
    }
    bytes.resize(filled);
    return bytes;
}

std::string mime_type_of(const char* name, std::span<const std::uint8_t> bytes) {
    const support::glib::GCharPtr content_type(
        g_content_type_guess(name, bytes.data(), bytes.size(), nullptr));
    const support::glib::GCharPtr mime_type(content_type ? g_content_type_get_mime_type(content_type.get())
                                                         : nullptr);
    return mime_type ? mime_type.get() : "application/octet-stream";
}

}  // namespace

std::vector<DroppedFile> read_dropped_files(std::span<const std::string> uris, std::size_t limit) {
    std::vector<DroppedFile> files;
    std::size_t left = limit;
    for (const std::string& uri : uris) {
        const support::glib::GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
        if (!path) {
            continue;
        }
        auto bytes = read_regular_file(path.get(), left);
        if (!bytes) {
            continue;
        }
        const support::glib::GCharPtr name(g_path_get_basename(path.get()));
        const support::glib::GCharPtr display_name(g_filename_display_name(name.get()));
        left -= bytes->size();
        files.push_back(DroppedFile{.name = display_name.get(),
                                    .mime_type = mime_type_of(name.get(), *bytes),
                                    .bytes = std::move(*bytes)});
    }
    return files;
}

std::string dropped_files_json(std::vector<DroppedFile> files) {
    const auto text_of = [](const std::string& value) {
        return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::size_t size = 2;
    for (const DroppedFile& file : files) {
        size += file.name.size() * 6 + file.mime_type.size() * 6 + (file.bytes.size() + 2) / 3 * 4 + 48;
    }
    std::string text;
    text.reserve(size);
    text += '[';
    for (DroppedFile& file : files) {
        if (text.size() > 1) {
            text += ',';
        }
        text += R"({"name":)" + text_of(file.name) + R"(,"type":)" + text_of(file.mime_type) + R"(,"data":")";
        // Room for GLib's encoder: a third more than the bytes, and its own slack.
        const std::size_t at = text.size();
        text.resize(at + (file.bytes.size() / 3 + 1) * 4 + 4);
        gint state = 0;
        gint save = 0;
        std::size_t written = g_base64_encode_step(file.bytes.data(), file.bytes.size(), FALSE,
                                                   text.data() + at, &state, &save);
        written += g_base64_encode_close(FALSE, text.data() + at + written, &state, &save);
        text.resize(at + written);
        text += "\"}";
        file.bytes = {};
    }
    text += ']';
    return text;
}

}  // namespace tollen::shell
