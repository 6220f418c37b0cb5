#pragma once

#include "shell/gtk/compat.hpp"
#include "shell/gtk/handles.hpp"

namespace tollen::shell::gtk {

// The page's requests for a new window (window.open, links with target="_blank"): an http(s) address is
// handed to the user's default browser, nothing opens a window of ours.
class ExternalLinks {
public:
    explicit ExternalLinks(WebKitWebView* view);

private:
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);

    SignalConnection create_;
    SignalConnection policy_;
};

}  // namespace tollen::shell::gtk
