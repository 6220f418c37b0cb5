#include "src/held_files.hpp"

#include <algorithm>
#include <utility>

#include "shell/commands/command_arguments.hpp"
#include "shell/files/base_folders.hpp"
#include "shell/files/download_destination.hpp"
#include "src/own_command_replies.hpp"
#include "src/own_page_commands.hpp"

namespace tollen::host {
namespace {

void save_held_file_task(shell::CommandRequest& request, const HeldFiles& held) {
    const shell::ArgumentReader arguments(request);
    const auto id = arguments.text("held");
    const auto name = id ? arguments.text("name") : id;
    if (!id || !name) {
        request.answer(shell::CommandReply::error(!id ? id.error() : name.error()));
        return;
    }
    const auto bytes = held.find(held_file_owner(request), *id);
    if (bytes == nullptr) {
        request.answer(refusal_reply(request.name, RefusalKind::Refused, "no such file is kept"));
        return;
    }
    const auto saved = shell::save_download(shell::user_download_folder(), *name, *bytes);
    if (!saved) {
        request.answer(fault_reply(request.name, saved.error()));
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

void save_held_file(shell::CommandRequest& request, const OwnPageEnvironment& environment) {
    // Writing tens of MB takes a while: off the window's thread.
    environment.tasks.spawn([taken = std::move(request), &held = environment.held]() mutable {
        save_held_file_task(taken, held);
    });
}

void drop_held_file(shell::CommandRequest& request, const OwnPageEnvironment& environment) {
    const auto id = shell::ArgumentReader(request).text("held");
    if (!id) {
        request.answer(shell::CommandReply::error(id.error()));
        return;
    }
    environment.held.drop(held_file_owner(request), *id);
    request.answer(shell::CommandReply::null());
}

}  // namespace tollen::host
