#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "shell/bridge/bridge_key.hpp"
#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/stream_body.hpp"
#include "shell/commands/command_router.hpp"
#include "shell/task_runtime.hpp"

namespace tollen::shell {

// Joins the bridge protocol to the command router: the backend hands it every request of the bridge
// scheme and every message of the message channel, and sends back what it replies.
class BridgeEndpoint {
public:
    using TransportReplySink = std::function<void(bridge::TransportReply)>;
    using ChannelReplySink = std::function<void(std::string)>;
    // Runs work on the thread that receives the requests (the main thread); callable from any thread.
    using ToRequestThread = std::function<void(std::move_only_function<void()>)>;

    // A call body of at most this many bytes is read and parsed on the thread that received the call; a
    // larger one on a worker of the body tasks, so that the thread that receives calls is never held by
    // a large one and answers the others meanwhile.
    static constexpr std::size_t inline_body_size = std::size_t{64} * 1024;

    // `body_tasks` reads and parses the large bodies; `log` receives the refusal notes (standard error
    // in the program).
    BridgeEndpoint(const BridgeKey& key, CommandRouter& router, TaskRuntime& body_tasks, std::ostream& log);

    using BodyFailure = shell::BodyFailure;
    using BodyReader = shell::BodyReader;
    using BodySource = shell::BodySource;

    // Handles one request of the bridge scheme on the thread that received it, the thread `back` runs
    // work on. `head` carries the method, address and headers; `body` opens readers of the body, and is
    // called only on this thread, during this call, once the head has passed the key test, and not at
    // all when the page says the body is larger than bridge::max_body_size (the readers it gives may be
    // read on a worker and let go there). A small body is read here; a large one on a body task, whose
    // call is then routed on this thread through `back`. Raw bytes are read into the call's own buffer,
    // JSON text into the arguments it makes, so the body is not held a second time. Returns true when
    // `reply` will be called, exactly once, from any thread (the backend must bring the reply to its own
    // thread before finishing the request). Returns false for a call refused for its key: `reply` is
    // never called, the body is never read, and the transport request must not be answered.
    bool handle_transport(const bridge::TransportRequest& head, const BodySource& body,
                          const bridge::PageCaller& caller, TransportReplySink reply, ToRequestThread back);

    // The same for one message-channel message (JSON text), handled at once; the reply is JSON text for
    // the page.
    bool handle_channel_message(std::string_view message, const bridge::PageCaller& caller,
                                ChannelReplySink reply);

private:
    using Deliver = std::function<void(CommandReply)>;

    void take_body(bridge::PendingCall pending, const BodySource& body, const bridge::PageCaller& caller,
                   Deliver deliver, ToRequestThread back);
    bool dispatch(bridge::ParsedRequest parsed, const bridge::PageCaller& caller, Deliver deliver);

    const BridgeKey& key_;
    CommandRouter& router_;
    TaskRuntime& body_tasks_;
    std::ostream& log_;
};

}  // namespace tollen::shell
