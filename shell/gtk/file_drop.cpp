#include "shell/gtk/file_drop.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/dropped_files.hpp"
#include "shell/gtk/page_events.hpp"

namespace tollen::shell::gtk {
namespace {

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
    dispatch_page_event(web_view, files_dropped_event, dropped_files_json(files));
}

}  // namespace tollen::shell::gtk
