#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/gtk/compat.hpp"

namespace tollen::shell::gtk {

// True while `web_view` shows one of the program's own pages, the only pages that get the shell's events.
[[nodiscard]] bool shows_own_page(WebKitWebView* web_view);

// Dispatches the event `event_name` on the window of the page `web_view` shows, with `detail_json` (JSON
// text, handed to the engine as it is, without a copy of ours) parsed as data for its detail. Only the
// program's own pages get the shell's events: while the view shows any other page, nothing happens.
// `delivered`, if given, runs on the main thread once the page has run the dispatch (or could not) and
// the text is let go; it runs at once when nothing is dispatched.
void dispatch_page_event(WebKitWebView* web_view, std::string_view event_name, std::string detail_json,
                         std::move_only_function<void()> delivered = {});

}  // namespace tollen::shell::gtk
