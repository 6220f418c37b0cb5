#include "shell/gtk/browser_links.hpp"

#include <glib.h>

#include <string>

namespace tollen::shell::gtk {

bool opens_in_browser(std::string_view uri) {
    // Lower-cased and interned by GLib: nothing to free.
    const char* scheme = g_uri_peek_scheme(std::string(uri).c_str());
    if (scheme == nullptr) {
        return false;
    }
    const std::string_view name(scheme);
    return name == "http" || name == "https";
}

}  // namespace tollen::shell::gtk
