/*
 * Declares the program's window around its web view. A MainWindow is built only through create,
 * which takes its settings from Options and reports failure as a ShellError instead of returning a
 * half-made object. The window holds the WebKit context, content manager, top-level widget and web
 * view as GObject handles. The helpers that work on the view sit in optionals, so they can be
 * filled once the view exists. Copying is deleted because the static signal callbacks take the
 * object as their `self` data.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/automation.hpp"
#include "shell/gtk/bridge_transport.hpp"
#include "shell/gtk/compat.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/external_links.hpp"
#include "shell/gtk/frame_watch.hpp"
#include "shell/page/page_frames.hpp"
#include "shell/page/page_recovery.hpp"
#include "shell/shell.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

// The one window of the program with its web view, made from the window settings when the application
// first activates. The window belongs to the application, which ends when the window is destroyed.
class MainWindow {
public:
    struct Options {
        // This is a reference, so an Options value must not outlive the setup it was built from.
        const PageSetup& setup;
        // Shows the box that tells the user the page stopped for good.
        DialogProvider& dialogs;
        GtkApplication& application;
        bool automation = false;
    };

    [[nodiscard]] static std::expected<std::unique_ptr<MainWindow>, ShellError> create(
        const Options& options);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    [[nodiscard]] GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
    [[nodiscard]] WebKitWebView* web_view() const { return web_view_.get(); }

private:
    // Private, so a MainWindow can only come from create.
    MainWindow() = default;

    static void on_close_request(WebKitWebView* view, gpointer self);
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                          gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    static void on_files_dropped(GtkWidget* widget, GdkDragContext* drag, gint x, gint y,
                                 GtkSelectionData* selection, guint info, guint time, gpointer self);

    DialogProvider* dialogs_ = nullptr;
    std::string package_name_;
    std::string start_address_;
    PageRecovery recovery_;
    PageFrames frames_;
    support::glib::GObjectPtr<WebKitWebContext> context_;
    support::glib::GObjectPtr<WebKitUserContentManager> content_;
    support::glib::GObjectPtr<GtkWidget> window_;
    support::glib::GObjectPtr<WebKitWebView> web_view_;
    std::optional<BridgeTransport> transport_;
    std::optional<DownloadHandler> downloads_;
    std::optional<FrameWatch> frame_watch_;
    std::optional<ExternalLinks> external_links_;
    std::optional<AutomationHost> automation_;
    // Members are destroyed in reverse order of declaration, so this vector goes first, before the
    // helpers, web view and window declared above it.
    std::vector<support::glib::SignalConnection> connections_;
};

}  // namespace tollen::shell::gtk
