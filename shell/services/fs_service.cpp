/*
 * Carries out the "fs" service's write_file command, either in one call or as a write sent in
 * pieces. Each call runs as a task: target_of reads and checks the path and options headers,
 * body_bytes turns the body into bytes, and the scope check decides which path is written. A
 * single call goes straight to write_file_atomically. A piece goes through StagedWrites::add,
 * which keeps each write's open AtomicFileWrite between calls under one mutex, writes each piece
 * outside that mutex, and hands the write back for commit once its declared total has arrived; a
 * timer thread drops writes left idle.
 */
#include "shell/services/fs_service.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "shell/commands/command_arguments.hpp"
#include "shell/commands/piece_order.hpp"
#include "shell/files/file_write.hpp"
#include "shell/platform_rules/unbuilt_file_commands.hpp"
#include "support/decimal.hpp"
#include "support/percent_decode.hpp"

namespace tollen::shell {
namespace {

using nlohmann::json;

// True for an empty string too; each character must be 0x20 to 0x7e, so control characters and any
// non-ASCII byte fail.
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
    // Parsed without exceptions: text that is not JSON comes back discarded and, like a JSON null,
    // yields the defaults, while an array or a number is an error.
    const json parsed = json::parse(*header, nullptr, false);
    if (parsed.is_discarded() || parsed.is_null()) {
        return options;
    }
    if (!parsed.is_object()) {
        return std::unexpected("the write options must be a JSON object");
    }
    // An absent or null key leaves the default; any other non-boolean is an error, so
    // {"append":"yes"} fails while {"append":null} does not.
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
    // Checked in this order; the first bad key ends the call, and options already set by earlier
    // keys are thrown away with it.
    for (const auto& [key, target] :
         {std::pair{"append", &options.append}, std::pair{"create", &options.create},
          std::pair{"createNew", &options.create_new}}) {
        if (auto checked = flag(key, *target); !checked) {
            return std::unexpected(checked.error());
        }
    }
    if (const auto mode = parsed.find("mode"); mode != parsed.end() && !mode->is_null()) {
        // Only a non-negative integer passes, so -1 and 4.5 are refused, as is anything above
        // 0o7777; {"mode":420} gives mode 0644.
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

// Built from the command table, so the built names and the dispatched ones cannot drift apart.
std::vector<std::string_view> built_commands() {
    std::vector<std::string_view> names;
    names.reserve(commands.size());
    for (const auto& entry : commands) {
        names.push_back(entry.name);
    }
    return names;
}

}  // namespace

// unbuilt_ is computed once here from the access table and the built names; dispatch compares
// against it on every call.
FsService::FsService(std::shared_ptr<FileAccessScope> scope, const context::CommandAccessTable& access)
    : scope_(std::move(scope)), unbuilt_(unbuilt_file_commands(access, built_commands())) {}

bool FsService::dispatch(std::string_view command, CommandRequest& request, TaskRuntime& tasks) {
    // Checked before the table, so an unbuilt name gets unbuilt_command_reply and true even though
    // the table has no entry for it.
    if (std::ranges::find(unbuilt_, command) != unbuilt_.end()) {
        request.answer(unbuilt_command_reply(request));
        return true;
    }
    return dispatch_by_table<FsService>(*this, commands, command, request, tasks);
}

void FsService::write_file(CommandRequest& request, TaskRuntime& tasks) {
    // The lambda holds its own shared_ptr copies of the scope and the staged writes, so both stay
    // alive while the task runs; the request is moved in and answered from the task, leaving
    // `request` moved-from here.
    tasks.spawn([scope = scope_, staged = staged_, taken = std::move(request)]() mutable {
        // Any "write-id" header, even an empty one, sends the call down the piece path, where an
        // empty id is then refused.
        taken.answer(taken.header("write-id") != nullptr ? write_file_piece(taken, *scope, *staged)
                                                         : write_file_now(taken, *scope));
    });
}

namespace {

// Where and how a call writes.
struct WriteTarget {
    std::string path;
    WriteOptions options;
};

// 1. The path: percent-decoded, UTF-8, a plain path or a file URL; 2. the options; the error reply
// otherwise.
std::expected<WriteTarget, CommandReply> target_of(const CommandRequest& request) {
    // The checks run in this order and the first failing one is the reply: missing path, not UTF-8
    // after decoding, folder ending, bad options.
    const std::string* path_header = request.header("path");
    if (path_header == nullptr) {
        return std::unexpected(CommandReply::error("missing file path: the write needs a \"path\" header"));
    }
    // Decoded before the UTF-8 check, since percent escapes can produce bytes that are not UTF-8.
    std::string path = support::percent_decode(*path_header);
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr) == FALSE) {
        return std::unexpected(
            CommandReply::error("invalid file path: the \"path\" header is not UTF-8 text"));
    }
    // A path that ends in a separator (or in "/.") names a folder: the scope's reading would drop the
    // ending and write a file named like the folder.
    if (path.ends_with('/') || path.ends_with("/.")) {
        return std::unexpected(CommandReply::error(
            "invalid file path: " + path + " ends in a folder separator, so it names a folder, not a file"));
    }
    auto options = read_write_options(request.header("options"));
    if (!options) {
        return std::unexpected(CommandReply::error(options.error() + " (writing " + path + ")"));
    }
    return WriteTarget{.path = std::move(path), .options = *options};
}

// 4. and 5.: the scope, then the whole buffer written beside the file and put in the file's place.
CommandReply write_checked(const std::string& path, const WriteOptions& options,
                           std::span<const std::uint8_t> data, const FileAccessScope& scope) {
    // The scope's answer, not the header text, is the path written; the header's path is passed
    // along as well.
    const auto allowed = scope.check(path, FileAccess::Write);
    if (!allowed) {
        return CommandReply::error(allowed.error().message);
    }
    if (auto written = write_file_atomically(*allowed, data, options, path); !written) {
        return CommandReply::error(written.error());
    }
    return CommandReply::null();
}

// A piece's offset or total: decimal digits only.
std::optional<std::uint64_t> piece_number(const std::string* text) {
    // A missing header and text that parse_decimal refuses both give none, which the caller
    // reports as one error.
    return text == nullptr ? std::nullopt : support::parse_decimal<std::uint64_t>(*text);
}

// A call's body as bytes: raw bytes, or a list of numbers from 0 to 255 (kept in `from_numbers` where the
// bridge has not made it bytes already); none for any other body.
std::optional<std::span<const std::uint8_t>> body_bytes(const CommandRequest& request, Bytes& from_numbers) {
    if (const auto* raw = std::get_if<Bytes>(&request.body)) {
        return *raw;
    }
    // A binary JSON value is viewed in place, so the span lives only as long as `request`.
    if (const auto& value = std::get<json>(request.body); value.is_binary()) {
        return std::span<const std::uint8_t>(value.get_binary());  // as the bridge keeps a list: no copy
    }
    // A list of numbers is converted into the caller's `from_numbers`, which must outlive the
    // returned span.
    if (auto numbers = bytes_from_json(std::get<json>(request.body))) {
        from_numbers = std::move(*numbers);
        return from_numbers;
    }
    return std::nullopt;
}

}  // namespace

CommandReply write_file_now(const CommandRequest& request, const FileAccessScope& scope) {
    const auto target = target_of(request);
    if (!target) {
        return target.error();
    }
    // 3. The body, before anything is opened.
    Bytes from_numbers;
    const auto data = body_bytes(request, from_numbers);
    if (!data) {
        return CommandReply::error("unexpected body for writing " + target->path +
                                   ": expected raw bytes or an array of numbers from 0 to 255");
    }
    return write_checked(target->path, target->options, *data, scope);
}

CommandReply write_file_piece(const CommandRequest& request, const FileAccessScope& scope,
                              StagedWrites& staged, StagedWrites::Clock::time_point now) {
    const auto target = target_of(request);
    if (!target) {
        return target.error();
    }
    const std::string& path = target->path;
    const std::string* id = request.header("write-id");
    const auto offset = piece_number(request.header("write-offset"));
    const auto total = piece_number(request.header("write-total"));
    // The id must be 1 to 64 printable ASCII characters; offset and total must be present and in
    // decimal digits, so "0x10" or "-1" fails here.
    if (id == nullptr || id->empty() || id->size() > 64 || !printable_ascii(*id) || !offset || !total) {
        return CommandReply::error("invalid piece of a write of " + path +
                                   ": it needs a \"write-id\" of 1 to 64 characters and a \"write-offset\" "
                                   "and \"write-total\" in decimal digits");
    }
    Bytes from_numbers;
    const auto bytes = body_bytes(request, from_numbers);
    if (!bytes) {
        return CommandReply::error("unexpected body for a piece of a write of " + path +
                                   ": expected raw bytes or an array of numbers from 0 to 255");
    }
    // A path outside the scope is refused at the first piece, before the rest is sent; the first piece
    // opens the write beside the file the scope answers.
    const StagedWrites::Opener open = [&]() -> std::expected<AtomicFileWrite, std::string> {
        const auto allowed = scope.check(path, FileAccess::Write);
        if (!allowed) {
            return std::unexpected(allowed.error().message);
        }
        return AtomicFileWrite::open(*allowed, target->options, path);
    };
    const std::string* options_header = request.header("options");
    auto added =
        staged.add({.webview = request.webview_label,
                    .id = *id,
                    .path_header = *request.header("path"),
                    .options_header = options_header == nullptr ? std::string_view() : *options_header,
                    .offset = *offset,
                    .total = *total,
                    .bytes = *bytes},
                   open, now);
    if (!added) {
        return CommandReply::error(added.error() + " (writing " + path + ")");
    }
    // An empty optional means more pieces are due: the page gets null and the temporary file stays
    // open in `staged`.
    if (!added->has_value()) {
        return CommandReply::null();
    }
    // The last piece: add has handed the write over, and commit runs here, outside the staged
    // writes' lock.
    if (auto committed = (*added)->commit(); !committed) {
        return CommandReply::error(committed.error());
    }
    return CommandReply::null();
}

StagedWrites::StagedWrites(Clock::duration idle_limit)
    : idle_limit_(idle_limit), timer_([this](const std::stop_token& stop) { drop_idle_in_time(stop); }) {}

StagedWrites::~StagedWrites() {
    // Stopped and joined before the other members go, so the timer no longer reads writes_ while
    // it is destroyed.
    timer_.request_stop();
    timer_.join();
}

void StagedWrites::drop_idle(Clock::time_point now) {
    // Busy writes are kept whatever their age, because a thread is writing them outside the lock;
    // the comparison is strict, so a write exactly idle_limit_ old stays.
    std::erase_if(writes_, [this, now](const std::unique_ptr<Held>& held) {
        return !held->busy && now - held->touched > idle_limit_;
    });
}

void StagedWrites::drop_idle_in_time(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        drop_idle(Clock::now());
        if (writes_.empty()) {
            // Sleeps until add pushes a write or the stop is requested; the loop condition then
            // checks the stop.
            added_.wait(lock, stop, [this] { return !writes_.empty(); });
            continue;
        }
        // Wakes when the longest waiting write would be over its limit (a piece since only puts that off).
        auto next = Clock::time_point::max();
        for (const auto& held : writes_) {
            // Example: with a 60 s limit, a write touched at t=10 s wakes the timer at t=70.001 s,
            // just past the strict comparison in drop_idle.
            next = std::min(next, held->touched + idle_limit_ + std::chrono::milliseconds(1));
        }
        // The predicate is always false, so add's notify_all does not end this wait early; it ends
        // only at `next` or on stop. A new write is touched later than the others, so it never
        // needs an earlier wake.
        added_.wait_until(lock, stop, next, [] { return false; });
    }
}

std::expected<std::optional<AtomicFileWrite>, std::string> StagedWrites::add(const Piece& piece,
                                                                             const Opener& open,
                                                                             Clock::time_point now) {
    std::unique_lock lock(mutex_);
    // Idle writes are dropped at the caller's `now` first, so a write past its limit counts as
    // absent below.
    drop_idle(now);
    // Ids are matched per web view, so two views may use the same id at once.
    const auto found = std::ranges::find_if(writes_, [&piece](const std::unique_ptr<Held>& held) {
        return held->webview == piece.webview && held->id == piece.id;
    });
    // Refusing a piece also drops its write, unless another thread is writing that write right
    // now.
    const auto refuse = [this, &found](std::string reason) {
        if (found != writes_.end() && !(*found)->busy) {
            writes_.erase(found);
        }
        return std::unexpected(std::move(reason));
    };
    // A piece that comes while the write's previous piece is still going to disk is refused; the
    // busy write itself is left to that other thread.
    if (found != writes_.end() && (*found)->busy) {
        return refuse("a piece came while the one before it was still being written");
    }
    const PiecePlace where{.offset = piece.offset, .size = piece.bytes.size(), .total = piece.total};
    Held* write = nullptr;
    if (piece.offset == 0) {
        if (found != writes_.end()) {
            // A second first piece for an id under way fails and also drops the write already
            // under way.
            return refuse("a write in pieces with this id is under way already");
        }
        std::uint64_t held_bytes = 0;
        for (const auto& held : writes_) {
            // Sums the declared totals, not the bytes written so far, so a whole write's room is
            // reserved at its first piece.
            held_bytes += held->total;
        }
        // A subtraction, so a huge total cannot overflow a sum; each accepted write keeps
        // held_bytes at most max_held_bytes, so it does not wrap. Example: 200 MiB declared under
        // way leaves 56 MiB, so a total of 100 MiB is refused.
        if (piece.total > max_held_bytes - held_bytes) {
            return refuse("the writes in pieces under way may hold at most 256 MiB together");
        }
        if (writes_.size() >= max_writes) {
            return refuse("at most " + std::to_string(max_writes) +
                          " writes in pieces may be under way at once");
        }
        // A first piece is placed against offset 0 and its own total.
        if (auto misplaced = misplaced_piece(0, piece.total, where, "write")) {
            return refuse(std::move(*misplaced));
        }
        // Held through unique_ptr so its address stays put when writes_ grows or shrinks while
        // this piece is written outside the lock.
        writes_.push_back(std::make_unique<Held>(Held{.webview = std::string(piece.webview),
                                                      .id = std::string(piece.id),
                                                      .path_header = std::string(piece.path_header),
                                                      .options_header = std::string(piece.options_header),
                                                      .total = piece.total,
                                                      .written = 0,
                                                      .file = std::nullopt,
                                                      .touched = now,
                                                      .busy = false}));
        write = writes_.back().get();
        // Wakes the timer if it was waiting for writes_ to stop being empty.
        added_.notify_all();
    } else {
        if (found == writes_.end()) {
            return refuse(
                "no write in pieces with this id is under way (its first piece did not come, or it "
                "waited over a minute for the next)");
        }
        // Header texts are compared byte for byte, so the same options with other spacing count as
        // other options.
        if ((*found)->path_header != piece.path_header || (*found)->options_header != piece.options_header ||
            (*found)->total != piece.total) {
            return refuse("a piece names another file, options or total than the write's first piece");
        }
        // A later piece is placed against how much of the write is written so far.
        if (auto misplaced = misplaced_piece((*found)->written, (*found)->total, where, "write")) {
            return refuse(std::move(*misplaced));
        }
        write = found->get();
    }
    // The file is opened and the bytes go to the disk outside the lock, so that other writes' pieces need
    // not wait for them; while busy, nothing else touches this write.
    write->busy = true;
    lock.unlock();
    std::expected<void, std::string> appended;
    // The file is opened once, with the first piece; a failed open skips the append and fails the
    // call below.
    if (!write->file) {
        if (auto opened = open()) {
            write->file.emplace(std::move(*opened));
        } else {
            appended = std::unexpected(std::move(opened.error()));
        }
    }
    if (appended) {
        appended = write->file->append(piece.bytes);
    }
    lock.lock();
    write->busy = false;
    // Advanced even when the append failed, but such a write is erased just below.
    write->written += piece.bytes.size();
    write->touched = now;
    // Found again by address, since iterators taken before the unlock may be invalid after other
    // threads added or erased writes.
    const auto place =
        std::ranges::find_if(writes_, [write](const auto& held) { return held.get() == write; });
    if (!appended) {
        writes_.erase(place);
        return std::unexpected(appended.error());
    }
    // Example: a 10 MiB write sent as 4, 4 and 2 MiB pieces returns empty after written reaches 4
    // and 8 MiB, and the write itself at 10 MiB.
    if (write->written < write->total) {
        return std::optional<AtomicFileWrite>();
    }
    // Moved out before the Held is erased, so the caller gets the open write to commit.
    AtomicFileWrite whole = std::move(*write->file);
    writes_.erase(place);
    return std::optional<AtomicFileWrite>(std::move(whole));
}

std::size_t StagedWrites::held() const {
    // Takes the lock, but the count can change as soon as it returns.
    const std::scoped_lock lock(mutex_);
    return writes_.size();
}

}  // namespace tollen::shell
