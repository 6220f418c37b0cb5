#pragma once

#include <string>

#include "shell/gtk/compat.hpp"
#include "shell/gtk/webkit_handles.hpp"

namespace tollen::shell::gtk {

// A script that runs at document start in the top frame of the program's own pages only: WebKit leaves
// it out of every page whose address lies outside our origin, so what it carries (the bridge key)
// reaches no other page even if one were shown. `world` names a script world of its own, or is null for
// the page's world.
[[nodiscard]] UserScriptPtr own_page_script(const std::string& source, const char* world = nullptr);

}  // namespace tollen::shell::gtk
