#include "shell/gtk/file_drop.hpp"

#include <malloc.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/files/dropped_files.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/page_events.hpp"
#include "support/glib_handles.hpp"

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

// glibc keeps memory that was freed inside its heaps for later allocations instead of handing it back
// to the system; after a drop of tens of megabytes that would stay with the program for good. This hands
// back what is free now; it can go with an allocator that returns freed memory by itself.
void give_freed_memory_back() {
    malloc_trim(0);
}

}  // namespace

void hand_dropped_files_to_page(WebKitWebView* web_view, GtkSelectionData* selection) {
    if (!shows_own_page(web_view)) {
        return;
    }
    // Reading and encoding a large file takes seconds: a thread of its own does it while the window goes
    // on, and the main thread hands the result to the page.
    std::thread([uris = uris_of(selection), view = support::glib::retain(web_view)]() mutable {
        auto drop = read_dropped_files(uris);
        std::string refused = drop.refused.empty() ? std::string() : refused_files_json(drop.refused);
        std::string detail = drop.files.empty() ? std::string() : dropped_files_json(std::move(drop.files));
        give_freed_memory_back();
        // The view is let go on the main thread, like every widget.
        run_on_main_thread(
            [view = std::move(view), detail = std::move(detail), refused = std::move(refused)]() mutable {
                // Once the page has the files, the text that carried them is let go, and its memory with it.
                if (!detail.empty()) {
                    dispatch_page_event(view.get(), files_dropped_event, std::move(detail),
                                        &give_freed_memory_back);
                }
                // The user is told which files were not taken, and why.
                if (!refused.empty()) {
                    dispatch_page_event(view.get(), files_refused_event, std::move(refused));
                }
            });
    }).detach();
}

}  // namespace tollen::shell::gtk
