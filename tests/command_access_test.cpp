/*
 * Checks how resolve_capability turns the main window's capability and the permission catalogue
 * into a CommandAccessTable. It tests which service commands are granted and how many times, and
 * that each grant is local to the "main" window. It also tests which folder and URL patterns land
 * in the global scopes, and how keys of the form plugin:service|command are built and parsed. A
 * small hand-made catalogue then covers nesting, denials, per-command scopes and each way
 * resolution fails.
 */
#include "context/command_access.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "context/permissions.hpp"

namespace tollen::context {
namespace {

using Strings = std::vector<std::string>;

// Resolves once and caches the table for every test here; the EXPECT inside the initializer
// reports a failed resolution in whichever test first calls this.
const CommandAccessTable& main_table() {
    static const CommandAccessTable table = [] {
        auto resolved = resolve_capability(main_window_capability(), build_permission_catalogue());
        EXPECT_TRUE(resolved.has_value());
        return std::move(*resolved);
    }();
    return table;
}

// The file-system commands the grant list allows, each with the number of permissions that allow it
// (the folder groups that include it, and its own allowing entry where the list names it).
const std::map<std::string, std::size_t>& file_system_grant_counts() {
    // The counts sum to 231 over 24 commands, the totals that the file-system grant test checks.
    static const std::map<std::string, std::size_t> counts = {
        {"copy_file", 9},
        {"create", 9},
        {"exists", 11},
        {"fstat", 10},
        {"ftruncate", 8},
        {"lstat", 10},
        {"mkdir", 9},
        {"open", 11},
        {"read", 10},
        {"read_dir", 11},
        {"read_file", 11},
        {"read_text_file", 10},
        {"read_text_file_lines", 10},
        {"read_text_file_lines_next", 10},
        {"remove", 9},
        {"rename", 9},
        {"seek", 10},
        {"stat", 10},
        {"truncate", 8},
        {"unwatch", 10},
        {"watch", 10},
        {"write", 9},
        {"write_file", 9},
        {"write_text_file", 8},
    };
    return counts;
}

// The commands that the default group of the catalogue's table `table_key` allows. What each default
// group holds is checked against its own list in the catalogue's tests; here it is what the grant list
// must resolve to.
Strings default_group_commands(const PermissionCatalogue& catalogue, std::string_view table_key) {
    // table_key must name a table of the catalogue, as the result of find is used without a check;
    // commands are appended in member order and may repeat.
    const PermissionTable& table = catalogue.find(table_key)->second;
    Strings commands;
    for (const std::string& member : table.default_group->members) {
        const PermissionEntry& entry = table.entries.at(member);
        commands.insert(commands.end(), entry.allowed_commands.begin(), entry.allowed_commands.end());
    }
    return commands;
}

// The granted commands by service: every command of the default groups of the core services, the
// dialogs and the URL opener; five of the OS-information commands; the file-system commands above.
std::map<std::string, Strings> granted_by_service() {
    const PermissionCatalogue catalogue = build_permission_catalogue();
    std::map<std::string, Strings> granted;
    // Core services are looked up under core_table_key(service), while the dialog and opener
    // tables below are keyed by the service name itself.
    for (std::string_view service : {service_names::app, service_names::event, service_names::image,
                                     service_names::menu, service_names::path, service_names::resources,
                                     service_names::tray, service_names::webview, service_names::window}) {
        granted[std::string(service)] = default_group_commands(catalogue, core_table_key(service));
    }
    for (std::string_view service : {service_names::dialog, service_names::opener}) {
        granted[std::string(service)] = default_group_commands(catalogue, service);
    }
    // Only these five OS commands are expected, not a whole default group.
    granted[std::string(service_names::os)] = {"arch", "locale", "os_type", "platform", "version"};
    // Only the keys are used here; the counts matter in the per-command grant test.
    for (const auto& [command, count] : file_system_grant_counts()) {
        granted[std::string(service_names::fs)].push_back(command);
    }
    return granted;
}

TEST(CommandAccessTable, GrantsTheListedCommandsAndNothingElse) {
    const CommandAccessTable& table = main_table();
    std::set<std::string> expected;
    for (const auto& [service, commands] : granted_by_service()) {
        for (const std::string& command : commands) {
            expected.insert(service_command_key(service, command));
        }
    }
    std::set<std::string> actual;
    std::size_t grants = 0;
    for (const auto& [key, list] : table.grants) {
        actual.insert(key);
        grants += list.size();
    }
    EXPECT_EQ(actual, expected);
    // Worked count: the 24 file-system keys carry 231 grants, so the other 100 keys carry 100, one
    // each as the next test requires, giving 24 + 100 = 124 keys and 231 + 100 = 331 grants.
    EXPECT_EQ(table.grants.size(), 124u);
    EXPECT_EQ(grants, 331u);
    // The main window's permissions deny nothing and attach no per-command scope, so every scope
    // they yield must be global.
    EXPECT_TRUE(table.denials.empty());
    EXPECT_TRUE(table.command_scopes.empty());
    EXPECT_FALSE(table.checks_own_commands);
}

TEST(CommandAccessTable, EveryGrantIsLocalForTheMainWindowOnly) {
    for (const auto& [key, list] : main_table().grants) {
        ASSERT_FALSE(list.empty()) << key;
        for (const CommandGrant& grant : list) {
            EXPECT_TRUE(std::holds_alternative<LocalOrigin>(grant.origin)) << key;
            ASSERT_EQ(grant.windows.size(), 1u) << key;
            EXPECT_EQ(grant.windows.front().text(), "main");
            EXPECT_TRUE(grant.webviews.empty()) << key;
            EXPECT_FALSE(grant.scope_id.has_value()) << key;
        }
        // Only file-system commands may hold several grants, one per allowing permission; every
        // other key has exactly one.
        if (!key.starts_with("plugin:fs|")) {
            EXPECT_EQ(list.size(), 1u) << key;
        }
    }
}

TEST(CommandAccessTable, FileSystemCommandsCarryOneGrantPerAllowingPermission) {
    std::size_t total = 0;
    for (const auto& [command, count] : file_system_grant_counts()) {
        const auto found = main_table().grants.find(service_command_key("fs", command));
        ASSERT_NE(found, main_table().grants.end()) << command;
        EXPECT_EQ(found->second.size(), count) << command;
        total += found->second.size();
    }
    EXPECT_EQ(total, 231u);
    // A file-system command outside the count table must resolve to no key at all.
    EXPECT_FALSE(main_table().grants.contains("plugin:fs|size"));
}

TEST(CommandAccessTable, GlobalScopesHoldTheFolderPatternsMarkedByKind) {
    const auto& scopes = main_table().global_scopes;
    // Exactly two services, fs and opener, contribute global scopes.
    ASSERT_EQ(scopes.size(), 2u);
    const Scope& fs = scopes.at("fs");
    EXPECT_TRUE(fs.denied.empty());
    struct Item {
        std::string pattern;
        ScopeKind kind;
    };
    std::vector<Item> expected;
    for (const std::string folder : {"$APPDATA", "$DOWNLOAD", "$PICTURE", "$DOCUMENT"}) {
        expected.push_back({folder, ScopeKind::Read});
        expected.push_back({folder + "/*", ScopeKind::Read});
        expected.push_back({folder, ScopeKind::Write});
        expected.push_back({folder + "/*", ScopeKind::Write});
        expected.push_back({folder, ScopeKind::Read});
        expected.push_back({folder + "/**", ScopeKind::Read});
        expected.push_back({folder, ScopeKind::Write});
        expected.push_back({folder + "/**", ScopeKind::Write});
    }
    for (const Item& item : std::vector<Item>{{"$RESOURCE", ScopeKind::Read},
                                              {"$RESOURCE/*", ScopeKind::Read},
                                              {"$RESOURCE", ScopeKind::Read},
                                              {"$RESOURCE/**", ScopeKind::Read}}) {
        expected.push_back(item);
    }
    ASSERT_EQ(fs.allowed.size(), 36u);
    std::set<std::string> distinct;
    // Items are compared by position, so the order in which resolution appends scope entries is
    // part of what is tested.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i + 1));
        const ScopeEntry& entry = fs.allowed[i].entry;
        ASSERT_TRUE(entry.is_object());
        EXPECT_EQ(entry.size(), 1u);
        EXPECT_EQ(entry.at("path"), expected[i].pattern);
        EXPECT_EQ(fs.allowed[i].kind, expected[i].kind);
        distinct.insert(expected[i].pattern);
    }
    EXPECT_EQ(distinct.size(), 15u);

    const Scope& opener = scopes.at("opener");
    EXPECT_TRUE(opener.denied.empty());
    Strings urls;
    for (const MarkedScopeEntry& item : opener.allowed) {
        EXPECT_EQ(item.entry.size(), 1u);
        urls.push_back(item.entry.at("url").get<std::string>());
    }
    // Order matters here too; each opener entry is an object holding only a url field.
    EXPECT_EQ(urls, (Strings{"mailto:*", "tel:*", "http://*", "https://*"}));
}

TEST(CommandAccessTable, ServiceKeysNeverLookLikeBareNames) {
    EXPECT_EQ(service_command_key("fs", "write_file"), "plugin:fs|write_file");
    struct Case {
        const char* name;
        bool service_form;
        bool well_formed;
    };
    // service_form expects the exact, case-sensitive plugin: prefix. well_formed also needs a
    // non-empty service and command joined by exactly one |, as the plugin:a|b|c and plugin:fs|
    // cases show.
    const Case cases[] = {
        {"plugin:fs|write_file", true, true},
        {"scan_media_file", false, false},
        {"save_to_photos", false, false},
        {"plugin:", true, false},
        {"plugin:fs", true, false},
        {"plugin:|write", true, false},
        {"plugin:fs|", true, false},
        {"plugin:a|b|c", true, false},
        {"Plugin:fs|write", false, false},
        {"fs|write_file", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_service_command_name(c.name), c.service_form) << c.name;
        EXPECT_EQ(parse_service_command_key(c.name).has_value(), c.well_formed) << c.name;
    }
    const auto parsed = parse_service_command_key("plugin:dialog|save");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->service, "dialog");
    EXPECT_EQ(parsed->command, "save");
}

// A small catalogue to exercise the resolution rules that the program's own grant list does not reach.
PermissionCatalogue small_catalogue() {
    // One table, svc, holds allow-a, deny-b and a scoped allow-c entry, plus groups that contain
    // themselves, nest one level, name allow-a twice, or name a missing entry.
    PermissionCatalogue catalogue;
    PermissionTable svc;
    auto entry = [](std::string id, Strings allowed, Strings denied) {
        PermissionEntry e;
        e.identifier = std::move(id);
        e.allowed_commands = std::move(allowed);
        e.denied_commands = std::move(denied);
        return e;
    };
    svc.entries.emplace("allow-a", entry("allow-a", {"a"}, {}));
    svc.entries.emplace("deny-b", entry("deny-b", {}, {"b"}));
    PermissionEntry scoped = entry("allow-c-scoped", {"c"}, {});
    scoped.allowed_scope = std::vector<ScopeEntry>{ScopeEntry{{"path", "$HOME"}}};
    svc.entries.emplace("allow-c-scoped", scoped);
    // A group whose only member is itself, used for the failing cycle case.
    svc.groups.emplace("loop", PermissionGroup{.identifier = "loop", .description = "", .members = {"loop"}});
    svc.groups.emplace("nested",
                       PermissionGroup{.identifier = "nested", .description = "", .members = {"inner"}});
    svc.groups.emplace(
        "inner",
        PermissionGroup{.identifier = "inner", .description = "", .members = {"allow-a", "allow-a"}});
    svc.groups.emplace("dangling",
                       PermissionGroup{.identifier = "dangling", .description = "", .members = {"gone"}});
    catalogue.emplace("svc", std::move(svc));
    return catalogue;
}

TEST(CommandAccessTable, ResolutionRules) {
    const PermissionCatalogue catalogue = small_catalogue();
    // windows defaults to the single label main, so only the last failing case supplies a label
    // pattern.
    auto resolve = [&](Strings permissions, Strings windows = {"main"}) {
        return resolve_capability(
            Capability{.windows = std::move(windows), .webviews = {}, .permissions = std::move(permissions)},
            catalogue);
    };

    // Nested groups expand down to entries; every naming entry adds its own grant.
    const auto nested = resolve({"svc:nested", "svc:allow-a"});
    ASSERT_TRUE(nested.has_value());
    // Three grants: two from inner naming allow-a twice under nested, one from naming svc:allow-a
    // directly.
    EXPECT_EQ(nested->grants.at("plugin:svc|a").size(), 3u);

    // Denied commands become denials.
    const auto denied = resolve({"svc:deny-b"});
    ASSERT_TRUE(denied.has_value());
    EXPECT_TRUE(denied->grants.empty());
    EXPECT_EQ(denied->denials.at("plugin:svc|b").size(), 1u);

    // An entry with commands and scope files its scope under an id that its grants carry.
    const auto scoped = resolve({"svc:allow-c-scoped"});
    ASSERT_TRUE(scoped.has_value());
    const auto& grant = scoped->grants.at("plugin:svc|c").front();
    ASSERT_TRUE(grant.scope_id.has_value());
    EXPECT_EQ(scoped->command_scopes.at(*grant.scope_id).allowed.front().entry.at("path"), "$HOME");
    // The scope is tied to command c through scope_id and does not appear among the global scopes.
    EXPECT_TRUE(scoped->global_scopes.empty());

    // Failures: a group that contains itself, names that resolve to nothing, a label pattern that does not
    // compile.
    for (const auto& failing :
         {resolve({"svc:loop"}), resolve({"svc:dangling"}), resolve({"svc:missing"}),
          resolve({"other:allow-a"}), resolve({"no-joiner"}), resolve({"svc:allow-a"}, {"[main"})}) {
        // In order: loop cycles, dangling names the absent entry gone, missing is no entry of svc,
        // other is no table, no-joiner lacks the colon between table and name, and [main leaves a
        // bracket open. Each failure must carry a non-empty reason.
        ASSERT_FALSE(failing.has_value());
        EXPECT_FALSE(failing.error().reason.empty());
    }
}

TEST(CommandAccessTable, EveryGrantCompilesItsOwnPattern) {
    // A pattern that does not compile fails the whole resolution, whichever grant meets it first.
    const auto failed = resolve_capability(main_window_capability("main["), build_permission_catalogue());
    ASSERT_FALSE(failed.has_value());
    // The error reason must quote the pattern that failed to compile.
    EXPECT_NE(failed.error().reason.find("main["), std::string::npos);
}

}  // namespace
}  // namespace tollen::context
