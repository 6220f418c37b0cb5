#pragma once

#include "shell/gtk/compat.hpp"
#include "shell/page/page_frames.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

// Puts the frame watch into every frame of every page the view shows and tells `frames` of each frame it
// reports. Lives as long as the content manager's pages do.
class FrameWatch {
public:
    FrameWatch(WebKitUserContentManager* content, PageFrames& frames);

private:
    static void on_report(WebKitUserContentManager* content, gpointer message, gpointer self);

    PageFrames& frames_;
    support::glib::SignalConnection report_;
};

}  // namespace tollen::shell::gtk
