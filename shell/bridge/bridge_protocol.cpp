/*
 * Implements both wire forms of the page bridge, transport requests and channel messages: each is
 * parsed into a ParsedRequest (call, refusal, malformed call or preflight), and replies are turned
 * back into each form. A transport request is judged in two steps: parse_request_head checks key,
 * declared size, method, address and callback ids from the head alone and yields a PendingCall,
 * and complete_call later reads the body as raw bytes or JSON. A channel message has its key
 * checked before it is fully parsed. Every transport reply carries the cross-origin headers.
 */
#include "shell/bridge/bridge_protocol.hpp"

#include <optional>
#include <ostream>

#include "shell/bridge/compact_json.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/json_text.hpp"
#include "support/ascii.hpp"
#include "support/decimal.hpp"
#include "support/overloaded.hpp"
#include "support/percent_decode.hpp"

namespace tollen::shell::bridge {
namespace {

using nlohmann::json;

std::string_view trim(std::string_view text) {
    // Only spaces and tabs are trimmed; text made of nothing but them gives an empty view.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The media type of a Content-Type value, without parameters, in lower case.
std::string media_type(std::string_view content_type) {
    // Everything from the first ';' is cut, so "Application/JSON; charset=utf-8" gives
    // "application/json".
    return support::ascii::lower(trim(content_type.substr(0, content_type.find(';'))));
}

std::optional<std::uint32_t> id_from_json(const json& value) {
    // Only an unsigned JSON number passes: -1, 1.5 or "7" give no id, and so does 4294967296,
    // which needs more than 32 bits.
    if (!value.is_number_unsigned()) {
        return std::nullopt;
    }
    const auto number = value.get<std::uint64_t>();
    if (number > 0xFFFFFFFFU) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(number);
}

// An absent key and a wrong one are told apart only so that note_refusal can say which it was.
std::optional<Refusal> check_key(std::optional<std::string_view> presented, const BridgeKey& key) {
    if (!presented) {
        return Refusal::MissingKey;
    }
    if (!key.matches(*presented)) {
        return Refusal::WrongKey;
    }
    return std::nullopt;
}

void add_cors_headers(TransportReply& reply) {
    // Any origin may read the reply, and exposing Content-Type and Tollen-Outcome lets the page's
    // script read both headers.
    reply.headers.emplace_back("Access-Control-Allow-Origin", "*");
    reply.headers.emplace_back("Access-Control-Expose-Headers", "Content-Type, Tollen-Outcome");
}

}  // namespace

std::string body_too_large_error() {
    // Derived from max_body_size in whole MiB, so the text follows the limit; a limit that is not
    // a whole number of MiB would be shown rounded down.
    return "the body of a bridge call may hold at most " +
           std::to_string(max_body_size / (std::size_t{1024} * 1024)) + " MiB";
}

PageOrigin origin_of(std::string_view page_url) {
    const std::string own = std::string(asset_origin) + "/";
    // The address must be the asset origin exactly or continue it with '/', so an address that
    // merely starts with the same text, such as a longer host, counts as Remote.
    return page_url == asset_origin || page_url.starts_with(own) ? PageOrigin::Local : PageOrigin::Remote;
}

namespace {

std::optional<std::string_view> header_of(const TransportRequest& request, std::string_view lowered_name) {
    for (const auto& [name, value] : request.headers) {
        if (support::ascii::lower(name) == lowered_name) {
            return value;
        }
    }
    return std::nullopt;
}

// The error that answers a call whose body gave no arguments.
MalformedCall body_failure_error(const BridgeCall& call, BodyFailure failure) {
    switch (failure) {
        case BodyFailure::TooLarge:
            return {body_too_large_error()};
        case BodyFailure::Unreadable:
            return {"the body of a bridge call could not be read"};
        case BodyFailure::NotJson:
            return {"the arguments of " + call.name + " are not valid JSON"};
        case BodyFailure::TooCostly:
            return {json_too_costly_error()};
    }
    return {"the body of a bridge call could not be read"};
}

}  // namespace

HeadVerdict parse_request_head(const TransportRequest& head, const BridgeKey& key) {
    std::optional<std::string_view> presented_key;
    bool repeated_key = false;
    for (const auto& [name, value] : head.headers) {
        if (support::ascii::lower(name) == key_header) {
            // Stays true once a second key header appears, so any repeated key, even when every
            // copy is correct, is refused as a wrong key below.
            repeated_key = presented_key.has_value();
            presented_key = value;
        }
    }
    // A preflight carries no key, so it is answered before the key test.
    if (head.method == "OPTIONS") {
        const auto requested = header_of(head, "access-control-request-headers");
        return Preflight{requested ? std::string(*requested) : std::string()};
    }
    if (repeated_key) {
        return Refusal::WrongKey;
    }
    if (const auto refusal = check_key(presented_key, key)) {
        return *refusal;
    }

    // A declared length over the limit is refused from the head alone, before any body reader is
    // opened; a missing or unparseable length leaves the limit to complete_call.
    const auto declared = declared_body_length(head);
    if (declared && *declared > max_body_size) {
        return MalformedCall{body_too_large_error()};
    }
    if (head.method != "POST") {
        return MalformedCall{"bridge calls must be POST requests"};
    }
    if (!head.uri.starts_with(ipc_url_prefix)) {
        return MalformedCall{"a bridge call must name its command in the address"};
    }
    // The name is what follows the prefix up to any query or fragment, percent-decoded, so
    // "plugin%3Afs%7Cwrite_file?x" after the prefix gives "plugin:fs|write_file".
    std::string_view encoded_name = std::string_view(head.uri).substr(ipc_url_prefix.size());
    encoded_name = encoded_name.substr(0, encoded_name.find_first_of("?#"));
    PendingCall pending{.call = {}, .raw_bytes = false};
    BridgeCall& call = pending.call;
    call.name = support::percent_decode(encoded_name);
    if (call.name.empty()) {
        return MalformedCall{"a bridge call must name its command in the address"};
    }
    // Headers are stored under lower-case names with the key header left out, so the key never
    // reaches a command; of names that differ only in case, the last value wins.
    for (const auto& [name, value] : head.headers) {
        std::string lowered = support::ascii::lower(name);
        if (lowered != key_header) {
            call.headers.insert_or_assign(std::move(lowered), value);
        }
    }

    const auto callback = call.headers.find(std::string(callback_header));
    const auto error = call.headers.find(std::string(error_header));
    // Both ids must be present and parse as 32-bit decimals; one missing, or given as "abc", makes
    // the whole call malformed.
    const auto callback_id = callback == call.headers.end()
                                 ? std::nullopt
                                 : support::parse_decimal<std::uint32_t>(callback->second);
    const auto error_id =
        error == call.headers.end() ? std::nullopt : support::parse_decimal<std::uint32_t>(error->second);
    if (!callback_id || !error_id) {
        return MalformedCall{"a bridge call needs two callback ids"};
    }
    call.callback_id = *callback_id;
    call.error_id = *error_id;

    const auto content_type = call.headers.find(std::string(content_type_header));
    // Only the bytes media type makes a raw call; any other Content-Type, or none, means the body
    // is parsed as JSON.
    pending.raw_bytes = content_type != call.headers.end() && media_type(content_type->second) == bytes_type;
    return pending;
}

ParsedRequest complete_call(PendingCall pending, const BodyReader& count, const BodyReader& read) {
    // Counting stops past max_body_size, so a body with no declared length or a false one is still
    // bounded; the size found is then passed to the byte read.
    const auto size = count_body(count, max_body_size);
    if (!size || *size > max_body_size) {
        return body_failure_error(pending.call, size ? BodyFailure::TooLarge : size.error());
    }
    if (pending.raw_bytes) {
        auto bytes = read_body_bytes(read, max_body_size, *size);
        if (!bytes) {
            return body_failure_error(pending.call, bytes.error());
        }
        pending.call.body = std::move(*bytes);
        return std::move(pending.call);
    }
    auto arguments =
        parse_body_json(read, max_body_size, max_json_depth,
                        takes_bytes(pending.call.name) ? ByteListPlace::whole_value() : ByteListPlace{});
    if (!arguments) {
        return body_failure_error(pending.call, arguments.error());
    }
    pending.call.body = std::move(*arguments);
    return std::move(pending.call);
}

ParsedRequest parse_transport_request(const TransportRequest& head, const BodySource& body,
                                      const BridgeKey& key) {
    auto verdict = parse_request_head(head, key);
    return std::visit(support::overloaded{
                          [&body](PendingCall& pending) -> ParsedRequest {
                              // Both readers come from the same source, opened here on the calling
                              // thread, and the call completes at once without a worker.
                              return complete_call(std::move(pending), body(), body());
                          },
                          [](Refusal refusal) -> ParsedRequest { return refusal; },
                          [](MalformedCall& malformed) -> ParsedRequest { return std::move(malformed); },
                          [](Preflight& preflight) -> ParsedRequest { return std::move(preflight); },
                      },
                      verdict);
}

ParsedRequest parse_transport_request(TransportRequest request, const BridgeKey& key) {
    const BodySource body = body_source_of(std::move(request.body));
    // The body is moved into the source and the head's copy cleared, so the bytes are held only
    // once while parsing.
    request.body.clear();
    return parse_transport_request(request, body, key);
}

std::optional<std::uint64_t> declared_body_length(const TransportRequest& request) {
    const auto text = header_of(request, body_length_header);
    return text ? support::parse_decimal<std::uint64_t>(*text) : std::nullopt;
}

bool takes_bytes(std::string_view command) {
    // Only this one command takes its bytes inside a JSON body.
    return command == "plugin:fs|write_file";
}

ParsedRequest parse_channel_message(std::string_view message, const BridgeKey& key) {
    // The key is looked for without building the message, so a refused one costs no memory.
    const auto presented_key = top_level_string(message, "key");
    if (const auto refusal = check_key(presented_key, key)) {
        return *refusal;
    }
    // The size is checked only after the key, so an oversized message without the right key is
    // refused rather than answered.
    if (message.size() > max_body_size) {
        return MalformedCall{body_too_large_error()};
    }
    // A payload of the kind "bytes" is a list of numbers that the message says are bytes; the kind is
    // looked for without building the message, wherever it stands in it.
    const bool byte_payload = top_level_string(message, "payloadKind") == "bytes";
    auto made = parse_compact_json(message, max_json_depth,
                                   byte_payload ? ByteListPlace::at_key("payload") : ByteListPlace{});
    // Only a too-costly parse is reported as such; any other failed parse becomes a null value,
    // which then fails the cmd check below as a message without a command.
    if (!made && made.error() == JsonFailure::TooCostly) {
        return MalformedCall{json_too_costly_error()};
    }
    json parsed = std::move(made).value_or(json());

    BridgeCall call;
    const auto cmd = parsed.find("cmd");
    if (cmd == parsed.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        return MalformedCall{"a bridge message must name its command"};
    }
    call.name = cmd->get<std::string>();

    // Ids follow id_from_json, so an id sent as a string fails here, unlike the transport's
    // decimal header text.
    const auto callback_id = parsed.contains("callback") ? id_from_json(parsed["callback"]) : std::nullopt;
    const auto error_id = parsed.contains("error") ? id_from_json(parsed["error"]) : std::nullopt;
    if (!callback_id || !error_id) {
        return MalformedCall{"a bridge message needs two callback ids"};
    }
    call.callback_id = *callback_id;
    call.error_id = *error_id;

    // A null headers value counts as none; any other non-object, or any value that is not text,
    // makes the message malformed. Names are lowered, and the last of names equal under case wins.
    if (const auto headers = parsed.find("headers"); headers != parsed.end() && !headers->is_null()) {
        if (!headers->is_object()) {
            return MalformedCall{"the headers of a bridge message must be an object of texts"};
        }
        for (const auto& [name, value] : headers->items()) {
            if (!value.is_string()) {
                return MalformedCall{"the headers of a bridge message must be an object of texts"};
            }
            call.headers.insert_or_assign(support::ascii::lower(name), value.get<std::string>());
        }
    }

    // A missing payload becomes an empty object, so a command with no arguments still gets an
    // object body.
    json payload = parsed.contains("payload") ? std::move(parsed["payload"]) : json::object();
    const auto kind = parsed.find("payloadKind");
    const bool raw =
        kind != parsed.end() && kind->is_string() && kind->get_ref<const std::string&>() == "bytes";
    // A missing payloadKind means JSON; a present one must be exactly "json" or "bytes", so 3 or
    // "Bytes" is malformed.
    if (kind != parsed.end() && !raw &&
        !(kind->is_string() && kind->get_ref<const std::string&>() == "json")) {
        return MalformedCall{R"(a bridge message's payload kind must be "json" or "bytes")"};
    }
    if (raw) {
        auto bytes = take_bytes(payload);
        if (!bytes) {
            return MalformedCall{"a bridge message's byte payload must be an array of numbers from 0 to 255"};
        }
        call.body = std::move(*bytes);
        // The content type is set from the kind, replacing any the message's own headers gave, so
        // commands see the same header as for a transport call.
        call.headers.insert_or_assign(std::string(content_type_header), std::string(bytes_type));
    } else {
        call.body = payload;
        call.headers.insert_or_assign(std::string(content_type_header), std::string(json_type));
    }
    return call;
}

TransportReply make_transport_reply(const CommandReply& reply) {
    TransportReply transport;
    // An error reply is marked twice, by status 400 and by Tollen-Outcome "error"; any other reply
    // gets 200 and "ok".
    transport.status = reply.is_error() ? 400 : 200;
    std::visit(
        [&transport](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, json>) {
                transport.content_type = json_type;
                const std::string text = json_text(value);
                transport.body.assign(text.begin(), text.end());
            } else if constexpr (std::is_same_v<Value, TextReply>) {
                transport.content_type = text_type;
                transport.body.assign(value.text.begin(), value.text.end());
            } else {
                transport.content_type = bytes_type;
                transport.body = value;
            }
        },
        reply.payload);
    transport.headers.emplace_back("Content-Type", transport.content_type);
    transport.headers.emplace_back("Tollen-Outcome", reply.is_error() ? "error" : "ok");
    add_cors_headers(transport);
    return transport;
}

TransportReply make_preflight_reply(const Preflight& preflight) {
    TransportReply reply;
    reply.status = 204;
    add_cors_headers(reply);
    reply.headers.emplace_back("Access-Control-Allow-Methods", "POST");
    reply.headers.emplace_back("Access-Control-Allow-Headers",
                               preflight.requested_headers.empty() ? "*" : preflight.requested_headers);
    reply.headers.emplace_back("Access-Control-Max-Age", "600");
    return reply;
}

std::string make_channel_reply(const CommandReply& reply) {
    // The channel reply is one JSON object of ok, kind and value, so the page unpacks every
    // payload kind the same way.
    json message = {{"ok", !reply.is_error()}};
    std::visit(
        [&message](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, json>) {
                message["kind"] = "json";
                message["value"] = value;
            } else if constexpr (std::is_same_v<Value, TextReply>) {
                message["kind"] = "text";
                message["value"] = value.text;
            } else {
                message["kind"] = "bytes";
                message["value"] = value;
            }
        },
        reply.payload);
    return json_text(message);
}

void note_refusal(Refusal refusal, std::ostream& out) {
    // Only the kind of refusal is written; the presented key never reaches the log.
    out << "tollen: refused a bridge call with " << (refusal == Refusal::MissingKey ? "no" : "a wrong")
        << " key\n";
}

}  // namespace tollen::shell::bridge
