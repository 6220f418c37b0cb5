/*
 * Builds the dispatch script in one buffer reserved at its exact final size. The event name is
 * quoted as a JSON string, so any quote in it stays text, and the detail text is pasted in
 * unchanged between the fixed pieces.
 */
#include "shell/bridge/page_event_script.hpp"

#include <nlohmann/json.hpp>

namespace tollen::shell {

std::string page_event_script(std::string_view event_name, std::string detail_json) {
    const std::string name = nlohmann::json(std::string(event_name)).dump();
    constexpr std::string_view start = "window.dispatchEvent(new CustomEvent(";
    constexpr std::string_view middle = ", { detail: ";
    constexpr std::string_view end = " }));";
    std::string script;
    script.reserve(start.size() + name.size() + middle.size() + detail_json.size() + end.size());
    script += start;
    script += name;
    script += middle;
    script += detail_json;
    detail_json = {};
    script += end;
    return script;
}

}  // namespace tollen::shell
