#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <memory>

#include "shell/services/dialog_provider.hpp"

namespace tollen::shell::gtk {

// The dialog provider of the GTK backend: GtkFileChooserNative for save and open, GtkMessageDialog for
// message and confirmation boxes. Every dialog is shown on the main thread, modal and owned by the main
// window once it exists; its answer goes to `done` from the main thread. Made with std::make_shared: a
// dialog waiting for the main thread holds the provider.
class NativeDialogs final : public DialogProvider, public std::enable_shared_from_this<NativeDialogs> {
public:
    // The window that owns the dialogs; set on the main thread when the window is made, null when it is gone.
    void set_owner(GtkWindow* window) { owner_ = window; }

    void show_save(const SaveDialogRequest& request, SaveDone done) override;
    void show_open(const OpenDialogRequest& request, OpenDone done) override;
    void show_message(const MessageBoxRequest& request, MessageDone done) override;

private:
    std::atomic<GtkWindow*> owner_ = nullptr;
};

}  // namespace tollen::shell::gtk
