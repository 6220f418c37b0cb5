#pragma once

// The one way into the user's downloads folder, for the web view's link downloads and for files the host
// saves there itself: the same folder rules, the same names, and a free name taken at once. Names no GTK
// type, so it can be tested without a display.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tollen::shell {

// The engine writes a download to "<destination>.wkdownload" first and renames it when it is complete,
// so a download's name leaves room for this ending within the file system's limit, and a name counts as
// taken when its partial file's name is.
inline constexpr std::string_view partial_download_ending = ".wkdownload";

// The most bytes a download's name may take in `folder`: the file system's limit for a name there less
// the partial file's ending.
[[nodiscard]] std::size_t download_name_limit(const std::filesystem::path& folder);

// The name a download that is suggested to be called `suggested_name` is given before a free one is
// looked for: only its last component (never a folder part, never "." or ".."), without leading dots
// (never a hidden file), its control characters made "_" (without_control_characters); "download" when
// nothing is left.
[[nodiscard]] std::string download_file_name(std::string_view suggested_name);

// A name taken in the downloads folder for one download: the empty regular file that reserve_download
// created there, and no one else.
struct ReservedDownload {
    std::filesystem::path path;  // in the folder with its links resolved
    dev_t device = 0;
    ino_t inode = 0;
};

// Takes a free name in `folder` for a download suggested to be called `suggested_name`, at once: the
// file is created empty with O_CREAT | O_EXCL, so two downloads at the same moment never get the same
// name and nothing that exists is ever replaced or followed. The folder is created when missing, and a
// link on its way (the downloads folder itself may be one, as the system's user folders may) is followed;
// the name is download_file_name's, fitted into download_name_limit (fit_file_name). A name that is
// taken (by a file, a folder, a link, a dangling one included, or the partial file of another download)
// gets " (1)", " (2)", ... before its extension, fitted the same way. Errors name the folder or file and
// the system's error.
[[nodiscard]] std::expected<ReservedDownload, std::string> reserve_download(
    const std::filesystem::path& folder, std::string_view suggested_name);

// Removes the reserved file when it still is the empty file reserve_download made: for a download that
// was not saved after all. Anything else found at its name is left alone.
void release_download(const ReservedDownload& reserved);

// Saves `bytes` in `folder` as a download suggested to be called `suggested_name` (reserve_download),
// the content written whole before it takes the reserved name (write_file_atomically). Returns the path
// written, or the reason it was not; a failed save leaves no file behind.
[[nodiscard]] std::expected<std::filesystem::path, std::string> save_download(
    const std::filesystem::path& folder, std::string_view suggested_name,
    std::span<const std::uint8_t> bytes);

}  // namespace tollen::shell
