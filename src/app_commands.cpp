/*
 * Answers the program's own two commands. "save_to_photos" is moved into a task that checks its
 * arguments and always answers an error on this platform. "scan_media_file" checks "path" on the
 * caller's thread and answers null.
 */
#include "src/app_commands.hpp"

#include <string_view>
#include <utility>

#include "shell/commands/command_arguments.hpp"

namespace tollen::host {
namespace {

constexpr std::string_view scan_media_file_name = "scan_media_file";
constexpr std::string_view save_to_photos_name = "save_to_photos";
constexpr std::string_view not_supported = "Not supported on this platform";

// Phone builds store the picture in the photo library; this platform has none.
std::expected<void, std::string> save_to_photos_platform(std::vector<std::uint8_t> /*data*/,
                                                         std::string /*file_name*/,
                                                         std::string /*mime_type*/) {
    return std::unexpected(std::string(not_supported));
}

// Arguments are read in order and the first bad one answers with its error: a bad "fileName"
// answers before "mimeType" is read.
void save_to_photos_task(shell::CommandRequest request) {
    const shell::ArgumentReader arguments(request);
    auto data = arguments.byte_array("data");
    if (!data) {
        request.answer(shell::CommandReply::error(data.error()));
        return;
    }
    auto file_name = arguments.text("fileName");
    if (!file_name) {
        request.answer(shell::CommandReply::error(file_name.error()));
        return;
    }
    auto mime_type = arguments.text("mimeType");
    if (!mime_type) {
        request.answer(shell::CommandReply::error(mime_type.error()));
        return;
    }
    const auto saved =
        save_to_photos_platform(std::move(*data), std::move(*file_name), std::move(*mime_type));
    request.answer(saved ? shell::CommandReply::null() : shell::CommandReply::error(saved.error()));
}

// Reads "path" only to check that it is text; nothing is done with its value.
void scan_media_file(shell::CommandRequest& request) {
    const auto path = shell::ArgumentReader(request).text("path");
    request.answer(path ? shell::CommandReply::null() : shell::CommandReply::error(path.error()));
}

}  // namespace

bool handle_app_command(shell::CommandRequest& request, shell::TaskRuntime& tasks) {
    if (request.name == save_to_photos_name) {
        // The request is moved into the task, so after true is returned the caller's request is
        // moved-from and only the task answers it.
        tasks.spawn([taken = std::move(request)]() mutable { save_to_photos_task(std::move(taken)); });
        return true;
    }
    if (request.name == scan_media_file_name) {
        scan_media_file(request);
        return true;
    }
    // Any other name leaves the request as it was for the router.
    return false;
}

}  // namespace tollen::host
