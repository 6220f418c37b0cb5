#include "shell/gtk/gtk_backend.hpp"

#include "shell/automation_flag.hpp"
#include "shell/gtk/compat.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/native_dialogs.hpp"

namespace tollen::shell::gtk {

namespace {

class GtkBackend final : public Backend {
public:
    std::expected<void, ShellError> create_event_loop() override {
        automation_ = automation_requested_for_this_process();
        // No arguments reach GTK: the program reads none of its own (bar the automation flag above).
        if (gtk_init_check(nullptr, nullptr) == FALSE) {
            return std::unexpected(ShellError{"cannot open the display"});
        }
        return {};
    }

    std::shared_ptr<DialogProvider> dialog_provider() override { return dialogs_; }

    std::expected<int, ShellError> run(const PageSetup& setup) override {
        auto window = MainWindow::create({.setup = setup, .dialogs = *dialogs_, .automation = automation_});
        if (!window) {
            return std::unexpected(window.error());
        }
        dialogs_->set_owner((*window)->window());
        gtk_main();
        dialogs_->set_owner(nullptr);
        return 0;
    }

private:
    bool automation_ = false;
    std::shared_ptr<NativeDialogs> dialogs_ = std::make_shared<NativeDialogs>();
};

}  // namespace

std::unique_ptr<Backend> make_backend() {
    return std::make_unique<GtkBackend>();
}

}  // namespace tollen::shell::gtk
