/*
 * Checks that automation_requested allows automation only when the arguments contain exactly
 * --automation and a non-empty inspector address is given; a null or empty address, a look-alike
 * such as --automation=1, or arguments without the flag each refuse it.
 */
#include "shell/page/automation_flag.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tollen::shell {
namespace {

TEST(AutomationFlag, OnlyTheDriversStartAllowsAutomation) {
    struct Case {
        const char* name;
        std::vector<std::string_view> arguments;
        const char* inspector_server;
        bool allowed;
    };
    const Case cases[] = {
        {"started by the driver", {"--automation"}, "127.0.0.1:45123", true},
        {"driver with other arguments", {"--foo", "--automation"}, "127.0.0.1:45123", true},
        {"no arguments", {}, "127.0.0.1:45123", false},
        {"flag without the driver's inspector", {"--automation"}, nullptr, false},
        {"flag with an empty inspector address", {"--automation"}, "", false},
        {"a look-alike flag", {"--automation=1"}, "127.0.0.1:45123", false},
        {"other arguments only", {"--help", "--display=:9"}, nullptr, false},
    };
    for (const auto& test_case : cases) {
        // Tags every expectation with the row's name, so a failure in this table-driven loop says
        // which case broke.
        SCOPED_TRACE(test_case.name);
        EXPECT_EQ(automation_requested(test_case.arguments, test_case.inspector_server), test_case.allowed);
    }
}

}  // namespace
}  // namespace tollen::shell
