#include "shell/gtk/downloads.hpp"

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/files/base_folders.hpp"
#include "shell/files/download_destination.hpp"
#include "shell/gtk/own_page_scripts.hpp"
#include "shell/gtk/page_events.hpp"
#include "shell/page/page_frames.hpp"
#include "shell/page_scripts.hpp"

namespace tollen::shell::gtk {

namespace {

// The name the page suggested for a download, kept on the download until it ends.
constexpr const char* suggested_name_key = "tollen-suggested-name";
// The name taken for a download in the downloads folder, kept on the download until it ends.
constexpr const char* reserved_download_key = "tollen-reserved-download";

std::string suggested_name_of(WebKitDownload* download) {
    if (const auto* kept =
            static_cast<const char*>(g_object_get_data(G_OBJECT(download), suggested_name_key))) {
        return kept;
    }
    WebKitURIResponse* response = webkit_download_get_response(download);
    const char* suggested =
        response != nullptr ? webkit_uri_response_get_suggested_filename(response) : nullptr;
    return suggested != nullptr ? suggested : "";
}

}  // namespace

DownloadHandler::DownloadHandler(WebKitWebContext* context, WebKitUserContentManager* content)
    : started_(context, "download-started", G_CALLBACK(&DownloadHandler::on_download_started), this) {
    const std::string script(page_scripts::download_names);
    const std::string world(download_names_world);
    webkit_user_content_manager_add_script(content, own_page_script(script, world.c_str()).get());
    webkit_user_content_manager_add_script(content, own_page_script(script, nullptr).get());
}

void DownloadHandler::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    // The connections live exactly as long as the download object and carry no data, so they need no
    // handle of their own and outlive the handler safely.
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri == nullptr || !is_own_download(uri)) {
        // Started by a frame of another origin: cancelled before anything is saved, and neither its
        // destination nor its end is left to the defaults, which would save it or tell our page.
        std::cerr << "tollen: refused a download that our page did not start\n";
        g_signal_connect(download, "decide-destination", G_CALLBACK(&DownloadHandler::on_refused_destination),
                         nullptr);
        webkit_download_cancel(download);
        return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(&DownloadHandler::on_decide_destination),
                     nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(&DownloadHandler::on_failed), nullptr);
}

gboolean DownloadHandler::on_refused_destination(WebKitDownload* download, const gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;
}

gboolean DownloadHandler::on_decide_destination(WebKitDownload* download, const gchar* suggested_name,
                                                gpointer) {
    const std::string suggested = suggested_name != nullptr ? suggested_name : "";
    g_object_set_data_full(G_OBJECT(download), suggested_name_key, g_strdup(suggested.c_str()), g_free);
    const auto reserved = reserve_download(user_download_folder(), suggested);
    if (!reserved) {
        std::cerr << "tollen: " << reserved.error() << '\n';
        webkit_download_cancel(download);
        return TRUE;
    }
    g_object_set_data_full(G_OBJECT(download), reserved_download_key, new ReservedDownload(*reserved),
                           [](gpointer kept) { delete static_cast<ReservedDownload*>(kept); });
    // The name is taken at once by an empty file, so that two downloads at the same moment never get the
    // same one; the engine is allowed to write over that file, the only one at the destination.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, compat::download_destination(reserved->path.string()).c_str());
    return TRUE;
}

void DownloadHandler::on_failed(WebKitDownload* download, GError* error, gpointer) {
    if (const auto* reserved = static_cast<const ReservedDownload*>(
            g_object_get_data(G_OBJECT(download), reserved_download_key))) {
        release_download(*reserved);
    }
    const std::string name = suggested_name_of(download);
    std::cerr << "tollen: download failed: " << name << ": "
              << (error != nullptr ? error->message : "unknown error") << '\n';
    const nlohmann::json detail = {{"name", name}};
    dispatch_page_event(webkit_download_get_web_view(download), download_failed_event,
                        detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace tollen::shell::gtk
