/*
 * Checks the permission catalogue from build_permission_catalogue against fixed expectations: the
 * fourteen table keys with their counts of entries, groups, scope items and default members, the
 * byte order of keys, the shape every entry and group must have, the allow/deny pairing in core
 * service tables, the default command lists, the file system table's special entries and the
 * splitting of permission references. The catalogue is built once and shared by every test through
 * catalogue(). Small helpers look up a table or an fs entry, count scope items, and turn a default
 * group into its command names.
 */
#include "context/permissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tollen::context {
namespace {

// Built on the first call and kept for the rest of the process, so every test reads the same
// catalogue without rebuilding it.
const PermissionCatalogue& catalogue() {
    static const PermissionCatalogue built = build_permission_catalogue();
    return built;
}

// Looks a table up by its key; on a miss the failure message names the key.
const PermissionTable& table(std::string_view key) {
    const auto found = catalogue().find(key);
    EXPECT_NE(found, catalogue().end()) << key;
    return found->second;
}

// Adds the sizes of the allowed and denied scopes over all entries of a table, and counts an
// absent scope as zero; e.g. the opener table's entries add up to 4.
std::size_t scope_items(const PermissionTable& t) {
    std::size_t count = 0;
    for (const auto& [id, entry] : t.entries) {
        count += entry.allowed_scope ? entry.allowed_scope->size() : 0;
        count += entry.denied_scope ? entry.denied_scope->size() : 0;
    }
    return count;
}

using Strings = std::vector<std::string>;

// Each row gives a key's expected entries, groups, scope items and default-group size, and the
// totals are sums over the rows. For entries, 0+28+8+10+44+16+2+22+36+152+10+136+7+16 = 487;
// groups come only from fs (151); scope items are 145 from fs plus 4 from opener, giving 149.
TEST(PermissionCatalogue, HasTheFourteenTablesWithTheirSizes) {
    struct Size {
        std::string key;
        std::size_t entries;
        std::size_t groups;
        std::size_t scope_items;
        std::size_t default_members;
    };
    const Size sizes[] = {
        {"core", 0, 0, 0, 9},           {"core:app", 28, 0, 0, 7},   {"core:event", 8, 0, 0, 4},
        {"core:image", 10, 0, 0, 5},    {"core:menu", 44, 0, 0, 22}, {"core:path", 16, 0, 0, 8},
        {"core:resources", 2, 0, 0, 1}, {"core:tray", 22, 0, 0, 11}, {"core:webview", 36, 0, 0, 4},
        {"core:window", 152, 0, 0, 26}, {"dialog", 10, 0, 0, 5},     {"fs", 136, 151, 145, 3},
        {"opener", 7, 0, 4, 3},         {"os", 16, 0, 0, 7},
    };
    // With exactly fourteen tables, and each row's key found, the loop covers the whole catalogue,
    // so the sums below are totals over every table.
    ASSERT_EQ(catalogue().size(), 14u);
    std::size_t entries = 0, groups = 0, defaults = 0, items = 0;
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.key);
        const PermissionTable& t = table(size.key);
        EXPECT_EQ(t.entries.size(), size.entries);
        EXPECT_EQ(t.groups.size(), size.groups);
        EXPECT_EQ(scope_items(t), size.scope_items);
        // Every table must carry a default group; the assert stops the row before default_group is
        // dereferenced.
        ASSERT_TRUE(t.default_group.has_value());
        EXPECT_EQ(t.default_group->members.size(), size.default_members);
        entries += t.entries.size();
        groups += t.groups.size();
        defaults += t.default_group ? 1 : 0;
        items += scope_items(t);
    }
    EXPECT_EQ(entries, 487u);
    EXPECT_EQ(groups, 151u);
    EXPECT_EQ(defaults, 14u);
    EXPECT_EQ(items, 149u);
}

// OrderedMap sorts keys by plain byte comparison. "Z" comes before lower-case "core", "core" comes
// before "core:app" because a prefix sorts first, and the key whose first byte is above every
// ASCII byte comes last.
TEST(PermissionCatalogue, KeysAreOrderedByteByByte) {
    // A key that is a prefix of another sorts first; upper-case and punctuation sort by byte value.
    OrderedMap<int> map{{"core:window", 0}, {"core", 0}, {"core:app", 0},
                        {"Z", 0},           {"fs", 0},   {"\xc3\xa9", 0}};
    Strings keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (Strings{"Z", "core", "core:app", "core:window", "fs", "\xc3\xa9"}));
    // The catalogue must iterate in the same std::string order.
    EXPECT_TRUE(std::is_sorted(catalogue().begin(), catalogue().end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
}

// These rules hold for every table. There is no global scope schema, and the default group is
// named "default" with an empty description. Each entry is keyed by its own identifier and has no
// format version, description, platforms or denied scope. Each group member names an entry or a
// group of the same table.
TEST(PermissionCatalogue, EveryRecordFollowsTheModel) {
    for (const auto& [key, t] : catalogue()) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(t.global_scope_schema.has_value());
        EXPECT_EQ(t.default_group->identifier, "default");
        EXPECT_EQ(t.default_group->description, "");
        for (const auto& [id, entry] : t.entries) {
            EXPECT_EQ(entry.identifier, id);
            EXPECT_FALSE(entry.format_version || entry.description || entry.platforms || entry.denied_scope);
            // No entry has both commands and scope items.
            EXPECT_FALSE(entry.allowed_scope && !entry.allowed_commands.empty());
            // Identifiers are unique across entries and groups, so a member names one thing.
            EXPECT_FALSE(t.groups.contains(id));
        }
        for (const auto& [id, group] : t.groups) {
            EXPECT_EQ(group.identifier, id);
            EXPECT_EQ(group.description, "");
            for (const std::string& member : group.members) {
                EXPECT_TRUE(t.entries.contains(member) || t.groups.contains(member)) << member;
            }
        }
        // Members of the core table's default group are references into other tables, such as
        // core:path:default, so they cannot be found in core's own maps; the next test resolves
        // them.
        if (key != "core") {
            for (const std::string& member : t.default_group->members) {
                EXPECT_TRUE(t.entries.contains(member) || t.groups.contains(member)) << member;
            }
        }
    }
}

TEST(PermissionCatalogue, CoreSetNamesTheNineDefaultGroupsInOrder) {
    const PermissionTable& core = table("core");
    EXPECT_TRUE(core.entries.empty());
    EXPECT_TRUE(core.groups.empty());
    EXPECT_EQ(core.default_group->members,
              (Strings{"core:path:default", "core:event:default", "core:window:default",
                       "core:webview:default", "core:app:default", "core:image:default",
                       "core:resources:default", "core:menu:default", "core:tray:default"}));
    // parse_permission_reference splits at the last colon, so core:window:default gives table
    // core:window and identifier default, and that table must exist.
    for (const std::string& member : core.default_group->members) {
        const auto reference = parse_permission_reference(member);
        ASSERT_TRUE(reference.has_value());
        EXPECT_EQ(reference->identifier, "default");
        EXPECT_TRUE(catalogue().contains(reference->table_key)) << member;
    }
}

// In each table whose key starts with core:, every entry is either allow-X or deny-X over exactly
// one command, its opposite-kind partner exists, and default members are only allow- entries.
TEST(PermissionCatalogue, CoreServiceTablesPairEveryCommand) {
    for (const auto& [key, t] : catalogue()) {
        if (!key.starts_with("core:")) {
            continue;
        }
        SCOPED_TRACE(key);
        EXPECT_TRUE(t.groups.empty());
        for (const auto& [id, entry] : t.entries) {
            EXPECT_FALSE(entry.allowed_scope.has_value());
            const bool allowing = id.starts_with("allow-");
            ASSERT_TRUE(allowing || id.starts_with("deny-")) << id;
            const Strings& own = allowing ? entry.allowed_commands : entry.denied_commands;
            const Strings& other = allowing ? entry.denied_commands : entry.allowed_commands;
            ASSERT_EQ(own.size(), 1u) << id;
            EXPECT_TRUE(other.empty()) << id;
            // Its partner exists and holds the same command in the other list.
            const std::string partner = allowing ? deny_identifier(own[0]) : allow_identifier(own[0]);
            EXPECT_EQ(id, allowing ? allow_identifier(own[0]) : deny_identifier(own[0]));
            ASSERT_TRUE(t.entries.contains(partner)) << partner;
        }
        for (const std::string& member : t.default_group->members) {
            EXPECT_TRUE(member.starts_with("allow-")) << member;
        }
    }
}

// Turns a table's default members into command names, in member order. A member that is not an
// entry with exactly one allowed command, such as a group, appears as its own name in angle
// brackets, e.g. "<default-urls>" in opener.
Strings default_commands(std::string_view key) {
    const PermissionTable& t = table(key);
    Strings commands;
    for (const std::string& member : t.default_group->members) {
        const auto entry = t.entries.find(member);
        if (entry != t.entries.end() && entry->second.allowed_commands.size() == 1) {
            commands.push_back(entry->second.allowed_commands.front());
        } else {
            commands.push_back("<" + member + ">");
        }
    }
    return commands;
}

// Each expected list follows the order of the default group's members, not identifier order, which
// is why dialog's save comes before open.
TEST(PermissionCatalogue, DefaultGroupsHoldTheirListsInOrder) {
    EXPECT_EQ(default_commands("core:app"), (Strings{"version", "name", "shell_version", "identifier",
                                                     "bundle_type", "register_listener", "remove_listener"}));
    EXPECT_EQ(default_commands("core:webview"),
              (Strings{"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}));
    // save before open, although identifier order puts open first.
    EXPECT_EQ(default_commands("dialog"), (Strings{"ask", "confirm", "message", "save", "open"}));
    // No hostname.
    EXPECT_EQ(default_commands("os"),
              (Strings{"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}));
    // No open_path.
    EXPECT_EQ(default_commands("opener"), (Strings{"open_url", "reveal_item_in_dir", "<default-urls>"}));

    // The window defaults hold 26 commands ending in internal_toggle_maximize, with no set_
    // command and none of toggle_maximize, maximize or close.
    const Strings window = default_commands("core:window");
    EXPECT_EQ(window.size(), 26u);
    EXPECT_EQ(window.back(), "internal_toggle_maximize");
    for (const std::string& command : window) {
        EXPECT_FALSE(command.starts_with("set_")) << command;
        EXPECT_NE(command, "toggle_maximize");
        EXPECT_NE(command, "maximize");
        EXPECT_NE(command, "close");
    }
    const Strings app = default_commands("core:app");
    for (const char* left_out :
         {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers", "remove_data_store",
          "set_app_theme", "set_dock_visibility"}) {
        EXPECT_EQ(std::count(app.begin(), app.end(), left_out), 0) << left_out;
    }
}

// An identifier is an allow- or deny- prefix followed by the command with every underscore written
// as a hyphen; the command lists keep the underscores.
TEST(PermissionCatalogue, IdentifiersWriteEveryUnderscoreAsAHyphen) {
    const PermissionTable& window = table("core:window");
    const auto allow = window.entries.find("allow-set-visible-on-all-workspaces");
    const auto deny = window.entries.find("deny-set-visible-on-all-workspaces");
    ASSERT_NE(allow, window.entries.end());
    ASSERT_NE(deny, window.entries.end());
    EXPECT_EQ(allow->second.allowed_commands, Strings{"set_visible_on_all_workspaces"});
    EXPECT_TRUE(allow->second.denied_commands.empty());
    EXPECT_EQ(deny->second.denied_commands, Strings{"set_visible_on_all_workspaces"});
    EXPECT_TRUE(deny->second.allowed_commands.empty());
    EXPECT_TRUE(table("fs").entries.contains("allow-read-text-file-lines-next"));
}

// Looks up an entry of the fs table by identifier; on a miss the failure message names the id.
const PermissionEntry& fs_entry(std::string_view id) {
    const auto& entries = table("fs").entries;
    const auto found = entries.find(id);
    EXPECT_NE(found, entries.end()) << id;
    return found->second;
}

// Collects the path of each allowed scope item, in order. Each item must hold only a path key, and
// an entry without an allowed scope gives an empty list.
Strings paths(const PermissionEntry& entry) {
    Strings out;
    for (const auto& item : entry.allowed_scope.value_or(std::vector<ScopeEntry>{})) {
        EXPECT_EQ(item.size(), 1u);
        out.push_back(item.at("path").get<std::string>());
    }
    return out;
}

// read-everything bundles 14 commands but not size, which read-metadata carries. allow-write-file
// also allows open and write, while its deny partner denies only write_file.
TEST(PermissionCatalogue, FileSystemTableEdgeCases) {
    const Strings read_everything = fs_entry("read-everything").allowed_commands;
    EXPECT_EQ(read_everything.size(), 14u);
    EXPECT_EQ(std::count(read_everything.begin(), read_everything.end(), "size"), 0);
    const Strings metadata = fs_entry("read-metadata").allowed_commands;
    EXPECT_EQ(std::count(metadata.begin(), metadata.end(), "size"), 1);
    EXPECT_EQ(fs_entry("write-everything").allowed_commands.size(), 10u);

    EXPECT_EQ(fs_entry("allow-write-file").allowed_commands, (Strings{"write_file", "open", "write"}));
    EXPECT_EQ(fs_entry("deny-write-file").denied_commands, Strings{"write_file"});
    EXPECT_EQ(fs_entry("allow-read-text-file-lines").allowed_commands,
              (Strings{"read_text_file_lines", "read_text_file_lines_next"}));

    // These entries have neither commands nor scope. The default-deny group holds the two
    // webview-data ones.
    for (const char* empty : {"scope", "webview-data-linux", "webview-data-windows"}) {
        const PermissionEntry& entry = fs_entry(empty);
        EXPECT_TRUE(entry.allowed_commands.empty() && entry.denied_commands.empty()) << empty;
        EXPECT_FALSE(entry.allowed_scope || entry.denied_scope) << empty;
    }
    const PermissionTable& fs = table("fs");
    EXPECT_EQ(fs.groups.at("default-deny").members, (Strings{"webview-data-linux", "webview-data-windows"}));
    EXPECT_EQ(fs.default_group->members,
              (Strings{"create-app-folders", "read-app-folders-recursive", "default-deny"}));

    EXPECT_EQ(paths(fs_entry("scope-app-index")),
              (Strings{"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}));
    EXPECT_EQ(paths(fs_entry("scope-app")),
              (Strings{"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA",
                       "$APPLOCALDATA/*", "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}));
    // The application folders' scope entries sort before every other.
    EXPECT_EQ(fs.entries.lower_bound("scope-")->first, "scope-app");

    EXPECT_EQ(paths(fs_entry("scope-download-index")), Strings{"$DOWNLOAD"});
    EXPECT_EQ(paths(fs_entry("scope-download")), (Strings{"$DOWNLOAD", "$DOWNLOAD/*"}));
    EXPECT_EQ(paths(fs_entry("scope-download-recursive")), (Strings{"$DOWNLOAD", "$DOWNLOAD/**"}));
    EXPECT_EQ(fs.groups.at("allow-download-write-recursive").members,
              (Strings{"write-everything", "scope-download-recursive"}));
    EXPECT_EQ(fs.groups.at("allow-download-meta").members,
              (Strings{"read-metadata", "scope-download-index"}));
    EXPECT_EQ(fs.groups.at("allow-download-read").members, (Strings{"read-everything", "scope-download"}));

    // Every folder group has two members: a command bundle, then a scope entry.
    std::size_t folder_groups = 0;
    // Every group except default-deny is a folder group. entries.at throws if a member is not an
    // entry, so both members must be entries: the first with commands, the second with an allowed
    // scope. These 150 groups plus default-deny make the 151 counted earlier.
    for (const auto& [id, group] : fs.groups) {
        if (id == "default-deny") {
            continue;
        }
        ++folder_groups;
        ASSERT_EQ(group.members.size(), 2u) << id;
        EXPECT_FALSE(fs.entries.at(group.members[0]).allowed_commands.empty()) << id;
        EXPECT_TRUE(fs.entries.at(group.members[1]).allowed_scope.has_value()) << id;
    }
    EXPECT_EQ(folder_groups, 150u);
}

// A reference needs a non-empty table key and a non-empty identifier around its last colon, so
// text with no colon, or with the colon at either end, is refused. service_of_table maps
// core:window to window, fs to fs, and core to the empty string.
TEST(PermissionCatalogue, PermissionReferencesSplitAtTheLastJoiner) {
    struct Case {
        const char* text;
        bool valid;
        const char* table;
        const char* identifier;
    };
    const Case cases[] = {
        {"fs:allow-read-file", true, "fs", "allow-read-file"},
        {"core:window:default", true, "core:window", "default"},
        {"core:default", true, "core", "default"},
        {"default", false, "", ""},
        {":default", false, "", ""},
        {"fs:", false, "", ""},
    };
    for (const Case& c : cases) {
        const auto reference = parse_permission_reference(c.text);
        ASSERT_EQ(reference.has_value(), c.valid) << c.text;
        if (reference) {
            EXPECT_EQ(reference->table_key, c.table);
            EXPECT_EQ(reference->identifier, c.identifier);
        }
    }
    EXPECT_EQ(service_of_table("core:window"), "window");
    EXPECT_EQ(service_of_table("fs"), "fs");
    EXPECT_EQ(service_of_table("core"), "");
}

}  // namespace
}  // namespace tollen::context
