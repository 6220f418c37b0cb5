/*
 * Decides from an address's scheme whether a page's new-window request goes to the user's browser,
 * and starts that browser through GIO only when it does.
 */
#include "shell/page/browser_links.hpp"

#include <gio/gio.h>

#include <iostream>
#include <string>

#include "support/glib_handles.hpp"

namespace tollen::shell {

bool opens_in_browser(std::string_view uri) {
    // Lower-cased and interned by GLib: nothing to free.
    const char* scheme = g_uri_peek_scheme(std::string(uri).c_str());
    // An address without a valid scheme, such as a relative path or an empty string, never opens.
    if (scheme == nullptr) {
        return false;
    }
    const std::string_view name(scheme);
    return name == "http" || name == "https";
}

void open_in_default_browser(std::string_view uri) {
    if (!opens_in_browser(uri)) {
        return;
    }
    const std::string address(uri);
    support::glib::ErrorSlot error;
    // No launch context is passed; on failure the slot holds the GLib error whose message is
    // printed.
    if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, error.out()) == FALSE) {
        std::cerr << "cannot open the address in the default browser: " << error.message() << '\n';
    }
}

}  // namespace tollen::shell
