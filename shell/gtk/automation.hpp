#pragma once

// Automation of the real window by WebKitGTK's WebDriver (WebKitWebDriver). The driver starts the
// program with "--automation" and points WebKit's remote inspector at itself; only such a start allows
// automation. Every other start ignores its arguments.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/compat.hpp"
#include "shell/gtk/handles.hpp"

namespace tollen::shell::gtk {

// True when the program was started with the argument "--automation" and with the driver's inspector
// address in WEBKIT_INSPECTOR_SERVER. `arguments` excludes the program name.
[[nodiscard]] bool automation_requested(std::span<const std::string_view> arguments,
                                        const char* inspector_server);

// The same decision for the running process, from /proc/self/cmdline and the environment.
[[nodiscard]] bool automation_requested_for_this_process();

// Answers the driver's sessions: names the application and hands out the one main web view.
class AutomationHost {
public:
    AutomationHost(WebKitWebContext* context, WebKitWebView* main_view, const char* name,
                   const char* version);
    AutomationHost(const AutomationHost&) = delete;
    AutomationHost& operator=(const AutomationHost&) = delete;

private:
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer self);

    WebKitWebView* main_view_;
    std::string name_;
    int major_ = 0;
    int minor_ = 0;
    int micro_ = 0;
    SignalConnection started_;
    std::vector<SignalConnection> sessions_;
};

}  // namespace tollen::shell::gtk
