#include "shell/gtk/automation.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/gtk/webkit_handles.hpp"

namespace tollen::shell::gtk {

namespace {

constexpr std::string_view automation_flag = "--automation";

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

bool automation_requested(std::span<const std::string_view> arguments, const char* inspector_server) {
    const bool has_flag = std::ranges::find(arguments, automation_flag) != arguments.end();
    return has_flag && inspector_server != nullptr && *inspector_server != '\0';
}

bool automation_requested_for_this_process() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string_view> arguments;
    std::string_view rest = text;
    bool first = true;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        const auto argument = rest.substr(0, end);
        if (!first) {
            arguments.push_back(argument);
        }
        first = false;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return automation_requested(arguments, g_getenv("WEBKIT_INSPECTOR_SERVER"));
}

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
