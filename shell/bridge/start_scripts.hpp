#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/bridge_key.hpp"

namespace tollen::shell {

class CommandRouter;

// What the bridge script carries for the page it goes into.
struct BridgeScriptValues {
    std::string_view key;  // this run's key
    std::string_view window_label;
    std::string_view webview_label;
};

// The bridge script with its values filled in (JSON-encoded, never pasted raw).
[[nodiscard]] std::string bridge_start_script(const BridgeScriptValues& values);

// Every start script for one page, in the order they go in at document start: the bridge first, then
// each registered service's own script in registration order.
[[nodiscard]] std::vector<std::string> start_scripts(const BridgeScriptValues& values,
                                                     const CommandRouter& router);

}  // namespace tollen::shell
