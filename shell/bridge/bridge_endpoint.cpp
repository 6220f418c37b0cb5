#include "shell/bridge/bridge_endpoint.hpp"

#include <memory>
#include <ostream>
#include <utility>

namespace tollen::shell {

BridgeEndpoint::BridgeEndpoint(const BridgeKey& key, CommandRouter& router, std::ostream& log)
    : key_(key), router_(router), log_(log) {}

bool BridgeEndpoint::handle_transport(bridge::TransportRequest head, const BodyReader& read_body,
                                      const bridge::PageCaller& caller, TransportReplySink reply) {
    auto judged = bridge::judge_transport_head(head, key_);
    if (const auto* preflight = judged ? std::get_if<bridge::Preflight>(&*judged) : nullptr) {
        reply(bridge::make_preflight_reply(*preflight));
        return true;
    }
    auto deliver = [reply = std::move(reply)](CommandReply answer) {
        reply(bridge::make_transport_reply(answer));
    };
    if (judged) {
        return dispatch(std::move(*judged), caller, std::move(deliver));
    }
    const auto fail = [&deliver](BodyFailure failure) {
        deliver(CommandReply::error(failure == BodyFailure::TooLarge
                                        ? bridge::body_too_large_error()
                                        : std::string("the body of a bridge call could not be read")));
        return true;
    };
    const auto declared = bridge::declared_body_length(head);
    if (declared && *declared > bridge::max_body_size) {
        return fail(BodyFailure::TooLarge);
    }
    if (bridge::carries_raw_bytes(head)) {
        auto body = read_body_bytes(read_body, bridge::max_body_size, declared.value_or(0));
        if (!body) {
            return fail(body.error());
        }
        head.body = std::move(*body);
        return dispatch(bridge::parse_transport_request(std::move(head), key_), caller, std::move(deliver));
    }
    auto arguments = parse_body_json(read_body, bridge::max_body_size, bridge::max_json_depth);
    if (!arguments) {
        return fail(arguments.error());
    }
    return dispatch(bridge::parse_transport_request(std::move(head), key_, std::move(*arguments)), caller,
                    std::move(deliver));
}

bool BridgeEndpoint::handle_channel_message(std::string_view message, const bridge::PageCaller& caller,
                                            ChannelReplySink reply) {
    auto parsed = bridge::parse_channel_message(message, key_);
    return dispatch(std::move(parsed), caller, [reply = std::move(reply)](CommandReply answer) {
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
