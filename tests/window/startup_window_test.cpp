// The real program under Xvfb: its window, its page, its exit, and the start-up failures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/window/program_run.hpp"
#include "tests/window/x11_windows.hpp"

namespace tollen::test {
namespace {

// Upper bounds only: wait_until returns as soon as its condition holds, so a quick start or exit
// does not wait the full time.
constexpr auto window_deadline = 60s;
constexpr auto exit_deadline = 30s;
constexpr Rgb page_background{248, 250, 252};  // slate-50, the background of the page's frame (App)

// A port on the loopback that nothing listens on just now.
std::string free_port() {
    const int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address is zeroed, so its port is 0 and bind lets the kernel pick a free loopback port;
    // getsockname reads that choice back, and closing the socket leaves the port unused for the
    // program.
    bind(socket_fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(socket_fd);
    return std::to_string(ntohs(address.sin_port));
}

class RealProgram : public testing::Test {
protected:
    // Every check goes through x11_, so without a display each test stops here with the hint
    // instead of failing later at a less clear point.
    void SetUp() override { ASSERT_TRUE(x11_.connected()) << "no X display; run under xvfb-run"; }

    // Polls for Tollen windows of the run's process, stopping early if the program ends so a crash
    // at start does not cost the whole deadline. It then demands exactly one: an exit without a
    // window gives 0, two windows give 2, and either failure carries standard error while the
    // empty result lets the caller's ASSERT end the test.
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

    // The page counts as drawn once the sampled pixels hold the frame's background and more than
    // 20 distinct colours; a window of one flat colour gives a set of size 1 and fails.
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
        // Each case gets a ProgramRun of its own, so a fresh temporary home, and dropping
        // WEBKIT_INSPECTOR_SERVER keeps the test's own value from reaching the program; the run
        // dies at the end of the iteration, killing a program still running.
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
        // A window can be mapped before its page is drawn, so the colours are polled rather than
        // read once.
        EXPECT_TRUE(wait_until([&] { return page_is_shown(*window); }, window_deadline));

        // The close arrives as a window manager's WM_DELETE_WINDOW message; the program must then
        // end with status 0 and nothing on standard output.
        x11_.request_close(*window);
        EXPECT_EQ(run.wait_for_exit(exit_deadline), 0);
        EXPECT_EQ(run.standard_output(), "");
    }
}

TEST_F(RealProgram, ACopyAloneInAnEmptyFolderStillShowsThePage) {
    TempFolder folder;
    const auto copy = folder.path() / "tollen";
    // The copy sits alone in a new folder that is also its working folder, so nothing is beside
    // it; the permissions give the owner read, write and execute only.
    std::filesystem::copy_file(TOLLEN_BINARY, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

    // Declared after folder, run is destroyed first, so a program still running is killed before
    // its folder is removed.
    ProgramRun run({.program = copy, .arguments = {}, .working_folder = folder.path(), .unset = {}});
    const auto window = wait_for_single_window(run);
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(wait_until([&] { return page_is_shown(*window); }, window_deadline)) << run.standard_error();
    x11_.request_close(*window);
    EXPECT_EQ(run.wait_for_exit(exit_deadline), 0);
}

// One program per user: a second start with the same home brings the running window over a window that
// covers it and ends without a window of its own, so the first page stays the only one writing the store.
// A start under a test driver is a program of its own; a start that finds no session bus meets the
// store's lock and says so in a box of its own.
TEST_F(RealProgram, ASecondStartBringsTheRunningWindowForwardInsteadOfOpeningAnother) {
    // Both starts get this folder as home, so they share HOME and the XDG folders; declared first,
    // it outlives every run below.
    TempFolder home;
    ProgramRun first({.program = TOLLEN_BINARY,
                      .arguments = {},
                      .working_folder = std::nullopt,
                      .unset = {"WEBKIT_INSPECTOR_SERVER"},
                      .home = home.path()});
    const auto first_window = wait_for_single_window(first);
    ASSERT_TRUE(first_window.has_value());
    ASSERT_TRUE(wait_until([&] { return page_is_shown(*first_window); }, window_deadline));

    // Stacking places count from the lowest, so the first window is on top when its place is
    // higher than the cover's; the ASSERT_FALSE ensures a later true can only come from the second
    // start.
    const Window cover = x11_.raised_plain_window(1280, 1024);
    const auto first_is_on_top = [&] {
        return x11_.stacking_place(*first_window) > x11_.stacking_place(cover);
    };
    ASSERT_FALSE(first_is_on_top());

    ProgramRun second({.program = TOLLEN_BINARY,
                       .arguments = {},
                       .working_folder = std::nullopt,
                       .unset = {"WEBKIT_INSPECTOR_SERVER"},
                       .home = home.path()});
    bool second_window_seen = false;
    ASSERT_TRUE(wait_until(
        [&] {
            // Sticky over every poll and with no title filter, so any window of the second
            // process, even one gone before it exits, fails the check below.
            second_window_seen = second_window_seen || !x11_.windows_of(second.pid()).empty();
            return second.poll_exit().has_value();
        },
        exit_deadline));
    EXPECT_EQ(second.poll_exit(), 0) << second.standard_error();
    EXPECT_FALSE(second_window_seen);
    EXPECT_EQ(second.standard_output(), "");
    // The raise can land after the second process has ended, so it is polled.
    EXPECT_TRUE(wait_until(first_is_on_top, window_deadline));
    EXPECT_FALSE(first.poll_exit().has_value());
    EXPECT_EQ(x11_.windows_of(first.pid(), "Tollen").size(), 1u);

    {
        SCOPED_TRACE("a start under a test driver");
        // The added WEBKIT_INSPECTOR_SERVER replaces any inherited entry of that name; despite the
        // shared home, this start must open and close its own window with status 0.
        ProgramRun driven({.program = TOLLEN_BINARY,
                           .arguments = {"--automation"},
                           .working_folder = std::nullopt,
                           .unset = {},
                           .environment = {"WEBKIT_INSPECTOR_SERVER=127.0.0.1:" + free_port()},
                           .home = home.path()});
        const auto driven_window = wait_for_single_window(driven);
        ASSERT_TRUE(driven_window.has_value());
        x11_.request_close(*driven_window);
        EXPECT_EQ(driven.wait_for_exit(exit_deadline), 0);
    }
    {
        SCOPED_TRACE("a start without a session bus");
        // The bus address names a socket path in the home that is never created, so no session bus
        // is reached; the start must show one Tollen window not of the main size and report the
        // held lock.
        ProgramRun unbussed(
            {.program = TOLLEN_BINARY,
             .arguments = {},
             .working_folder = std::nullopt,
             .unset = {"WEBKIT_INSPECTOR_SERVER"},
             .environment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.path() / "no-bus-here").string()},
             .home = home.path()});
        std::vector<Window> boxes;
        ASSERT_TRUE(wait_until(
            [&] {
                boxes = x11_.windows_of(unbussed.pid(), "Tollen");
                // An exit with no window leaves boxes empty, so the ASSERT_EQ below fails with
                // standard error.
                return !boxes.empty() || unbussed.poll_exit().has_value();
            },
            window_deadline))
            << unbussed.standard_error();
        ASSERT_EQ(boxes.size(), 1u) << unbussed.standard_error();
        EXPECT_NE(x11_.size_of(boxes.front()), std::make_pair(800, 600)) << "a main window, not the box";
        EXPECT_NE(unbussed.standard_error().find("held by another program"), std::string::npos);
        x11_.request_close(boxes.front());
        EXPECT_EQ(unbussed.wait_for_exit(exit_deadline), 0);
    }

    XDestroyWindow(x11_.display(), cover);
    EXPECT_FALSE(first.poll_exit().has_value());
    x11_.request_close(*first_window);
    EXPECT_EQ(first.wait_for_exit(exit_deadline), 0);
}

// Two cases run the probe binary with an argument naming the failure, the third the real binary
// with no display named; each must end with 101, exactly its report, empty standard output and no
// Tollen window at any poll.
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
        // ASSERT because the checks below read the status and output of an ended run; a run still
        // going is killed when destroyed.
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.poll_exit(), 101);
        EXPECT_EQ(run.standard_error(), test_case.report);
        EXPECT_EQ(run.standard_output(), "");
        EXPECT_FALSE(window_seen);
    }
}

}  // namespace
}  // namespace tollen::test
