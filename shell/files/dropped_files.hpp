#pragma once

// What the shell hands to the page of files dropped on the window. Names no GTK type, so it can be
// tested without a display.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/files/file_descriptor.hpp"

namespace tollen::shell {

// The most bytes that one drop hands to the page, all its files together.
inline constexpr std::size_t dropped_bytes_limit = std::size_t{64} * 1024 * 1024;

// The page's window event that carries the dropped files.
inline constexpr std::string_view files_dropped_event = "tollen-files-dropped";

// The page's window event that names the dropped files the page does not get, and why.
inline constexpr std::string_view files_refused_event = "tollen-files-refused";

struct DroppedFile {
    std::string name;       // the file's own name, without any folder
    std::string mime_type;  // guessed from the name and the first bytes
    std::vector<std::uint8_t> bytes;
};

// Why a dropped file is not handed to the page.
enum class DropRefusal {
    NotLocal,    // not a "file:" address of this computer
    Folder,      // a folder
    NotAFile,    // a device, a pipe or a socket
    Unreadable,  // missing, not permitted or failed to read
    TooLarge,    // would take the drop past its byte limit
    Changed,     // changed while it was read
};

struct RefusedFile {
    std::string name;  // the file's own name, or the address when it names no local file
    DropRefusal reason;

    bool operator==(const RefusedFile&) const = default;
};

struct Drop {
    std::vector<DroppedFile> files;
    std::vector<RefusedFile> refused;
};

// A dropped file opened for reading, and its state when it was checked.
struct CheckedFile {
    FileDescriptor file;
    struct stat checked;
};

// Opens the file at `path` and checks that it is a regular file (a link counts as what it points to) of at
// most `limit` bytes. The type is tested on the opened file, so a path swapped for something else after
// the test is not read; opening never waits (a pipe or a device is refused before anything is read).
[[nodiscard]] std::expected<CheckedFile, DropRefusal> check_dropped_file(const char* path, std::size_t limit);

// The whole content of a checked file, exactly as it was checked: a file whose size or modification time
// changed since, or that holds more or fewer bytes than it did, is refused as changed.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, DropRefusal> read_checked_file(
    const CheckedFile& file);

// Reads the files that the dropped `uris` name, in order: local "file:" addresses of regular files only,
// each read whole while the drop's files together stay within `limit` bytes. Every other address is
// refused with its reason, in order too.
[[nodiscard]] Drop read_dropped_files(std::span<const std::string> uris,
                                      std::size_t limit = dropped_bytes_limit);

// The files as the event's JSON detail: [{"name": ..., "type": ..., "data": <base64>}, ...]. Each file's
// content is encoded straight into the text and let go at once, so the drop is held about once as bytes
// and once as text, never more.
[[nodiscard]] std::string dropped_files_json(std::vector<DroppedFile> files);

// The refused files as the JSON detail of `files_refused_event`: {"limit": <the drop's byte limit>,
// "files": [{"name": ..., "reason": "not-local" | "folder" | "not-a-file" | "unreadable" | "too-large" |
// "changed"}, ...]}.
[[nodiscard]] std::string refused_files_json(std::span<const RefusedFile> refused,
                                             std::size_t limit = dropped_bytes_limit);

}  // namespace tollen::shell
