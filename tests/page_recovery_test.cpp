/*
 * Tests PageRecovery with a limit of 3 and a 60-second window: each case feeds its page ends, as
 * offsets from one fixed start, to a fresh recovery and compares the actions returned in turn.
 */
#include "shell/page/page_recovery.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tollen::shell {
namespace {

using Action = PageRecovery::Action;
using std::chrono::seconds;

TEST(PageRecovery, ReloadsUntilThePageKeepsEndingThenGivesUpOnce) {
    struct Case {
        const char* name;
        std::vector<int> ends_at;  // seconds since start
        std::vector<Action> actions;
    };
    const Case cases[] = {
        {"one end", {0}, {Action::Reload}},
        {"ends spread wider than the window", {0, 40, 80, 120, 160}, std::vector(5, Action::Reload)},
        {"three ends within the window", {0, 5, 10}, {Action::Reload, Action::Reload, Action::GiveUp}},
        {"an old end falls out of the window",
         {0, 50, 61, 70},
         {Action::Reload, Action::Reload, Action::Reload, Action::GiveUp}},
        {"exactly the window apart counts as outside", {0, 30, 60}, std::vector(3, Action::Reload)},
        {"after giving up nothing more happens",
         {0, 1, 2, 3, 500},
         {Action::Reload, Action::Reload, Action::GiveUp, Action::Nothing, Action::Nothing}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // E.g. {0, 50, 61, 70}: at 61 the end at 0 is 61 s old and out of the window, leaving two,
        // so Reload; at 70 three ends lie inside, so GiveUp.
        PageRecovery recovery({.limit = 3, .window = seconds(60)});
        const PageRecovery::Clock::time_point start{};
        std::vector<Action> actions;
        for (const int at : test_case.ends_at) {
            actions.push_back(recovery.on_page_ended(start + seconds(at)));
        }
        EXPECT_EQ(actions, test_case.actions);
    }
}

}  // namespace
}  // namespace tollen::shell
