/*
 * Builds the main window's list of permission references and resolves a capability against the
 * permission catalogue into a CommandAccessTable, plus the helpers that build and parse service
 * command keys. Resolver expands each reference recursively into catalogue entries: a direct
 * entry, a named group, or the table's default group. Members that carry the key joiner lead into
 * other tables. Each group marks the scope items it produced as read or write, depending on
 * whether any entry below it allows a command listed in the file-system write-everything bundle.
 * resolve_capability first expands every reference, then turns each resolved entry into
 * per-command grants, denials and scopes.
 */
#include "context/command_access.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace tollen::context {
namespace {

// The program's grant list for its one window, in this order of kinds.
std::vector<std::string> main_window_permissions() {
    std::vector<std::string> permissions;
    // Each grant is the reference text for one table and identifier, appended in call order;
    // resolve_capability expands the references in this same order, which also sets the order of
    // grants and scope ids.
    auto grant = [&](std::string_view table, std::string_view identifier) {
        permissions.push_back(permission_reference_text(table, identifier));
    };
    // The core set's default group stands for the default groups of the core services.
    grant(permission_names::core_set, permission_names::default_group);
    grant(service_names::dialog, permission_names::default_group);
    grant(service_names::opener, permission_names::default_group);
    // Not the OS-information default group: it would also allow exe_extension and family.
    for (std::string_view command : {"arch", "locale", "os_type", "platform", "version"}) {
        grant(service_names::os, allow_identifier(command));
    }
    // Four folders times four groups gives sixteen file-system references, for example
    // "allow-download-write-recursive".
    for (std::string_view folder : {"appdata", "download", "picture", "document"}) {
        for (std::string_view group : {"read", "write", "read-recursive", "write-recursive"}) {
            grant(service_names::fs, "allow-" + std::string(folder) + "-" + std::string(group));
        }
    }
    for (std::string_view group : {"read", "read-recursive"}) {
        grant(service_names::fs, "allow-resource-" + std::string(group));
    }
    // Nine file-system commands are granted singly, on top of the folder and resource groups
    // above.
    for (std::string_view command : {"copy_file", "create", "exists", "mkdir", "read_dir", "read_file",
                                     "remove", "rename", "write_file"}) {
        grant(service_names::fs, allow_identifier(command));
    }
    return permissions;
}

// One entry reached by expanding the grant list, with the kind its scope items take.
struct ResolvedEntry {
    std::string_view service;
    // Points into the catalogue's own map, so it stays valid only while that catalogue is alive;
    // within resolve_capability it is.
    const PermissionEntry* entry;
    // Empty for an entry named directly; an enclosing group fills it in, and resolve_capability
    // reads a still-empty kind as Read.
    std::optional<ScopeKind> kind;
};

class Resolver {
public:
    // Collects the commands that count as writing, taken from the file-system table's
    // write-everything bundle. If either the table or the bundle is absent, the set stays empty
    // and every scope item comes out Read.
    explicit Resolver(const PermissionCatalogue& catalogue) : catalogue_(catalogue) {
        const auto fs = catalogue.find(service_names::fs);
        if (fs != catalogue.end()) {
            const auto bundle = fs->second.entries.find(file_system_bundles::write_everything);
            if (bundle != fs->second.entries.end()) {
                writing_commands_.insert(bundle->second.allowed_commands.begin(),
                                         bundle->second.allowed_commands.end());
            }
        }
    }

    std::expected<void, ResolveError> expand_reference(std::string_view text,
                                                       std::vector<ResolvedEntry>& out) {
        const auto reference = parse_permission_reference(text);
        if (!reference) {
            return fail("malformed permission reference \"" + std::string(text) + "\"");
        }
        const auto table = catalogue_.find(reference->table_key);
        if (table == catalogue_.end()) {
            return fail("no permission table \"" + std::string(reference->table_key) + "\"");
        }
        // Looks up the identifier in the table the reference named, using the catalogue's own key
        // string for that table.
        return expand(table->first, table->second, reference->identifier, out);
    }

private:
    static std::unexpected<ResolveError> fail(std::string reason) {
        return std::unexpected(ResolveError{.reason = std::move(reason)});
    }

    // Expands one identifier of a table: an entry, a named group, or the default group.
    std::expected<void, ResolveError> expand(const std::string& table_key, const PermissionTable& table,
                                             std::string_view identifier, std::vector<ResolvedEntry>& out) {
        // Entries are looked up before groups, so an identifier that names both resolves to the
        // entry.
        if (const auto entry = table.entries.find(identifier); entry != table.entries.end()) {
            out.push_back(
                ResolvedEntry{.service = service_of_table(table_key), .entry = &entry->second, .kind = {}});
            return {};
        }
        const PermissionGroup* group = nullptr;
        // The default identifier picks the table's default group only when the table has one;
        // otherwise it falls through to the named-group lookup.
        if (identifier == permission_names::default_group && table.default_group) {
            group = &*table.default_group;
        } else if (const auto named = table.groups.find(identifier); named != table.groups.end()) {
            group = &named->second;
        }
        if (group == nullptr) {
            return fail("no permission \"" + std::string(identifier) + "\" in table \"" + table_key + "\"");
        }
        const std::string path = permission_reference_text(table_key, identifier);
        // expanding_ holds the groups on the current expansion path, so a group that reaches
        // itself fails. The same group reached along two separate paths is expanded twice and
        // yields duplicate entries.
        if (!expanding_.insert(path).second) {
            return fail("permission group \"" + path + "\" contains itself");
        }
        // Marks where this group's output begins, so the writing check and the kind marking below
        // cover only what this group produced, nested groups included.
        const std::size_t first = out.size();
        for (const std::string& member : group->members) {
            // A member that carries the joiner names a permission of another table (the core set's
            // members); any other member names one of the same table.
            const auto result = member.find(permission_names::key_joiner) != std::string::npos
                                    ? expand_reference(member, out)
                                    : expand(table_key, table, member, out);
            if (!result) {
                return result;
            }
        }
        // Removed after a successful expansion so that sibling references may reach the same group
        // again.
        expanding_.erase(path);
        // Scope items take the kind of the innermost group they stem from: write when that group allows a
        // command that changes the disk.
        const bool writes = std::any_of(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                        [&](const ResolvedEntry& resolved) { return is_writing(resolved); });
        // Only kinds still unset are filled, so an inner group's marking wins. Suppose group G
        // holds an entry allowing a writing command and an inner group H holding a scope-only
        // entry; H marks that entry Read first, and G's Write leaves it alone.
        for (auto it = out.begin() + static_cast<std::ptrdiff_t>(first); it != out.end(); ++it) {
            if (!it->kind) {
                it->kind = writes ? ScopeKind::Write : ScopeKind::Read;
            }
        }
        return {};
    }

    // Only file-system entries can be writing. Their allowed commands are checked against the
    // write-everything set; denied commands are not looked at.
    [[nodiscard]] bool is_writing(const ResolvedEntry& resolved) const {
        if (resolved.service != service_names::fs) {
            return false;
        }
        return std::any_of(resolved.entry->allowed_commands.begin(), resolved.entry->allowed_commands.end(),
                           [&](const std::string& command) { return writing_commands_.contains(command); });
    }

    const PermissionCatalogue& catalogue_;
    std::set<std::string, std::less<>> writing_commands_;
    std::set<std::string, std::less<>> expanding_;
};

// Compiles all patterns or none: the first one that fails ends the call, with a reason that quotes
// the pattern text.
std::expected<std::vector<LabelPattern>, ResolveError> compile_all(const std::vector<std::string>& texts) {
    std::vector<LabelPattern> patterns;
    patterns.reserve(texts.size());
    for (const std::string& text : texts) {
        auto pattern = LabelPattern::compile(text);
        if (!pattern) {
            return std::unexpected(ResolveError{.reason = "label pattern \"" + text +
                                                          "\" does not compile: " + pattern.error().reason});
        }
        patterns.push_back(std::move(*pattern));
    }
    return patterns;
}

// An absent list yields no items; each present item is copied with the given kind.
std::vector<MarkedScopeEntry> marked(const std::optional<std::vector<ScopeEntry>>& items, ScopeKind kind) {
    std::vector<MarkedScopeEntry> out;
    if (items) {
        for (const ScopeEntry& item : *items) {
            out.push_back(MarkedScopeEntry{.entry = item, .kind = kind});
        }
    }
    return out;
}

void append(std::vector<MarkedScopeEntry>& to, std::vector<MarkedScopeEntry> items) {
    std::move(items.begin(), items.end(), std::back_inserter(to));
}

}  // namespace

// For example, service "fs" and command "read_file" give "plugin:fs|read_file".
std::string service_command_key(std::string_view service, std::string_view command) {
    std::string key(service_command_prefix);
    key += service;
    key += service_command_separator;
    key += command;
    return key;
}

bool is_service_command_name(std::string_view name) {
    return name.starts_with(service_command_prefix);
}

std::optional<ServiceCommand> parse_service_command_key(std::string_view key) {
    if (!is_service_command_name(key)) {
        return std::nullopt;
    }
    const std::string_view rest = key.substr(service_command_prefix.size());
    const auto separator = rest.find(service_command_separator);
    // Rejects a key with no separator, an empty service, an empty command or a second separator:
    // "plugin:fs|read_file" yields fs and read_file, and "plugin:a|b|c" yields none.
    if (separator == std::string_view::npos || separator == 0 || separator + 1 == rest.size() ||
        rest.find(service_command_separator, separator + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    // Both views point into key, so the caller must keep key alive while it uses them.
    return ServiceCommand{.service = rest.substr(0, separator), .command = rest.substr(separator + 1)};
}

// One window pattern and no web-view patterns, so every grant made from this capability carries an
// empty web-view list.
Capability main_window_capability(std::string_view window_pattern) {
    return Capability{
        .windows = {std::string(window_pattern)}, .webviews = {}, .permissions = main_window_permissions()};
}

std::expected<CommandAccessTable, ResolveError> resolve_capability(const Capability& capability,
                                                                   const PermissionCatalogue& catalogue) {
    // All references are expanded before the table is built, so a reference that names nothing
    // fails before any grant is made.
    Resolver resolver(catalogue);
    std::vector<ResolvedEntry> entries;
    for (const std::string& permission : capability.permissions) {
        if (auto expanded = resolver.expand_reference(permission, entries); !expanded) {
            return std::unexpected(expanded.error());
        }
    }

    CommandAccessTable table;
    // Every grant gets its own freshly compiled label patterns.
    auto make_grant =
        [&](std::optional<std::uint64_t> scope_id) -> std::expected<CommandGrant, ResolveError> {
        auto windows = compile_all(capability.windows);
        if (!windows) {
            return std::unexpected(windows.error());
        }
        auto webviews = compile_all(capability.webviews);
        if (!webviews) {
            return std::unexpected(webviews.error());
        }
        return CommandGrant{.origin = LocalOrigin{},
                            .windows = std::move(*windows),
                            .webviews = std::move(*webviews),
                            .scope_id = scope_id};
    };

    // Scope ids count up from zero in entry order. Only entries with both commands and scope items
    // take one, and all of that entry's grants and denials share it.
    std::uint64_t next_scope_id = 0;
    for (const ResolvedEntry& resolved : entries) {
        const PermissionEntry& entry = *resolved.entry;
        const ScopeKind kind = resolved.kind.value_or(ScopeKind::Read);
        const bool has_commands = !entry.allowed_commands.empty() || !entry.denied_commands.empty();
        const bool has_scope = entry.allowed_scope.has_value() || entry.denied_scope.has_value();
        // An entry with scope items but no commands merges them into its service's global scope.
        // An entry with neither adds nothing.
        if (!has_commands) {
            if (has_scope) {
                // operator[] creates the service's global scope the first time that service is
                // met.
                Scope& scope = table.global_scopes[std::string(resolved.service)];
                append(scope.allowed, marked(entry.allowed_scope, kind));
                append(scope.denied, marked(entry.denied_scope, kind));
            }
            continue;
        }
        std::optional<std::uint64_t> scope_id;
        if (has_scope) {
            scope_id = next_scope_id++;
            table.command_scopes.emplace(*scope_id, Scope{.allowed = marked(entry.allowed_scope, kind),
                                                          .denied = marked(entry.denied_scope, kind)});
        }
        for (const std::string& command : entry.allowed_commands) {
            auto grant = make_grant(scope_id);
            if (!grant) {
                return std::unexpected(grant.error());
            }
            // One grant per entry that names the command, so duplicate expansions show up as
            // repeated grants under the same key.
            table.grants[service_command_key(resolved.service, command)].push_back(std::move(*grant));
        }
        for (const std::string& command : entry.denied_commands) {
            auto denial = make_grant(scope_id);
            if (!denial) {
                return std::unexpected(denial.error());
            }
            table.denials[service_command_key(resolved.service, command)].push_back(std::move(*denial));
        }
    }
    table.checks_own_commands = false;
    return table;
}

}  // namespace tollen::context
