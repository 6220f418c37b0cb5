#pragma once

// Every difference between WebKitGTK / GTK releases that the backend cares about lives here.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "support/glib_handles.hpp"

namespace tollen::shell::gtk::compat {

// The 4.x API takes a download's destination as a file URI; the 6.0 API takes a plain path. The URI form
// goes when the backend moves to WebKitGTK 6.0.
[[nodiscard]] inline std::string download_destination(const std::string& path) {
#if GTK_CHECK_VERSION(4, 0, 0)
    return path;
#else
    const support::glib::GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri != nullptr ? std::string(uri.get()) : std::string();
#endif
}

// Script-message handlers that answer the page (the bridge's fallback channel) came with 2.40.
#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or newer is required (script-message handlers with a reply)"
#endif

// The page is forms and small pictures: drawn on the CPU it needs no GL context, compositing buffers or
// shaders per web process (about 100 MiB of the process tree's PSS), and no shader is compiled the first
// time an effect such as a blurred shadow is drawn (hundreds of milliseconds on a software GL). The
// README's performance section has the measurements. The GTK 4 API has no "on demand" policy, so its
// values are numbered differently from this API's; only the named value means the same in both.
inline void draw_without_gpu_compositing(WebKitSettings* settings) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// A script-message handler in a script world of its own: the 4.x API names the world in a function of its
// own, the 6.0 API in the plain one. The message the handler's signal carries differs too (a JavaScript
// result here, a JSCValue there); handlers that read no message take it untyped.
inline bool register_message_handler(WebKitUserContentManager* manager, const char* name, const char* world) {
#if GTK_CHECK_VERSION(4, 0, 0)
    return webkit_user_content_manager_register_script_message_handler(manager, name, world) != FALSE;
#else
    return webkit_user_content_manager_register_script_message_handler_in_world(manager, name, world) !=
           FALSE;
#endif
}

inline bool register_reply_handler(WebKitUserContentManager* manager, const char* name, const char* world) {
    return webkit_user_content_manager_register_script_message_handler_with_reply(manager, name, world) !=
           FALSE;
}

}  // namespace tollen::shell::gtk::compat
