#pragma once

// Kept from the other platform: its web-view runtime is not part of that system, so its configuration
// says how the runtime reaches the user's machine, and the start-up sets the runtime loader's folder
// variable from it. Kept because the configuration's packaging settings carry it; acts on no Linux path:
// WebKitGTK comes with the system, the program's own mode is an installer, which sets nothing, and no
// library here reads the variable.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tollen::context {

// How the web-view runtime reaches the user's machine where it is not part of the system: shipped in a
// folder beside the executable, or brought by an installer.
struct FixedRuntimeFolder {
    std::filesystem::path path;  // relative to the executable's folder; an absolute path stands alone

    bool operator==(const FixedRuntimeFolder&) const = default;
};

struct RuntimeInstaller {
    enum class Kind { DownloadBootstrapper, EmbedBootstrapper, OfflineInstaller, Skip };
    Kind kind = Kind::DownloadBootstrapper;
    bool silent = true;

    bool operator==(const RuntimeInstaller&) const = default;
};

using RuntimeInstallMode = std::variant<RuntimeInstaller, FixedRuntimeFolder>;

// The variable that tells the web-view loader where a shipped runtime lives.
inline constexpr std::string_view runtime_folder_variable_name = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// The value the start-up sets `runtime_folder_variable_name` to, or none to leave the environment alone:
// only a fixed runtime folder sets it, to the executable's folder joined with the mode's path (an absolute
// path replaces the folder). Without a known executable path, or one without a folder, it stays unset.
[[nodiscard]] std::optional<std::string> runtime_folder_variable(
    const RuntimeInstallMode& mode, const std::optional<std::filesystem::path>& executable);

}  // namespace tollen::context
