#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/files/file_scope.hpp"
#include "shell/services/dialog_provider.hpp"
#include "shell/services/service.hpp"

namespace tollen::shell {

// The dialog service "dialog": save and open dialogs, message, confirm and ask boxes. Its start script
// replaces the page's alert and confirm. Every command runs as a task; the boxes themselves are the
// provider's.
class DialogService final : public Service {
public:
    struct Options {
        std::shared_ptr<DialogProvider> provider;
        std::shared_ptr<FileAccessScope> scope;  // extended with every path the user picks
        std::string package_name;                // default title of the boxes ("Tollen")
    };

    explicit DialogService(Options options);

    [[nodiscard]] std::string_view name() const override { return "dialog"; }
    [[nodiscard]] std::optional<std::string> start_script() const override;
    bool dispatch(std::string_view command, CommandRequest& request, TaskRuntime& tasks) override;

    void save(CommandRequest& request, TaskRuntime& tasks);
    void open(CommandRequest& request, TaskRuntime& tasks);
    void message(CommandRequest& request, TaskRuntime& tasks);
    void confirm(CommandRequest& request, TaskRuntime& tasks);
    void ask(CommandRequest& request, TaskRuntime& tasks);

private:
    void show_box(CommandRequest& request, TaskRuntime& tasks, MessageButtons buttons, bool answer_choice);

    Options options_;
};

// "defaultPath" split for a dialog: an existing folder opens with an empty name; otherwise a non-empty
// folder part is the folder and the last part the proposed name. "\" counts as "/".
struct DialogLocation {
    std::optional<std::filesystem::path> folder;
    std::string file_name;

    bool operator==(const DialogLocation&) const = default;
};
[[nodiscard]] DialogLocation split_default_path(std::string_view default_path);

}  // namespace tollen::shell
