#include "shell/bridge/bridge_endpoint.hpp"

#include <memory>
#include <ostream>
#include <utility>

namespace tollen::shell {

BridgeEndpoint::BridgeEndpoint(const BridgeKey& key, CommandRouter& router, std::ostream& log)
    : key_(key), router_(router), log_(log) {}

bool BridgeEndpoint::handle_transport(bridge::TransportRequest head, const BodyReader& read_body,
                                      const bridge::PageCaller& caller, TransportReplySink reply) {
    auto parsed = bridge::parse_transport_request(std::move(head), read_body, key_);
    if (const auto* preflight = std::get_if<bridge::Preflight>(&parsed)) {
        reply(bridge::make_preflight_reply(*preflight));
        return true;
    }
    return dispatch(std::move(parsed), caller, [reply = std::move(reply)](const CommandReply& answer) {
        reply(bridge::make_transport_reply(answer));
    });
}

bool BridgeEndpoint::handle_channel_message(std::string_view message, const bridge::PageCaller& caller,
                                            ChannelReplySink reply) {
    auto parsed = bridge::parse_channel_message(message, key_);
    return dispatch(std::move(parsed), caller, [reply = std::move(reply)](const CommandReply& answer) {
        reply(bridge::make_channel_reply(answer));
    });
}

bool BridgeEndpoint::dispatch(bridge::ParsedRequest parsed, const bridge::PageCaller& caller,
                              std::function<void(CommandReply)> deliver) {
    if (const auto* refusal = std::get_if<bridge::Refusal>(&parsed)) {
        bridge::note_refusal(*refusal, log_);
        return false;
    }
    if (const auto* malformed = std::get_if<bridge::MalformedCall>(&parsed)) {
        deliver(CommandReply::error(malformed->message));
        return true;
    }
    auto& call = std::get<bridge::BridgeCall>(parsed);
    CommandRequest request{
        .name = call.name,
        .body = std::move(call.body),
        .headers = std::move(call.headers),
        .window_label = caller.window_label,
        .webview_label = caller.webview_label,
        .page_url = caller.page_url,
        .origin = bridge::origin_of(caller.page_url),
        .grants = {},
        .responder = Responder(call.name, std::move(deliver)),
    };
    router_.route(std::move(request));
    return true;
}

}  // namespace tollen::shell
