#include "shell/services/fs_service.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "shell/commands/command_arguments.hpp"
#include "shell/files/file_write.hpp"
#include "shell/platform_rules/unbuilt_file_commands.hpp"
#include "support/percent_decode.hpp"

namespace tollen::shell {
namespace {

using nlohmann::json;

bool printable_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f; });
}

// The "options" header: JSON text. Missing, not printable text or not JSON: the defaults. JSON that names
// known keys with a wrong type is an error.
std::expected<WriteOptions, std::string> read_write_options(const std::string* header) {
    WriteOptions options;
    if (header == nullptr || !printable_ascii(*header)) {
        return options;
    }
    const json parsed = json::parse(*header, nullptr, false);
    if (parsed.is_discarded() || parsed.is_null()) {
        return options;
    }
    if (!parsed.is_object()) {
        return std::unexpected("the write options must be a JSON object");
    }
    const auto flag = [&parsed](const char* key, bool& target) -> std::expected<void, std::string> {
        const auto found = parsed.find(key);
        if (found == parsed.end() || found->is_null()) {
            return {};
        }
        if (!found->is_boolean()) {
            return std::unexpected(std::string("the write option ") + key + " must be true or false");
        }
        target = found->get<bool>();
        return {};
    };
    for (const auto& [key, target] :
         {std::pair{"append", &options.append}, std::pair{"create", &options.create},
          std::pair{"createNew", &options.create_new}}) {
        if (auto checked = flag(key, *target); !checked) {
            return std::unexpected(checked.error());
        }
    }
    if (const auto mode = parsed.find("mode"); mode != parsed.end() && !mode->is_null()) {
        if (!mode->is_number_unsigned() || mode->get<std::uint64_t>() > 07777) {
            return std::unexpected("the write option mode must be a file mode from 0 to 0o7777");
        }
        options.mode = static_cast<mode_t>(mode->get<std::uint64_t>());
    }
    return options;
}

constexpr std::array<CommandEntry<FsService>, 1> commands{{
    {"write_file", &FsService::write_file},
}};

std::vector<std::string_view> built_commands() {
    std::vector<std::string_view> names;
    names.reserve(commands.size());
    for (const auto& entry : commands) {
        names.push_back(entry.name);
    }
    return names;
}

}  // namespace

FsService::FsService(std::shared_ptr<FileAccessScope> scope, const context::CommandAccessTable& access)
    : scope_(std::move(scope)), unbuilt_(unbuilt_file_commands(access, built_commands())) {}

bool FsService::dispatch(std::string_view command, CommandRequest& request, TaskRuntime& tasks) {
    if (std::ranges::find(unbuilt_, command) != unbuilt_.end()) {
        request.answer(unbuilt_command_reply(request));
        return true;
    }
    return dispatch_by_table<FsService>(*this, commands, command, request, tasks);
}

void FsService::write_file(CommandRequest& request, TaskRuntime& tasks) {
    tasks.spawn([scope = scope_, taken = std::move(request)]() mutable {
        taken.answer(write_file_now(taken, *scope));
    });
}

CommandReply write_file_now(const CommandRequest& request, const FileAccessScope& scope) {
    // 1. The path: percent-decoded, UTF-8, a plain path or a file URL.
    const std::string* path_header = request.header("path");
    if (path_header == nullptr) {
        return CommandReply::error("missing file path: the write needs a \"path\" header");
    }
    const std::string path = support::percent_decode(*path_header);
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr) == FALSE) {
        return CommandReply::error("invalid file path: the \"path\" header is not UTF-8 text");
    }
    // A path that ends in a separator (or in "/.") names a folder: the scope's reading would drop the
    // ending and write a file named like the folder.
    if (path.ends_with('/') || path.ends_with("/.")) {
        return CommandReply::error("invalid file path: " + path +
                                   " ends in a folder separator, so it names a folder, not a file");
    }
    // 2. The options.
    const auto options = read_write_options(request.header("options"));
    if (!options) {
        return CommandReply::error(options.error() + " (writing " + path + ")");
    }
    // 3. The body, before anything is opened.
    Bytes from_numbers;
    std::span<const std::uint8_t> data;
    if (const auto* raw = std::get_if<Bytes>(&request.body)) {
        data = *raw;
    } else if (const auto& value = std::get<json>(request.body); value.is_binary()) {
        data = value.get_binary();  // a list of numbers as the bridge keeps it: no copy
    } else if (auto numbers = bytes_from_json(std::get<json>(request.body))) {
        from_numbers = std::move(*numbers);
        data = from_numbers;
    } else {
        return CommandReply::error("unexpected body for writing " + path +
                                   ": expected raw bytes or an array of numbers from 0 to 255");
    }
    // 4. The scope.
    const auto allowed = scope.check(path, FileAccess::Write);
    if (!allowed) {
        return CommandReply::error(allowed.error().message);
    }
    // 5. Write the whole buffer beside the file, then put it in the file's place.
    if (auto written = write_file_atomically(*allowed, data, *options, path); !written) {
        return CommandReply::error(written.error());
    }
    return CommandReply::null();
}

}  // namespace tollen::shell
