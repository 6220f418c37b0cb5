#include "context/application_context.hpp"

#include <string>
#include <utility>

#include "context/settings.hpp"

namespace tollen::context {

void build_application_context(std::optional<ApplicationContext>& place) {
    place.reset();

    ApplicationConfiguration configuration;
    configuration.product_name = std::string(settings::product_name);
    configuration.version = std::string(settings::version);
    configuration.identifier = std::string(settings::identifier);

    WindowSettings window;
    window.title = configuration.product_name;
    configuration.app.windows.push_back(std::move(window));

    PackageDescription package{.name = configuration.product_name};

    auto web_assets = make_embedded_web_assets();

    place.emplace(ApplicationContext{
        .configuration = std::move(configuration),
        .package = std::move(package),
        .web_assets = std::move(web_assets),
        .global_page_scripts = std::nullopt,
        .application_icon = std::nullopt,
        .default_window_icon = default_window_icon_image(),
    });
}

ApplicationContext context_thread_body() {
    std::optional<ApplicationContext> result;
    build_application_context(result);
    return std::move(*result);
}

}  // namespace tollen::context
