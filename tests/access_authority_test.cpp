/*
 * Checks AccessAuthority::admit against the program's own permission catalogue and main-window
 * table, and against small hand-built tables. The catalogue, the table and the authority are built
 * once, lazily, in function statics and shared by every test, including the threaded one. Each
 * test passes a caller (origin, window and web-view labels) and a set of registered services, then
 * checks for one of three outcomes: admitted to a service with the matching grants, admitted to
 * the program's own handler, or refused as NotAllowed or MissingService.
 */
#include "shell/commands/access_authority.hpp"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace tollen::shell {
namespace {

using context::CommandAccessTable;
using context::PermissionCatalogue;

const PermissionCatalogue& program_catalogue() {
    static const PermissionCatalogue catalogue = context::build_permission_catalogue();
    return catalogue;
}

const CommandAccessTable& program_table() {
    // Resolves the main-window capability against the catalogue once; every later test reads the
    // same table.
    static const CommandAccessTable table = [] {
        auto resolved = context::resolve_capability(context::main_window_capability(), program_catalogue());
        EXPECT_TRUE(resolved.has_value());
        return std::move(*resolved);
    }();
    return table;
}

const AccessAuthority& authority() {
    static const AccessAuthority built(program_catalogue(), program_table());
    return built;
}

// The shell's core services (no tray) and the program's three services; no URL opener.
const RegisteredServices& services() {
    // The set lacks "tray", "opener" and "channel", so commands of those services can only end in
    // MissingService here.
    static const RegisteredServices registered = {"app",     "event",  "image",  "menu", "path", "resources",
                                                  "webview", "window", "dialog", "fs",   "os"};
    return registered;
}

Caller main_window() {
    return Caller{.origin = CallerOrigin::local_page(), .window_label = "main", .webview_label = "main"};
}

// The table's keys, which are the full command keys of the form "plugin:<service>|<command>".
std::vector<std::string> granted_keys() {
    std::vector<std::string> keys;
    for (const auto& [key, grants] : program_table().grants) {
        keys.push_back(key);
    }
    return keys;
}

// These are the granted keys whose service is absent from `services()`.
bool unregistered_service(std::string_view key) {
    return key.starts_with("plugin:tray|") || key.starts_with("plugin:opener|");
}

TEST(AccessAuthority, AdmitsEveryGrantedCommandFromTheMainWindow) {
    // Pins the size of the grant list: any change to the program's grants must update this count
    // and the counts below.
    ASSERT_EQ(granted_keys().size(), 124u);
    for (const std::string& key : granted_keys()) {
        const auto admitted = authority().admit(key, main_window(), services());
        if (unregistered_service(key)) {
            continue;
        }
        ASSERT_TRUE(admitted.has_value()) << key << ": " << admitted.error().message;
        EXPECT_EQ(admitted->target, Admission::Target::Service);
        // Rebuilding the key from the admitted service and command shows that admit splits the key
        // at "plugin:" and "|" and keeps both parts unchanged.
        EXPECT_EQ(context::service_command_key(admitted->service, admitted->command), key);
        // All of the key's grants go with the call.
        EXPECT_EQ(admitted->grants, program_table().grants.at(key)) << key;
    }
    const auto write = authority().admit("plugin:fs|write_file", main_window(), services());
    ASSERT_TRUE(write.has_value());
    // A single key can carry several grants, and every one of them travels with the call.
    EXPECT_EQ(write->grants.size(), 9u);
}

TEST(AccessAuthority, RefusesEveryCommandFromAnyOtherCaller) {
    struct OtherCaller {
        const char* name;
        Caller caller;
    };
    // Labels are matched exactly and case-sensitively, with no prefix matching, and a remote
    // origin never counts as local, even when its address looks like the local one.
    const OtherCaller others[] = {
        {"window Main",
         {.origin = CallerOrigin::local_page(), .window_label = "Main", .webview_label = "Main"}},
        {"window main2",
         {.origin = CallerOrigin::local_page(), .window_label = "main2", .webview_label = "main2"}},
        {"window other",
         {.origin = CallerOrigin::local_page(), .window_label = "other", .webview_label = "other"}},
        {"empty labels", {.origin = CallerOrigin::local_page(), .window_label = "", .webview_label = ""}},
        // Grants name windows only: a web view labelled "main" in another window does not count.
        {"web view main in window other",
         {.origin = CallerOrigin::local_page(), .window_label = "other", .webview_label = "main"}},
        {"remote page in the main window",
         {.origin = CallerOrigin::remote_page("https://example.com/"),
          .window_label = "main",
          .webview_label = "main"}},
        {"remote page that names the local address",
         {.origin = CallerOrigin::remote_page("tollen://localhost/index.html"),
          .window_label = "main",
          .webview_label = "main"}},
    };
    for (const OtherCaller& other : others) {
        SCOPED_TRACE(other.name);
        for (const std::string& key : granted_keys()) {
            const auto refused = authority().admit(key, other.caller, services());
            ASSERT_FALSE(refused.has_value()) << key;
            EXPECT_EQ(refused.error().kind, AccessError::Kind::NotAllowed) << key;
            // The refusal message names the key that was refused.
            EXPECT_NE(refused.error().message.find(key), std::string::npos) << refused.error().message;
        }
    }
}

TEST(AccessAuthority, RefusesCommandsTheTableLacks) {
    // None of these keys are in the table, so each must be refused with exactly the standard
    // message, whatever the catalogue holds.
    for (const char* key :
         {// The catalogue has allowing entries for these, but the grant list does not name them.
          "plugin:os|hostname", "plugin:os|family", "plugin:os|exe_extension", "plugin:fs|size",
          "plugin:opener|open_path", "plugin:window|close", "plugin:app|app_hide",
          // Keys that name no service or no command of the table at all.
          "plugin:nosuch|thing", "plugin:dialog|Save", "plugin:dialog|save ", "plugin:", "plugin:fs",
          "plugin:fs|", "plugin:|write_file", "plugin:dialog|save|x", "plugin:channel|other"}) {
        const auto refused = authority().admit(key, main_window(), services());
        ASSERT_FALSE(refused.has_value()) << key;
        EXPECT_EQ(refused.error().kind, AccessError::Kind::NotAllowed) << key;
        // The refusal uses the same text as not_allowed_message.
        EXPECT_EQ(refused.error().message, not_allowed_message(key));
    }
}

// The access check runs before the check for a registered service. An allowed caller learns that
// the service is missing, while any other caller gets only NotAllowed.
TEST(AccessAuthority, UnregisteredServicesFailAfterTheTest) {
    int tested = 0;
    for (const std::string& key : granted_keys()) {
        if (!unregistered_service(key)) {
            continue;
        }
        ++tested;
        const auto missing = authority().admit(key, main_window(), services());
        ASSERT_FALSE(missing.has_value()) << key;
        EXPECT_EQ(missing.error().kind, AccessError::Kind::MissingService) << key;
        const std::string service = key.starts_with("plugin:tray|") ? "tray" : "opener";
        EXPECT_EQ(missing.error().message, missing_service_message(service));
        // The access test comes first: another window gets the not-allowed answer.
        const auto refused = authority().admit(
            key, Caller{.origin = CallerOrigin::local_page(), .window_label = "x", .webview_label = "x"},
            services());
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().kind, AccessError::Kind::NotAllowed);
    }
    // The 13 keys are the tray and opener keys among the 124.
    EXPECT_EQ(tested, 13);
}

// Names that are not in service-command form (no exact "plugin:" prefix; "Plugin:" with a capital
// does not count) go to the program's own handler without grants. This holds for every caller,
// even with no services registered.
TEST(AccessAuthority, OwnCommandsAreNeverTested) {
    const Caller callers[] = {
        main_window(),
        {.origin = CallerOrigin::local_page(), .window_label = "other", .webview_label = "other"},
        {.origin = CallerOrigin::remote_page("https://example.com/"),
         .window_label = "",
         .webview_label = ""},
    };
    for (const Caller& caller : callers) {
        for (const char* name :
             {"scan_media_file", "save_to_photos", "Plugin:fs|write_file", "unknown_command"}) {
            const auto admitted = authority().admit(name, caller, RegisteredServices{});
            ASSERT_TRUE(admitted.has_value()) << name;
            EXPECT_EQ(admitted->target, Admission::Target::OwnHandler);
            EXPECT_EQ(admitted->command, name);
            EXPECT_TRUE(admitted->grants.empty());
        }
    }
}

// The channel fetch command is admitted even for a remote page with unknown labels, and it is
// refused only when the "channel" service is not registered.
TEST(AccessAuthority, ChannelFetchIsNeverRefusedByTheTable) {
    const Caller stranger{.origin = CallerOrigin::remote_page("https://example.com/"),
                          .window_label = "x",
                          .webview_label = "y"};
    RegisteredServices with_channel = services();
    with_channel.insert("channel");
    const auto admitted = authority().admit(channel_fetch_command, stranger, with_channel);
    ASSERT_TRUE(admitted.has_value());
    EXPECT_EQ(admitted->service, "channel");
    const auto missing = authority().admit(channel_fetch_command, stranger, services());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, AccessError::Kind::MissingService);
}

// The file-scope items copy the "path" field and the kind of each allowed entry in the "fs" global
// scope, in the same order.
TEST(AccessAuthority, FileScopeItemsComeFromTheFileSystemGlobalScope) {
    const auto& items = authority().file_scope_items();
    const context::Scope* fs = authority().global_scope("fs");
    ASSERT_NE(fs, nullptr);
    ASSERT_EQ(items.size(), 36u);
    ASSERT_EQ(fs->allowed.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].pattern, fs->allowed[i].entry.at("path").get<std::string>());
        EXPECT_EQ(items[i].kind, fs->allowed[i].kind);
    }
    EXPECT_EQ(items[1], (ScopePathItem{.pattern = "$APPDATA/*", .kind = context::ScopeKind::Read}));
    EXPECT_EQ(items[15], (ScopePathItem{.pattern = "$DOWNLOAD/**", .kind = context::ScopeKind::Write}));
    EXPECT_EQ(items[35], (ScopePathItem{.pattern = "$RESOURCE/**", .kind = context::ScopeKind::Read}));
    EXPECT_EQ(authority().global_scope("opener")->allowed.size(), 4u);
    // A service whose global scope has no entries gives a null pointer.
    EXPECT_EQ(authority().global_scope("dialog"), nullptr);
}

// Tables the program does not build, to show the rules the access test applies to any table.
context::CommandGrant grant(context::GrantOrigin origin, std::vector<std::string> windows,
                            std::vector<std::string> webviews) {
    // Every label text is passed through LabelPattern::compile and dereferenced, so only patterns
    // that compile may be given.
    context::CommandGrant g;
    g.origin = std::move(origin);
    for (const auto& w : windows) {
        g.windows.push_back(*context::LabelPattern::compile(w));
    }
    for (const auto& w : webviews) {
        g.webviews.push_back(*context::LabelPattern::compile(w));
    }
    return g;
}

TEST(AccessAuthority, AppliesDenialsOriginsAndLabelPatternsOfAnyTable) {
    CommandAccessTable table;
    table.grants["plugin:svc|denied"] = {grant(context::LocalOrigin{}, {"*"}, {})};
    table.denials["plugin:svc|denied"] = {grant(context::LocalOrigin{}, {"nobody"}, {})};
    table.grants["plugin:svc|remote"] = {grant(
        context::RemoteOrigin{*context::LabelPattern::compile("https://*.example.com/*")}, {"main"}, {})};
    table.grants["plugin:svc|webview"] = {grant(context::LocalOrigin{}, {}, {"editor-*"})};
    table.grants["plugin:svc|mixed"] = {grant(context::LocalOrigin{}, {"main"}, {}),
                                        grant(context::LocalOrigin{}, {"*"}, {"tool"})};
    // An empty catalogue is enough here: admit decides from the table alone.
    const AccessAuthority custom({}, std::move(table));
    const RegisteredServices svc = {"svc"};
    auto admit = [&](std::string_view key, CallerOrigin origin, std::string_view window,
                     std::string_view webview) {
        return custom.admit(
            key, Caller{.origin = std::move(origin), .window_label = window, .webview_label = webview}, svc);
    };
    const auto local = CallerOrigin::local_page();

    // A denial outweighs a grant for every caller.
    EXPECT_FALSE(admit("plugin:svc|denied", local, "main", "main").has_value());

    // Remote grants admit matching addresses only, never local pages.
    EXPECT_TRUE(
        admit("plugin:svc|remote", CallerOrigin::remote_page("https://app.example.com/x"), "main", "m"));
    // The host does not match the "*.example.com" pattern.
    EXPECT_FALSE(admit("plugin:svc|remote", CallerOrigin::remote_page("https://example.org/x"), "main", "m"));
    // A local page does not satisfy a remote origin, even from the granted window.
    EXPECT_FALSE(admit("plugin:svc|remote", local, "main", "m"));

    // A web-view pattern admits by the web view's label.
    EXPECT_TRUE(admit("plugin:svc|webview", local, "any", "editor-1"));
    // A grant that names only web views ignores the window label, and "Editor-1" fails because
    // matching is case-sensitive.
    EXPECT_FALSE(admit("plugin:svc|webview", local, "editor-1", "Editor-1"));

    // Only the grants that match go with the call, in list order.
    const auto both = admit("plugin:svc|mixed", local, "main", "tool");
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->grants.size(), 2u);
    // Window "other" fails the first grant's "main" pattern. The second grant matches by its "*"
    // window and "tool" web view, which is why the one grant left names "tool".
    const auto one = admit("plugin:svc|mixed", local, "other", "tool");
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->grants.size(), 1u);
    EXPECT_EQ(one->grants.front().webviews.front().text(), "tool");
}

// With checks_own_commands set, plain names are also looked up in the table: one that is granted
// passes, and one missing from the table is refused.
TEST(AccessAuthority, TestsOwnCommandsOnlyWhenTheTableSaysSo) {
    CommandAccessTable table;
    table.checks_own_commands = true;
    table.grants["scan_media_file"] = {grant(context::LocalOrigin{}, {"main"}, {})};
    const AccessAuthority strict({}, std::move(table));
    EXPECT_TRUE(strict.admit("scan_media_file", main_window(), {}).has_value());
    const auto refused = strict.admit("save_to_photos", main_window(), {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, AccessError::Kind::NotAllowed);
}

// Arbitrary keys, labels and origins: nothing crashes, and a service command is admitted only if it is one
// of the 124 granted keys, called from the window "main" on a local page.
TEST(AccessAuthority, RandomCallsNeverGainMoreThanTheGrants) {
    // A fixed seed makes every run draw the same 5000 calls, so a failure can be reproduced.
    std::mt19937 random(20240531);
    const std::vector<std::string> keys = granted_keys();
    const std::set<std::string> granted(keys.begin(), keys.end());
    // A uniform index in [0, n - 1]; `n` must not be zero.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto random_text = [&](std::size_t max_length) {
        // The length is drawn from 0 to max_length, so empty texts also occur, and every byte
        // value, NUL included, may appear.
        std::string text(pick(max_length + 1), '\0');
        for (char& c : text) {
            c = static_cast<char>(pick(256));
        }
        return text;
    };
    auto mutate = [&](std::string text) {
        if (!text.empty()) {
            text[pick(text.size())] = static_cast<char>(pick(256));
        }
        return text;
    };
    // Near misses of "main": other case, a suffix, empty, the pattern characters "*" and "?", an
    // embedded NUL and a leading space. Only the exact "main" may pass, so caller labels are never
    // read as patterns.
    const std::vector<std::string> labels = {
        "main", "Main", "main2", "", "*", "ma?n", std::string("main\0x", 6), " main"};
    for (int round = 0; round < 5000; ++round) {
        std::string key;
        // Keys come from six sources: a granted key, a granted key with one byte changed, random
        // text after "plugin:" or "plugin:os|", wholly random text, and a granted key with up to
        // two random bytes appended.
        switch (pick(6)) {
            case 0:
                key = keys[pick(keys.size())];
                break;
            case 1:
                key = mutate(keys[pick(keys.size())]);
                break;
            case 2:
                key = "plugin:" + random_text(12);
                break;
            case 3:
                key = "plugin:os|" + random_text(6);
                break;
            case 4:
                key = random_text(20);
                break;
            default:
                key = keys[pick(keys.size())] + random_text(2);
                break;
        }
        const std::string window = pick(3) == 0 ? random_text(8) : labels[pick(labels.size())];
        const std::string webview = pick(3) == 0 ? random_text(8) : labels[pick(labels.size())];
        const CallerOrigin origin = pick(2) == 0 ? CallerOrigin::local_page()
                                                 : CallerOrigin::remote_page("https://" + random_text(10));
        const Caller caller{.origin = origin, .window_label = window, .webview_label = webview};

        const auto result = authority().admit(key, caller, services());
        // A key outside service-command form always goes to the own handler, whatever the caller.
        if (!context::is_service_command_name(key)) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->target, Admission::Target::OwnHandler);
            continue;
        }
        // The only callers that may pass are a granted key from the exact window "main" on a local
        // page.
        const bool may_pass = granted.contains(key) && window == "main" && origin.local;
        if (result.has_value()) {
            ASSERT_TRUE(may_pass) << "admitted " << key << " for window '" << window << "'";
            EXPECT_EQ(result->target, Admission::Target::Service);
            EXPECT_FALSE(result->grants.empty());
        } else if (may_pass) {
            EXPECT_EQ(result.error().kind, AccessError::Kind::MissingService) << key;
        } else {
            EXPECT_EQ(result.error().kind, AccessError::Kind::NotAllowed) << key;
        }
    }
}

TEST(AccessAuthority, MayBeAskedFromSeveralThreadsAtOnce) {
    const std::vector<std::string> keys = granted_keys();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // Offsets of 31 per thread make the four threads walk the keys from different
                // starting points at the same time.
                const std::string& key = keys[static_cast<std::size_t>(i + t * 31) % keys.size()];
                // Every other call comes from window "other", which must always be refused.
                const bool from_main = (i % 2) == 0;
                const Caller caller{.origin = CallerOrigin::local_page(),
                                    .window_label = from_main ? "main" : "other",
                                    .webview_label = "main"};
                const auto result = authority().admit(key, caller, services());
                const bool expected = from_main && !unregistered_service(key);
                if (result.has_value() != expected) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tollen::shell
