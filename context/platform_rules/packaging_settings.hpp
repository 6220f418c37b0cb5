#pragma once

// Kept because the configuration's packaging section names the other platforms' packager inputs and
// carries the runtime install mode; no Linux path acts on it: packaging/ installs its own icons, and
// this build's install mode sets nothing (runtime_install_mode.hpp).

#include <string>
#include <vector>

#include "context/platform_rules/runtime_install_mode.hpp"

namespace tollen::context {

// The other platform's part of the packaging: how its web-view runtime reaches the user's machine.
struct WindowsPackaging {
    RuntimeInstallMode runtime_install_mode = RuntimeInstaller{};

    bool operator==(const WindowsPackaging&) const = default;
};

// The packager's inputs: its icon files (the other desktop platforms' .icns and .ico among them) and the
// other platform's part. Only the runtime install mode is read at run time, by the shell's start
// (shell/platform_rules/runtime_folder.hpp).
struct PackagingSettings {
    std::vector<std::string> icons = {};
    WindowsPackaging windows = {};

    bool operator==(const PackagingSettings&) const = default;
};

// This build's packaging section: the five icon files, and an installer that downloads the runtime
// silently, which ships no runtime folder.
[[nodiscard]] PackagingSettings packaging_settings();

}  // namespace tollen::context
