/*
 * Builds the application's whole context record from the fixed settings and the given constants:
 * the configuration with one window, the package description, the permission catalogue with the
 * main window's resolved access, the embedded web assets and the default window icon. Each parse
 * that can fail goes through unwrap with a lambda that builds a message naming the value and the
 * reason. The record is assembled in locals and put into the caller's optional in one emplace at
 * the end. The thread body and the one-argument overload both use default constants.
 */
#include "context/application_context.hpp"

#include <string>
#include <utility>

#include "context/build_failure.hpp"

namespace tollen::context {
namespace {

SecuritySettings security_settings() {
    // No content-security policy, no prototype freezing, no local files by address.
    return SecuritySettings{};
}

// The development URL is parsed here; on failure the message reads as development URL "<text>":
// <reason>, built from the error's own text and reason.
FrontEndSource front_end_source(std::string_view development_url) {
    return FrontEndSource{
        .development_url = unwrap(
            parse_http_url(development_url),
            [](const UrlError& error) { return "development URL \"" + error.text + "\": " + error.reason; }),
        .front_end_folder = std::filesystem::path(settings::front_end_folder),
    };
}

}  // namespace

void build_application_context(std::optional<ApplicationContext>& place, const ContextConstants& constants) {
    // The old record is dropped before anything is built, so the place holds a value only once the
    // final emplace below has run.
    place.reset();

    // The configuration.
    ApplicationConfiguration configuration;
    configuration.product_name = std::string(settings::product_name);
    configuration.version = std::string(settings::version);
    configuration.identifier = std::string(settings::identifier);
    WindowSettings window;
    window.title = configuration.product_name;
    configuration.app.security = security_settings();
    configuration.app.windows.push_back(std::move(window));
    configuration.build = front_end_source(constants.development_url);
    configuration.bundle = packaging_settings();

    // The asset table refers to constant data only.
    auto web_assets = assets::make_embedded_web_assets();

    // The package description.
    PackageDescription package{
        .name = configuration.product_name,
        .version = unwrap(
            parse_semantic_version(constants.version),
            [](const VersionError& error) { return "version \"" + error.text + "\": " + error.reason; }),
        .authors = settings::package_authors,
        .description = settings::package_description,
        .base_name = settings::package_base_name,
    };

    // The permission tables and the access they grant to the main window.
    PermissionCatalogue catalogue = build_permission_catalogue();
    // The catalogue is used here while still local and is moved into the record only afterwards,
    // so this resolution must stay before the emplace.
    CommandAccessTable access =
        unwrap(resolve_capability(main_window_capability(constants.window_label_pattern), catalogue),
               [](const ResolveError& error) { return "grants of the main window: " + error.reason; });

    // The record is handed over whole.
    place.emplace(ApplicationContext{
        .configuration = std::move(configuration),
        .package = std::move(package),
        .permission_catalogue = std::move(catalogue),
        .command_access = std::move(access),
        .web_assets = std::move(web_assets),
        .default_window_icon = default_window_icon_image(),
    });
}

void build_application_context(std::optional<ApplicationContext>& place) {
    build_application_context(place, ContextConstants{});
}

// Assumes the build filled the optional; the result is moved out, not copied.
ApplicationContext context_thread_body() {
    std::optional<ApplicationContext> result;
    build_application_context(result);
    return std::move(*result);
}

}  // namespace tollen::context
