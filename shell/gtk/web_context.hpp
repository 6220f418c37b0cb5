#pragma once

#include <string_view>

#include "shell/gtk/compat.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

// The web context of the window: a persistent website data manager in the web view's own folders (so
// local storage survives restarts, out of the file service's reach; see web_view_folders, data an earlier
// run kept in $APPDATA is moved there first), and the shell's two private schemes registered as secure,
// never as local.
[[nodiscard]] support::glib::GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier);

}  // namespace tollen::shell::gtk
