#pragma once

// Owning handles for WebKitGTK's boxed (non-GObject) values.

#include <webkit2/webkit2.h>

#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

using ApplicationInfoPtr = support::glib::UniqueHandle<WebKitApplicationInfo, &webkit_application_info_unref>;
using UserScriptPtr = support::glib::UniqueHandle<WebKitUserScript, &webkit_user_script_unref>;
using SoupHeadersPtr = support::glib::UniqueHandle<SoupMessageHeaders, &soup_message_headers_unref>;

}  // namespace tollen::shell::gtk
