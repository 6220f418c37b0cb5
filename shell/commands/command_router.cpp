/*
 * Dispatches each page command, once the access authority admits it, either to the program's own
 * handler or to a registered service found by name. route takes the request by value, so it owns
 * the Responder. Every path that does not hand the request on answers it. A request a handler
 * neither answered nor moved is answered by its destructor when route returns.
 */
#include "shell/commands/command_router.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

namespace tollen::shell {

CommandRouter::CommandRouter(Options options) : options_(std::move(options)) {
    // route uses both pointers without checking them, so a missing one stops construction here.
    if (options_.access == nullptr || options_.tasks == nullptr) {
        throw std::invalid_argument("the command router needs an access authority and a task runtime");
    }
}

void CommandRouter::add_service(std::unique_ptr<Service> service) {
    // admit checks service commands against this name set. find_service returns the first service
    // whose name matches.
    service_names_.emplace(service->name());
    services_.push_back(std::move(service));
}

Service* CommandRouter::find_service(std::string_view name) const {
    for (const auto& service : services_) {
        if (service->name() == name) {
            return service.get();
        }
    }
    return nullptr;
}

void CommandRouter::route(CommandRequest request) {
    try {
        const Caller caller{
            .origin = request.origin == PageOrigin::Local ? CallerOrigin::local_page()
                                                          : CallerOrigin::remote_page(request.page_url),
            .window_label = request.window_label,
            .webview_label = request.webview_label,
        };
        auto admission = options_.access->admit(request.name, caller, service_names_);
        if (!admission) {
            request.answer(CommandReply::error(admission.error().message));
            return;
        }
        if (admission->target == Admission::Target::OwnHandler) {
            // A missing handler counts as not taking the name, so bare names then get the
            // command-not-found error.
            const bool taken = options_.app_commands && options_.app_commands(request, *options_.tasks);
            if (!taken) {
                request.answer(CommandReply::error(errors::command_not_found(request.name)));
            }
            return;
        }
        Service* service = find_service(admission->service);
        if (service == nullptr) {
            request.answer(CommandReply::error(missing_service_message(admission->service)));
            return;
        }
        // The grants move into the request before dispatch, so the service can see which table
        // entries allowed the call.
        request.grants = std::move(admission->grants);
        if (!service->dispatch(admission->command, request, *options_.tasks)) {
            request.answer(CommandReply::error(errors::command_not_found(request.name)));
        }
    } catch (const std::exception& error) {
        // A request the handler already moved on answers through its new owner; this one is then empty.
        request.answer(CommandReply::error("command " + request.name + " failed: " + error.what()));
    } catch (...) {
        request.answer(CommandReply::error("command " + request.name + " failed"));
    }
    // A request that was taken but neither answered nor moved on answers the unanswered error here.
}

}  // namespace tollen::shell
