#pragma once

#include "shell/commands/command.hpp"
#include "shell/task_runtime.hpp"

namespace tollen::host {

// The program's own command handler, installed into the command router. Knows "scan_media_file" (answers
// null after reading "path" as text) and "save_to_photos" (runs as a task; always an error here). Returns
// false without touching the request for any other name; the router then answers its not-found error.
bool handle_app_command(shell::CommandRequest& request, shell::TaskRuntime& tasks);

}  // namespace tollen::host
