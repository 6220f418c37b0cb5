#pragma once

// The desktop web-view shell, backend-neutral: an ordered list of services, one handler for the
// program's own commands, the application context it owns, and the platform backend that runs the
// window. Nothing here names a GTK or WebKit type.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/application_context.hpp"
#include "shell/bridge/bridge_endpoint.hpp"
#include "shell/commands/command_router.hpp"
#include "shell/files/file_scope.hpp"
#include "shell/services/dialog_provider.hpp"
#include "shell/services/service.hpp"

namespace tollen::shell {

struct ShellError {
    std::string message;
};

// What the backend needs to open the window: read-only for the life of the loop.
struct PageSetup {
    const context::ApplicationContext& context;
    const context::WindowSettings& window;
    // In the order they run at document start.
    std::vector<std::string> start_scripts;
    // Receives the page's calls from the bridge scheme and the message channel.
    BridgeEndpoint& bridge;
};

// The platform side of the shell.
class Backend {
public:
    virtual ~Backend() = default;
    // Creates the window system's event loop for the calling thread.
    [[nodiscard]] virtual std::expected<void, ShellError> create_event_loop() = 0;
    // The platform's native dialogs, for the dialog service.
    [[nodiscard]] virtual std::shared_ptr<DialogProvider> dialog_provider() = 0;
    // Creates the window with its web view as the loop starts and runs the loop until the window has
    // closed; the result is the process's exit status.
    [[nodiscard]] virtual std::expected<int, ShellError> run(const PageSetup& setup) = 0;
};

// What a registered service is started with, once the shell has its state.
struct ServiceEnvironment {
    const context::ApplicationContext& context;
    std::shared_ptr<FileAccessScope> file_scope;
    std::shared_ptr<DialogProvider> dialogs;
};
using ServiceFactory = std::function<std::unique_ptr<Service>(const ServiceEnvironment&)>;

class Shell;

// The shell's builder: filled by the host at start-up, then built once from the application context.
class ShellBuilder {
public:
    explicit ShellBuilder(std::unique_ptr<Backend> backend);

    // Services are started in registration order when the shell is built.
    ShellBuilder& register_service(ServiceFactory factory);
    // Replaces the default handler, which knows no command.
    ShellBuilder& set_command_handler(AppCommandHandler handler);

    // Assembles the shell's state from the record (access authority, file scope), applies the runtime
    // folder rule, creates the event loop and starts the services in registration order.
    [[nodiscard]] std::expected<Shell, ShellError> build(context::ApplicationContext context) &&;

private:
    std::unique_ptr<Backend> backend_;
    std::vector<ServiceFactory> services_;
    AppCommandHandler command_handler_;
};

class Shell {
public:
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    Shell(Shell&&) noexcept;
    Shell& operator=(Shell&&) noexcept;
    ~Shell();

    // Gives the calling thread to the event loop; the result is the exit status once the window closed.
    [[nodiscard]] std::expected<int, ShellError> run();

private:
    friend class ShellBuilder;
    struct State;
    explicit Shell(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tollen::shell
