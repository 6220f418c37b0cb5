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
#include "shell/service.hpp"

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
};

// The platform side of the shell.
class Backend {
public:
    virtual ~Backend() = default;
    // Creates the window system's event loop for the calling thread.
    [[nodiscard]] virtual std::expected<void, ShellError> create_event_loop() = 0;
    // Creates the window with its web view as the loop starts and runs the loop until the window has
    // closed; the result is the process's exit status.
    [[nodiscard]] virtual std::expected<int, ShellError> run(const PageSetup& setup) = 0;
};

class Shell;

// The shell's builder: filled by the host at start-up, then built once from the application context.
class ShellBuilder {
public:
    explicit ShellBuilder(std::unique_ptr<Backend> backend);

    ShellBuilder& register_service(std::unique_ptr<Service> service);
    [[nodiscard]] std::size_t service_count() const { return services_.size(); }

    // Assembles the shell's state from the record and starts the event loop and the services in
    // registration order.
    [[nodiscard]] std::expected<Shell, ShellError> build(context::ApplicationContext context) &&;

private:
    std::unique_ptr<Backend> backend_;
    std::vector<std::unique_ptr<Service>> services_;
};

class Shell {
public:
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
