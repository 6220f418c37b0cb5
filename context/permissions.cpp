/*
 * Builds the permission catalogue from fixed command lists, one table per service plus the core
 * set. Most service tables follow one rule, command_table: an allow entry and a deny entry per
 * command and a default group of chosen allow entries. The opener and file-system tables then add
 * scope entries, command bundles and groups on top, and may replace the default group. Groups hold
 * identifiers of the same table, and the core set's default group holds cross-table references of
 * the form "<table key>:<identifier>". Every insertion uses insert_or_assign, so a later entry,
 * group or table with the same key replaces the earlier one.
 */
#include "context/permissions.hpp"

#include <array>
#include <utility>

#include "context/platform_rules/unregistered_services.hpp"
#include "support/ascii.hpp"

namespace tollen::context {
namespace {

using Names = std::vector<std::string_view>;

// Only underscores change, so "read_text_file" becomes "read-text-file" and other characters pass
// through unchanged.
std::string hyphenated(std::string_view command) {
    std::string out(command);
    for (char& c : out) {
        if (c == '_') {
            c = '-';
        }
    }
    return out;
}

// Builds owning strings from the views, because PermissionEntry stores std::string command lists.
std::vector<std::string> owned(const Names& names) {
    return {names.begin(), names.end()};
}

// Fields not set here keep their defaults: no description, no scopes, no platforms.
PermissionEntry command_entry(std::string identifier, std::vector<std::string> allowed,
                              std::vector<std::string> denied) {
    PermissionEntry entry;
    entry.identifier = std::move(identifier);
    entry.allowed_commands = std::move(allowed);
    entry.denied_commands = std::move(denied);
    return entry;
}

PermissionEntry scope_entry(std::string identifier, std::vector<ScopeEntry> items) {
    PermissionEntry entry;
    entry.identifier = std::move(identifier);
    entry.allowed_scope = std::move(items);
    return entry;
}

// The key is taken as a copy so the stored entry keeps its own identifier; an identifier added
// twice keeps the last entry.
void add_entry(PermissionTable& table, PermissionEntry entry) {
    std::string key = entry.identifier;
    table.entries.insert_or_assign(std::move(key), std::move(entry));
}

// The group is built with a copy of the identifier before the identifier is moved into the map
// key.
void add_group(PermissionTable& table, std::string identifier, std::vector<std::string> members) {
    PermissionGroup group{.identifier = identifier, .description = {}, .members = std::move(members)};
    table.groups.insert_or_assign(std::move(identifier), std::move(group));
}

// Replaces any default group already set, which lets a table built by command_table receive a
// different default group afterwards.
void set_default_group(PermissionTable& table, std::vector<std::string> members) {
    table.default_group = PermissionGroup{.identifier = std::string(permission_names::default_group),
                                          .description = {},
                                          .members = std::move(members)};
}

// A service table by the rule shared by every service: an allowing and a denying entry per command, and a
// default group of the allowing entries of the default commands, in their order.
PermissionTable command_table(const Names& commands, const Names& default_commands) {
    // For "open_url" this adds "allow-open-url" allowing ["open_url"] and "deny-open-url" denying
    // ["open_url"]; the default group follows default_commands' order, not the order of the
    // command list.
    PermissionTable table;
    for (std::string_view command : commands) {
        add_entry(table, command_entry(allow_identifier(command), {std::string(command)}, {}));
        add_entry(table, command_entry(deny_identifier(command), {}, {std::string(command)}));
    }
    std::vector<std::string> members;
    members.reserve(default_commands.size());
    for (std::string_view command : default_commands) {
        members.push_back(allow_identifier(command));
    }
    set_default_group(table, std::move(members));
    return table;
}

// --- the core set (the services themselves: platform_rules/unregistered_services.hpp) ------------------

PermissionTable core_set_table() {
    // The core set has no entries of its own, only a default group of references: for "path",
    // core_table_key gives "core:path" and the member is "core:path:default".
    PermissionTable table;
    std::vector<std::string> members;
    members.reserve(core_default_order.size());
    for (std::string_view service : core_default_order) {
        members.push_back(
            permission_reference_text(core_table_key(service), permission_names::default_group));
    }
    set_default_group(table, std::move(members));
    return table;
}

// --- dialog, URL opener, OS information -----------------------------------------------------------------

PermissionTable dialog_table() {
    // The default group lists "save" before "open", so its member order differs from the command
    // order.
    return command_table({"ask", "confirm", "message", "open", "save"},
                         {"ask", "confirm", "message", "save", "open"});
}

// Identifier of a scope-only entry holding the URL patterns the opener may open by default.
constexpr std::string_view opener_default_urls = "default-urls";

PermissionTable opener_table() {
    // No default commands are passed because the default group is replaced below; "open_path"
    // stays out of the default group.
    PermissionTable table = command_table(Names(opener_commands.begin(), opener_commands.end()), {});
    std::vector<ScopeEntry> urls;
    urls.reserve(opener_default_url_patterns.size());
    for (std::string_view pattern : opener_default_url_patterns) {
        // Each item is a JSON object with the single key "url", e.g. {"url": "mailto:*"}.
        urls.push_back(ScopeEntry{{"url", pattern}});
    }
    add_entry(table, scope_entry(std::string(opener_default_urls), std::move(urls)));
    set_default_group(table, {allow_identifier("open_url"), allow_identifier("reveal_item_in_dir"),
                              std::string(opener_default_urls)});
    return table;
}

PermissionTable os_table() {
    // Same commands in both lists except "hostname", which gets allow and deny entries but is left
    // out of the default group.
    return command_table(
        {"arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version"},
        {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"});
}

// --- file system ----------------------------------------------------------------------------------------

const Names file_system_commands = {
    "copy_file",
    "create",
    "exists",
    "fstat",
    "ftruncate",
    "lstat",
    "mkdir",
    "open",
    "read",
    "read_dir",
    "read_file",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "remove",
    "rename",
    "seek",
    "size",
    "stat",
    "truncate",
    "unwatch",
    "watch",
    "write",
    "write_file",
    "write_text_file",
};

// Each variable gets its own folder word and its own set of scope entries and groups through
// add_folder_word.
const Names base_folder_variables = {
    "$APPCACHE", "$APPCONFIG", "$APPDATA",  "$APPLOCALDATA", "$APPLOG",  "$AUDIO", "$CACHE",    "$CONFIG",
    "$DATA",     "$DESKTOP",   "$DOCUMENT", "$DOWNLOAD",     "$EXE",     "$FONT",  "$HOME",     "$LOCALDATA",
    "$LOG",      "$PICTURE",   "$PUBLIC",   "$RESOURCE",     "$RUNTIME", "$TEMP",  "$TEMPLATE", "$VIDEO",
};

// The application folders, in their fixed order; their shared three-letter beginning names their group.
const Names application_folders = {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"};
// Shared word under which all application folders are granted together, giving identifiers such as
// "scope-app" and "allow-app-read".
constexpr std::string_view application_folder_word = "app";

// A named list of commands that becomes one entry allowing all of them.
struct Bundle {
    std::string_view identifier;
    Names commands;
};

constexpr std::string_view read_everything = "read-everything";
constexpr std::string_view read_metadata = "read-metadata";

// Bundle identifiers never start with "allow-" or "deny-", so they can never replace a per-command
// entry.
const std::vector<Bundle> file_system_command_bundles = {
    {read_everything,
     {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch", "unwatch"}},
    {"read-directories", {"read_dir", "stat", "lstat", "fstat", "exists"}},
    {"read-files",
     {"read_file", "read", "open", "read_text_file", "read_text_file_lines", "read_text_file_lines_next",
      "seek", "stat", "lstat", "fstat", "exists"}},
    {read_metadata, {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
    {file_system_bundles::write_everything,
     {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
      "write_text_file"}},
    {"write-files",
     {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
      "write_text_file"}},
};

constexpr std::string_view create_application_folders = "create-app-folders";
constexpr std::string_view read_application_folders = "read-app-folders-recursive";
constexpr std::string_view webview_data_linux = "webview-data-linux";
constexpr std::string_view webview_data_windows = "webview-data-windows";
constexpr std::string_view default_deny = "default-deny";

// Drops the first character (the "$") and lowercases the rest: "$APPCACHE" gives "appcache".
// Expects a non-empty variable.
std::string folder_word(std::string_view variable) {
    return support::ascii::lower(variable.substr(1));
}

enum class ScopeForm { FolderOnly, TopLevel, Recursive };

void append_folder_items(std::vector<ScopeEntry>& items, std::string_view variable, ScopeForm form) {
    items.push_back(ScopeEntry{{"path", variable}});
    if (form == ScopeForm::TopLevel) {
        items.push_back(ScopeEntry{{"path", std::string(variable) + "/*"}});
    } else if (form == ScopeForm::Recursive) {
        items.push_back(ScopeEntry{{"path", std::string(variable) + "/**"}});
    }
}

// "home" gives "scope-home-index", "scope-home" and "scope-home-recursive" for the three forms.
std::string scope_identifier(std::string_view word, ScopeForm form) {
    std::string id = "scope-" + std::string(word);
    if (form == ScopeForm::FolderOnly) {
        id += "-index";
    } else if (form == ScopeForm::Recursive) {
        id += "-recursive";
    }
    return id;
}

// Each form yields one scope entry listing the items of every folder, so "app" with five folders
// gets 5 items for FolderOnly and 10 for each other form.
void add_folder_word(PermissionTable& table, std::string_view word, const Names& folders) {
    for (ScopeForm form : {ScopeForm::FolderOnly, ScopeForm::TopLevel, ScopeForm::Recursive}) {
        std::vector<ScopeEntry> items;
        for (std::string_view folder : folders) {
            append_folder_items(items, folder, form);
        }
        add_entry(table, scope_entry(scope_identifier(word, form), std::move(items)));
    }
    struct FolderGroup {
        std::string_view kind;
        bool recursive;
        std::string_view bundle;
    };
    const FolderGroup folder_groups[] = {
        {"meta", false, read_metadata},
        {"meta", true, read_metadata},
        {"read", false, read_everything},
        {"read", true, read_everything},
        {"write", false, file_system_bundles::write_everything},
        {"write", true, file_system_bundles::write_everything},
    };
    for (const FolderGroup& group : folder_groups) {
        // A non-recursive "meta" group uses the index scope, while non-recursive "read" and
        // "write" groups use the top-level scope. So "allow-home-meta" is {"read-metadata",
        // "scope-home-index"} and "allow-home-read-recursive" is {"read-everything",
        // "scope-home-recursive"}.
        const ScopeForm form = group.recursive        ? ScopeForm::Recursive
                               : group.kind == "meta" ? ScopeForm::FolderOnly
                                                      : ScopeForm::TopLevel;
        std::string id = "allow-" + std::string(word) + "-" + std::string(group.kind);
        if (group.recursive) {
            id += "-recursive";
        }
        add_group(table, std::move(id), {std::string(group.bundle), scope_identifier(word, form)});
    }
}

PermissionTable file_system_table() {
    PermissionTable table = command_table(file_system_commands, {});
    // Must follow command_table: .at throws std::out_of_range if the allow entry does not exist
    // yet. This step lets "allow-read-text-file-lines" also allow "read_text_file_lines_next".
    table.entries.at(allow_identifier("read_text_file_lines"))
        .allowed_commands.emplace_back("read_text_file_lines_next");
    // "allow-write-file" also allows "open" and "write".
    auto& write_file = table.entries.at(allow_identifier("write_file")).allowed_commands;
    write_file.emplace_back("open");
    write_file.emplace_back("write");

    for (const Bundle& bundle : file_system_command_bundles) {
        add_entry(table, command_entry(std::string(bundle.identifier), owned(bundle.commands), {}));
    }
    add_entry(table, command_entry(std::string(create_application_folders), {"mkdir"}, {}));
    add_entry(table, command_entry(std::string(read_application_folders),
                                   {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
                                    "read_text_file_lines_next", "exists"},
                                   {}));
    // Entries with no commands and no scope; "webview-data-linux" and "webview-data-windows" are
    // grouped into "default-deny" below.
    for (std::string_view empty : {std::string_view("scope"), webview_data_linux, webview_data_windows}) {
        add_entry(table, command_entry(std::string(empty), {}, {}));
    }

    // "app" does not clash with the per-variable words: "$APPCACHE" yields "appcache", so its
    // identifiers are "scope-appcache…" rather than "scope-app…".
    add_folder_word(table, application_folder_word, application_folders);
    for (std::string_view variable : base_folder_variables) {
        add_folder_word(table, folder_word(variable), {variable});
    }

    add_group(table, std::string(default_deny),
              {std::string(webview_data_linux), std::string(webview_data_windows)});
    set_default_group(table, {std::string(create_application_folders), std::string(read_application_folders),
                              std::string(default_deny)});
    return table;
}

}  // namespace

// allow_identifier("open_url") gives "allow-open-url".
std::string allow_identifier(std::string_view command) {
    return std::string(permission_names::allow_prefix) + hyphenated(command);
}

std::string deny_identifier(std::string_view command) {
    return std::string(permission_names::deny_prefix) + hyphenated(command);
}

// "window" gives "core:window".
std::string core_table_key(std::string_view service) {
    return std::string(permission_names::core_set) + permission_names::key_joiner + std::string(service);
}

std::string_view service_of_table(std::string_view table_key) {
    // Without this check "core" would fall through and be returned as itself, because it does not
    // start with "core:".
    if (table_key == permission_names::core_set) {
        return {};
    }
    const std::string core_prefix = std::string(permission_names::core_set) + permission_names::key_joiner;
    if (table_key.starts_with(core_prefix)) {
        return table_key.substr(core_prefix.size());
    }
    return table_key;
}

std::string permission_reference_text(std::string_view table_key, std::string_view identifier) {
    std::string text(table_key);
    text += permission_names::key_joiner;
    text += identifier;
    return text;
}

// Splits at the last ":" so a table key may contain the joiner itself: "core:window:default" gives
// {"core:window", "default"}. The text is rejected if it has no joiner, an empty key or an empty
// identifier. The views point into text, which must outlive the result.
std::optional<PermissionReference> parse_permission_reference(std::string_view text) {
    const auto joiner = text.rfind(permission_names::key_joiner);
    if (joiner == std::string_view::npos || joiner == 0 || joiner + 1 == text.size()) {
        return std::nullopt;
    }
    return PermissionReference{.table_key = text.substr(0, joiner), .identifier = text.substr(joiner + 1)};
}

// Tables are keyed "core", then "core:<name>" for each core service, then the dialog, fs, opener
// and os tables.
PermissionCatalogue build_permission_catalogue() {
    PermissionCatalogue catalogue;
    catalogue.insert_or_assign(std::string(permission_names::core_set), core_set_table());
    for (const UnregisteredService& service : core_services()) {
        catalogue.insert_or_assign(core_table_key(service.name),
                                   command_table(service.commands, service.default_commands));
    }
    catalogue.insert_or_assign(std::string(service_names::dialog), dialog_table());
    catalogue.insert_or_assign(std::string(service_names::fs), file_system_table());
    catalogue.insert_or_assign(std::string(service_names::opener), opener_table());
    catalogue.insert_or_assign(std::string(service_names::os), os_table());
    return catalogue;
}

}  // namespace tollen::context
