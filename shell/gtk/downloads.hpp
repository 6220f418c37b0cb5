#pragma once

#include <string_view>

#include "shell/gtk/compat.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

// The page's window event that tells of a download that failed.
inline constexpr std::string_view download_failed_event = "tollen-download-failed";

// The script world of the page script that fits the names of link downloads before the web view sees them.
inline constexpr std::string_view download_names_world = "tollen-download-names";

// Saves every download our page starts (a link with a download attribute) into the user's downloads
// folder under its suggested name, fitted to what the file system can hold and never over an existing
// file; its page script (shell/files/download_names.js, added to `content`) fits a link's name before the
// web view carries it. A download that fails is noted on standard error and told to the page that started
// it, as the event `download_failed_event` with the detail {"name": the name the page suggested}. A
// download that a frame of another origin starts is cancelled before anything is saved, without a word to
// the user (see is_own_download).
class DownloadHandler {
public:
    DownloadHandler(WebKitWebContext* context, WebKitUserContentManager* content);

private:
    static void on_download_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested_name,
                                          gpointer self);
    static gboolean on_refused_destination(WebKitDownload* download, const gchar* suggested_name,
                                           gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);

    support::glib::SignalConnection started_;
};

}  // namespace tollen::shell::gtk
