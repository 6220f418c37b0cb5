// The real program under Xvfb: its window, its page, its exit, and the start-up failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/window/program_run.hpp"
#include "tests/window/x11_windows.hpp"

namespace tollen::test {
namespace {

constexpr auto window_deadline = 60s;
constexpr auto exit_deadline = 30s;
constexpr Rgb page_background{248, 250, 252};  // slate-50, the background of the page's frame (App)

class RealProgram : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x11_.connected()) << "no X display; run under xvfb-run"; }

    std::optional<Window> wait_for_single_window(ProgramRun& run) {
        std::vector<Window> windows;
        const bool shown = wait_until(
            [&] {
                windows = x11_.windows_of(run.pid(), "Tollen");
                return !windows.empty() || run.poll_exit().has_value();
            },
            window_deadline);
        if (!shown || windows.size() != 1) {
            ADD_FAILURE() << "expected one window titled Tollen, found " << windows.size()
                          << "; stderr: " << run.standard_error();
            return std::nullopt;
        }
        return windows.front();
    }

    bool page_is_shown(Window window) {
        const auto colours = x11_.colours_of(window);
        return colours.contains(page_background) && colours.size() > 20;
    }

    X11Session x11_;
};

TEST_F(RealProgram, OpensOneTollenWindowOf800x600WhateverItsArgumentsAndClosingItEndsWithStatusZero) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"no arguments", {}},
        {"toolkit options", {"--display=:4242", "--help-all", "--name=other"}},
        {"automation flag without the driver", {"--automation"}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        ProgramRun run({.program = TOLLEN_BINARY,
                        .arguments = test_case.arguments,
                        .working_folder = std::nullopt,
                        .unset = {"WEBKIT_INSPECTOR_SERVER"}});
        const auto window = wait_for_single_window(run);
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(x11_.size_of(*window), std::make_pair(800, 600));
        // The desktop finds the window's entry and icon by its class, the application identifier.
        EXPECT_EQ(x11_.class_of(*window),
                  std::make_pair(std::string("app.tollen.desktop"), std::string("app.tollen.desktop")));
        EXPECT_TRUE(wait_until([&] { return page_is_shown(*window); }, window_deadline));

        x11_.request_close(*window);
        EXPECT_EQ(run.wait_for_exit(exit_deadline), 0);
        EXPECT_EQ(run.standard_output(), "");
    }
}

TEST_F(RealProgram, ACopyAloneInAnEmptyFolderStillShowsThePage) {
    TempFolder folder;
    const auto copy = folder.path() / "tollen";
    std::filesystem::copy_file(TOLLEN_BINARY, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

    ProgramRun run({.program = copy, .arguments = {}, .working_folder = folder.path(), .unset = {}});
    const auto window = wait_for_single_window(run);
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(wait_until([&] { return page_is_shown(*window); }, window_deadline)) << run.standard_error();
    x11_.request_close(*window);
    EXPECT_EQ(run.wait_for_exit(exit_deadline), 0);
}

TEST_F(RealProgram, ASecondStartIsAnIndependentProcessWithItsOwnWindow) {
    ProgramRun first(
        {.program = TOLLEN_BINARY, .arguments = {}, .working_folder = std::nullopt, .unset = {}});
    const auto first_window = wait_for_single_window(first);
    ASSERT_TRUE(first_window.has_value());
    ProgramRun second(
        {.program = TOLLEN_BINARY, .arguments = {}, .working_folder = std::nullopt, .unset = {}});
    const auto second_window = wait_for_single_window(second);
    ASSERT_TRUE(second_window.has_value());

    x11_.request_close(*second_window);
    EXPECT_EQ(second.wait_for_exit(exit_deadline), 0);
    EXPECT_FALSE(first.poll_exit().has_value());
    EXPECT_EQ(x11_.windows_of(first.pid(), "Tollen").size(), 1u);
    x11_.request_close(*first_window);
    EXPECT_EQ(first.wait_for_exit(exit_deadline), 0);
}

TEST_F(RealProgram, StartUpFailuresEndWithStatus101TheirReportAndNoWindow) {
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> arguments;
        std::vector<std::string> unset;
        const char* report;
    };
    const Case cases[] = {
        {"the context build fails",
         TOLLEN_STARTUP_PROBE,
         {"builder-fails"},
         {},
         "thread 'context-builder' failed: forced failure of the application context build\n"
         "the application context failed during creation\n"},
        {"the builder thread is refused",
         TOLLEN_STARTUP_PROBE,
         {"thread-refused"},
         {},
         "unable to create thread with 8MiB stack: Resource temporarily unavailable\n"},
        {"the shell cannot start its event loop",
         TOLLEN_BINARY,
         {},
         {"DISPLAY", "WAYLAND_DISPLAY"},
         "error while running the application: cannot open the display\n"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        ProgramRun run({.program = test_case.program,
                        .arguments = test_case.arguments,
                        .working_folder = std::nullopt,
                        .unset = test_case.unset});
        bool window_seen = false;
        const bool ended = wait_until(
            [&] {
                window_seen = window_seen || !x11_.windows_of(run.pid(), "Tollen").empty();
                return run.poll_exit().has_value();
            },
            exit_deadline);
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.poll_exit(), 101);
        EXPECT_EQ(run.standard_error(), test_case.report);
        EXPECT_EQ(run.standard_output(), "");
        EXPECT_FALSE(window_seen);
    }
}

}  // namespace
}  // namespace tollen::test
