#pragma once

// What the shell hands to the page of files dropped on the window. Names no GTK type, so it can be
// tested without a display.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tollen::shell {

// The most bytes that one drop hands to the page, all its files together.
inline constexpr std::size_t dropped_bytes_limit = std::size_t{64} * 1024 * 1024;

// The page's window event that carries the dropped files.
inline constexpr std::string_view files_dropped_event = "tollen-files-dropped";

struct DroppedFile {
    std::string name;       // the file's own name, without any folder
    std::string mime_type;  // guessed from the name and the first bytes
    std::vector<std::uint8_t> bytes;
};

// Reads the files that the dropped `uris` name, in order: local "file:" addresses of regular files
// only (a link counts as what it points to), each read whole while the drop's files together stay
// within `limit` bytes. Anything else (another scheme, a folder, a device, a pipe, an unreadable file,
// a file past the limit) is left out.
[[nodiscard]] std::vector<DroppedFile> read_dropped_files(std::span<const std::string> uris,
                                                          std::size_t limit = dropped_bytes_limit);

// The files as the event's JSON detail: [{"name": ..., "type": ..., "data": <base64>}, ...]. Each file's
// content is encoded straight into the text and let go at once, so the drop is held about once as bytes
// and once as text, never more.
[[nodiscard]] std::string dropped_files_json(std::vector<DroppedFile> files);

}  // namespace tollen::shell
