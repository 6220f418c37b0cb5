/*
 * Turns the addresses of files dropped on the window into file contents and JSON for the page.
 * read_dropped_files maps each address to a local path, opens and checks it with
 * check_dropped_file, and reads it with read_checked_file, which compares the file's state after
 * reading with the state taken when it was checked. The byte budget shrinks with each accepted
 * file, so each later file is checked against what is left. Accepted files get a MIME type guessed
 * by GIO, and refused ones keep their reason, both in drop order. dropped_files_json and
 * refused_files_json then turn the two lists into the details of the page's events.
 */
#include "shell/files/dropped_files.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "support/glib_handles.hpp"

namespace tollen::shell {
namespace {

// Reads until the end of the file into `bytes`, which is filled at most; answers the bytes read or the
// system's error.
std::expected<std::size_t, int> read_into(int file, std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(file, bytes.data() + filled, bytes.size() - filled);
        // An interrupted read is retried. A short read goes on filling from where it stopped until
        // the span is full or read answers 0 at the end of the file.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::unexpected(errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// How many bytes of an address that names no local file are shown as its name.
constexpr std::size_t shown_address_bytes = 120;

// `uri` as the name of a refused address: cut after `shown_address_bytes` bytes, in whole characters.
std::string shown_address(std::string_view uri) {
    if (uri.size() <= shown_address_bytes) {
        return std::string(uri);
    }
    std::size_t end = shown_address_bytes;
    // Steps back over continuation bytes (10xxxxxx) so the cut never splits a character. For
    // example, with a two-byte character at bytes 119 and 120, uri[120] is a continuation byte, so
    // the cut falls at 119 and 119 bytes are kept before the "…".
    while (end > 0 && (static_cast<unsigned char>(uri[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(uri.substr(0, end)) + "…";
}

// Changed leaves the switch and reaches the return after it, so every value gets a name. These are
// the "reason" texts of refused_files_json.
std::string_view reason_name(DropRefusal reason) {
    switch (reason) {
        case DropRefusal::NotLocal:
            return "not-local";
        case DropRefusal::Folder:
            return "folder";
        case DropRefusal::NotAFile:
            return "not-a-file";
        case DropRefusal::Unreadable:
            return "unreadable";
        case DropRefusal::TooLarge:
            return "too-large";
        case DropRefusal::Changed:
            break;
    }
    return "changed";
}

// GIO guesses from the name and the bytes together. When either the content type or its MIME type
// cannot be had, the generic "application/octet-stream" is answered.
std::string mime_type_of(const char* name, std::span<const std::uint8_t> bytes) {
    const support::glib::GCharPtr content_type(
        g_content_type_guess(name, bytes.data(), bytes.size(), nullptr));
    const support::glib::GCharPtr mime_type(content_type ? g_content_type_get_mime_type(content_type.get())
                                                         : nullptr);
    return mime_type ? mime_type.get() : "application/octet-stream";
}

}  // namespace

std::expected<CheckedFile, DropRefusal> check_dropped_file(const char* path, std::size_t limit) {
    CheckedFile opened{.file = FileDescriptor(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)),
                       .checked = {}};
    if (!opened.file.valid() || ::fstat(opened.file.get(), &opened.checked) != 0) {
        return std::unexpected(DropRefusal::Unreadable);
    }
    if (S_ISDIR(opened.checked.st_mode)) {
        return std::unexpected(DropRefusal::Folder);
    }
    // A negative st_size is refused here, so the cast to size_t below only ever sees a size of
    // zero or more.
    if (!S_ISREG(opened.checked.st_mode) || opened.checked.st_size < 0) {
        return std::unexpected(DropRefusal::NotAFile);
    }
    // `limit` is what is left of the drop's budget, so a file of exactly that many bytes still
    // passes.
    if (static_cast<std::size_t>(opened.checked.st_size) > limit) {
        return std::unexpected(DropRefusal::TooLarge);
    }
    return opened;
}

std::expected<std::vector<std::uint8_t>, DropRefusal> read_checked_file(const CheckedFile& file) {
    const auto size = static_cast<std::size_t>(file.checked.st_size);
    // One byte more than was checked is asked for, so a file that grew since is seen to have changed.
    std::vector<std::uint8_t> bytes(size + 1);
    const auto filled = read_into(file.file.get(), bytes);
    if (!filled) {
        return std::unexpected(DropRefusal::Unreadable);
    }
    struct stat after {};
    if (::fstat(file.file.get(), &after) != 0) {
        return std::unexpected(DropRefusal::Unreadable);
    }
    // A 10-byte file that grew to 12 fills all 11 bytes of the buffer, so filled is 11 rather than
    // 10 and the file is refused. A file that shrank fills fewer bytes. A rewrite of the same size
    // shows as a new modification time.
    if (*filled != size || after.st_size != file.checked.st_size ||
        !same_time(after.st_mtim, file.checked.st_mtim)) {
        return std::unexpected(DropRefusal::Changed);
    }
    // Drops the extra byte that was only there to detect growth.
    bytes.resize(size);
    return bytes;
}

Drop read_dropped_files(std::span<const std::string> uris, std::size_t limit) {
    Drop drop;
    // Each accepted file was checked against `left` and read at exactly its checked size, so the
    // subtraction below never goes under zero.
    std::size_t left = limit;
    for (const std::string& uri : uris) {
        // Any address that GLib cannot turn into a local file name is refused as NotLocal, named
        // by its shortened text.
        const support::glib::GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
        if (!path) {
            drop.refused.push_back({.name = shown_address(uri), .reason = DropRefusal::NotLocal});
            continue;
        }
        // The raw base name feeds the MIME guess, while its UTF-8 display form is what the page
        // sees as the name.
        const support::glib::GCharPtr name(g_path_get_basename(path.get()));
        const support::glib::GCharPtr display_name(g_filename_display_name(name.get()));
        const auto checked = check_dropped_file(path.get(), left);
        // A failed check is carried into the read's result type, so a single branch records any
        // refusal with its reason.
        auto bytes =
            checked ? read_checked_file(*checked)
                    : std::expected<std::vector<std::uint8_t>, DropRefusal>(std::unexpect, checked.error());
        if (!bytes) {
            drop.refused.push_back({.name = display_name.get(), .reason = bytes.error()});
            continue;
        }
        left -= bytes->size();
        drop.files.push_back(DroppedFile{.name = display_name.get(),
                                         .mime_type = mime_type_of(name.get(), *bytes),
                                         .bytes = std::move(*bytes)});
    }
    return drop;
}

// The files are taken by value so that each one's bytes can be freed right after they are encoded.
std::string dropped_files_json(std::vector<DroppedFile> files) {
    const auto text_of = [](const std::string& value) {
        // The replace handler turns bytes that are not UTF-8 into U+FFFD instead of throwing.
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
        // Anything beyond the opening "[" means an entry was already written and needs a
        // separating comma.
        if (text.size() > 1) {
            text += ',';
        }
        text += R"({"name":)" + text_of(file.name) + R"(,"type":)" + text_of(file.mime_type) + R"(,"data":")";
        // Room for GLib's encoder: a third more than the bytes, and its own slack.
        const std::size_t at = text.size();
        // For 300 bytes this reserves (100 + 1) * 4 + 4 = 408 bytes, and after encoding the string
        // is shrunk to the 400 actually written.
        text.resize(at + (file.bytes.size() / 3 + 1) * 4 + 4);
        gint state = 0;
        gint save = 0;
        // FALSE asks for no line breaks. `state` and `save` carry the leftover bytes of an
        // incomplete group from the step into the close, which writes the final padded group.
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

std::string refused_files_json(std::span<const RefusedFile> refused, std::size_t limit) {
    nlohmann::json files = nlohmann::json::array();
    for (const RefusedFile& file : refused) {
        files.push_back({{"name", file.name}, {"reason", reason_name(file.reason)}});
    }
    return nlohmann::json{{"limit", limit}, {"files", std::move(files)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tollen::shell
