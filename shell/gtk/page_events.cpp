#include "shell/gtk/page_events.hpp"

#include "shell/bridge/bridge_protocol.hpp"

namespace tollen::shell::gtk {
namespace {

// Runs in the shown page's main frame. Arguments: `eventName` (text) and `detail` (JSON text), which is
// parsed as data and dispatched as the detail of one event on the page's window. Returns nothing.
constexpr std::string_view dispatch_script =
    "window.dispatchEvent(new CustomEvent(eventName, { detail: JSON.parse(detail) }));";

}  // namespace

// The main view never leaves the program's own pages; this keeps the shell's events out of any other
// page all the same.
bool shows_own_page(WebKitWebView* web_view) {
    const char* uri = web_view != nullptr ? webkit_web_view_get_uri(web_view) : nullptr;
    return uri != nullptr && bridge::origin_of(uri) == PageOrigin::Local;
}

void dispatch_page_event(WebKitWebView* web_view, std::string_view event_name, const std::string& detail_json) {
    if (!shows_own_page(web_view)) {
        return;
    }
    const std::string name(event_name);
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "eventName", "s", name.c_str());
    g_variant_dict_insert(&arguments, "detail", "s", detail_json.c_str());
    webkit_web_view_call_async_javascript_function(
        web_view, dispatch_script.data(), static_cast<gssize>(dispatch_script.size()),
        g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tollen::shell::gtk
