#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/commands/command.hpp"
#include "shell/task_runtime.hpp"

namespace tollen::shell {

// A host service: a named set of commands that the page calls as "plugin:<name>|<command>", and an
// optional start script that goes into the top-level page at document start, after the bridge script.
class Service {
public:
    virtual ~Service() = default;

    // The short name in the command keys ("dialog", "fs", "os").
    [[nodiscard]] virtual std::string_view name() const = 0;
    // The service's start script, if it has one.
    [[nodiscard]] virtual std::optional<std::string> start_script() const { return std::nullopt; }
    // Takes the request and answers it (now or later, from any thread) when it knows the command; returns
    // false without touching the request when it does not.
    virtual bool dispatch(std::string_view command, CommandRequest& request, TaskRuntime& tasks) = 0;
};

// One entry of a service's command table: the command's name and the member that carries it out.
template <class ServiceType>
struct CommandEntry {
    std::string_view name;
    void (ServiceType::*run)(CommandRequest& request, TaskRuntime& tasks);
};

// Dispatch by table: runs the entry named `command`, or returns false when the table has none.
template <class ServiceType>
bool dispatch_by_table(ServiceType& service, std::span<const CommandEntry<ServiceType>> table,
                       std::string_view command, CommandRequest& request, TaskRuntime& tasks) {
    const auto entry =
        std::ranges::find_if(table, [command](const auto& candidate) { return candidate.name == command; });
    if (entry == table.end()) {
        return false;
    }
    (service.*entry->run)(request, tasks);
    return true;
}

}  // namespace tollen::shell
