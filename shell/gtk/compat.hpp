#pragma once

// Every difference between WebKitGTK / GTK releases that the backend cares about lives here.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/handles.hpp"

namespace tollen::shell::gtk::compat {

// The 4.x API takes a download's destination as a file URI; the 6.0 API takes a plain path. The URI form
// goes when the backend moves to WebKitGTK 6.0.
[[nodiscard]] inline std::string download_destination(const std::string& path) {
#if GTK_CHECK_VERSION(4, 0, 0)
    return path;
#else
    const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri != nullptr ? std::string(uri.get()) : std::string();
#endif
}

// Script-message handlers that answer the page (the bridge's fallback channel) came with 2.40.
#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or newer is required (script-message handlers with a reply)"
#endif

inline bool register_reply_handler(WebKitUserContentManager* manager, const char* name) {
    return webkit_user_content_manager_register_script_message_handler_with_reply(manager, name, nullptr) !=
           FALSE;
}

}  // namespace tollen::shell::gtk::compat
