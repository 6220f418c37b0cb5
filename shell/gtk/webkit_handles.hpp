#pragma once

// Owning handles for WebKitGTK's boxed (non-GObject) values.

#include <webkit2/webkit2.h>

#include "shell/gtk/handles.hpp"

namespace tollen::shell::gtk {

using ApplicationInfoPtr = UniqueHandle<WebKitApplicationInfo, &webkit_application_info_unref>;
using UserScriptPtr = UniqueHandle<WebKitUserScript, &webkit_user_script_unref>;
using SoupHeadersPtr = UniqueHandle<SoupMessageHeaders, &soup_message_headers_unref>;

}  // namespace tollen::shell::gtk
