#include "shell/shell.hpp"

#include <algorithm>
#include <utility>

namespace tollen::shell {

struct Shell::State {
    context::ApplicationContext context;
    std::unique_ptr<Backend> backend;
    std::vector<std::unique_ptr<Service>> services;
};

ShellBuilder::ShellBuilder(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

ShellBuilder& ShellBuilder::register_service(std::unique_ptr<Service> service) {
    services_.push_back(std::move(service));
    return *this;
}

std::expected<Shell, ShellError> ShellBuilder::build(context::ApplicationContext context) && {
    if (backend_ == nullptr) {
        return std::unexpected(ShellError{"no platform backend"});
    }
    if (context.web_assets == nullptr) {
        return std::unexpected(ShellError{"the application context holds no web assets"});
    }
    if (auto loop = backend_->create_event_loop(); !loop) {
        return std::unexpected(loop.error());
    }
    auto state = std::make_unique<Shell::State>(Shell::State{
        .context = std::move(context), .backend = std::move(backend_), .services = std::move(services_)});
    return Shell(std::move(state));
}

Shell::Shell(std::unique_ptr<State> state) : state_(std::move(state)) {}
Shell::Shell(Shell&&) noexcept = default;
Shell& Shell::operator=(Shell&&) noexcept = default;
Shell::~Shell() = default;

std::expected<int, ShellError> Shell::run() {
    const auto& windows = state_->context.configuration.app.windows;
    const auto window = std::ranges::find_if(windows, [](const auto& settings) { return settings.create; });
    if (window == windows.end()) {
        return std::unexpected(ShellError{"the configuration has no window to create"});
    }
    PageSetup setup{.context = state_->context, .window = *window, .start_scripts = {}};
    for (const auto& service : state_->services) {
        if (auto script = service->start_script()) {
            setup.start_scripts.push_back(std::move(*script));
        }
    }
    return state_->backend->run(setup);
}

}  // namespace tollen::shell
