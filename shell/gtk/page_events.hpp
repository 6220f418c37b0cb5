#pragma once

#include <string>
#include <string_view>

#include "shell/gtk/compat.hpp"

namespace tollen::shell::gtk {

// True while `web_view` shows one of the program's own pages, the only pages that get the shell's events.
[[nodiscard]] bool shows_own_page(WebKitWebView* web_view);

// Dispatches the event `event_name` on the window of the page `web_view` shows, with `detail_json` (JSON
// text) parsed as data for its detail. Only the program's own pages get the shell's events: while the
// view shows any other page, nothing happens.
void dispatch_page_event(WebKitWebView* web_view, std::string_view event_name, const std::string& detail_json);

}  // namespace tollen::shell::gtk
