#pragma once

// Automation of the real window by WebKitGTK's WebDriver, for starts that allow it (automation_flag.hpp).

#include <string>
#include <vector>

#include "context/semantic_version.hpp"
#include "shell/gtk/compat.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

// Answers the driver's sessions: names the application and hands out the one main web view.
class AutomationHost {
public:
    AutomationHost(WebKitWebContext* context, WebKitWebView* main_view, const char* name,
                   context::SemanticVersion version);
    AutomationHost(const AutomationHost&) = delete;
    AutomationHost& operator=(const AutomationHost&) = delete;
    AutomationHost(AutomationHost&&) = delete;
    AutomationHost& operator=(AutomationHost&&) = delete;
    ~AutomationHost() = default;

private:
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer self);

    WebKitWebView* main_view_;
    std::string name_;
    context::SemanticVersion version_;
    support::glib::SignalConnection started_;
    std::vector<support::glib::SignalConnection> sessions_;
};

}  // namespace tollen::shell::gtk
