#include "shell/gtk/downloads.hpp"

#include <filesystem>

#include "shell/files/base_folders.hpp"
#include "shell/gtk/download_destination.hpp"

namespace tollen::shell::gtk {

DownloadHandler::DownloadHandler(WebKitWebContext* context)
    : started_(context, "download-started", G_CALLBACK(&DownloadHandler::on_download_started), this) {}

void DownloadHandler::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    // The connection lives exactly as long as the download object and carries no data, so it needs no
    // handle of its own and outlives the handler safely.
    g_signal_connect(download, "decide-destination", G_CALLBACK(&DownloadHandler::on_decide_destination),
                     nullptr);
}

gboolean DownloadHandler::on_decide_destination(WebKitDownload* download, const gchar* suggested_name,
                                                gpointer) {
    webkit_download_set_allow_overwrite(download, FALSE);
    const auto folder = user_download_folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto path = unique_download_path(folder, suggested_name != nullptr ? suggested_name : "");
    if (!path) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_destination(download, compat::download_destination(path->string()).c_str());
    return TRUE;
}

}  // namespace tollen::shell::gtk
