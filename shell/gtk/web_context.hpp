#pragma once

#include <string_view>

#include "shell/gtk/compat.hpp"
#include "shell/gtk/handles.hpp"

namespace tollen::shell::gtk {

// The web context of the window: a persistent website data manager under the user's data and cache
// homes joined with the application identifier (so local storage survives restarts), and the shell's
// two private schemes registered as secure, never as local.
[[nodiscard]] GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier);

}  // namespace tollen::shell::gtk
