#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "shell/bridge/bridge_key.hpp"
#include "shell/bridge/bridge_protocol.hpp"
#include "shell/commands/command_router.hpp"

namespace tollen::shell {

// Joins the bridge protocol to the command router: the backend hands it every request of the bridge
// scheme and every message of the message channel, and sends back what it replies.
class BridgeEndpoint {
public:
    using TransportReplySink = std::function<void(bridge::TransportReply)>;
    using ChannelReplySink = std::function<void(std::string)>;

    // `log` receives the refusal notes (standard error in the program).
    BridgeEndpoint(const BridgeKey& key, CommandRouter& router, std::ostream& log);

    // Handles one request of the bridge scheme, on the thread that received it (the main thread).
    // Returns true when `reply` will be called, exactly once, from any thread (the backend must bring
    // the reply to its own thread before finishing the request). Returns false for a call refused for
    // its key: `reply` is never called and the transport request must be left unfinished.
    bool handle_transport(const bridge::TransportRequest& request, const bridge::PageCaller& caller,
                          TransportReplySink reply);

    // The same for one message-channel message (JSON text); the reply is JSON text for the page.
    bool handle_channel_message(std::string_view message, const bridge::PageCaller& caller,
                                ChannelReplySink reply);

private:
    bool dispatch(bridge::ParsedRequest parsed, const bridge::PageCaller& caller,
                  std::function<void(CommandReply)> deliver);

    const BridgeKey& key_;
    CommandRouter& router_;
    std::ostream& log_;
};

}  // namespace tollen::shell
