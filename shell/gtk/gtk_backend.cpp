#include "shell/gtk/gtk_backend.hpp"

#include <iostream>
#include <optional>
#include <string>

#include "shell/files/store_lock.hpp"
#include "shell/files/web_view_folders.hpp"
#include "shell/gtk/compat.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/native_dialogs.hpp"
#include "shell/page/automation_flag.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

namespace {

// What a start says when another program holds the user's store and no session bus could bring that
// program's window forward.
constexpr const char* already_running_message = "Tollen 已经在运行，请切换到已打开的窗口。";

std::filesystem::path lock_path(std::string_view identifier) {
    const auto folders = web_view_folders({.data_home = g_get_user_data_dir(),
                                           .state_home = g_get_user_state_dir(),
                                           .cache_home = g_get_user_cache_dir()},
                                          identifier);
    return store_lock_path(folders.data);
}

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

    // One program per user: the application registers its identifier on the session bus, and a second
    // start only asks the first to activate, which brings its window to the front, and ends. A test
    // driver's start stays a program of its own, so that such runs go side by side.
    std::expected<int, ShellError> run(const PageSetup& setup) override {
        setup_ = &setup;
        const auto flags = automation_ ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
        auto application =
            support::glib::adopt(gtk_application_new(setup.context.configuration.identifier.c_str(), flags));
        const support::glib::SignalConnection activated(application.get(), "activate",
                                                        G_CALLBACK(&GtkBackend::on_activate), this);
        // No arguments: the program reads none, and GApplication would otherwise parse them.
        const int status = g_application_run(G_APPLICATION(application.get()), 0, nullptr);
        dialogs_->set_owner(nullptr);
        window_.reset();
        setup_ = nullptr;
        if (failure_) {
            return std::unexpected(*failure_);
        }
        return status;
    }

private:
    static void on_activate(GtkApplication* application, gpointer self) {
        static_cast<GtkBackend*>(self)->activate(application);
    }

    void activate(GtkApplication* application) {
        if (window_ != nullptr) {
            gtk_window_present(window_->window());
            return;
        }
        if (!automation_ && !take_store(application)) {
            return;
        }
        auto window = MainWindow::create(
            {.setup = *setup_, .dialogs = *dialogs_, .application = *application, .automation = automation_});
        if (!window) {
            failure_ = window.error();
            return;
        }
        window_ = std::move(*window);
        dialogs_->set_owner(window_->window());
    }

    // Where the session bus did not stop a second start, the store's lock does: the start tells the user
    // and ends once the box is closed, without a window.
    bool take_store(GtkApplication* application) {
        auto lock = StoreLock::take(lock_path(setup_->context.configuration.identifier));
        if (lock) {
            store_lock_.emplace(std::move(*lock));
            return true;
        }
        std::cerr << "tollen: " << lock.error().message << '\n';
        if (lock.error().refusal == StoreLock::Refusal::Unavailable) {
            // Nothing known holds the store; refusing would keep the user from the program for nothing.
            return true;
        }
        g_application_hold(G_APPLICATION(application));
        dialogs_->show_message({.window_label = std::string(context::settings::main_window_label),
                                .title = setup_->context.package.name,
                                .message = already_running_message,
                                .kind = MessageKind::Info,
                                .buttons = MessageButtons::Ok,
                                .accept_label = std::nullopt,
                                .reject_label = std::nullopt},
                               // Answered on the main thread, while the hold keeps the application running.
                               [application](bool) { g_application_release(G_APPLICATION(application)); });
        return false;
    }

    bool automation_ = false;
    const PageSetup* setup_ = nullptr;
    std::optional<ShellError> failure_;
    std::optional<StoreLock> store_lock_;
    std::unique_ptr<MainWindow> window_;
    std::shared_ptr<NativeDialogs> dialogs_ = std::make_shared<NativeDialogs>();
};

}  // namespace

std::unique_ptr<Backend> make_backend() {
    return std::make_unique<GtkBackend>();
}

}  // namespace tollen::shell::gtk
