#include "shell/gtk/external_links.hpp"

#include <iostream>
#include <string_view>
#include <utility>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/page/browser_links.hpp"

namespace tollen::shell::gtk {

namespace {

const char* address_of(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

bool is_own(const char* uri) {
    return uri != nullptr && bridge::origin_of(uri) == PageOrigin::Local;
}

// An address of the bridge's scheme is for calls only. A navigation there carries no key, so the bridge
// would hold it unanswered for good, and the view with it.
bool is_bridge_address(const char* uri) {
    const char* scheme = uri != nullptr ? g_uri_peek_scheme(uri) : nullptr;
    return scheme != nullptr && std::string_view(scheme) == bridge::ipc_scheme;
}

void open_in_browser(WebKitNavigationAction* action) {
    if (const char* uri = address_of(action); uri != nullptr) {
        open_in_default_browser(uri);
    }
}

}  // namespace

ExternalLinks::ExternalLinks(WebKitWebView* view, std::string start_address, PageFrames& frames)
    : start_address_(std::move(start_address)),
      frames_(frames),
      create_(view, "create", G_CALLBACK(&ExternalLinks::on_create), this),
      policy_(view, "decide-policy", G_CALLBACK(&ExternalLinks::on_decide_policy), this),
      failed_(view, "load-failed", G_CALLBACK(&ExternalLinks::on_load_failed), this),
      load_(view, "load-changed", G_CALLBACK(&ExternalLinks::on_load_changed), this) {}

GtkWidget* ExternalLinks::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    open_in_browser(action);
    return nullptr;
}

gboolean ExternalLinks::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
    auto& frames = static_cast<ExternalLinks*>(self)->frames_;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Only here does WebKit say which frame a load is for: a page of another origin never replaces ours.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
        const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        if (webkit_response_policy_decision_is_main_frame_main_resource(response) == FALSE) {
            frames.frame_seen();
            return FALSE;
        }
        if (is_own(uri)) {
            return FALSE;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // A navigation action does not say which frame it is for, nor which frame started it. A web
        // address the user chose is taken out of the view whatever its frame: the view stays as it is.
        // While the page holds a frame, nothing else goes on but a reload and our own downloads, since
        // the frame may have started it; otherwise the response check keeps the main frame on our
        // origin, and a link download (a blob address with a download attribute) still starts.
        const char* uri = address_of(action);
        if (uri == nullptr || is_bridge_address(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (!is_own(uri) && webkit_navigation_action_is_user_gesture(action) != FALSE &&
            opens_in_browser(uri)) {
            open_in_browser(action);
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        const auto kind =
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD
                ? PageFrames::Navigation::Reload
                : PageFrames::Navigation::Other;
        if (!frames.admits_navigation(uri, kind)) {
            std::cerr << "tollen: refused a navigation while a frame is in the page\n";
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    open_in_browser(action);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean ExternalLinks::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer) {
    // A refused or failed load of another origin leaves our page as it was, without an error page.
    return is_own(uri) ? FALSE : TRUE;
}

void ExternalLinks::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    static_cast<ExternalLinks*>(self)->frames_.page_replaced();
    if (is_own(webkit_web_view_get_uri(view))) {
        return;
    }
    // A load without a response (about:blank) passes the response check: it ran none of our start
    // scripts, and the view goes back to our start page.
    webkit_web_view_load_uri(view, static_cast<ExternalLinks*>(self)->start_address_.c_str());
}

}  // namespace tollen::shell::gtk
