#pragma once

#include <string_view>

namespace tollen::shell {

// True for the addresses that a page's request for a new window hands to the user's default browser:
// http and https, in any letter case. Everything else (file, data, javascript, the shell's own schemes)
// is refused. Names no GTK type.
[[nodiscard]] bool opens_in_browser(std::string_view uri);

// Hands `uri` to the user's default browser when opens_in_browser allows it; anything else is dropped.
// A failure to start the browser is noted on standard error.
void open_in_default_browser(std::string_view uri);

}  // namespace tollen::shell
