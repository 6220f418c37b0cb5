#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "context/label_pattern.hpp"
#include "context/permissions.hpp"
#include "context/settings.hpp"

namespace tollen::context {

// Command keys. A service command is keyed "plugin:<service>|<command>"; the program's own commands are
// keyed by their bare names. Every name that begins with "plugin:" is a service command (a malformed one is
// simply a key that no grant names), and no bare name the own-command handler answers begins with it, so
// the two kinds can never be taken for one another.
inline constexpr std::string_view service_command_prefix = "plugin:";
inline constexpr char service_command_separator = '|';

[[nodiscard]] std::string service_command_key(std::string_view service, std::string_view command);
[[nodiscard]] bool is_service_command_name(std::string_view name);

struct ServiceCommand {
    std::string_view service;
    std::string_view command;
};
// The service and command of a well-formed service key; none for a bare name or a malformed key.
[[nodiscard]] std::optional<ServiceCommand> parse_service_command_key(std::string_view key);

// Whether a scope item admits the writing commands of its service or only the reading ones.
enum class ScopeKind : std::uint8_t { Read, Write };

struct MarkedScopeEntry {
    ScopeEntry entry;
    ScopeKind kind = ScopeKind::Read;

    bool operator==(const MarkedScopeEntry&) const = default;
};

struct Scope {
    std::vector<MarkedScopeEntry> allowed;
    std::vector<MarkedScopeEntry> denied;

    bool operator==(const Scope&) const = default;
};

// A grant admits pages the shell serves from the embedded assets (local), or pages whose address matches
// a pattern (remote).
struct LocalOrigin {
    bool operator==(const LocalOrigin&) const = default;
};
struct RemoteOrigin {
    LabelPattern url;
    bool operator==(const RemoteOrigin&) const = default;
};
using GrantOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
    GrantOrigin origin = LocalOrigin{};
    std::vector<LabelPattern> windows;
    std::vector<LabelPattern> webviews;
    std::optional<std::uint64_t> scope_id;

    bool operator==(const CommandGrant&) const = default;
};

struct CommandAccessTable {
    OrderedMap<std::vector<CommandGrant>> grants;
    OrderedMap<std::vector<CommandGrant>> denials;
    std::map<std::uint64_t, Scope> command_scopes;
    OrderedMap<Scope> global_scopes;  // by service short name
    bool checks_own_commands = false;

    bool operator==(const CommandAccessTable&) const = default;
};

// What the page is granted: permissions (references "<table key>:<identifier>") for windows and web views
// whose labels match the patterns, on local pages.
struct Capability {
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::vector<std::string> permissions;
};

struct ResolveError {
    std::string reason;
};

// The program's one capability: its grant list for the main window.
[[nodiscard]] Capability main_window_capability(
    std::string_view window_pattern = settings::main_window_label);

// Resolves a capability against the catalogue: groups are expanded recursively into entries, every
// allowed (denied) command gets one grant (denial) per entry that names it, and entries with scope items
// only add them to their service's global scope, marked with the kind of the group they stem from.
// Fails on a label pattern that does not compile or a reference that names nothing.
[[nodiscard]] std::expected<CommandAccessTable, ResolveError> resolve_capability(
    const Capability& capability, const PermissionCatalogue& catalogue);

}  // namespace tollen::context
