#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "context/command_access.hpp"
#include "shell/commands/command.hpp"
#include "shell/files/file_scope.hpp"
#include "shell/files/file_write.hpp"
#include "shell/services/service.hpp"

namespace tollen::shell {

// The writes sent in pieces while they are under way. The engine copies a call's body on the page's
// thread (6-9 ms a MiB), so the page sends a large file as pieces of a few MiB, each a write_file call of
// its own with the headers "write-id", "write-offset" and "write-total". Each piece goes into the write's
// temporary file beside the target as it comes, so the host holds one piece at a time, never the file;
// after the last one the write is put in place as one call's write is (AtomicFileWrite), so the old file
// stays as it was until then. A write broken off (a refused piece, or no next piece for `idle_limit`,
// as when the page went away) is dropped with its temporary file; a timer drops the idle ones.
class StagedWrites {
public:
    using Clock = std::chrono::steady_clock;
    // What one piece says about the write it belongs to. The path and options headers must be the same
    // text in every piece.
    struct Piece {
        std::string_view webview;  // the calling web view's label: ids are its own
        std::string_view id;
        std::string_view path_header;
        std::string_view options_header;
        std::uint64_t offset = 0;
        std::uint64_t total = 0;
        std::span<const std::uint8_t> bytes;
    };
    // Opens the write of a first piece.
    using Opener = std::function<std::expected<AtomicFileWrite, std::string>()>;
    // The writes under way may declare at most this many bytes together, as much as one call may carry,
    // and be at most this many.
    static constexpr std::uint64_t max_held_bytes = std::uint64_t{256} * 1024 * 1024;
    static constexpr std::size_t max_writes = 16;
    // A write whose next piece has not come for this long is dropped.
    static constexpr Clock::duration default_idle_limit = std::chrono::seconds(60);

    explicit StagedWrites(Clock::duration idle_limit = default_idle_limit);
    // Stops the timer and drops every write under way.
    ~StagedWrites();
    StagedWrites(const StagedWrites&) = delete;
    StagedWrites& operator=(const StagedWrites&) = delete;

    // Takes `piece` into its write (opened by `open` for a first piece): the write, for the caller to
    // commit, once this piece was its last; none while pieces are still to come; or the reason it is
    // refused (a piece out of order, past the total, of another path, a first piece for an id under way,
    // too much under way at once, a failed write), which drops that write.
    [[nodiscard]] std::expected<std::optional<AtomicFileWrite>, std::string> add(const Piece& piece,
                                                                                 const Opener& open,
                                                                                 Clock::time_point now);
    // How many writes are under way.
    [[nodiscard]] std::size_t held() const;

private:
    struct Held {
        std::string webview;
        std::string id;
        std::string path_header;
        std::string options_header;
        std::uint64_t total = 0;
        std::uint64_t written = 0;
        std::optional<AtomicFileWrite> file;  // opened with the first piece
        Clock::time_point touched;
        bool busy = false;  // a piece is being written, outside the lock
    };
    void drop_idle(Clock::time_point now);  // with mutex_ held
    void drop_idle_in_time(const std::stop_token& stop);

    Clock::duration idle_limit_;
    mutable std::mutex mutex_;
    std::condition_variable_any added_;
    std::vector<std::unique_ptr<Held>> writes_;  // guarded by mutex_
    std::jthread timer_;                         // last: started once the rest is there, stopped first
};

// The file-system service "fs". Carries out `write_file`; the file commands that `access` grants and
// this program does not build are answered as shell/platform_rules/unbuilt_file_commands.hpp says. Every
// path passes the file access scope first.
class FsService final : public Service {
public:
    FsService(std::shared_ptr<FileAccessScope> scope, const context::CommandAccessTable& access);

    [[nodiscard]] std::string_view name() const override { return "fs"; }
    bool dispatch(std::string_view command, CommandRequest& request, TaskRuntime& tasks) override;

    void write_file(CommandRequest& request, TaskRuntime& tasks);

private:
    std::shared_ptr<FileAccessScope> scope_;
    std::shared_ptr<StagedWrites> staged_ = std::make_shared<StagedWrites>();
    std::vector<std::string> unbuilt_;
};

// The write itself, on the calling thread (the service runs it as a task).
[[nodiscard]] CommandReply write_file_now(const CommandRequest& request, const FileAccessScope& scope);
// The same for a call that carries one piece of a write (it has a "write-id" header): written once
// `staged` has all of it, else answered with null.
[[nodiscard]] CommandReply write_file_piece(const CommandRequest& request, const FileAccessScope& scope,
                                            StagedWrites& staged,
                                            StagedWrites::Clock::time_point now = StagedWrites::Clock::now());

}  // namespace tollen::shell
