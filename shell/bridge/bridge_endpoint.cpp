/*
 * Carries each bridge call, whether it comes as a transport request or a channel message, to the
 * command router, and turns the router's reply back into the form its arrival needs.
 * handle_transport first judges the request head; a pending call goes to take_body, which reads a
 * small body at once and hands a large one to a body task whose result comes back to the request
 * thread through `back`. Every path ends in dispatch, which builds a CommandRequest, notes a
 * refusal, or answers a malformed call through the same Deliver.
 */
#include "shell/bridge/bridge_endpoint.hpp"

#include <exception>
#include <memory>
#include <ostream>
#include <utility>

#include "support/overloaded.hpp"

namespace tollen::shell {

BridgeEndpoint::BridgeEndpoint(const BridgeKey& key, CommandRouter& router, TaskRuntime& body_tasks,
                               std::ostream& log)
    : key_(key), router_(router), body_tasks_(body_tasks), log_(log) {}

bool BridgeEndpoint::handle_transport(const bridge::TransportRequest& head, const BodySource& body,
                                      const bridge::PageCaller& caller, TransportReplySink reply,
                                      ToRequestThread back) {
    // Wraps the transport sink so that dispatch and the router deal only in CommandReply; channel
    // messages get the same shape with their own wrapping.
    Deliver deliver = [reply](const CommandReply& answer) { reply(bridge::make_transport_reply(answer)); };
    auto verdict = bridge::parse_request_head(head, key_);
    // True for every verdict but a key refusal, whose dispatch returns false, so the transport
    // request is then left unanswered.
    return std::visit(
        support::overloaded{
            [&](bridge::PendingCall& pending) {
                take_body(std::move(pending), body, caller, std::move(deliver), std::move(back));
                return true;
            },
            [&](bridge::Refusal refusal) { return dispatch(refusal, caller, std::move(deliver)); },
            [&](bridge::MalformedCall& malformed) {
                return dispatch(std::move(malformed), caller, std::move(deliver));
            },
            [&](const bridge::Preflight& preflight) {
                reply(bridge::make_preflight_reply(preflight));
                return true;
            },
        },
        verdict);
}

void BridgeEndpoint::take_body(bridge::PendingCall pending, const BodySource& body,
                               const bridge::PageCaller& caller, Deliver deliver, ToRequestThread back) {
    // Every reader is opened here, on the thread that received the call: the transport's body may only
    // be read elsewhere. A first look, of at most one byte past the inline size, tells a small body.
    const bool small =
        count_body(body(), inline_body_size).value_or(inline_body_size + 1) <= inline_body_size;
    BodyReader count = body();
    BodyReader read = body();
    if (small) {
        dispatch(bridge::complete_call(std::move(pending), count, read), caller, std::move(deliver));
        return;
    }
    // The task owns everything it needs, an explicit copy of the caller included, since the caller
    // and body source passed in live only for this call; it keeps `this`, so the endpoint must
    // outlive the body tasks.
    body_tasks_.spawn([this, pending = std::move(pending), count = std::move(count), read = std::move(read),
                       caller = bridge::PageCaller(caller), deliver = std::move(deliver),
                       back = std::move(back)]() mutable {
        bridge::ParsedRequest parsed;
        try {
            parsed = bridge::complete_call(std::move(pending), count, read);
        } catch (const std::exception& error) {
            // Out of memory, most likely: the call is answered all the same.
            parsed = bridge::MalformedCall{std::string("the body of a bridge call could not be read: ") +
                                           error.what()};
        }
        // Routing happens back on the request thread, so dispatch and the router never run on a
        // worker.
        back([this, parsed = std::move(parsed), caller = std::move(caller),
              deliver = std::move(deliver)]() mutable {
            dispatch(std::move(parsed), caller, std::move(deliver));
        });
    });
}

bool BridgeEndpoint::handle_channel_message(std::string_view message, const bridge::PageCaller& caller,
                                            ChannelReplySink reply) {
    auto parsed = bridge::parse_channel_message(message, key_);
    // A channel message has no separate body to read, so its parse goes straight to dispatch with
    // a sink that writes the reply as JSON text.
    return dispatch(std::move(parsed), caller, [reply = std::move(reply)](const CommandReply& answer) {
        reply(bridge::make_channel_reply(answer));
    });
}

bool BridgeEndpoint::dispatch(bridge::ParsedRequest parsed, const bridge::PageCaller& caller,
                              Deliver deliver) {
    return std::visit(support::overloaded{
                          [&](bridge::BridgeCall& call) {
                              // The grants start empty here; the origin is derived from the page
                              // address, Local only for the asset origin.
                              CommandRequest request{
                                  .name = call.name,
                                  .body = std::move(call.body),
                                  .headers = std::move(call.headers),
                                  .window_label = caller.window_label,
                                  .webview_label = caller.webview_label,
                                  .page_url = caller.page_url,
                                  .origin = bridge::origin_of(caller.page_url),
                                  .grants = {},
                                  .page = caller.page,
                                  .responder = Responder(call.name, std::move(deliver)),
                              };
                              router_.route(std::move(request));
                              return true;
                          },
                          [&](bridge::Refusal refusal) {
                              bridge::note_refusal(refusal, log_);
                              return false;
                          },
                          [&](const bridge::MalformedCall& malformed) {
                              deliver(CommandReply::error(malformed.message));
                              return true;
                          },
                          // A transport answers its preflights itself, and a channel message is never one.
                          [&](const bridge::Preflight& /*preflight*/) {
                              deliver(CommandReply::error("a preflight carries no command"));
                              return true;
                          },
                      },
                      parsed);
}

}  // namespace tollen::shell
