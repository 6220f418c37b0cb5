/*
 * Holds the table of commands that only the program's own page may call, and the gate in front of
 * them. The gate finds the name in the table and refuses a caller that is not the local page or
 * carries no page. It runs every other call with an environment drawn from the caller's page
 * session and the shared services.
 */
#include "src/own_page_commands.hpp"

#include <algorithm>
#include <array>

#include "src/held_files.hpp"
#include "src/own_command_replies.hpp"
#include "src/photo_conversion.hpp"
#include "src/sent_photos.hpp"

namespace tollen::host {

std::span<const OwnPageCommand> own_page_commands() {
    // Static storage, so the span handed out stays valid for the program's whole life.
    static constexpr std::array commands = {
        OwnPageCommand{.name = "photo_piece", .run = &photo_piece},
        OwnPageCommand{.name = "convert_photo", .run = &convert_photo},
        OwnPageCommand{.name = "save_held_file", .run = &save_held_file},
        OwnPageCommand{.name = "write_held_file", .run = &write_held_file},
        OwnPageCommand{.name = "drop_held_file", .run = &drop_held_file},
    };
    return commands;
}

bool handle_own_page_command(shell::CommandRequest& request, const OwnPageServices& services,
                             std::span<const OwnPageCommand> commands) {
    const auto command = std::ranges::find(commands, request.name, &OwnPageCommand::name);
    if (command == commands.end()) {
        return false;
    }
    // Checked only after the name matched, so unknown names still reach other handlers untouched.
    if (request.origin != shell::PageOrigin::Local || request.page == nullptr) {
        request.answer(
            refusal_reply(request.name, RefusalKind::Refused, "only the program's own page may call it"));
        return true;
    }
    // The environment is a temporary that lives only for this call; a command that starts a task
    // must capture what it refers to, not the environment itself.
    command->run(request, OwnPageEnvironment{.tasks = services.tasks,
                                             .held = request.page->kept<HeldFiles>(),
                                             .sent = request.page->kept<SentPhotos>(),
                                             .photos = services.photos,
                                             .scope = services.scope});
    return true;
}

}  // namespace tollen::host
