#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/commands/access_authority.hpp"
#include "shell/commands/command.hpp"
#include "shell/services/service.hpp"
#include "shell/task_runtime.hpp"

namespace tollen::shell {

// The program's own command handler: takes the request (and answers it, now or from a task) and returns
// true, or returns false without touching the request when it does not know the name.
using AppCommandHandler = std::function<bool(CommandRequest& request, TaskRuntime& tasks)>;

// Routes every page command to a service or to the program's own handler and sees that each request is
// answered exactly once. Service commands pass the access test first; bare names go to the own handler
// untested. Called on the thread that receives page requests (the main thread).
class CommandRouter {
public:
    struct Options {
        const AccessAuthority* access = nullptr;  // required; outlives the router
        AppCommandHandler app_commands;
        TaskRuntime* tasks = nullptr;  // required
    };

    explicit CommandRouter(Options options);

    // Registers a service; the order of registration is the order of the start scripts.
    void add_service(std::unique_ptr<Service> service);
    [[nodiscard]] const std::vector<std::unique_ptr<Service>>& services() const { return services_; }

    // Routes one request. Whatever happens (refusal, unknown name, a handler that throws), the request is
    // answered exactly once, now or later.
    void route(CommandRequest request);

private:
    [[nodiscard]] Service* find_service(std::string_view name) const;

    Options options_;
    std::vector<std::unique_ptr<Service>> services_;
    RegisteredServices service_names_;
};

}  // namespace tollen::shell
