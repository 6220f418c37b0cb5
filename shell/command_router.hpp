#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command.hpp"
#include "shell/service.hpp"
#include "shell/task_runtime.hpp"

namespace tollen::shell {

// The prefix and separator of a service command's key: "plugin:<service>|<command>". A name without the
// prefix is one of the program's own commands.
inline constexpr std::string_view service_command_prefix = "plugin:";
inline constexpr char service_command_separator = '|';

// A service command's key split into its service and command ("plugin:fs|write_file" -> "fs",
// "write_file"); none for a bare name. A prefixed name without a separator has an empty command.
struct ServiceCommandKey {
    std::string_view service;
    std::string_view command;
};
[[nodiscard]] std::optional<ServiceCommandKey> split_service_command(std::string_view name);

// What the access test is asked about one call.
struct AccessQuery {
    std::string_view command_key;
    std::string_view window_label;
    std::string_view webview_label;
    PageOrigin origin = PageOrigin::Remote;
    std::string_view page_url;
};

// The access test: how many grants allowed the call; 0 means refused.
using AccessCheck = std::function<std::size_t(const AccessQuery&)>;

// The program's own command handler: takes the request (and answers it, now or from a task) and returns
// true, or returns false without touching the request when it does not know the name.
using AppCommandHandler = std::function<bool(CommandRequest& request, TaskRuntime& tasks)>;

// Routes every page command to a service or to the program's own handler and sees that each request is
// answered exactly once. Service commands pass the access test first; bare names go to the own handler
// untested. Called on the thread that receives page requests (the main thread).
class CommandRouter {
public:
    struct Options {
        AccessCheck access;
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
    Service* find_service(std::string_view name) const;

    Options options_;
    std::vector<std::unique_ptr<Service>> services_;
};

}  // namespace tollen::shell
