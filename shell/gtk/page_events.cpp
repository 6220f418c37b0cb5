/*
 * Checks whether the view shows a local-origin page and, only then, evaluates the script that
 * dispatches a shell event there, calling `delivered` once evaluation completes.
 */
#include "shell/gtk/page_events.hpp"

#include <memory>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/page_event_script.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

// The main view never leaves the program's own pages; this keeps the shell's events out of any other
// page all the same.
bool shows_own_page(WebKitWebView* web_view) {
    const char* uri = web_view != nullptr ? webkit_web_view_get_uri(web_view) : nullptr;
    return uri != nullptr && bridge::origin_of(uri) == PageOrigin::Local;
}

void dispatch_page_event(WebKitWebView* web_view, std::string_view event_name, std::string detail_json,
                         std::move_only_function<void()> delivered) {
    using Delivered = std::move_only_function<void()>;
    if (!shows_own_page(web_view)) {
        // Called here too, so a caller waiting on `delivered` is answered even when nothing is
        // sent.
        if (delivered) {
            delivered();
        }
        return;
    }
    const std::string script = page_event_script(event_name, std::move(detail_json));
    // Kept on the heap because the C callback gets only a pointer. The completion lambda takes it
    // back into a unique_ptr and frees it whether or not evaluation succeeded.
    auto* done = new Delivered(std::move(delivered));
    webkit_web_view_evaluate_javascript(
        web_view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Delivered> owned(static_cast<Delivered*>(data));
            // The result is collected and freed at once; passing null for the error drops any
            // failure.
            const support::glib::GObjectPtr<JSCValue> ignored = support::glib::adopt(
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
            if (*owned) {
                (*owned)();
            }
        },
        done);
}

}  // namespace tollen::shell::gtk
