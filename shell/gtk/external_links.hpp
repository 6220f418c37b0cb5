#pragma once

#include <string>

#include "shell/gtk/compat.hpp"
#include "shell/page/page_frames.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

// Keeps the web view on the program's own origin and hands outside addresses to the user's default
// browser:
// - requests for a new window (window.open, links with target="_blank"): an http(s) address goes to the
//   browser, nothing opens a window of ours;
// - a navigation the user started (a link click, a script acting on a click) to a web address goes to
//   the browser and stays out of the view;
// - no frame navigates to the bridge's scheme, whoever starts it: that scheme answers calls only;
// - the main frame never shows a page of another origin: its response is refused before anything of it
//   is drawn or runs, a failed load of such an address shows no error page, and should a page without a
//   response (about:blank) still get in, the start page is loaded again.
// Frames inside our page may load; they get neither the bridge nor its key, and while one is or was in
// the page, no navigation goes on but a reload and our page's own downloads (see PageFrames, which this
// keeps up to date: every frame's response, every navigation, every new page).
class ExternalLinks {
public:
    ExternalLinks(WebKitWebView* view, std::string start_address, PageFrames& frames);

private:
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                   gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

    std::string start_address_;
    PageFrames& frames_;
    support::glib::SignalConnection create_;
    support::glib::SignalConnection policy_;
    support::glib::SignalConnection failed_;
    support::glib::SignalConnection load_;
};

}  // namespace tollen::shell::gtk
