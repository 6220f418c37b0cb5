#pragma once

// The shell's access authority: the test that every page call of a service command passes before its
// service sees it, and the compiled part of the file-system scope.
//
// Command names as the page sends them come in two kinds (see context/command_access.hpp):
//   - service commands, keyed "plugin:<service>|<command>" (e.g. "plugin:fs|write_file"); every name that
//     begins with "plugin:" is one, even a malformed one, so a page cannot reach the program's own handler
//     with it;
//   - the program's own commands, keyed by their bare names ("scan_media_file"), never tested unless the
//     table checks own commands (it does not in this program).
//
// The authority is immutable after construction and keeps no caches, so `admit` and every accessor may
// be called from any thread at the same time without a lock.

#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "context/command_access.hpp"
#include "context/permissions.hpp"

namespace tollen::shell {

// The page that sent a call: one of the shell's own pages served from the embedded assets (local), or any
// other address (remote).
struct CallerOrigin {
    bool local = true;
    std::string url;  // the page's address when remote

    [[nodiscard]] static CallerOrigin local_page() { return {.local = true, .url = {}}; }
    [[nodiscard]] static CallerOrigin remote_page(std::string address) {
        return {.local = false, .url = std::move(address)};
    }
};

struct Caller {
    CallerOrigin origin;
    std::string_view window_label;
    std::string_view webview_label;
};

// Short names of the services registered with the shell (the core services and the program's own).
using RegisteredServices = std::set<std::string, std::less<>>;

struct AccessError {
    enum class Kind {
        NotAllowed,      // the access table does not allow the command for this caller
        MissingService,  // allowed, but no service of that name is registered
    };
    Kind kind;
    std::string message;
};

// Where an admitted call goes, and the grants that allowed it (in the table's order; empty for the
// program's own commands and for the channel-data fetch).
struct Admission {
    enum class Target { OwnHandler, Service };
    Target target = Target::OwnHandler;
    std::string service;  // for Target::Service
    std::string command;  // the service's command, or the bare name for the own handler
    std::vector<context::CommandGrant> grants;
};

// One path item of the compiled file-system scope: a pattern such as "$DOWNLOAD/**" and whether it
// admits the writing commands.
struct ScopePathItem {
    std::string pattern;
    context::ScopeKind kind = context::ScopeKind::Read;

    bool operator==(const ScopePathItem&) const = default;
};

// The shell's own command that fetches channel data: never refused by the table (it still needs a
// registered "channel" service to be carried out).
inline constexpr std::string_view channel_fetch_command = "plugin:channel|fetch";

// Error texts of the access test.
[[nodiscard]] std::string not_allowed_message(std::string_view command_key);
[[nodiscard]] std::string missing_service_message(std::string_view service);

class AccessAuthority {
public:
    AccessAuthority(context::PermissionCatalogue catalogue, context::CommandAccessTable table);

    // The access test of one page call, by the name the page sent:
    // 1. a bare name goes to the own handler untested (unless the table checks own commands);
    // 2. a key the denials hold is refused;
    // 3. otherwise the key's grants are kept whose origin matches the caller's and whose web-view or
    //    window patterns match its labels; none kept (or no grants at all) -> NotAllowed naming the key;
    // 4. an allowed key whose service is not in `services` -> MissingService naming the service.
    [[nodiscard]] std::expected<Admission, AccessError> admit(std::string_view command_name,
                                                              const Caller& caller,
                                                              const RegisteredServices& services) const;

    // The compiled path items of the file-system service's global scope, in stored order.
    [[nodiscard]] const std::vector<ScopePathItem>& file_scope_items() const { return file_scope_items_; }
    // A service's global scope (by short name), or null.
    [[nodiscard]] const context::Scope* global_scope(std::string_view service) const;

    [[nodiscard]] const context::PermissionCatalogue& catalogue() const { return catalogue_; }
    [[nodiscard]] const context::CommandAccessTable& table() const { return table_; }

private:
    [[nodiscard]] std::vector<context::CommandGrant> kept_grants(std::string_view key,
                                                                 const Caller& caller) const;

    context::PermissionCatalogue catalogue_;
    context::CommandAccessTable table_;
    std::vector<ScopePathItem> file_scope_items_;
};

}  // namespace tollen::shell
