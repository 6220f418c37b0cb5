#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollen::context {

// Every map of the permission model orders its keys byte by byte (std::less on std::string compares as
// unsigned bytes; a key that is a prefix of another sorts first). The transparent comparator lets readers
// look up by string_view.
template <typename Value>
using OrderedMap = std::map<std::string, Value, std::less<>>;

// One scope item: a JSON-like value. Objects keep their keys in byte order, like every map here. Every
// item of this program is an object with the single key "path" or "url".
using ScopeEntry = nlohmann::json;

// One grantable permission of a service.
struct PermissionEntry {
    std::optional<std::uint64_t> format_version;
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::vector<ScopeEntry>> allowed_scope;
    std::optional<std::vector<ScopeEntry>> denied_scope;
    std::optional<std::vector<std::uint8_t>> platforms;

    bool operator==(const PermissionEntry&) const = default;
};

// A bundle of permissions: members name entries or named groups of the same table; in the core set they
// name the default groups of other tables instead (see permission_reference).
struct PermissionGroup {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;

    bool operator==(const PermissionGroup&) const = default;
};

// The permissions of one namespace (one service, or the core set).
struct PermissionTable {
    std::optional<PermissionGroup> default_group;
    OrderedMap<PermissionEntry> entries;
    OrderedMap<PermissionGroup> groups;
    std::optional<nlohmann::json> global_scope_schema;

    bool operator==(const PermissionTable&) const = default;
};

// Table key -> table.
using PermissionCatalogue = OrderedMap<PermissionTable>;

// How permissions and tables are named.
namespace permission_names {
inline constexpr std::string_view core_set = "core";
inline constexpr char key_joiner = ':';
inline constexpr std::string_view default_group = "default";
inline constexpr std::string_view allow_prefix = "allow-";
inline constexpr std::string_view deny_prefix = "deny-";
}  // namespace permission_names

// Short names of the host services: they file the service's table in the catalogue (core services under
// "core:<name>") and name the service in its command keys.
namespace service_names {
inline constexpr std::string_view app = "app";
inline constexpr std::string_view event = "event";
inline constexpr std::string_view image = "image";
inline constexpr std::string_view menu = "menu";
inline constexpr std::string_view path = "path";
inline constexpr std::string_view resources = "resources";
inline constexpr std::string_view tray = "tray";
inline constexpr std::string_view webview = "webview";
inline constexpr std::string_view window = "window";
inline constexpr std::string_view dialog = "dialog";
inline constexpr std::string_view fs = "fs";
inline constexpr std::string_view opener = "opener";
inline constexpr std::string_view os = "os";
}  // namespace service_names

// "allow-" / "deny-" followed by the command with every underscore written as a hyphen.
[[nodiscard]] std::string allow_identifier(std::string_view command);
[[nodiscard]] std::string deny_identifier(std::string_view command);

// "core:<service>" for a core service.
[[nodiscard]] std::string core_table_key(std::string_view service);
// The service a table belongs to ("core:window" -> "window", "fs" -> "fs"); empty for the core set.
[[nodiscard]] std::string_view service_of_table(std::string_view table_key);

// A permission named across tables: "<table key>:<identifier>", split at the last joiner.
struct PermissionReference {
    std::string_view table_key;
    std::string_view identifier;
};
[[nodiscard]] std::string permission_reference_text(std::string_view table_key, std::string_view identifier);
[[nodiscard]] std::optional<PermissionReference> parse_permission_reference(std::string_view text);

// Every table of the program, built by its construction rule from command lists and default-group lists.
[[nodiscard]] PermissionCatalogue build_permission_catalogue();

// Identifiers of the file-system table's command bundles that other parts of the program name.
namespace file_system_bundles {
// The commands that change the disk; a compiled file-scope item admits them only when it stems from a
// write group.
inline constexpr std::string_view write_everything = "write-everything";
}  // namespace file_system_bundles

}  // namespace tollen::context
