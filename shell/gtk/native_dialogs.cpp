#include "shell/gtk/native_dialogs.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "shell/gtk/main_thread.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

namespace {

// GTK's own texts, in the user's language where GTK has a translation.
const char* gtk_text(const char* text) {
    return g_dgettext("gtk30", text);
}

void free_path_list(GSList* list) {
    g_slist_free_full(list, g_free);
}
using PathList = support::glib::UniqueHandle<GSList, &free_path_list>;

// One shown dialog and what answers it, owned by the dialog's response handler: GLib deletes the session
// when that handler goes, which is when the handler has taken the answer, or when the dialog is destroyed
// unanswered (a message box goes with its parent window). A session deleted unanswered answers as a
// cancelled dialog would, so the caller's `done` is always called exactly once.
template <class Pending>
struct DialogSession {
    support::glib::GObjectPtr<GObject> dialog;  // kept alive while it is shown
    std::optional<Pending> pending;             // taken by the response handler

    DialogSession(support::glib::GObjectPtr<GObject> shown, Pending waiting)
        : dialog(std::move(shown)), pending(std::move(waiting)) {}
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;
    ~DialogSession() {
        if (pending) {
            pending->cancel();
        }
    }
};

// Connects `handler` to the dialog's "response" with a session for `pending` as its data; the connection
// owns the session.
template <class Dialog, class Pending, class Handler>
void answer_with(support::glib::GObjectPtr<Dialog> dialog, Pending pending, Handler handler) {
    using Session = DialogSession<Pending>;
    gpointer instance = dialog.get();
    auto session = std::make_unique<Session>(support::glib::GObjectPtr<GObject>(G_OBJECT(dialog.release())),
                                             std::move(pending));
    g_signal_connect_data(
        instance, "response", G_CALLBACK(handler), session.release(),
        +[](gpointer data, GClosure*) { delete static_cast<Session*>(data); }, GConnectFlags{});
}

// For the response handler: takes what answers the dialog and ends the session. GLib deletes the session,
// and so lets go of the dialog, once the handler has returned.
template <class Pending>
Pending take_answer(gpointer dialog, gpointer data) {
    auto& pending = static_cast<DialogSession<Pending>*>(data)->pending;
    Pending taken = std::move(*pending);
    pending.reset();
    g_signal_handlers_disconnect_by_data(dialog, data);
    return taken;
}

// What answers each kind of dialog, and its answer when the dialog goes unanswered.
struct PendingMessage {
    DialogProvider::MessageDone done;
    void cancel() const { done(false); }
};
struct PendingSave {
    SaveDialogRequest request;
    DialogProvider::SaveDone done;
    void cancel() const { done(std::nullopt); }
};
struct PendingReplace {
    SaveDialogRequest request;
    std::filesystem::path path;
    DialogProvider::SaveDone done;
    void cancel() const { done(std::nullopt); }
};
struct PendingOpen {
    DialogProvider::OpenDone done;
    void cancel() const { done({}); }
};

void add_file_types(GtkFileChooser* chooser, const std::vector<DialogFileType>& types) {
    for (const auto& type : types) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, type.name.c_str());
        for (const auto& pattern : type.patterns) {
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
}

GtkMessageType message_type(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return GTK_MESSAGE_WARNING;
        case MessageKind::Error:
            return GTK_MESSAGE_ERROR;
        case MessageKind::Info:
            break;
    }
    return GTK_MESSAGE_INFO;
}

// A modal message box; `done` gets whether the user accepted (OK or Yes).
void present_message(GtkWindow* owner, const MessageBoxRequest& request, DialogProvider::MessageDone done) {
    const bool custom = request.accept_label.has_value() || request.reject_label.has_value();
    GtkButtonsType buttons = GTK_BUTTONS_OK;
    if (!custom) {
        buttons = request.buttons == MessageButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL
                  : request.buttons == MessageButtons::YesNo  ? GTK_BUTTONS_YES_NO
                                                              : GTK_BUTTONS_OK;
    }
    GtkWidget* widget = gtk_message_dialog_new(
        owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        message_type(request.kind), custom ? GTK_BUTTONS_NONE : buttons, "%s", request.message.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), request.title.c_str());
    // Return answers OK (or Yes), as the system's own boxes do; Escape and the close button answer no.
    const int accept = request.buttons == MessageButtons::YesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
    if (custom) {
        const bool yes_no = request.buttons == MessageButtons::YesNo;
        if (request.buttons != MessageButtons::Ok) {
            gtk_dialog_add_button(GTK_DIALOG(widget),
                                  request.reject_label.value_or(gtk_text(yes_no ? "_No" : "_Cancel")).c_str(),
                                  yes_no ? GTK_RESPONSE_NO : GTK_RESPONSE_CANCEL);
        }
        gtk_dialog_add_button(GTK_DIALOG(widget),
                              request.accept_label.value_or(gtk_text(yes_no ? "_Yes" : "_OK")).c_str(),
                              yes_no ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(widget), accept);
    answer_with(
        support::glib::retain(widget), PendingMessage{std::move(done)},
        +[](GtkDialog* dialog, gint response, gpointer data) {
            auto pending = take_answer<PendingMessage>(dialog, data);
            gtk_widget_destroy(GTK_WIDGET(dialog));
            pending.done(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
        });
    gtk_widget_show(widget);
}

void present_save(GtkWindow* owner, SaveDialogRequest request, DialogProvider::SaveDone done);

// The user typed a name without an extension of the dialog's file types and the name with the default one
// added names an existing file: ask the same question GTK asks before replacing a file; "Cancel" goes back
// to the save dialog. GTK 3's chooser checks only the name as typed; this can go with a chooser that adds
// the default extension before its check.
void confirm_replace(GtkWindow* owner, SaveDialogRequest request, std::filesystem::path path,
                     DialogProvider::SaveDone done) {
    const std::string name = path.filename().string();
    const std::string title = request.title.value_or(gtk_text("Save File"));
    GtkWidget* widget = gtk_message_dialog_new(
        owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
        gtk_text("A file named “%s” already exists.  Do you want to replace it?"), name.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(widget), gtk_text("_Cancel"), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(widget), gtk_text("_Replace"), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
    answer_with(
        support::glib::retain(widget), PendingReplace{std::move(request), std::move(path), std::move(done)},
        +[](GtkDialog* dialog, gint response, gpointer data) {
            auto pending = take_answer<PendingReplace>(dialog, data);
            GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
            gtk_widget_destroy(GTK_WIDGET(dialog));
            if (response == GTK_RESPONSE_ACCEPT) {
                pending.done(pending.path);
                return;
            }
            pending.request.folder = pending.path.parent_path();
            pending.request.file_name = pending.path.filename().string();
            present_save(parent, std::move(pending.request), std::move(pending.done));
        });
    gtk_widget_show(widget);
}

void present_save(GtkWindow* owner, SaveDialogRequest request, DialogProvider::SaveDone done) {
    const std::string title = request.title.value_or(gtk_text("Save File"));
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(title.c_str(), owner, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, request.can_create_directories ? TRUE : FALSE);
    if (request.folder) {
        gtk_file_chooser_set_current_folder(chooser, request.folder->c_str());
    }
    if (!request.file_name.empty()) {
        gtk_file_chooser_set_current_name(chooser, request.file_name.c_str());
    }
    add_file_types(chooser, request.file_types);

    answer_with(
        support::glib::adopt(native), PendingSave{std::move(request), std::move(done)},
        +[](GtkNativeDialog* dialog, gint response, gpointer data) {
            auto pending = take_answer<PendingSave>(dialog, data);
            const support::glib::GCharPtr chosen(response == GTK_RESPONSE_ACCEPT
                                                     ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                                                     : nullptr);
            if (chosen == nullptr) {
                pending.done(std::nullopt);
                return;
            }
            const std::filesystem::path typed(chosen.get());
            const auto path = with_default_extension(typed, pending.request.default_extension.value_or(""),
                                                     pending.request.file_types);
            std::error_code error;
            if (path != typed && std::filesystem::exists(path, error)) {
                confirm_replace(gtk_native_dialog_get_transient_for(dialog), std::move(pending.request), path,
                                std::move(pending.done));
                return;
            }
            pending.done(path);
        });
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void present_open(GtkWindow* owner, const OpenDialogRequest& request, DialogProvider::OpenDone done) {
    const auto action =
        request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    const std::string title =
        request.title.value_or(gtk_text(request.directory ? "Select a folder" : "Select a File"));
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(title.c_str(), owner, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple ? TRUE : FALSE);
    gtk_file_chooser_set_create_folders(chooser, request.can_create_directories ? TRUE : FALSE);
    if (request.folder) {
        gtk_file_chooser_set_current_folder(chooser, request.folder->c_str());
    }
    add_file_types(chooser, request.file_types);

    answer_with(
        support::glib::adopt(native), PendingOpen{std::move(done)},
        +[](GtkNativeDialog* dialog, gint response, gpointer data) {
            auto pending = take_answer<PendingOpen>(dialog, data);
            std::vector<std::filesystem::path> paths;
            if (response == GTK_RESPONSE_ACCEPT) {
                const PathList chosen(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)));
                for (GSList* item = chosen.get(); item != nullptr; item = item->next) {
                    paths.emplace_back(static_cast<const char*>(item->data));
                }
            }
            pending.done(std::move(paths));
        });
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

void NativeDialogs::show_save(const SaveDialogRequest& request, SaveDone done) {
    run_on_main_thread([self = shared_from_this(), request = request, done = std::move(done)]() mutable {
        present_save(self->owner_.load(), std::move(request), std::move(done));
    });
}

void NativeDialogs::show_open(const OpenDialogRequest& request, OpenDone done) {
    run_on_main_thread([self = shared_from_this(), request, done = std::move(done)]() mutable {
        present_open(self->owner_.load(), request, std::move(done));
    });
}

void NativeDialogs::show_message(const MessageBoxRequest& request, MessageDone done) {
    run_on_main_thread([self = shared_from_this(), request, done = std::move(done)]() mutable {
        present_message(self->owner_.load(), request, std::move(done));
    });
}

}  // namespace tollen::shell::gtk
