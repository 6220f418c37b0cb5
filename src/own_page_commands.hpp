#pragma once

// The program's own commands that only its own page may call: the photo path ("photo_piece",
// "convert_photo", "save_held_file", "write_held_file", "drop_held_file"). The access test never sees a bare
// command name, so these pass one gate here instead: a call from any page but the program's own is refused
// before a command sees it, and each command is one row of a table. The phone builds' two commands
// (platform_rules/phone_commands.hpp) are not among them: those answer every page alike.

#include <span>
#include <string_view>

#include "shell/commands/command.hpp"
#include "shell/files/file_scope.hpp"
#include "shell/task_runtime.hpp"

namespace tollen::host {

class HeldFiles;
class SentPhotos;
struct PhotoWork;

// What an admitted command works with.
struct OwnPageEnvironment {
    shell::TaskRuntime& tasks;
    // The files kept for the calling page, in its session: a task that uses them keeps the request, which
    // keeps the session.
    HeldFiles& held;
    // The photos the calling page is sending in pieces, in its session as well.
    SentPhotos& sent;
    // Where photos are converted: not on `tasks`, which dialogs and writes need.
    PhotoWork& photos;
    // The paths the file commands may write, those the save dialog answered among them.
    const shell::FileAccessScope& scope;
};

// What the program lends every admitted command, whichever page calls it.
struct OwnPageServices {
    shell::TaskRuntime& tasks;
    PhotoWork& photos;
    const shell::FileAccessScope& scope;
};

// One command behind the gate: its name and what carries it out (it answers the request, now or from a
// task it starts).
struct OwnPageCommand {
    std::string_view name;
    void (*run)(shell::CommandRequest& request, const OwnPageEnvironment& environment);
};

// The photo path's commands.
[[nodiscard]] std::span<const OwnPageCommand> own_page_commands();

// The gate. For a name in `commands`: a call from any page but the program's own, or from no page, is
// answered with the "refused" refusal (own_command_replies.hpp), any other is carried out with what its
// page keeps; returns true. Returns false without touching the request for any other name.
bool handle_own_page_command(shell::CommandRequest& request, const OwnPageServices& services,
                             std::span<const OwnPageCommand> commands = own_page_commands());

}  // namespace tollen::host
