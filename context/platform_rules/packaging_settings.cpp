/*
 * Returns this build's packaging: five icon paths and a silent download-bootstrapper installer, a
 * mode for which runtime_folder_variable sets nothing.
 */
#include "context/platform_rules/packaging_settings.hpp"

namespace tollen::context {

PackagingSettings packaging_settings() {
    return PackagingSettings{
        .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                  "icons/icon.ico"},
        .windows = {.runtime_install_mode =
                        RuntimeInstaller{.kind = RuntimeInstaller::Kind::DownloadBootstrapper,
                                         .silent = true}},
    };
}

}  // namespace tollen::context
