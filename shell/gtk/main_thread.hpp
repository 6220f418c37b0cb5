#pragma once

#include <functional>

namespace tollen::shell::gtk {

// Runs `work` on the main thread: at once when called there, otherwise from the main loop as soon as it
// is idle. Callable from any thread.
void run_on_main_thread(std::move_only_function<void()> work);

}  // namespace tollen::shell::gtk
