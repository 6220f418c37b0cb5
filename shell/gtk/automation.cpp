#include "shell/gtk/automation.hpp"

#include <array>
#include <charconv>
#include <string>

#include "shell/gtk/webkit_handles.hpp"

namespace tollen::shell::gtk {

namespace {

// "1.0.2" -> {1, 0, 2}; missing or unreadable parts count as 0.
std::array<int, 3> version_parts(std::string_view version) {
    std::array<int, 3> parts{};
    for (auto& part : parts) {
        const auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), part);
        if (error != std::errc{}) {
            part = 0;
            break;
        }
        version.remove_prefix(static_cast<std::size_t>(end - version.data()));
        if (version.empty() || version.front() != '.') {
            break;
        }
        version.remove_prefix(1);
    }
    return parts;
}

}  // namespace

AutomationHost::AutomationHost(WebKitWebContext* context, WebKitWebView* main_view, const char* name,
                               const char* version)
    : main_view_(main_view), name_(name) {
    const auto parts = version_parts(version);
    major_ = parts[0];
    minor_ = parts[1];
    micro_ = parts[2];
    webkit_web_context_set_automation_allowed(context, TRUE);
    started_ = SignalConnection(context, "automation-started",
                                G_CALLBACK(&AutomationHost::on_automation_started), this);
}

void AutomationHost::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                           gpointer self) {
    auto* host = static_cast<AutomationHost*>(self);
    const ApplicationInfoPtr info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), host->name_.c_str());
    webkit_application_info_set_version(info.get(), static_cast<guint64>(host->major_),
                                        static_cast<guint64>(host->minor_),
                                        static_cast<guint64>(host->micro_));
    webkit_automation_session_set_application_info(session, info.get());
    host->sessions_.emplace_back(session, "create-web-view", G_CALLBACK(&AutomationHost::on_create_web_view),
                                 self);
}

WebKitWebView* AutomationHost::on_create_web_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<AutomationHost*>(self)->main_view_;
}

}  // namespace tollen::shell::gtk
