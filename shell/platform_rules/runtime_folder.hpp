#pragma once

// Kept from the other platform: its web-view loader finds a runtime shipped beside the executable through
// an environment variable, which the start-up sets for the install mode that has such a folder
// (context/platform_rules/runtime_install_mode.hpp). Kept because the configuration's packaging settings
// carry the mode; acts on no Linux path: the program's own mode sets nothing, and WebKitGTK reads no such
// variable.

#include <expected>
#include <string>

#include "context/configuration.hpp"

namespace tollen::shell {

// Sets the runtime loader's folder variable for a fixed runtime folder; every other mode leaves the
// environment as it was inherited. The error says which variable could not be set and why.
[[nodiscard]] std::expected<void, std::string> apply_runtime_folder_rule(
    const context::ApplicationConfiguration& configuration);

}  // namespace tollen::shell
