/*
 * Makes names that pages and servers propose fit the file system. name_limit asks the system for a
 * folder's limit on one name. without_control_characters walks a name one UTF-8 character at a
 * time and replaces control and format characters. fit_file_name trims a name so that a numbering
 * suffix and the extension still fit, using cut_whole_characters so that no cut leaves half a
 * UTF-8 sequence at the end.
 */
#include "shell/files/file_names.hpp"

#include <glib.h>
#include <unistd.h>

namespace tollen::shell {
namespace {

// The longest start of `text` within `max_bytes` that ends between two UTF-8 characters.
std::string_view cut_whole_characters(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) {
        return text;
    }
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;  // text[end] continues the character that starts before it
    }
    return text.substr(0, end);
}

}  // namespace

std::size_t name_limit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf answers -1 on an error or when there is no limit, and neither that nor 0 is taken
    // as a limit.
    return limit > 0 ? static_cast<std::size_t>(limit) : usual_name_limit;
}

std::string without_control_characters(std::string_view name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    std::size_t at = 0;
    while (at < name.size()) {
        const auto byte = static_cast<unsigned char>(name[at]);
        // ASCII is handled without decoding: C0 controls and DEL become "_" and every other byte
        // is copied.
        if (byte < 0x80) {
            cleaned += byte < 0x20 || byte == 0x7f ? '_' : name[at];
            ++at;
            continue;
        }
        const gchar* start = name.data() + at;
        const gunichar character = g_utf8_get_char_validated(start, static_cast<gssize>(name.size() - at));
        // GLib answers -1 for an invalid sequence and -2 for an incomplete one. Keeping only the
        // one byte lets the bytes after it still be checked.
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
            cleaned += name[at++];  // not UTF-8: the byte is kept as it is
            continue;
        }
        const auto length = static_cast<std::size_t>(g_utf8_next_char(start) - start);
        const GUnicodeType type = g_unichar_type(character);
        if (type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT) {
            cleaned += '_';
        } else {
            cleaned.append(start, length);
        }
        at += length;
    }
    return cleaned;
}

std::string fit_file_name(std::string_view name, std::string_view suffix, std::size_t max_bytes) {
    const auto dot = name.rfind('.');
    // `dot > 0` means a name whose only dot comes first, such as ".profile", has no extension. For
    // "a.tar.gz" only ".gz" counts as the extension.
    const bool has_extension = dot != std::string_view::npos && dot > 0;
    const std::string_view stem = has_extension ? name.substr(0, dot) : name;
    const std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
    // Example: "report.pdf" with " (1)" and a limit of 255 gives "report (1).pdf".
    if (stem.size() + suffix.size() + extension.size() <= max_bytes) {
        return std::string(stem).append(suffix).append(extension);
    }
    // Example: "longreport.pdf" with " (1)" and a limit of 12 needs 18 bytes. The stem is cut to
    // 12 - 4 - 4 = 4 bytes, which gives "long (1).pdf".
    if (suffix.size() + extension.size() < max_bytes) {
        const auto cut = cut_whole_characters(stem, max_bytes - suffix.size() - extension.size());
        if (!cut.empty()) {
            return std::string(cut).append(suffix).append(extension);
        }
    }
    // Reached when the suffix and extension leave no room for a character of the stem. The
    // extension is then not kept apart, and the whole name is cut to what the suffix leaves.
    const std::size_t room = max_bytes > suffix.size() ? max_bytes - suffix.size() : 0;
    return std::string(cut_whole_characters(name, room)).append(suffix);
}

}  // namespace tollen::shell
