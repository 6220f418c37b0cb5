#pragma once

// Kept from the other platform's file service: the commands of the file service that this program does
// not build. Its permission tables grant some of them, so a page could call them; they pass the access
// test like any other command and are answered "command … is not available in this program" rather than
// with the missing-command error. Acts on no Linux path: the page calls none of them.

#include <algorithm>
#include <array>
#include <string_view>

#include "shell/commands/command.hpp"

namespace tollen::shell {

inline constexpr std::array<std::string_view, 23> unbuilt_file_commands = {
    "copy_file",
    "create",
    "exists",
    "fstat",
    "ftruncate",
    "lstat",
    "mkdir",
    "open",
    "read",
    "read_dir",
    "read_file",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "remove",
    "rename",
    "seek",
    "stat",
    "truncate",
    "unwatch",
    "watch",
    "write",
    "write_text_file",
};

[[nodiscard]] inline bool is_unbuilt_file_command(std::string_view command) {
    return std::ranges::find(unbuilt_file_commands, command) != unbuilt_file_commands.end();
}

// The answer to an unbuilt command.
[[nodiscard]] inline CommandReply unbuilt_command_reply(const CommandRequest& request) {
    return CommandReply::error("command " + request.name + " is not available in this program");
}

}  // namespace tollen::shell
