#pragma once

// The backend's owning handles: the GLib/GObject handles that the whole program shares.

#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

using glib::adopt;
using glib::ErrorSlot;
using glib::GBytesPtr;
using glib::GCharPtr;
using glib::GObjectPtr;
using glib::GUriPtr;
using glib::retain;
using glib::SignalConnection;
using glib::UniqueHandle;

}  // namespace tollen::shell::gtk
