#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tollen::context {

// How the web-view runtime reaches the user's machine where it is not part of the system: shipped in a
// folder beside the executable, or brought by an installer. The packaging settings carry the choice; it
// decides one environment variable at start-up.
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
