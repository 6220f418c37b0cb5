#pragma once

// The backend's owning handles: the GLib/GObject handles that the whole program shares.

#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

using support::glib::adopt;
using support::glib::ErrorSlot;
using support::glib::GBytesPtr;
using support::glib::GCharPtr;
using support::glib::GObjectPtr;
using support::glib::GUriPtr;
using support::glib::retain;
using support::glib::SignalConnection;
using support::glib::UniqueHandle;

}  // namespace tollen::shell::gtk
