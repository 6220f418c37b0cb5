#include "src/held_files.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "shell/files/base_folders.hpp"
#include "shell/files/download_destination.hpp"

namespace tollen::host {
namespace {

constexpr std::string_view save_held_file_name = "save_held_file";
constexpr std::string_view drop_held_file_name = "drop_held_file";

// The string argument `key` of a call's JSON object, or null.
const std::string* string_argument(const shell::CommandRequest& request, std::string_view key) {
    const auto* arguments = std::get_if<nlohmann::json>(&request.body);
    if (arguments == nullptr || !arguments->is_object()) {
        return nullptr;
    }
    const auto found = arguments->find(key);
    return found != arguments->end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

void save_held_file(shell::CommandRequest& request, const HeldFiles& held) {
    const auto refuse = [&request](std::string_view reason) {
        request.answer(
            shell::CommandReply::error(std::string(save_held_file_name) + ": " + std::string(reason)));
    };
    const auto* id = string_argument(request, "held");
    const auto* name = string_argument(request, "name");
    if (id == nullptr || name == nullptr) {
        refuse(R"(the arguments must be the strings "held" and "name")");
        return;
    }
    const auto bytes = held.find(held_file_owner(request), *id);
    if (bytes == nullptr) {
        refuse("no such file is kept");
        return;
    }
    const auto saved = shell::save_download(shell::user_download_folder(), *name, *bytes);
    if (!saved) {
        refuse(saved.error());
        return;
    }
    request.answer(shell::CommandReply::json(saved->filename().string()));
}

}  // namespace

std::string HeldFiles::hold(const std::string& owner, shell::Bytes bytes) {
    auto kept = std::make_shared<const shell::Bytes>(std::move(bytes));
    std::shared_ptr<const shell::Bytes> released;  // let go of outside the lock
    const std::scoped_lock lock(mutex_);
    auto id = std::to_string(++issued_);
    auto& files = by_owner_[owner];
    files.push_back(Held{.id = id, .bytes = std::move(kept)});
    if (files.size() > max_per_owner) {
        released = std::move(files.front().bytes);
        files.pop_front();
    }
    return id;
}

std::shared_ptr<const shell::Bytes> HeldFiles::find(std::string_view owner, std::string_view id) const {
    const std::scoped_lock lock(mutex_);
    const auto files = by_owner_.find(owner);
    if (files == by_owner_.end()) {
        return nullptr;
    }
    const auto found = std::ranges::find(files->second, id, &Held::id);
    return found != files->second.end() ? found->bytes : nullptr;
}

void HeldFiles::drop(std::string_view owner, std::string_view id) {
    std::shared_ptr<const shell::Bytes> released;  // let go of outside the lock
    const std::scoped_lock lock(mutex_);
    const auto files = by_owner_.find(owner);
    if (files == by_owner_.end()) {
        return;
    }
    if (const auto found = std::ranges::find(files->second, id, &Held::id); found != files->second.end()) {
        released = std::move(found->bytes);
        files->second.erase(found);
    }
    if (files->second.empty()) {
        by_owner_.erase(files);
    }
}

std::string held_file_owner(const shell::CommandRequest& request) {
    return request.window_label + '\n' + request.webview_label;
}

bool handle_held_file_command(shell::CommandRequest& request, shell::TaskRuntime& tasks, HeldFiles& held) {
    const bool saving = request.name == save_held_file_name;
    if (!saving && request.name != drop_held_file_name) {
        return false;
    }
    if (request.origin != shell::PageOrigin::Local) {
        request.answer(
            shell::CommandReply::error(request.name + ": only the program's own pages may call it"));
        return true;
    }
    if (saving) {
        // Writing tens of MB takes a while: off the window's thread.
        tasks.spawn([taken = std::move(request), &held]() mutable { save_held_file(taken, held); });
        return true;
    }
    const auto* id = string_argument(request, "held");
    if (id == nullptr) {
        request.answer(
            shell::CommandReply::error(request.name + ": the argument must be the string \"held\""));
        return true;
    }
    held.drop(held_file_owner(request), *id);
    request.answer(shell::CommandReply::null());
    return true;
}

}  // namespace tollen::host
