#pragma once

#include "shell/commands/command.hpp"
#include "shell/task_runtime.hpp"

namespace tollen::host {

// The program's own command handler, installed into the command router. Both its commands are kept from
// the phone builds, which scan a saved picture into the media library and store pictures in the photo
// library; kept because the page's contract names them, they act on no Linux path: the desktop page never
// calls them, and here the one answers null and the other an error. Knows "scan_media_file" (answers
// null after reading "path" as text) and "save_to_photos" (runs as a task; always an error here). Returns
// false without touching the request for any other name; the router then answers its not-found error.
bool handle_app_command(shell::CommandRequest& request, shell::TaskRuntime& tasks);

}  // namespace tollen::host
