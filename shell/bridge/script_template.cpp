#include "shell/bridge/script_template.hpp"

#include "shell/json_text.hpp"

namespace tollen::shell {

// Scans the script once, left to right. At each position the first placeholder in list order that
// starts there is replaced by its value's JSON text and skipped past; otherwise one character is
// copied as it is.
std::string fill_script_template(std::string_view script, std::initializer_list<ScriptValue> values) {
    std::string filled;
    filled.reserve(script.size());
    std::size_t at = 0;
    while (at < script.size()) {
        const ScriptValue* found = nullptr;
        for (const auto& value : values) {
            if (script.substr(at).starts_with(value.first)) {
                found = &value;
                break;
            }
        }
        if (found == nullptr) {
            filled += script[at++];
            continue;
        }
        filled += json_text(found->second);
        at += found->first.size();
    }
    return filled;
}

}  // namespace tollen::shell
