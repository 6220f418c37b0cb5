#include "shell/gtk/main_window.hpp"

#include <iostream>
#include <string>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/compat.hpp"
#include "shell/gtk/file_drop.hpp"
#include "shell/gtk/own_page_scripts.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/webkit_handles.hpp"

namespace tollen::shell::gtk {

namespace {

int pixels(double value) {
    return static_cast<int>(value);
}

std::string start_address(const std::string& url) {
    if (g_uri_peek_scheme(url.c_str()) != nullptr) {
        return url;
    }
    std::string address(bridge::asset_origin);
    address += '/';
    address += url.starts_with('/') ? url.substr(1) : url;
    return address;
}

void apply_window_settings(GtkWindow* window, const context::WindowSettings& settings) {
    gtk_window_set_title(window, settings.title.c_str());
    gtk_window_set_default_size(window, pixels(settings.width), pixels(settings.height));
    gtk_window_set_resizable(window, settings.resizable ? TRUE : FALSE);
    GdkGeometry limits{};
    int hints = 0;
    if (settings.min_width || settings.min_height) {
        limits.min_width = pixels(settings.min_width.value_or(0));
        limits.min_height = pixels(settings.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (settings.max_width || settings.max_height) {
        limits.max_width = pixels(settings.max_width.value_or(G_MAXINT));
        limits.max_height = pixels(settings.max_height.value_or(G_MAXINT));
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) {
        gtk_window_set_geometry_hints(window, nullptr, &limits, static_cast<GdkWindowHints>(hints));
    }
    if (settings.x && settings.y) {
        gtk_window_move(window, pixels(*settings.x), pixels(*settings.y));
    } else if (settings.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    gtk_window_set_decorated(window, settings.decorations ? TRUE : FALSE);
    gtk_window_set_keep_above(window, settings.always_on_top ? TRUE : FALSE);
    gtk_window_set_keep_below(window, settings.always_on_bottom ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_focus_on_map(window, settings.focus ? TRUE : FALSE);
    gtk_window_set_accept_focus(window, settings.focusable ? TRUE : FALSE);
    if (settings.maximized) {
        gtk_window_maximize(window);
    }
    if (settings.fullscreen) {
        gtk_window_fullscreen(window);
    }
}

void apply_icon(GtkWindow* window, const std::optional<context::WindowIconImage>& icon) {
    if (!icon || icon->rgba.size() != std::size_t{icon->width} * icon->height * 4 || icon->width == 0) {
        return;
    }
    // The pixels are constant program data: the pixbuf refers to them and never frees them.
    const auto pixbuf = support::glib::adopt(gdk_pixbuf_new_from_data(
        icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
        static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr));
    gtk_window_set_icon(window, pixbuf.get());
}

// The start scripts carry this run's bridge key, so they go into the top-level page of our own origin
// only: a frame inside the page, or a page of another origin, gets neither the bridge nor the key.
support::glib::GObjectPtr<WebKitUserContentManager> make_content_manager(
    const std::vector<std::string>& scripts) {
    auto manager = support::glib::adopt(webkit_user_content_manager_new());
    for (const auto& source : scripts) {
        webkit_user_content_manager_add_script(manager.get(), own_page_script(source).get());
    }
    return manager;
}

// The desktop matches a window to its desktop entry by the window's class (X11) or application id
// (Wayland); both come from these names, so they carry the application identifier, which also names the
// desktop entry.
void name_program_for_the_desktop(const std::string& identifier) {
    if (g_get_prgname() == nullptr || identifier != g_get_prgname()) {
        g_set_prgname(identifier.c_str());
    }
    gdk_set_program_class(identifier.c_str());
}

}  // namespace

std::expected<std::unique_ptr<MainWindow>, ShellError> MainWindow::create(const Options& options) {
    const auto& setup = options.setup;
    const auto& configuration = setup.context.configuration;
    std::unique_ptr<MainWindow> self(new MainWindow());
    self->dialogs_ = &options.dialogs;
    self->package_name_ = setup.context.package.name;
    self->start_address_ = start_address(setup.window.url);

    self->context_ = make_web_context(configuration.identifier);
    register_asset_scheme(self->context_.get(), *setup.context.web_assets);
    self->content_ = make_content_manager(setup.start_scripts);
    self->frame_watch_.emplace(self->content_.get(), self->frames_);
    self->downloads_.emplace(self->context_.get(), self->content_.get());
    self->transport_.emplace(self->context_.get(), self->content_.get(), setup.bridge, setup.window.label);

    self->web_view_ = support::glib::retain(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", self->context_.get(), "user-content-manager",
        self->content_.get(), "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr)));
    if (self->web_view_ == nullptr) {
        return std::unexpected(ShellError{"the web view could not be created"});
    }
    compat::draw_without_gpu_compositing(webkit_web_view_get_settings(self->web_view_.get()));
    if (options.automation) {
        self->automation_.emplace(self->context_.get(), self->web_view_.get(),
                                  configuration.product_name.c_str(), setup.context.package.version);
    }
    self->external_links_.emplace(self->web_view_.get(), self->start_address_, self->frames_);
    self->transport_->attach(self->web_view_.get());

    name_program_for_the_desktop(configuration.identifier);
    self->window_ = support::glib::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    if (self->window_ == nullptr) {
        return std::unexpected(ShellError{"the window could not be created"});
    }
    GtkWindow* window = GTK_WINDOW(self->window_.get());
    apply_window_settings(window, setup.window);
    apply_icon(window, setup.context.default_window_icon);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(self->web_view_.get()));
    gtk_window_set_application(window, &options.application);

    auto& connections = self->connections_;
    connections.emplace_back(self->web_view_.get(), "close", G_CALLBACK(&MainWindow::on_close_request),
                             self.get());
    connections.emplace_back(self->web_view_.get(), "permission-request",
                             G_CALLBACK(&MainWindow::on_permission_request), self.get());
    connections.emplace_back(self->web_view_.get(), "web-process-terminated",
                             G_CALLBACK(&MainWindow::on_web_process_terminated), self.get());
    if (setup.window.drag_drop_enabled) {
        // The shell takes dropped files: the web view stops being a drop target, so a dropped file never
        // reaches the page's drop handlers and never navigates the page; the window receives it instead.
        gtk_drag_dest_unset(GTK_WIDGET(self->web_view_.get()));
        static GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
        gtk_drag_dest_set(GTK_WIDGET(window), GTK_DEST_DEFAULT_ALL, &uri_list, 1, GDK_ACTION_COPY);
        connections.emplace_back(window, "drag-data-received", G_CALLBACK(&MainWindow::on_files_dropped),
                                 self.get());
    }

    webkit_web_view_load_uri(self->web_view_.get(), self->start_address_.c_str());
    if (setup.window.visible) {
        gtk_widget_show_all(GTK_WIDGET(window));
    }
    return self;
}

MainWindow::~MainWindow() {
    connections_.clear();
}

void MainWindow::on_close_request(WebKitWebView*, gpointer self) {
    gtk_widget_destroy(static_cast<MainWindow*>(self)->window_.get());
}

gboolean MainWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                           gpointer self) {
    // Our page asks for one permission only: to read the clipboard, when the user clicks for it. A
    // request does not say which frame asks, so while a frame is or was in the page, even that one may be
    // the frame's and is refused; every other kind (pointer lock, notifications, media, location, ...) is
    // refused always, rather than left to the engine, which grants some of them by itself.
    const char* uri = webkit_web_view_get_uri(view);
    const bool ours = static_cast<MainWindow*>(self)->frames_.permissions_are_ours(uri != nullptr ? uri : "");
    if (ours && WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        webkit_permission_request_allow(request);
        return TRUE;
    }
    if (!ours) {
        std::cerr << "tollen: refused a permission request that may not be our page's\n";
    }
    webkit_permission_request_deny(request);
    return TRUE;
}

void MainWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    window->frames_.page_replaced();
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        return;
    }
    switch (window->recovery_.on_page_ended(PageRecovery::Clock::now())) {
        case PageRecovery::Action::Reload:
            // A new web process draws the page again, at the address it showed (always one of ours).
            if (const char* uri = webkit_web_view_get_uri(view);
                uri != nullptr && bridge::origin_of(uri) == PageOrigin::Local) {
                webkit_web_view_reload(view);
            } else {
                webkit_web_view_load_uri(view, window->start_address_.c_str());
            }
            break;
        case PageRecovery::Action::GiveUp:
            window->dialogs_->show_message({.window_label = std::string(context::settings::main_window_label),
                                            .title = window->package_name_,
                                            .message = PageRecovery::given_up_message,
                                            .kind = MessageKind::Error,
                                            .buttons = MessageButtons::Ok,
                                            .accept_label = std::nullopt,
                                            .reject_label = std::nullopt},
                                           [](bool) {});
            break;
        case PageRecovery::Action::Nothing:
            break;
    }
}

void MainWindow::on_files_dropped(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* selection,
                                  guint, guint time, gpointer self) {
    // Taken by the shell; the page gets only the content of the dropped files, through the shell's own
    // event, never as a drop of its own. The event is on its way before the drag source hears the end.
    hand_dropped_files_to_page(static_cast<MainWindow*>(self)->web_view_.get(), selection);
    gtk_drag_finish(drag, TRUE, FALSE, time);
}

}  // namespace tollen::shell::gtk
