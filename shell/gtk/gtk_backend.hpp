#pragma once

// The GTK 3 / WebKitGTK 4.1 backend of the shell. This header names no GTK or WebKit type.

#include <memory>

#include "shell/shell.hpp"

namespace tollen::shell::gtk {

[[nodiscard]] std::unique_ptr<Backend> make_backend();

}  // namespace tollen::shell::gtk
