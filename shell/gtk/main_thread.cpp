/*
 * Moves the work onto the heap and hands it to the default main context, which calls it once and
 * then frees it.
 */
#include "shell/gtk/main_thread.hpp"

#include <glib.h>

#include <memory>

namespace tollen::shell::gtk {

void run_on_main_thread(std::move_only_function<void()> work) {
    using Work = std::move_only_function<void()>;
    // Owned by the destroy notifier below, which deletes it.
    auto* owned = new Work(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Work*>(data))();
            // The work runs once, never again.
            return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace tollen::shell::gtk
