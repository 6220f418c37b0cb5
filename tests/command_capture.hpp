#pragma once

// Test support: requests with a recording reply slot, and the program's real access authority.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "context/command_access.hpp"
#include "context/permissions.hpp"
#include "shell/commands/access_authority.hpp"
#include "shell/commands/command.hpp"
#include "tests/patient_wait.hpp"

namespace tollen::test {

// Records every reply a responder delivers; waits for them with a deadline.
class ReplyCapture {
public:
    shell::ReplySink sink() {
        return [state = state_](shell::CommandReply reply) {
            {
                std::lock_guard lock(state->mutex);
                state->replies.push_back(std::move(reply));
            }
            state->changed.notify_all();
        };
    }

    // Waits until at least `count` replies arrived (or the deadline passed); returns how many there are.
    std::size_t wait_for(std::size_t count, std::chrono::milliseconds deadline = patient_wait) {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait_for(lock, deadline, [&] { return state_->replies.size() >= count; });
        return state_->replies.size();
    }

    // The one reply, after waiting for it; fails the test's expectations through an empty optional.
    std::optional<shell::CommandReply> only() {
        if (wait_for(1) != 1) {
            return std::nullopt;
        }
        std::lock_guard lock(state_->mutex);
        return state_->replies.front();
    }

    std::size_t count() {
        std::lock_guard lock(state_->mutex);
        return state_->replies.size();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<shell::CommandReply> replies;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A request from the program's own page in the window "main".
inline shell::CommandRequest page_request(std::string name, shell::CommandBody body, shell::ReplySink sink,
                                          shell::CommandHeaders headers = {}) {
    shell::CommandRequest request;
    request.name = name;
    request.body = std::move(body);
    request.headers = std::move(headers);
    request.window_label = "main";
    request.webview_label = "main";
    request.page_url = "tollen://localhost/index.html";
    request.origin = shell::PageOrigin::Local;
    request.responder = shell::Responder(std::move(name), std::move(sink));
    return request;
}

inline shell::CommandRequest page_request(std::string name, shell::CommandBody body, ReplyCapture& capture,
                                          shell::CommandHeaders headers = {}) {
    return page_request(std::move(name), std::move(body), capture.sink(), std::move(headers));
}

// The access authority built from the program's own permission tables and grant list.
inline const shell::AccessAuthority& program_access_authority() {
    static const shell::AccessAuthority authority = [] {
        auto catalogue = context::build_permission_catalogue();
        auto table = context::resolve_capability(context::main_window_capability(), catalogue);
        if (!table) {
            throw std::runtime_error(table.error().reason);
        }
        return shell::AccessAuthority(std::move(catalogue), std::move(*table));
    }();
    return authority;
}

inline std::string error_of(const std::optional<shell::CommandReply>& reply) {
    return reply && reply->is_error() ? reply->error_text() : std::string("<no error reply>");
}

}  // namespace tollen::test
