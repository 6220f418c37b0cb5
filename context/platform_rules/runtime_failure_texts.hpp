#pragma once

// Kept from the other platform's language runtime: the exit status and the words with which that runtime
// ends a failed start (a failed unwrap, a thread it could not create). Kept because the start-up's failure
// reports are specified in those words; acts on no Linux path beyond wording those reports: no decision of
// the program depends on them.

#include <string_view>

namespace tollen::context {

// The exit status of every failed start.
inline constexpr int failed_start_status = 101;

// What a compiled-in constant that fails to convert ends the context build with (build_failure.hpp).
inline constexpr std::string_view unwrap_failure_message = "called `Result::unwrap()` on an `Err` value";

// The start of the report when the context-builder thread cannot be created; the system's reason follows.
inline constexpr std::string_view thread_refused_message = "unable to create thread with 8MiB stack";

}  // namespace tollen::context
