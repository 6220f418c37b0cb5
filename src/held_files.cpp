/*
 * Keeps files made for a page in a bounded, mutex-guarded deque under random ids, and carries out
 * the page's commands on them. Saving and writing run on tasks that look the file up by id and
 * write it; dropping answers at once. Lookups hand out shared pointers, so a file dropped or let
 * go of while a task writes it stays alive until that task ends.
 */
#include "src/held_files.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/commands/command_arguments.hpp"
#include "shell/files/base_folders.hpp"
#include "shell/files/download_destination.hpp"
#include "shell/files/file_write.hpp"
#include "src/own_command_replies.hpp"
#include "src/own_page_commands.hpp"
#include "support/secure_random.hpp"

namespace tollen::host {
namespace {

// The kept file the call names by "held" and the text of its argument `key`; otherwise the reply: a bad
// argument, or the refusal of a file not kept.
std::expected<std::pair<std::shared_ptr<const shell::Bytes>, std::string>, shell::CommandReply> kept_file_and(
    const shell::CommandRequest& request, const HeldFiles& held, std::string_view key) {
    const shell::ArgumentReader arguments(request);
    const auto id = arguments.text("held");
    // When "held" is bad, `text` takes its error instead of reading `key`, so the reply names the
    // first bad argument.
    auto text = id ? arguments.text(key) : id;
    if (!id || !text) {
        return std::unexpected(shell::CommandReply::error(!id ? id.error() : text.error()));
    }
    auto bytes = held.find(*id);
    if (bytes == nullptr) {
        // A refusal, not a fault: the id may have been dropped or let go of by newer holds.
        return std::unexpected(refusal_reply(request.name, RefusalKind::Refused, "no such file is kept"));
    }
    return std::pair{std::move(bytes), std::move(*text)};
}

shell::CommandReply save_held_file_task(const shell::CommandRequest& request, const HeldFiles& held) {
    const auto kept = kept_file_and(request, held, "name");
    if (!kept) {
        return kept.error();
    }
    const auto& [bytes, name] = *kept;
    // The bytes are read through the shared pointer from find, which the task holds for the whole
    // write.
    const auto saved = shell::save_download(shell::user_download_folder(), name, *bytes);
    if (!saved) {
        return fault_reply(request.name, saved.error());
    }
    // Answers only the file name of the path save_download wrote, not the folder.
    return shell::CommandReply::json(saved->filename().string());
}

shell::CommandReply write_held_file_task(const shell::CommandRequest& request, const HeldFiles& held,
                                         const shell::FileAccessScope& scope) {
    const auto kept = kept_file_and(request, held, "path");
    if (!kept) {
        return kept.error();
    }
    const auto& [bytes, path] = *kept;
    // The path must pass the scope's write check, and the write goes to the path the check
    // returned.
    const auto allowed = scope.check(path, shell::FileAccess::Write);
    if (!allowed) {
        return fault_reply(request.name, allowed.error().message);
    }
    if (auto written = shell::write_file_atomically(*allowed, *bytes, {}, path); !written) {
        return fault_reply(request.name, written.error());
    }
    return shell::CommandReply::null();
}

}  // namespace

std::string HeldFiles::hold(shell::Bytes bytes) {
    // Each random byte gives two digits, high nibble first: 0xA7 becomes "a7", so 16 bytes give 32
    // digits.
    std::array<std::uint8_t, id_bytes> random{};
    support::fill_secure_random(random);
    std::string id;
    id.reserve(2 * id_bytes);
    for (const auto byte : random) {
        constexpr std::string_view digits = "0123456789abcdef";
        id += digits[byte >> 4U];
        id += digits[byte & 0xFU];
    }
    // Allocated before locking, which keeps the time under the lock short.
    auto kept = std::make_shared<const shell::Bytes>(std::move(bytes));
    std::vector<std::shared_ptr<const shell::Bytes>> released;  // let go of outside the lock
    // Declared after `released`, the lock ends first, so the bytes let go of are freed with the
    // lock no longer held.
    const std::scoped_lock lock(mutex_);
    kept_bytes_ += kept->size();
    files_.push_back(Held{.id = id, .bytes = std::move(kept)});
    // The oldest go first until at most four remain and, unless only one is left, the total fits
    // the bound. With a 256 MiB bound, holding 200 MiB and then 100 MiB lets go of the 200 MiB
    // file, while a lone 300 MiB file stays. The newest is never the one let go of.
    while (files_.size() > max_kept || (files_.size() > 1 && kept_bytes_ > max_kept_bytes_)) {
        kept_bytes_ -= files_.front().bytes->size();
        released.push_back(std::move(files_.front().bytes));
        files_.pop_front();
    }
    return id;
}

std::shared_ptr<const shell::Bytes> HeldFiles::find(std::string_view id) const {
    const std::scoped_lock lock(mutex_);
    // A linear search by id over at most four entries.
    const auto found = std::ranges::find(files_, id, &Held::id);
    return found != files_.end() ? found->bytes : nullptr;
}

void HeldFiles::drop(std::string_view id) {
    std::shared_ptr<const shell::Bytes> released;  // let go of outside the lock
    const std::scoped_lock lock(mutex_);
    // An unknown id changes nothing, and the total drops by exactly the size removed.
    if (const auto found = std::ranges::find(files_, id, &Held::id); found != files_.end()) {
        kept_bytes_ -= found->bytes->size();
        released = std::move(found->bytes);
        files_.erase(found);
    }
}

void save_held_file(shell::CommandRequest& request, const OwnPageEnvironment& environment) {
    // Writing tens of MB takes a while: off the window's thread.
    environment.tasks.spawn([taken = std::move(request), &held = environment.held]() mutable {
        taken.answer(save_held_file_task(taken, held));
    });
}

void write_held_file(shell::CommandRequest& request, const OwnPageEnvironment& environment) {
    environment.tasks.spawn(
        [taken = std::move(request), &held = environment.held, &scope = environment.scope]() mutable {
            taken.answer(write_held_file_task(taken, held, scope));
        });
}

void drop_held_file(shell::CommandRequest& request, const OwnPageEnvironment& environment) {
    // Only "held" is checked; whether a file was kept under it does not change the null answer.
    const auto id = shell::ArgumentReader(request).text("held");
    if (!id) {
        request.answer(shell::CommandReply::error(id.error()));
        return;
    }
    environment.held.drop(*id);
    request.answer(shell::CommandReply::null());
}

}  // namespace tollen::host
