#pragma once

// Kept because the other platform's file service has commands that the program's grants admit; no Linux
// path acts on them: the page calls none of them, and each is answered "command … is not available in
// this program" rather than with the missing-command error.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/command_access.hpp"
#include "shell/commands/command.hpp"

namespace tollen::shell {

// The file service's commands that `access` grants ("plugin:fs|<command>"), less `built`, in the order of
// their names. Taken from the grants, so that the list follows the permission tables: a command the grants do
// not admit (the table's `size`, which only groups the program does not grant allow) is refused by the
// access test before the service sees it, and needs no answer here.
[[nodiscard]] std::vector<std::string> unbuilt_file_commands(const context::CommandAccessTable& access,
                                                             std::span<const std::string_view> built);

// The answer to an unbuilt command.
[[nodiscard]] inline CommandReply unbuilt_command_reply(const CommandRequest& request) {
    return CommandReply::error("command " + request.name + " is not available in this program");
}

}  // namespace tollen::shell
