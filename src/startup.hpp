#pragma once

#include <pthread.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "context/application_context.hpp"
#include "shell/shell.hpp"

namespace tollen::host {

// Starts the program: assembles the shell with its services and the program's own command handler,
// builds the application context on the `context-builder` thread and gives the main thread to the
// window's event loop. Ends the process: status 0 when the window has closed, 101 on a start-up failure.
[[noreturn]] void run();

// The steps of start-up that a test program may replace. The shipped program always uses the defaults.
struct StartupSeams {
    // The body of the context-builder thread.
    std::function<context::ApplicationContext()> build_context = &context::context_thread_body;
    // Creates a thread like pthread_create.
    std::function<int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)> create_thread =
        &pthread_create;
    // Makes the shell's platform backend; empty: the GTK/WebKitGTK backend.
    std::function<std::unique_ptr<shell::Backend>()> make_backend;
};

// Why the context is built on a thread of its own with 8 MiB of stack, and why a failed start exits with
// 101: both belong to the program's start-up contract. Status 101 is the one status of every failed start
// (0 is a closed window), so whatever starts the program, a launcher or a test, can tell the two apart
// without reading standard error. The thread keeps a failed build to itself: it ends that thread, not the
// process, frees what it had built and hands back no record through the join, and start-up then reports
// it and exits with 101. A stack of its own, fixed at 8 MiB, makes the build independent of the main
// thread's stack limit (`ulimit -s`), which whoever starts the program may set lower; the record, built
// from constants, needs far less (it builds on a thread given 24 KiB).
inline constexpr std::size_t context_thread_stack_size = 8'388'608;
inline constexpr const char* context_thread_name = "context-builder";

// Runs `seams.build_context` on a new thread named `context-builder` with an 8 MiB stack and joins it at
// once. On failure the error is the full report for standard error (without a final newline).
[[nodiscard]] std::expected<context::ApplicationContext, std::string> build_context_on_thread(
    const StartupSeams& seams);

// `run` with replaceable steps; returns the exit status instead of ending the process.
[[nodiscard]] int run_with(const StartupSeams& seams);

}  // namespace tollen::host
