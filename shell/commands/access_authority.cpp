/*
 * Decides where a page call goes and whether the table allows it. admit sends bare names to the
 * own handler, tested only when the table checks own commands. Service keys go through
 * kept_grants, then key parsing, then the registered-service check; the channel fetch key skips
 * only the grant test. The constructor builds the file-system path items from the table once,
 * which relies on table_ being declared, and so initialised, before file_scope_items_.
 */
#include "shell/commands/access_authority.hpp"

#include <algorithm>
#include <utility>

namespace tollen::shell {
namespace {

bool any_matches(const std::vector<context::LabelPattern>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [label](const auto& pattern) { return pattern.matches(label); });
}

// A local grant matches only local callers. Any other grant origin is read as remote and matches
// only a remote caller whose address fits its URL pattern.
bool origin_matches(const context::GrantOrigin& origin, const CallerOrigin& caller) {
    if (std::holds_alternative<context::LocalOrigin>(origin)) {
        return caller.local;
    }
    return !caller.local && std::get<context::RemoteOrigin>(origin).url.matches(caller.url);
}

// Takes from the fs global scope each allowed item that is an object with a string "path", keeping
// its kind. Other items are skipped, and with no fs scope the list is empty.
std::vector<ScopePathItem> path_items(const context::CommandAccessTable& table) {
    std::vector<ScopePathItem> items;
    const auto scope = table.global_scopes.find(context::service_names::fs);
    if (scope == table.global_scopes.end()) {
        return items;
    }
    for (const auto& item : scope->second.allowed) {
        const auto path = item.entry.find("path");
        if (item.entry.is_object() && path != item.entry.end() && path->is_string()) {
            items.push_back(ScopePathItem{.pattern = path->get<std::string>(), .kind = item.kind});
        }
    }
    return items;
}

std::unexpected<AccessError> refuse(AccessError::Kind kind, std::string message) {
    return std::unexpected(AccessError{.kind = kind, .message = std::move(message)});
}

}  // namespace

std::string not_allowed_message(std::string_view command_key) {
    return "command " + std::string(command_key) + " not allowed by the command access table";
}

std::string missing_service_message(std::string_view service) {
    return "service " + std::string(service) + " not found";
}

AccessAuthority::AccessAuthority(context::PermissionCatalogue catalogue, context::CommandAccessTable table)
    : catalogue_(std::move(catalogue)), table_(std::move(table)), file_scope_items_(path_items(table_)) {}

const context::Scope* AccessAuthority::global_scope(std::string_view service) const {
    const auto scope = table_.global_scopes.find(service);
    return scope == table_.global_scopes.end() ? nullptr : &scope->second;
}

std::vector<context::CommandGrant> AccessAuthority::kept_grants(std::string_view key,
                                                                const Caller& caller) const {
    std::vector<context::CommandGrant> kept;
    // Denials outweigh grants, whoever calls.
    if (table_.denials.contains(key)) {
        return kept;
    }
    const auto grants = table_.grants.find(key);
    if (grants == table_.grants.end()) {
        return kept;
    }
    // A grant is kept when its origin fits and either its web-view patterns or its window patterns
    // match a label; an empty pattern list matches nothing.
    for (const auto& grant : grants->second) {
        if (!origin_matches(grant.origin, caller.origin)) {
            continue;
        }
        if (any_matches(grant.webviews, caller.webview_label) ||
            any_matches(grant.windows, caller.window_label)) {
            kept.push_back(grant);
        }
    }
    return kept;
}

std::expected<Admission, AccessError> AccessAuthority::admit(std::string_view command_name,
                                                             const Caller& caller,
                                                             const RegisteredServices& services) const {
    if (!context::is_service_command_name(command_name)) {
        Admission own{.target = Admission::Target::OwnHandler,
                      .service = {},
                      .command = std::string(command_name),
                      .grants = {}};
        if (table_.checks_own_commands) {
            own.grants = kept_grants(command_name, caller);
            if (own.grants.empty()) {
                return refuse(AccessError::Kind::NotAllowed, not_allowed_message(command_name));
            }
        }
        return own;
    }

    std::vector<context::CommandGrant> grants;
    // The channel fetch key is never refused here and carries no grants, but it still has to parse
    // and name a registered service.
    if (command_name != channel_fetch_command) {
        grants = kept_grants(command_name, caller);
        if (grants.empty()) {
            return refuse(AccessError::Kind::NotAllowed, not_allowed_message(command_name));
        }
    }
    // Only well-formed keys can carry grants; the channel fetch key is well-formed too.
    const auto parsed = context::parse_service_command_key(command_name);
    // A prefixed name that fails to parse is refused like a disallowed one, so it never falls
    // through to the own handler.
    if (!parsed) {
        return refuse(AccessError::Kind::NotAllowed, not_allowed_message(command_name));
    }
    // Checked last, so a call that is disallowed and whose service is also missing is reported as
    // NotAllowed.
    if (!services.contains(parsed->service)) {
        return refuse(AccessError::Kind::MissingService, missing_service_message(parsed->service));
    }
    return Admission{.target = Admission::Target::Service,
                     .service = std::string(parsed->service),
                     .command = std::string(parsed->command),
                     .grants = std::move(grants)};
}

}  // namespace tollen::shell
