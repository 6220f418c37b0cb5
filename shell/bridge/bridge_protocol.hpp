#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/bridge/bridge_key.hpp"
#include "shell/bridge/stream_body.hpp"
#include "shell/commands/command.hpp"

namespace tollen::shell::bridge {

// The shell's two private schemes: the page is served from the asset scheme; bridge calls go to the
// bridge scheme, one request per call, the command URL-encoded in the path.
inline constexpr std::string_view asset_scheme = "tollen";
inline constexpr std::string_view ipc_scheme = "tollen-ipc";
inline constexpr std::string_view host = "localhost";
inline constexpr std::string_view asset_origin = "tollen://localhost";
inline constexpr std::string_view ipc_url_prefix = "tollen-ipc://localhost/";

// Request header names (lower case; transport header names are case-insensitive).
inline constexpr std::string_view key_header = "tollen-invoke-key";
inline constexpr std::string_view callback_header = "tollen-callback";
inline constexpr std::string_view error_header = "tollen-error";
inline constexpr std::string_view content_type_header = "content-type";
inline constexpr std::string_view body_length_header = "tollen-body-length";

// Address pattern of the program's own pages: the start scripts go into no other page.
inline constexpr std::string_view own_pages_pattern = "tollen://localhost/*";

// The web view's message channel that serves as the fallback transport. Its handler lives in a script
// world of its own, which only the relay script enters, and only in the top frame of our own pages: no
// script of the page's world, and no frame, can reach the channel directly. The bridge reaches the relay
// through two events on the document, each carrying JSON text.
inline constexpr std::string_view message_handler_name = "tollenIpc";
inline constexpr std::string_view channel_world_name = "tollen-bridge";
inline constexpr std::string_view channel_call_event = "tollen-channel-call";
inline constexpr std::string_view channel_reply_event = "tollen-channel-reply";

inline constexpr std::string_view json_type = "application/json";
inline constexpr std::string_view text_type = "text/plain";
inline constexpr std::string_view bytes_type = "application/octet-stream";

// One request of the bridge scheme as the transport received it.
struct TransportRequest {
    std::string method;  // "POST" for a call, "OPTIONS" for a preflight
    std::string uri;     // the whole address: tollen-ipc://localhost/<cmd>
    std::vector<std::pair<std::string, std::string>> headers;  // names in any case
    Bytes body;
};

// The transport's answer to a request of the bridge scheme.
struct TransportReply {
    int status = 200;  // 200 success, 400 error, 204 preflight
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;  // includes Content-Type and the CORS headers
    Bytes body;
};

// Who sent a call: the labels of the calling window and web view and the address of the page.
struct PageCaller {
    std::string window_label;
    std::string webview_label;
    std::string page_url;
    // The page shown when the call arrived (see page_session.hpp).
    std::shared_ptr<PageSession> page;
};

// Local for the program's own pages (served from the asset scheme's origin), remote for any other address.
[[nodiscard]] PageOrigin origin_of(std::string_view page_url);

// A call that carried the right key and parsed.
struct BridgeCall {
    std::string name;
    CommandBody body = nlohmann::json::object();
    CommandHeaders headers;  // the caller's headers and the content type; never the key
    std::uint32_t callback_id = 0;
    std::uint32_t error_id = 0;
    friend bool operator==(const BridgeCall&, const BridgeCall&) = default;
};

// A call without the key or with another one: never carried out, never answered.
enum class Refusal { MissingKey, WrongKey };

// A call with the right key that cannot be carried out (bad body, bad ids, bad address): answered with
// this error.
struct MalformedCall {
    std::string message;
    friend bool operator==(const MalformedCall&, const MalformedCall&) = default;
};

// A CORS preflight of the bridge scheme: answered with make_preflight_reply(), carries no command.
struct Preflight {
    std::string requested_headers;  // the preflight's Access-Control-Request-Headers
    friend bool operator==(const Preflight&, const Preflight&) = default;
};

using ParsedRequest = std::variant<BridgeCall, Refusal, MalformedCall, Preflight>;

// The most a call's body (or a message of the channel) may hold: room for the largest image a tool saves,
// sent as raw bytes (an uncompressed 24-bit bitmap of 8192 x 8192 pixels is 192 MiB). A call with a larger
// body is answered with an error, and the body is not read past this size. A byte array sent as a JSON list
// of numbers takes about four bytes of text per byte, so its data may be a quarter of this.
inline constexpr std::size_t max_body_size = std::size_t{256} * 1024 * 1024;
// The error that answers a call whose body is larger.
[[nodiscard]] std::string body_too_large_error();

// A call whose head passed the key test and the other checks: all of it but its body.
struct PendingCall {
    BridgeCall call;
    bool raw_bytes = false;  // the body is raw bytes; otherwise JSON arguments
};

// What the head of a request (method, address, headers) says: the body it needs to become a call, or a
// final verdict, for which the body is never read.
using HeadVerdict = std::variant<PendingCall, Refusal, MalformedCall, Preflight>;

// Parses the head of one request of the bridge scheme, once, first: a preflight, a refusal for a
// missing, wrong or repeated key, or a malformed call (a wrong method or address, bad ids, a body the
// page says is larger than max_body_size) is final; only a call whose head passed reads its body.
[[nodiscard]] HeadVerdict parse_request_head(const TransportRequest& head, const BridgeKey& key);

// Completes a call whose head passed with its body, through two readers of their own from the body's
// start: `count` counts it to its end without keeping it (so a body over max_body_size is refused
// without holding any of it), then `read` reads it: raw bytes into a buffer of the counted size, JSON
// text straight into the arguments it makes, within json_cost_limit. The readers may be used on any one
// thread. The result is the call or the error that answers it.
[[nodiscard]] ParsedRequest complete_call(PendingCall pending, const BodyReader& count,
                                          const BodyReader& read);

// Parses one request of the bridge scheme: its head, then, if it passed, its body from `body`.
[[nodiscard]] ParsedRequest parse_transport_request(const TransportRequest& head, const BodySource& body,
                                                    const BridgeKey& key);

// The same for a request that carries its whole body in `request.body`, which is read the same way.
[[nodiscard]] ParsedRequest parse_transport_request(TransportRequest request, const BridgeKey& key);

// The body size the page says it sends (header "Tollen-Body-Length"), or none when it says none or
// something that is not a size. Only a size: the body itself is still read within max_body_size.
[[nodiscard]] std::optional<std::uint64_t> declared_body_length(const TransportRequest& request);

// The most nesting of arrays and objects that a call's JSON arguments may have: copying and writing JSON
// values recurse once per level.
inline constexpr std::size_t max_json_depth = 256;

// Whether `command` takes a file's bytes as its whole arguments: a list of numbers that such a call sends
// as JSON is taken as bytes (ByteListPlace); in any other call, a list of small numbers stays a list.
[[nodiscard]] bool takes_bytes(std::string_view command);

// Parses one message of the message channel: a JSON object {"cmd", "callback", "error", "payload",
// "payloadKind" ("json" | "bytes", bytes as an array of numbers), "headers", "key"}.
[[nodiscard]] ParsedRequest parse_channel_message(std::string_view message, const BridgeKey& key);

// The transport reply for a command's reply: status 200 or 400; JSON, text or bytes with their content
// type; the CORS headers the page needs to read it.
[[nodiscard]] TransportReply make_transport_reply(const CommandReply& reply);
[[nodiscard]] TransportReply make_preflight_reply(const Preflight& preflight);

// The message-channel reply: JSON text {"ok": bool, "kind": "json" | "text" | "bytes", "value": ...}
// (bytes as an array of numbers). The page parses it with JSON.parse.
[[nodiscard]] std::string make_channel_reply(const CommandReply& reply);

// Notes a refused call on `out`, without either key.
void note_refusal(Refusal refusal, std::ostream& out);

}  // namespace tollen::shell::bridge
