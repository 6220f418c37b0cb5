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
// 101: the start-up keeps the form it has on the other platform. There the record is built by one long
// generated function of constant stores whose frame outgrows that system's 1 MiB main-thread stack, so
// it runs on a thread whose stack is fixed at 8 MiB; and 101 is the status with which that platform's
// language runtime ends a process after such a failure, which start-up uses for every failed start so
// that whatever starts the program sees one status for it. This build needs neither the room (the record
// builds on a thread given 24 KiB of stack) nor the status; the thread still keeps a failed build to
// itself: it ends the thread, not the process, frees what it had built and hands back no record through
// the join.
inline constexpr std::size_t context_thread_stack_size = 8'388'608;
inline constexpr const char* context_thread_name = "context-builder";

// Runs `seams.build_context` on a new thread named `context-builder` with an 8 MiB stack and joins it at
// once. On failure the error is the full report for standard error (without a final newline).
[[nodiscard]] std::expected<context::ApplicationContext, std::string> build_context_on_thread(
    const StartupSeams& seams);

// `run` with replaceable steps; returns the exit status instead of ending the process.
[[nodiscard]] int run_with(const StartupSeams& seams);

}  // namespace tollen::host
