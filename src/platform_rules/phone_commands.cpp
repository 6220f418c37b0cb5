/*
 * Both phone command names are claimed here so the router never answers them as unknown.
 * "save_to_photos" is moved onto a task and checked there, "scan_media_file" is answered at once,
 * and any other request is handed back untouched.
 */
#include "src/platform_rules/phone_commands.hpp"

#include <string_view>
#include <utility>

#include "shell/commands/command_arguments.hpp"

namespace tollen::host {
namespace {

constexpr std::string_view scan_media_file_name = "scan_media_file";
constexpr std::string_view save_to_photos_name = "save_to_photos";
constexpr std::string_view not_supported = "Not supported on this platform";

void save_to_photos_task(shell::CommandRequest request) {
    const shell::ArgumentReader arguments(request);
    // The arguments are read, in this order, only to answer a bad one's error: there is no photo library
    // to store the picture in.
    if (const auto data = arguments.byte_array("data"); !data) {
        // The first bad argument's error is the answer, and the rest go unread.
        request.answer(shell::CommandReply::error(data.error()));
        return;
    }
    for (const char* key : {"fileName", "mimeType"}) {
        if (const auto text = arguments.text(key); !text) {
            request.answer(shell::CommandReply::error(text.error()));
            return;
        }
    }
    // Even with every argument well formed, the answer is still an error.
    request.answer(shell::CommandReply::error(std::string(not_supported)));
}

void scan_media_file(shell::CommandRequest& request) {
    const auto path = shell::ArgumentReader(request).text("path");
    // Only a missing or non-text "path" gives an error; otherwise nothing is scanned and null is
    // answered.
    request.answer(path ? shell::CommandReply::null() : shell::CommandReply::error(path.error()));
}

}  // namespace

bool handle_app_command(shell::CommandRequest& request, shell::TaskRuntime& tasks) {
    if (request.name == save_to_photos_name) {
        // The request is moved into the task, which answers it later. `true` tells the router it
        // is taken, though the caller's copy is now moved from.
        tasks.spawn([taken = std::move(request)]() mutable { save_to_photos_task(std::move(taken)); });
        return true;
    }
    if (request.name == scan_media_file_name) {
        scan_media_file(request);
        return true;
    }
    return false;
}

}  // namespace tollen::host
