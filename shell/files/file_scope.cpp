/*
 * Decides whether a path that the page names may be used, and answers that path with its links
 * resolved. check turns a file URL into its path, refuses NUL and "..", and resolves links with
 * resolve_links. It then matches the result first against patterns added at run time (allowed_,
 * guarded by mutex_) and then against the compiled scope items. Each item starts with a variable
 * that names a base folder, and base_folders_ resolves that folder on every check. allow_file and
 * allow_folder add patterns for a path both as named and in canonical form, with wildcards escaped
 * so that the path's own characters match literally.
 */
#include "shell/files/file_scope.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "support/ascii.hpp"
#include "support/percent_decode.hpp"

namespace tollen::shell {
namespace {

namespace fs = std::filesystem;

// Caps how many links one resolution follows, so a loop such as a→b→a gives up on the 41st hop.
constexpr int max_link_hops = 40;

std::string forbidden(std::string_view path) {
    return "forbidden path: " + std::string(path);
}

// The names of a path, split at "/", empty names dropped. "\" is an ordinary character of a name here.
std::vector<std::string> split_names(std::string_view path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // `i == path.size()` closes the last name. For example, "//a//b/" gives {"a", "b"}.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (i > start) {
                names.emplace_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return names;
}

// "/" followed by the names joined with "/", "." names dropped.
std::string join_absolute(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) {
        if (name != ".") {
            joined += '/';
            joined += name;
        }
    }
    return joined.empty() ? "/" : joined;
}

bool has_parent_name(const std::vector<std::string>& names) {
    return std::ranges::find(names, "..") != names.end();
}

bool is_url(std::string_view text) {
    // A scheme of more than one letter followed by ":".
    const auto colon = text.find(':');
    // The scheme must have at least two characters, so text like "c:x" is not taken as a URL and
    // is later refused as a path that is not absolute.
    if (colon == std::string_view::npos || colon < 2) {
        return false;
    }
    const auto scheme = text.substr(0, colon);
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(scheme.front())) {
        return false;
    }
    return std::ranges::all_of(scheme, [&letter](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

// The path of a file URL (host empty or "localhost"), percent-decoded; none for any other URL.
std::optional<std::string> file_url_path(std::string_view url) {
    constexpr std::string_view scheme = "file:";
    if (!support::ascii::equal_ignoring_case(url.substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    // The query and fragment are cut off before decoding, so an encoded "%3F" still decodes into
    // part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const auto host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") {
            return std::nullopt;
        }
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    if (!rest.starts_with('/')) {
        return std::nullopt;
    }
    return support::percent_decode(rest);
}

// A form of the path for a set: the path's names with wildcards escaped, then `suffix` ("", "/*", "/**").
std::string pattern_text(const fs::path& path, std::string_view suffix) {
    std::string text = escape_wildcards(path.string());
    if (text == "/" && !suffix.empty()) {
        text.clear();
    }
    return text + std::string(suffix);
}

// The forms of one path for a set: as named and in canonical form (when that differs and resolves).
std::vector<std::string> pattern_forms(const fs::path& path, std::string_view suffix) {
    std::vector<std::string> forms{pattern_text(path, suffix)};
    // A path whose links cannot be resolved keeps only its named form.
    if (const auto canonical = resolve_links(path); canonical && *canonical != path) {
        forms.push_back(pattern_text(*canonical, suffix));
    }
    return forms;
}

}  // namespace

// Walks the names one at a time and calls lstat on each prefix. A link's target names are put in
// front of the names still to walk. An absolute target restarts from "/", and a relative one
// continues from the link's folder. Because ".." is applied as it is met, it goes to the parent of
// where a link led.
std::optional<fs::path> resolve_links(const fs::path& path) {
    std::deque<std::string> remaining;
    for (auto& name : split_names(path.string())) {
        remaining.push_back(std::move(name));
    }
    std::vector<std::string> resolved;
    int hops = 0;
    while (!remaining.empty()) {
        std::string name = std::move(remaining.front());
        remaining.pop_front();
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            // A ".." at the root stays at the root.
            if (!resolved.empty()) {
                resolved.pop_back();
            }
            continue;
        }
        resolved.push_back(std::move(name));
        const std::string candidate = join_absolute(resolved);
        struct stat info {};
        if (lstat(candidate.c_str(), &info) != 0) {
            // A path that does not exist yet, such as "/home/u/new/file.txt" under a missing
            // "new", is kept as named so that it can still be checked. Any other lstat error, such
            // as a denied search, answers nothing.
            if (errno == ENOENT || errno == ENOTDIR) {
                // Nothing further exists: the rest is used as named.
                for (auto& rest : remaining) {
                    if (rest != ".") {
                        resolved.push_back(std::move(rest));
                    }
                }
                break;
            }
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            continue;
        }
        if (++hops > max_link_hops) {
            return std::nullopt;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(candidate, error);
        if (error || target.empty()) {
            return std::nullopt;
        }
        // The link's own name is replaced by the names of its target.
        resolved.pop_back();
        if (target.is_absolute()) {
            resolved.clear();
        }
        auto target_names = split_names(target.string());
        remaining.insert(remaining.begin(), target_names.begin(), target_names.end());
    }
    if (std::ranges::find(resolved, "..") != resolved.end()) {
        return std::nullopt;  // a ".." after a missing folder cannot be resolved safely
    }
    return fs::path(join_absolute(resolved));
}

FileAccessScope::FileAccessScope(std::vector<ScopePathItem> compiled_items, BaseFolderResolver base_folders)
    : compiled_items_(std::move(compiled_items)), base_folders_(std::move(base_folders)) {}

std::expected<fs::path, ScopeError> FileAccessScope::check(std::string_view path, FileAccess access) const {
    std::string named(path);
    if (is_url(named)) {
        auto file_path = file_url_path(named);
        if (!file_path) {
            return std::unexpected(ScopeError{forbidden(path) + " (only file URLs name files)"});
        }
        named = std::move(*file_path);
    }
    if (named.find('\0') != std::string::npos) {
        // The system would stop reading the path at the NUL and act on a shorter one than was tested.
        return std::unexpected(ScopeError{forbidden(path) + " (a path cannot hold a NUL character)"});
    }
    const auto names = split_names(named);
    // Any ".." is refused outright, even one that would resolve to a place inside the scope.
    if (has_parent_name(names)) {
        return std::unexpected(
            ScopeError{"path must be written without a parent-folder name (\"..\"): " + std::string(path)});
    }
    if (named.empty() || named.front() != '/') {
        return std::unexpected(ScopeError{forbidden(path) + " (not an absolute path)"});
    }
    // Rejoining the names first removes doubled slashes and "." names before the links are
    // resolved.
    const auto resolved = resolve_links(fs::path(join_absolute(names)));
    if (!resolved) {
        return std::unexpected(ScopeError{forbidden(path) + " (a symbolic link on it cannot be followed)"});
    }
    const std::string candidate = resolved->string();

    {
        // The lock guards only allowed_, because compiled_items_ is set at construction and only
        // read afterwards.
        std::lock_guard lock(mutex_);
        for (const auto& pattern : allowed_) {
            if (pattern.matches(candidate)) {
                return *resolved;
            }
        }
    }

    for (const auto& item : compiled_items_) {
        // Write access is granted only by Write items, while a read may be granted by an item of
        // any kind.
        if (access == FileAccess::Write && item.kind != context::ScopeKind::Write) {
            continue;
        }
        // `variable` is the text before the first "/", and `suffix` is the rest with its slash
        // included. An item without "/" is a bare variable with an empty suffix.
        const auto slash = item.pattern.find('/');
        const std::string_view variable = std::string_view(item.pattern).substr(0, slash);
        const std::string_view suffix =
            slash == std::string::npos ? std::string_view() : std::string_view(item.pattern).substr(slash);
        const auto folder_variable = base_folder_of_variable(variable);
        if (!folder_variable) {
            // An item naming an unknown variable fails the whole check rather than being skipped.
            return std::unexpected(ScopeError{"the scope item " + item.pattern + " names no base folder"});
        }
        const auto folder = base_folders_(*folder_variable);
        if (!folder || !folder->is_absolute()) {
            continue;  // a folder that cannot be determined allows nothing
        }
        for (const auto& form :
             pattern_forms(fs::path(join_absolute(split_names(folder->string()))), suffix)) {
            // The patterns are compiled on every call, from the folder that base_folders_ answers
            // at this moment.
            auto pattern = WildcardPattern::compile(form);
            if (!pattern) {
                return std::unexpected(ScopeError{pattern.error()});
            }
            if (pattern->matches(candidate)) {
                return *resolved;
            }
        }
    }
    return std::unexpected(ScopeError{forbidden(path)});
}

// All the texts are compiled before anything is added, so one bad text adds none of them. A text
// already present is not added twice.
std::expected<void, ScopeError> FileAccessScope::add_patterns(const std::vector<std::string>& texts) {
    std::vector<WildcardPattern> compiled;
    for (const auto& text : texts) {
        auto pattern = WildcardPattern::compile(text);
        if (!pattern) {
            return std::unexpected(ScopeError{pattern.error()});
        }
        compiled.push_back(std::move(*pattern));
    }
    std::lock_guard lock(mutex_);
    for (auto& pattern : compiled) {
        const bool known = std::ranges::any_of(allowed_, [&pattern](const WildcardPattern& present) {
            return present.text() == pattern.text();
        });
        if (!known) {
            allowed_.push_back(std::move(pattern));
        }
    }
    return {};
}

std::expected<void, ScopeError> FileAccessScope::allow_file(const fs::path& file) {
    if (!file.is_absolute()) {
        return std::unexpected(ScopeError{"cannot allow a relative path: " + file.string()});
    }
    // The file's path is normalised and then allowed exactly, with no suffix, both as named and in
    // canonical form.
    return add_patterns(pattern_forms(fs::path(join_absolute(split_names(file.string()))), ""));
}

std::expected<void, ScopeError> FileAccessScope::allow_folder(const fs::path& folder, bool recursive) {
    if (!folder.is_absolute()) {
        return std::unexpected(ScopeError{"cannot allow a relative path: " + folder.string()});
    }
    const fs::path normal(join_absolute(split_names(folder.string())));
    auto texts = pattern_forms(normal, "");
    for (auto& form : pattern_forms(normal, recursive ? "/**" : "/*")) {
        texts.push_back(std::move(form));
    }
    return add_patterns(texts);
}

}  // namespace tollen::shell
