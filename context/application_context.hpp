#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/format/asset_table.hpp"
#include "context/command_access.hpp"
#include "context/configuration.hpp"
#include "context/permissions.hpp"
#include "context/settings.hpp"
#include "context/window_icon.hpp"
#include "context/window_settings.hpp"

namespace tollen::context {

// Everything the shell needs that is fixed when the program is built. Built once, on the context-builder
// thread, then moved into the shell and only read. The shell makes its access authority from
// `permission_catalogue` and `command_access` (shell/commands/access_authority.hpp). It carries no page
// scripts and no application icon: the shell adds no script of its own choosing to any page.
struct ApplicationContext {
    ApplicationConfiguration configuration;
    PackageDescription package;
    PermissionCatalogue permission_catalogue;
    CommandAccessTable command_access;
    std::unique_ptr<const assets::WebAssets> web_assets;
    std::optional<WindowIconImage> default_window_icon;
};

// The constants that the build converts, and that can therefore fail. Only tests pass other values.
struct ContextConstants {
    std::string_view development_url = settings::development_url;
    std::string_view version = settings::version;
    std::string_view window_label_pattern = settings::main_window_label;
};

// Fills `place` with one complete record from compiled-in constants. A constant that fails to convert
// throws ContextBuildError (context/build_failure.hpp); whatever was built so far is released on the way
// out and `place` stays empty.
void build_application_context(std::optional<ApplicationContext>& place);
void build_application_context(std::optional<ApplicationContext>& place, const ContextConstants& constants);

// The body of the context-builder thread: builds the record in its own result and returns it.
ApplicationContext context_thread_body();

}  // namespace tollen::context
