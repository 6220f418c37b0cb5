/*
 * Lets WebKit's automation drive the real window. The constructor turns automation on for the
 * context and listens for new sessions. Each session is told the application's name and version.
 * Its requests for a new web view are all answered with the same main view. The host is passed as
 * the callback data, so it must stay alive while those signals can fire.
 */
#include "shell/gtk/automation.hpp"

#include <utility>

#include "shell/gtk/webkit_handles.hpp"

namespace tollen::shell::gtk {

AutomationHost::AutomationHost(WebKitWebContext* context, WebKitWebView* main_view, const char* name,
                               context::SemanticVersion version)
    : main_view_(main_view), name_(name), version_(std::move(version)) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    started_ = support::glib::SignalConnection(context, "automation-started",
                                               G_CALLBACK(&AutomationHost::on_automation_started), this);
}

void AutomationHost::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                           gpointer self) {
    auto* host = static_cast<AutomationHost*>(self);
    const ApplicationInfoPtr info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), host->name_.c_str());
    webkit_application_info_set_version(info.get(), host->version_.major, host->version_.minor,
                                        host->version_.patch);
    webkit_automation_session_set_application_info(session, info.get());
    // The connection is kept in sessions_ for the host's lifetime. Nothing here removes entries,
    // so the vector grows by one per session.
    host->sessions_.emplace_back(session, "create-web-view", G_CALLBACK(&AutomationHost::on_create_web_view),
                                 self);
}

WebKitWebView* AutomationHost::on_create_web_view(WebKitAutomationSession*, gpointer self) {
    // No view is created: every request gets the one main view.
    return static_cast<AutomationHost*>(self)->main_view_;
}

}  // namespace tollen::shell::gtk
