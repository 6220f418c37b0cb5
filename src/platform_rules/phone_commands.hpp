#pragma once

// Kept because the page's contract names the phone builds' two commands; no Linux path acts on them: the
// desktop page never calls them, and here the one answers null and the other an error.

#include "shell/commands/command.hpp"
#include "shell/task_runtime.hpp"

namespace tollen::host {

// The program's own command handler, installed into the command router. The phone builds scan a saved
// picture into the media library and store pictures in the photo library; this platform has neither.
// Knows "scan_media_file" (answers null after reading "path" as text) and "save_to_photos" (runs as a
// task, reads "data", "fileName" and "mimeType" in this order and answers the first bad one's error, or
// else "Not supported on this platform"). Returns false without touching the request for any other name;
// the router then answers its not-found error.
bool handle_app_command(shell::CommandRequest& request, shell::TaskRuntime& tasks);

}  // namespace tollen::host
