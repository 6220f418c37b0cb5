/*
 * Lists, from the command grants, the file service's commands that have at least one grant and are
 * not among the built ones.
 */
#include "shell/platform_rules/unbuilt_file_commands.hpp"

#include <algorithm>

#include "context/permissions.hpp"

namespace tollen::shell {

std::vector<std::string> unbuilt_file_commands(const context::CommandAccessTable& access,
                                               std::span<const std::string_view> built) {
    std::vector<std::string> unbuilt;
    for (const auto& [key, grants] : access.grants) {
        const auto parsed = context::parse_service_command_key(key);
        // Skipped: keys that do not parse, keys of another service, keys with an empty grant list,
        // and commands already built.
        if (!parsed || parsed->service != context::service_names::fs || grants.empty() ||
            std::ranges::find(built, parsed->command) != built.end()) {
            continue;
        }
        unbuilt.emplace_back(parsed->command);
    }
    return unbuilt;
}

}  // namespace tollen::shell
