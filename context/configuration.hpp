#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/http_url.hpp"
#include "context/permissions.hpp"
#include "context/platform_rules/packaging_settings.hpp"
#include "context/platform_rules/security_settings.hpp"
#include "context/semantic_version.hpp"
#include "context/window_settings.hpp"

namespace tollen::context {

struct ApplicationSection {
    std::vector<WindowSettings> windows = {};
    SecuritySettings security = {};

    bool operator==(const ApplicationSection&) const = default;
};

// Where the front end comes from: the page's address in development runs, and the folder the build packs.
struct FrontEndSource {
    HttpUrl development_url = {};
    std::filesystem::path front_end_folder = {};

    bool operator==(const FrontEndSource&) const = default;
};

struct ApplicationConfiguration {
    std::string product_name = {};
    std::string version = {};
    std::string identifier = {};
    ApplicationSection app = {};
    FrontEndSource build = {};
    PackagingSettings bundle = {};

    bool operator==(const ApplicationConfiguration&) const = default;
};

struct PackageDescription {
    std::string name = {};  // what the native boxes are titled with
    SemanticVersion version = {};
    // Constant texts the record only refers to.
    std::string_view authors = {};
    std::string_view description = {};
    std::string_view base_name = {};

    bool operator==(const PackageDescription&) const = default;
};

}  // namespace tollen::context
