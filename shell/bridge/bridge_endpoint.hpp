#pragma once

#include <expected>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "shell/bridge/bridge_key.hpp"
#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/stream_body.hpp"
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

    using BodyFailure = shell::BodyFailure;
    using BodyReader = shell::BodyReader;

    // Handles one request of the bridge scheme, on the thread that received it (the main thread).
    // `head` carries the method, address and headers; the body is read through `read_body` only once the
    // head has passed the key test, never past bridge::max_body_size, and not at all when the page says
    // it is larger. Raw bytes are read into the call's own buffer, JSON text into the arguments it makes,
    // so the body is not held a second time. Returns true when `reply` will
    // be called, exactly once, from any thread (the backend must bring the reply to its own thread before
    // finishing the request). Returns false for a call refused for its key: `reply` is never called, the
    // body is never read, and the transport request must not be answered.
    bool handle_transport(bridge::TransportRequest head, const BodyReader& read_body,
                          const bridge::PageCaller& caller, TransportReplySink reply);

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
