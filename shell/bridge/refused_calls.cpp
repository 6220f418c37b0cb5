/*
 * Keeps refused calls in a deque, oldest at the front. hold appends a call or lets it go at once;
 * let_go_due releases the calls whose time has come and returns the next deadline, so its caller
 * knows when to call again; clear drops every kept call without calling its let-go.
 */
#include "shell/bridge/refused_calls.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tollen::shell {

// A capacity of 0 becomes 1, so the eviction in hold always leaves room for the new call.
RefusedCalls::RefusedCalls(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void RefusedCalls::hold(std::shared_ptr<void> call, LetGo let_go, bool has_body,
                        std::optional<Clock::time_point> until) {
    if (has_body) {
        let_go();
        return;
    }
    // Calls are only appended at the back, so the front is the oldest.
    if (kept_.size() >= capacity_) {
        Kept oldest = std::move(kept_.front());
        kept_.pop_front();
        oldest.let_go();
    }
    kept_.push_back(Kept{.call = std::move(call), .let_go = std::move(let_go), .until = until});
}

std::optional<RefusedCalls::Clock::time_point> RefusedCalls::let_go_due(Clock::time_point now) {
    std::deque<Kept> due;
    // The partition is stable, so the calls still kept stay in age order and a later eviction
    // still takes the oldest.
    const auto not_due = std::stable_partition(
        kept_.begin(), kept_.end(), [now](const Kept& kept) { return !kept.until || *kept.until > now; });
    std::move(not_due, kept_.end(), std::back_inserter(due));
    kept_.erase(not_due, kept_.end());
    // Let go only once the hold is consistent again: letting go may reach back into the transport.
    for (auto& kept : due) {
        kept.let_go();
    }
    std::optional<Clock::time_point> next;
    for (const auto& kept : kept_) {
        if (kept.until && (!next || *kept.until < *next)) {
            next = kept.until;
        }
    }
    return next;
}

void RefusedCalls::clear() {
    kept_.clear();
}

}  // namespace tollen::shell
