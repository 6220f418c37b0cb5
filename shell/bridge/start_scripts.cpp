/*
 * Builds the scripts a page gets at document start. The bridge script and the channel relay are
 * each filled from one template with the shared bridge constants. The page's list puts the bridge
 * first, then the script of each registered service that returns one.
 */
#include "shell/bridge/start_scripts.hpp"

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/script_template.hpp"
#include "shell/commands/command_router.hpp"
#include "shell/page_scripts.hpp"

namespace tollen::shell {

std::string bridge_start_script(const BridgeScriptValues& values) {
    // Each placeholder is written inside quotes ('@KEY@'), so the whole literal, quotes included,
    // is replaced by a JSON string. A value therefore cannot end the literal early and run as
    // code.
    return fill_script_template(page_scripts::bridge, {{"'@KEY@'", values.key},
                                                       {"'@WINDOW_LABEL@'", values.window_label},
                                                       {"'@WEBVIEW_LABEL@'", values.webview_label},
                                                       {"'@IPC_PREFIX@'", bridge::ipc_url_prefix},
                                                       {"'@CALL_EVENT@'", bridge::channel_call_event},
                                                       {"'@REPLY_EVENT@'", bridge::channel_reply_event}});
}

std::string channel_relay_script() {
    return fill_script_template(page_scripts::channel_relay,
                                {{"'@HANDLER@'", bridge::message_handler_name},
                                 {"'@CALL_EVENT@'", bridge::channel_call_event},
                                 {"'@REPLY_EVENT@'", bridge::channel_reply_event}});
}

std::vector<std::string> start_scripts(const BridgeScriptValues& values, const CommandRouter& router) {
    std::vector<std::string> scripts{bridge_start_script(values)};
    // The router keeps services in registration order, so their scripts follow that order; a
    // service that returns none adds nothing.
    for (const auto& service : router.services()) {
        if (auto script = service->start_script()) {
            scripts.push_back(std::move(*script));
        }
    }
    return scripts;
}

}  // namespace tollen::shell
