#pragma once

#include "shell/gtk/compat.hpp"

namespace tollen::shell::gtk {

// Hands the files of a drop on the window (a text/uri-list selection) to the page of `web_view`: read
// as `read_dropped_files` reads them, on a thread of its own so that the window never waits for the
// disk, and dispatched on the page's window as `files_dropped_event`, followed by `files_refused_event`
// naming each file that was not taken and why; returns at once. Only the program's own pages get them;
// a drop while another page is shown does nothing. The memory that carried the files is handed back once
// the page has them.
void hand_dropped_files_to_page(WebKitWebView* web_view, GtkSelectionData* selection);

}  // namespace tollen::shell::gtk
