#include "shell/gtk/file_drop.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/gtk/dropped_files.hpp"

namespace tollen::shell::gtk {
namespace {

// Runs in the shown page's main frame when files were dropped on the window. Arguments: `eventName`
// (text) and `files` (the JSON text of `dropped_files_json`), which is parsed as data and dispatched as
// the detail of one event on the page's window. Returns nothing.
constexpr std::string_view files_dropped_script =
    "window.dispatchEvent(new CustomEvent(eventName, { detail: JSON.parse(files) }));";

bool shows_own_page(WebKitWebView* web_view) {
    const char* uri = webkit_web_view_get_uri(web_view);
    const std::string own_prefix = std::string(bridge::asset_origin) + "/";
    return uri != nullptr && std::string_view(uri).starts_with(own_prefix);
}

std::vector<std::string> uris_of(GtkSelectionData* selection) {
    std::vector<std::string> uris;
    gchar** list = gtk_selection_data_get_uris(selection);
    for (gchar** uri = list; uri != nullptr && *uri != nullptr; ++uri) {
        uris.emplace_back(*uri);
    }
    g_strfreev(list);
    return uris;
}

}  // namespace

void hand_dropped_files_to_page(WebKitWebView* web_view, GtkSelectionData* selection) {
    if (!shows_own_page(web_view)) {
        return;
    }
    const auto files = read_dropped_files(uris_of(selection));
    if (files.empty()) {
        return;
    }
    const std::string event_name(files_dropped_event);
    const std::string detail = dropped_files_json(files);
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "eventName", "s", event_name.c_str());
    g_variant_dict_insert(&arguments, "files", "s", detail.c_str());
    webkit_web_view_call_async_javascript_function(
        web_view, files_dropped_script.data(), static_cast<gssize>(files_dropped_script.size()),
        g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tollen::shell::gtk
