#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "context/asset_table.hpp"
#include "context/window_icon.hpp"
#include "context/window_settings.hpp"

namespace tollen::context {

struct ApplicationSection {
    std::vector<WindowSettings> windows;
};

struct ApplicationConfiguration {
    std::string product_name;
    std::string version;
    std::string identifier;
    ApplicationSection app;
};

struct PackageDescription {
    std::string name;
};

// Everything the shell needs that is fixed when the program is built. Built once, on the context-builder
// thread, then moved into the shell and only read.
struct ApplicationContext {
    ApplicationConfiguration configuration;
    PackageDescription package;
    std::unique_ptr<const WebAssets> web_assets;
    std::optional<std::vector<std::string>> global_page_scripts;
    std::optional<std::vector<std::uint8_t>> application_icon;
    std::optional<WindowIconImage> default_window_icon;
};

// Fills `place` with one complete record from compiled-in constants. A constant that fails to parse
// throws; whatever was built so far is released on the way out and `place` stays empty.
void build_application_context(std::optional<ApplicationContext>& place);

// The body of the context-builder thread: builds the record in its own result and returns it.
ApplicationContext context_thread_body();

}  // namespace tollen::context
