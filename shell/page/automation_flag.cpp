/*
 * Automation is on only when the --automation argument and a non-empty WEBKIT_INSPECTOR_SERVER are
 * both present; the process reads its own arguments from /proc/self/cmdline.
 */
#include "shell/page/automation_flag.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tollen::shell {

namespace {
constexpr std::string_view automation_flag = "--automation";
}

bool automation_requested(std::span<const std::string_view> arguments, const char* inspector_server) {
    const bool has_flag = std::ranges::find(arguments, automation_flag) != arguments.end();
    return has_flag && inspector_server != nullptr && *inspector_server != '\0';
}

bool automation_requested_for_this_process() {
    // If the file cannot be read, the text is empty, no arguments are found and the answer is
    // false.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string_view> arguments;
    std::string_view rest = text;
    // The first entry is the program name and is skipped. For example, "app\0--automation\0" gives
    // {"--automation"}, and the trailing null leaves `rest` empty, so no empty argument is added.
    bool program_name = true;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        if (!program_name) {
            arguments.push_back(rest.substr(0, end));
        }
        program_name = false;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return automation_requested(arguments, std::getenv("WEBKIT_INSPECTOR_SERVER"));
}

}  // namespace tollen::shell
