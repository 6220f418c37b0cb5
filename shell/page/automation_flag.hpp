#pragma once

// Whether this start may be automated. WebKitGTK's WebDriver (WebKitWebDriver) starts the program with
// "--automation" and points WebKit's remote inspector at itself through WEBKIT_INSPECTOR_SERVER; only
// such a start allows automation. Every other start ignores its arguments. Names no GTK type.

#include <span>
#include <string_view>

namespace tollen::shell {

// `arguments` excludes the program name; `inspector_server` is the variable's value or null.
[[nodiscard]] bool automation_requested(std::span<const std::string_view> arguments,
                                        const char* inspector_server);

// The same decision for the running process, from /proc/self/cmdline and the environment.
[[nodiscard]] bool automation_requested_for_this_process();

}  // namespace tollen::shell
