#include "shell/gtk/page_events.hpp"

#include <memory>
#include <nlohmann/json.hpp>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/gtk/handles.hpp"

namespace tollen::shell::gtk {
namespace {

// The script that dispatches the event in the shown page's main frame, the detail written into it as a
// JSON literal (JSON text is a JavaScript expression of the same value). Handing the engine one script
// costs it a copy of the text to send; handing the detail as an argument of a function call made it
// convert the text into a script value in this process first, which took seconds on the main thread for
// a large drop and kept a copy of the text here for good.
std::string dispatch_script(std::string_view event_name, std::string detail_json) {
    const std::string name = nlohmann::json(std::string(event_name)).dump();
    constexpr std::string_view middle = ", { detail: ";
    constexpr std::string_view end = " }));";
    std::string script;
    script.reserve(32 + name.size() + middle.size() + detail_json.size() + end.size());
    script += "window.dispatchEvent(new CustomEvent(";
    script += name;
    script += middle;
    script += detail_json;
    detail_json = {};
    script += end;
    return script;
}

}  // namespace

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
        if (delivered) {
            delivered();
        }
        return;
    }
    const std::string script = dispatch_script(event_name, std::move(detail_json));
    auto* done = new Delivered(std::move(delivered));
    webkit_web_view_evaluate_javascript(
        web_view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Delivered> owned(static_cast<Delivered*>(data));
            const GObjectPtr<JSCValue> ignored =
                adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
            if (*owned) {
                (*owned)();
            }
        },
        done);
}

}  // namespace tollen::shell::gtk
