#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/command_access.hpp"
#include "shell/files/file_scope.hpp"
#include "shell/services/service.hpp"

namespace tollen::shell {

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
    std::vector<std::string> unbuilt_;
};

// The write itself, on the calling thread (the service runs it as a task).
[[nodiscard]] CommandReply write_file_now(const CommandRequest& request, const FileAccessScope& scope);

}  // namespace tollen::shell
