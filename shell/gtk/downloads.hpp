#pragma once

#include "shell/gtk/compat.hpp"
#include "shell/gtk/handles.hpp"

namespace tollen::shell::gtk {

// Saves every download the page starts (a link with a download attribute) into the user's downloads
// folder under its suggested name, never over an existing file.
class DownloadHandler {
public:
    explicit DownloadHandler(WebKitWebContext* context);

private:
    static void on_download_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested_name,
                                          gpointer self);

    SignalConnection started_;
};

}  // namespace tollen::shell::gtk
