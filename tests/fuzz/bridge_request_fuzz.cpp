// The bridge's request parsers. The input is a request of the bridge scheme as text: the method on the
// first line, the address after "tollen-ipc://localhost/" on the second, then "name:value" header lines up
// to an empty line, then the body; "@KEY@" anywhere stands for the run's key. The request is parsed with
// its body whole and again with the body handed out in pieces of random sizes, as the transport hands out
// a page's body, drawn from the input itself. The same input is also parsed as a message of the message
// channel. Checked: a call is carried out only with the right key sent once, the pieces give the very
// verdict the whole body gives, and what a parsed call gives back can be turned into replies.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/compact_json.hpp"
#include "tests/body_pieces.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using namespace tollen::shell;
using namespace tollen::shell::bridge;

const BridgeKey& run_key() {
    static const BridgeKey key = BridgeKey::from_bytes({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3});
    return key;
}

std::string with_key(std::string_view text) {
    std::string expanded(text);
    for (auto at = expanded.find("@KEY@"); at != std::string::npos; at = expanded.find("@KEY@", at)) {
        expanded.replace(at, 5, run_key().text());
        at += run_key().text().size();
    }
    return expanded;
}

std::string_view next_line(std::string_view& text) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

bool is_key_header(std::string_view name) {
    return std::ranges::equal(name, key_header, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// A seed drawn from the input (FNV-1a), for the sizes of its body's pieces.
std::uint32_t seed_of(std::string_view input) {
    std::uint32_t hash = 2166136261U;
    for (const char c : input) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    }
    return hash;
}

void check_replies(const ParsedRequest& parsed) {
    if (const auto* call = std::get_if<BridgeCall>(&parsed)) {
        (void)make_transport_reply(CommandReply::error("echo " + call->name));
        (void)make_channel_reply(CommandReply::text(call->name));
        if (const auto* body = std::get_if<nlohmann::json>(&call->body)) {
            (void)make_channel_reply(CommandReply::json(*body));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = with_key(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string_view rest = input;

    TransportRequest request;
    request.method = std::string(next_line(rest));
    request.uri = std::string(ipc_url_prefix) + std::string(next_line(rest));
    int right_keys = 0;
    int key_headers = 0;
    while (!rest.empty()) {
        const auto line = next_line(rest);
        if (line.empty()) {
            break;
        }
        const auto colon = line.find(':');
        const auto name = line.substr(0, colon);
        const auto value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        key_headers += is_key_header(name) ? 1 : 0;
        right_keys += is_key_header(name) && value == run_key().text() ? 1 : 0;
        request.headers.emplace_back(std::string(name), std::string(value));
    }
    request.body.assign(rest.begin(), rest.end());
    const bool preflight = request.method == "OPTIONS";

    const auto parsed = parse_transport_request(request, run_key());
    const auto seed = seed_of(input);
    TransportRequest head = request;
    head.body.clear();
    const auto in_pieces = parse_transport_request(
        head, tollen::test::body_in_pieces(request.body, 1 + seed % 300, seed), run_key());
    tollen::fuzz::check(in_pieces == parsed, "a body read in pieces gives the verdict the whole body gives");
    if (!preflight && !std::holds_alternative<Refusal>(parsed)) {
        tollen::fuzz::check(key_headers == 1 && right_keys == 1,
                            "only a call with the right key once goes on");
    }
    if (!preflight && key_headers == 1 && right_keys == 1) {
        tollen::fuzz::check(!std::holds_alternative<Refusal>(parsed),
                            "a call with the right key is not refused");
    }
    check_replies(parsed);

    const auto message = parse_channel_message(input, run_key());
    if (!std::holds_alternative<Refusal>(message)) {
        tollen::fuzz::check(top_level_string(input, "key") == std::string(run_key().text()),
                            "only a message with the right key goes on");
    }
    check_replies(message);
    return 0;
}
