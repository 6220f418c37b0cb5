#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/command_access.hpp"
#include "shell/commands/command.hpp"
#include "shell/files/file_scope.hpp"
#include "shell/services/service.hpp"

namespace tollen::shell {

// The pieces of the writes sent in pieces, held until the last one has come. The engine copies a call's
// body on the page's thread (6-9 ms a MiB), so the page sends a large file as pieces of a few MiB, each a
// write_file call of its own with the headers "write-id", "write-offset" and "write-total". Nothing is
// written before the last piece: then the whole content is written as one call writes it, so a write
// broken off part-way leaves the old file as it was.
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
    // The writes held at once may add up to at most this many bytes, as much as one call may carry.
    static constexpr std::uint64_t max_held_bytes = std::uint64_t{256} * 1024 * 1024;
    // A write whose next piece has not come for this long is dropped.
    static constexpr auto idle_limit = std::chrono::seconds(60);

    // Takes `piece`: the whole content once it is the last, none while pieces are still to come, or the
    // reason it is refused (a piece out of order, past the total, of another path, a first piece for an id
    // under way, too much held at once), which drops that write.
    [[nodiscard]] std::expected<std::optional<Bytes>, std::string> add(const Piece& piece,
                                                                       Clock::time_point now);
    // How many writes are held.
    [[nodiscard]] std::size_t held() const;

private:
    struct Held {
        std::string webview;
        std::string id;
        std::string path_header;
        std::string options_header;
        std::uint64_t total = 0;
        Bytes bytes;
        Clock::time_point touched;
    };
    mutable std::mutex mutex_;
    std::vector<Held> writes_;  // guarded by mutex_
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
