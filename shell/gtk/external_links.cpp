#include "shell/gtk/external_links.hpp"

#include <iostream>
#include <string>

#include "shell/gtk/browser_links.hpp"

namespace tollen::shell::gtk {

namespace {

void open_in_browser(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri == nullptr || !opens_in_browser(uri)) {
        return;
    }
    ErrorSlot error;
    if (g_app_info_launch_default_for_uri(uri, nullptr, error.out()) == FALSE) {
        std::cerr << "cannot open the address in the default browser: " << error.message() << '\n';
    }
}

}  // namespace

ExternalLinks::ExternalLinks(WebKitWebView* view)
    : create_(view, "create", G_CALLBACK(&ExternalLinks::on_create), this),
      policy_(view, "decide-policy", G_CALLBACK(&ExternalLinks::on_decide_policy), this) {}

GtkWidget* ExternalLinks::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    open_in_browser(action);
    return nullptr;
}

gboolean ExternalLinks::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    open_in_browser(
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace tollen::shell::gtk
