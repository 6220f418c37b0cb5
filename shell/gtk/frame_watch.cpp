#include "shell/gtk/frame_watch.hpp"

#include <string>

#include "shell/gtk/webkit_handles.hpp"

namespace tollen::shell::gtk {

FrameWatch::FrameWatch(WebKitUserContentManager* content, PageFrames& frames) : frames_(frames) {
    const std::string world(frame_watch_world);
    const std::string handler(frame_watch_handler);
    compat::register_message_handler(content, handler.c_str(), world.c_str());
    // Every frame at every address, since a frame of any address is one to find. It carries nothing a
    // frame could use: the bridge and its key stay in our own top frames (own_page_script).
    const UserScriptPtr script(webkit_user_script_new_for_world(
        frame_watch_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
    report_ = support::glib::SignalConnection(content, ("script-message-received::" + handler).c_str(),
                                              G_CALLBACK(&FrameWatch::on_report), this);
}

// The message says nothing more than that a frame is there; what it carries is not read.
void FrameWatch::on_report(WebKitUserContentManager*, gpointer, gpointer self) {
    static_cast<FrameWatch*>(self)->frames_.frame_seen();
}

}  // namespace tollen::shell::gtk
