/*
 * Counts the page's recent ends inside a sliding window and stops reloading once `limit` of them
 * fall within it.
 */
#include "shell/page/page_recovery.hpp"

namespace tollen::shell {

PageRecovery::Action PageRecovery::on_page_ended(Clock::time_point now) {
    if (given_up_) {
        return Action::Nothing;
    }
    recent_.push_back(now);
    // With limit 3 and a 60 s window, ends at 0, 70 and 80 s leave two (70 and 80), so the answer
    // is Reload.
    while (!recent_.empty() && now - recent_.front() >= options_.window) {
        recent_.pop_front();
    }
    if (recent_.size() >= options_.limit) {
        given_up_ = true;
        return Action::GiveUp;
    }
    return Action::Reload;
}

}  // namespace tollen::shell
