/*
 * Sets the runtime folder variable when the configured install mode gives a value for the running
 * executable. A failing setenv is reported together with its errno text.
 */
#include "shell/platform_rules/runtime_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "context/platform_rules/runtime_install_mode.hpp"
#include "shell/files/base_folders.hpp"

namespace tollen::shell {

std::expected<void, std::string> apply_runtime_folder_rule(
    const context::ApplicationConfiguration& configuration) {
    const auto value = context::runtime_folder_variable(configuration.bundle.windows.runtime_install_mode,
                                                        running_executable());
    // This mode gives no value, so the inherited environment stays as it is.
    if (!value) {
        return {};
    }
    const std::string name(context::runtime_folder_variable_name);
    // An overwrite argument of 1 replaces any value the process inherited.
    if (setenv(name.c_str(), value->c_str(), 1) != 0) {
        return std::unexpected("cannot set " + name + " to \"" + *value + "\": " + std::strerror(errno));
    }
    return {};
}

}  // namespace tollen::shell
