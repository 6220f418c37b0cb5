/*
 * Builds and runs the shell. The builder checks its inputs and moves the context, backend and
 * command handler into one heap State. It then applies the runtime folder rule, creates the event
 * loop and starts each registered service into the router, in that order. The State's members are
 * built in declaration order: the authority and file scope read the moved-in context, the router
 * points at the authority and the task pool, and the endpoint uses the key, the router and the
 * body pool. Shell::run picks the window to create and hands the page setup to the backend, which
 * holds the thread until the window closes.
 */
#include "shell/shell.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <utility>

#include "shell/bridge/bridge_key.hpp"
#include "shell/bridge/start_scripts.hpp"
#include "shell/commands/access_authority.hpp"
#include "shell/files/base_folders.hpp"
#include "shell/platform_rules/runtime_folder.hpp"
#include "shell/task_runtime.hpp"

namespace tollen::shell {

struct Shell::State {
    context::ApplicationContext context;
    std::unique_ptr<Backend> backend;
    // This run's bridge key: the bridge script carries it and the endpoint asks every call for it.
    BridgeKey key = BridgeKey::generate();
    // Built before the router that hands it work.
    TaskRuntime tasks;
    // Reads and parses the bodies of large calls, so that no command waits behind one.
    TaskRuntime bodies{2};
    // Built from the `context` member, already moved in above, so it must stay declared after
    // `context`; the file scope and router that follow depend on it in turn.
    AccessAuthority authority;
    std::shared_ptr<FileAccessScope> file_scope;
    CommandRouter router;
    BridgeEndpoint bridge;

    State(context::ApplicationContext record, std::unique_ptr<Backend> platform, AppCommandHandler handler)
        : context(std::move(record)),
          backend(std::move(platform)),
          authority(context.permission_catalogue, context.command_access),
          file_scope(std::make_shared<FileAccessScope>(
              authority.file_scope_items(), system_base_folders(context.configuration.identifier))),
          router(CommandRouter::Options{
              .access = &authority, .app_commands = std::move(handler), .tasks = &tasks}),
          bridge(key, router, bodies, std::cerr) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The workers finish before the router, the services and the endpoint that their tasks use go away.
    ~State() {
        // Both pools stop while every other member is still alive; after this body the members go
        // in reverse order, the endpoint and router first.
        bodies.stop();
        tasks.stop();
    }
};

ShellBuilder::ShellBuilder(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

ShellBuilder& ShellBuilder::register_service(ServiceFactory factory) {
    services_.push_back(std::move(factory));
    return *this;
}

ShellBuilder& ShellBuilder::set_command_handler(AppCommandHandler handler) {
    command_handler_ = std::move(handler);
    return *this;
}

std::expected<Shell, ShellError> ShellBuilder::build(context::ApplicationContext context) && {
    // Both checks run before anything is moved, so a failed check leaves the backend in the
    // builder.
    if (backend_ == nullptr) {
        return std::unexpected(ShellError{"no platform backend"});
    }
    if (context.web_assets == nullptr) {
        return std::unexpected(ShellError{"the application context holds no web assets"});
    }
    // Without a handler set, every program command is declined by returning false, leaving the
    // request untouched.
    auto handler = command_handler_ ? std::move(command_handler_)
                                    : AppCommandHandler([](CommandRequest&, TaskRuntime&) { return false; });
    // From here the backend, context and handler belong to the State; any early return below
    // destroys it, stopping its pools.
    auto state = std::make_unique<Shell::State>(std::move(context), std::move(backend_), std::move(handler));
    // Applied after the State exists, so it reads the moved-in configuration; a failed rule's
    // message becomes the error.
    if (auto rule = apply_runtime_folder_rule(state->context.configuration); !rule) {
        return std::unexpected(ShellError{rule.error()});
    }
    // Created before any service factory runs; a failure returns the backend's own error
    // unchanged.
    if (auto loop = state->backend->create_event_loop(); !loop) {
        return std::unexpected(loop.error());
    }
    const ServiceEnvironment environment{.context = state->context,
                                         .file_scope = state->file_scope,
                                         .dialogs = state->backend->dialog_provider()};
    // Factories run in registration order with one shared environment; the first that returns null
    // ends the build, and services already added go away with the State.
    for (const auto& factory : services_) {
        auto service = factory(environment);
        if (service == nullptr) {
            return std::unexpected(ShellError{"a service failed to start"});
        }
        state->router.add_service(std::move(service));
    }
    return Shell(std::move(state));
}

Shell::Shell(std::unique_ptr<State> state) : state_(std::move(state)) {}
Shell::Shell(Shell&&) noexcept = default;
Shell& Shell::operator=(Shell&&) noexcept = default;
Shell::~Shell() = default;

std::expected<int, ShellError> Shell::run() {
    const auto& windows = state_->context.configuration.app.windows;
    // Only the first window whose settings ask to be created is opened; any others are ignored.
    const auto window = std::ranges::find_if(windows, [](const auto& settings) { return settings.create; });
    if (window == windows.end()) {
        return std::unexpected(ShellError{"the configuration has no window to create"});
    }
    // The window and its web view carry the same label.
    const BridgeScriptValues values{
        .key = state_->key.text(), .window_label = window->label, .webview_label = window->label};
    const PageSetup setup{.context = state_->context,
                          .window = *window,
                          .start_scripts = start_scripts(values, state_->router),
                          .bridge = state_->bridge};
    // Blocks until the window closes; the backend's status or error is returned as it is.
    return state_->backend->run(setup);
}

}  // namespace tollen::shell
