/*
 * Only a FixedRuntimeFolder mode with a known executable path yields a value.
 */
#include "context/platform_rules/runtime_install_mode.hpp"

namespace tollen::context {

std::optional<std::string> runtime_folder_variable(const RuntimeInstallMode& mode,
                                                   const std::optional<std::filesystem::path>& executable) {
    const auto* fixed = std::get_if<FixedRuntimeFolder>(&mode);
    if (fixed == nullptr || !executable || executable->empty()) {
        return std::nullopt;
    }
    const std::filesystem::path folder = executable->parent_path();
    // A bare executable name such as "app" has an empty parent path, so nothing is set.
    if (folder.empty()) {
        return std::nullopt;
    }
    return (folder / fixed->path).string();
}

}  // namespace tollen::context
