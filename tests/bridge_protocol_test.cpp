/*
 * Exercises how the bridge turns page calls into outcomes: keys are made and matched, transport
 * requests and channel messages become a call, a refusal, a malformed call or a preflight, and
 * each outcome gets its reply. The key is judged first, so a missing or wrong key yields a refusal
 * however broken the rest is. An endpoint fixture passes heads with bodies read on demand and lets
 * body tasks hand work back to the test thread. A seeded random run checks that reading a body in
 * pieces gives the verdict of reading it whole.
 */
#include "shell/bridge/bridge_protocol.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "shell/bridge/bridge_endpoint.hpp"
#include "shell/bridge/z85.hpp"
#include "tests/body_pieces.hpp"
#include "tests/command_capture.hpp"
#include "tests/patient_wait.hpp"

namespace tollen {
namespace {

using nlohmann::json;
using shell::BridgeKey;
using namespace shell::bridge;

// Fixed bytes make a repeatable key, so expected texts and flipped characters stay the same each
// run.
BridgeKey test_key() {
    return BridgeKey::from_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
}

std::string text_of(const shell::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}
shell::Bytes bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The callback id 4294967295 is the largest 32-bit value and still accepted; an empty `key` leaves
// the key header out entirely, giving a keyless call.
TransportRequest call_request(std::string_view encoded_command, std::string_view key, std::string body = "{}",
                              std::string content_type = "application/json") {
    TransportRequest request{.method = "POST",
                             .uri = std::string(ipc_url_prefix) + std::string(encoded_command),
                             .headers = {{"Content-Type", content_type},
                                         {"Tollen-Callback", "4294967295"},
                                         {"Tollen-Error", "17"},
                                         {"Origin", "tollen://localhost"}},
                             .body = bytes_of(body)};
    if (!key.empty()) {
        request.headers.emplace_back("Tollen-Invoke-Key", std::string(key));
    }
    return request;
}

// Matches the header name exactly and returns "<absent>" for a missing one, so a failed
// expectation shows the header was not sent.
std::string header_value(const TransportReply& reply, std::string_view name) {
    for (const auto& [key, value] : reply.headers) {
        if (key == name) {
            return value;
        }
    }
    return "<absent>";
}

TEST(BridgeKey, IsTwentyZ85CharactersAndFreshPerKey) {
    const auto first = BridgeKey::generate();
    const auto second = BridgeKey::generate();
    // Z85 spells each 4 bytes as 5 characters, so 16 random bytes give 20 characters and decode
    // back to 16.
    EXPECT_EQ(first.text().size(), 20U);
    EXPECT_NE(first.text(), second.text());
    const auto decoded = shell::z85_decode(first.text());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->size(), 16U);
}

TEST(BridgeKey, MatchesOnlyItself) {
    const auto key = test_key();
    std::string changed(key.text());
    // Swaps the last character for one certainly different from it, so the text differs in one
    // place only.
    changed.back() = changed.back() == 'a' ? 'b' : 'a';
    EXPECT_TRUE(key.matches(key.text()));
    EXPECT_FALSE(key.matches(changed));
    // A 19-character prefix, an extra character and empty text all fail, so a match needs the
    // whole key and nothing more.
    EXPECT_FALSE(key.matches(key.text().substr(0, 19)));
    EXPECT_FALSE(key.matches(std::string(key.text()) + "x"));
    EXPECT_FALSE(key.matches(""));
}

TEST(BridgeTransport, ParsesAWellFormedCall) {
    const auto key = test_key();
    // The query and fragment after the command are dropped and the name is percent-decoded; the
    // body is two raw bytes.
    auto request = call_request("plugin%3Afs%7Cwrite_file?ignored#too", key.text(), "\x01\x02",
                                "application/octet-stream");
    request.headers.emplace_back("Path", "%2Fhome%2Fa.png");
    const auto parsed = parse_transport_request(request, key);
    const auto* call = std::get_if<BridgeCall>(&parsed);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->name, "plugin:fs|write_file");
    EXPECT_EQ(call->callback_id, 4294967295U);
    EXPECT_EQ(call->error_id, 17U);
    EXPECT_EQ(call->body, shell::CommandBody(shell::Bytes{1, 2}));
    // Header names reach the call in lower case while values stay as sent, still percent-encoded.
    EXPECT_EQ(call->headers.at("path"), "%2Fhome%2Fa.png");
    EXPECT_EQ(call->headers.at("content-type"), "application/octet-stream");
    EXPECT_EQ(call->headers.count("tollen-invoke-key"), 0U) << "the key never reaches a service";
}

TEST(BridgeTransport, TellsBodiesByContentType) {
    const auto key = test_key();
    struct Case {
        const char* content_type;
        const char* body;
        shell::CommandBody expected;
    };
    // Content types match without regard to case or parameters; octet-stream bodies stay raw
    // bytes, any other type is read as JSON, and an empty JSON body counts as an empty object.
    const Case cases[] = {
        {"application/json", R"({"message":"hi"})", json{{"message", "hi"}}},
        // Small numbers stay a list: this command does not say it takes bytes.
        {"application/json; charset=utf-8", "[1,2]", json::array({1, 2})},
        {"application/json", "[1,2000]", json::array({1, 2000})},
        {"Application/Octet-Stream; x=y", "{}", shell::Bytes{'{', '}'}},
        {"application/octet-stream", "", shell::Bytes{}},
        {"text/plain", "null", json(nullptr)},
        {"application/json", "", json::object()},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.content_type + std::string(" / ") + test_case.body);
        const auto parsed = parse_transport_request(
            call_request("scan_media_file", key.text(), test_case.body, test_case.content_type), key);
        const auto* call = std::get_if<BridgeCall>(&parsed);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->body, test_case.expected);
    }
}

TEST(BridgeTransport, RefusesOrRejectsWhatIsNotAProperCall) {
    const auto key = test_key();
    std::string wrong(key.text());
    // Flips the first character to get a key that differs in one place only.
    wrong.front() = wrong.front() == '0' ? '1' : '0';

    // An empty key leaves the header out, which is refused as missing rather than wrong.
    auto missing = call_request("scan_media_file", "");
    EXPECT_EQ(std::get<Refusal>(parse_transport_request(missing, key)), Refusal::MissingKey);
    EXPECT_EQ(std::get<Refusal>(parse_transport_request(call_request("scan_media_file", wrong), key)),
              Refusal::WrongKey);
    // A key header sent more than once is refused whatever the values and their order: which one would
    // count is up to whoever reads them, so none does.
    for (const auto& [first, second] :
         {std::pair{std::string(key.text()), wrong}, std::pair{wrong, std::string(key.text())},
          std::pair{std::string(key.text()), std::string(key.text())}}) {
        auto doubled = call_request("scan_media_file", first);
        doubled.headers.emplace_back("tollen-invoke-key", second);
        EXPECT_EQ(std::get<Refusal>(parse_transport_request(doubled, key)), Refusal::WrongKey)
            << first << " then " << second;
    }
    // The key header's name is matched without regard to case, so an all-capitals name still
    // carries a valid key.
    auto upper = call_request("scan_media_file", "");
    upper.headers.emplace_back("TOLLEN-INVOKE-KEY", std::string(key.text()));
    EXPECT_TRUE(std::holds_alternative<BridgeCall>(parse_transport_request(upper, key)));

    auto get = call_request("scan_media_file", key.text());
    get.method = "GET";
    auto elsewhere = call_request("scan_media_file", key.text());
    // A different address after the same scheme makes the request malformed.
    elsewhere.uri = "tollen-ipc://elsewhere/scan_media_file";
    auto no_ids = call_request("scan_media_file", key.text());
    // Drops the error id header, leaving the callback id alone.
    std::erase_if(no_ids.headers, [](const auto& header) { return header.first == "Tollen-Error"; });
    auto bad_id = call_request("scan_media_file", key.text());
    // Adds a second callback header whose value is one past the largest 32-bit id.
    bad_id.headers.emplace_back("tollen-callback", "4294967296");
    // With the right key every one of these must be a MalformedCall; 100000 nested brackets must
    // be stopped by the nesting limit like any other bad body.
    const TransportRequest malformed[] = {
        get,
        elsewhere,
        no_ids,
        bad_id,
        call_request("", key.text()),
        call_request("?x", key.text()),
        call_request("scan_media_file", key.text(), "{not json"),
        call_request("scan_media_file", key.text(), std::string(100000, '[') + std::string(100000, ']')),
    };
    for (const auto& request : malformed) {
        SCOPED_TRACE(request.method + " " + request.uri);
        EXPECT_TRUE(std::holds_alternative<MalformedCall>(parse_transport_request(request, key)));
    }
    // Malformed parts never matter when the key is wrong: the call is refused before anything is read.
    auto wrong_and_malformed = call_request("", wrong, "{not json");
    wrong_and_malformed.method = "GET";
    EXPECT_TRUE(std::holds_alternative<Refusal>(parse_transport_request(wrong_and_malformed, key)));
}

TEST(BridgeTransport, AnswersPreflightsWithoutAKey) {
    TransportRequest preflight{
        .method = "OPTIONS",
        .uri = std::string(ipc_url_prefix) + "x",
        .headers = {{"Access-Control-Request-Headers", "content-type,path,tollen-invoke-key"}},
        .body = {}};
    // OPTIONS needs no key: the preflight is recognised from the method alone.
    const auto parsed = parse_transport_request(preflight, test_key());
    ASSERT_TRUE(std::holds_alternative<Preflight>(parsed));
    const auto reply = make_preflight_reply(std::get<Preflight>(parsed));
    EXPECT_EQ(reply.status, 204);
    // The requested header list is echoed back as the allowed headers, with status 204.
    EXPECT_EQ(header_value(reply, "Access-Control-Allow-Headers"), "content-type,path,tollen-invoke-key");
    EXPECT_EQ(header_value(reply, "Access-Control-Allow-Origin"), "*");
}

TEST(BridgeTransport, RepliesSayOutcomeAndContentType) {
    struct Case {
        shell::CommandReply reply;
        int status;
        const char* content_type;
        std::string body;
    };
    // Errors become status 400 with the message as a JSON string, other replies 200; text keeps
    // its markup unescaped, and a byte that is not valid UTF-8 in an error is replaced so the JSON
    // stays valid.
    const Case cases[] = {
        {shell::CommandReply::json({{"a", 1}}), 200, "application/json", R"({"a":1})"},
        {shell::CommandReply::null(), 200, "application/json", "null"},
        {shell::CommandReply::text("plain <b>"), 200, "text/plain", "plain <b>"},
        {shell::CommandReply::bytes({0, 255}), 200, "application/octet-stream", std::string("\x00\xff", 2)},
        {shell::CommandReply::error("forbidden path: /x"), 400, "application/json",
         R"("forbidden path: /x")"},
        {shell::CommandReply::error("bad \xff byte"), 400, "application/json", "\"bad \xEF\xBF\xBD byte\""},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.body);
        const auto reply = make_transport_reply(test_case.reply);
        EXPECT_EQ(reply.status, test_case.status);
        EXPECT_EQ(reply.content_type, test_case.content_type);
        EXPECT_EQ(header_value(reply, "Content-Type"), test_case.content_type);
        EXPECT_EQ(header_value(reply, "Access-Control-Allow-Origin"), "*");
        // Only presence is required of the expose header; its value is not pinned here.
        EXPECT_NE(header_value(reply, "Access-Control-Expose-Headers"), "<absent>");
        EXPECT_EQ(text_of(reply.body), test_case.body);
    }
}

TEST(BridgeChannel, ParsesMessagesWithTheSameRules) {
    const auto key = test_key();
    // A complete message: payloadKind bytes turns the payload list into bytes, and header names
    // are lowered as in the transport.
    const json good = {{"cmd", "plugin:fs|write_file"},
                       {"callback", 1},
                       {"error", 2},
                       {"payloadKind", "bytes"},
                       {"payload", {7, 8, 9}},
                       {"headers", {{"Path", "%2Fa"}}},
                       {"key", key.text()}};
    const auto parsed = parse_channel_message(good.dump(), key);
    const auto* call = std::get_if<BridgeCall>(&parsed);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->name, "plugin:fs|write_file");
    EXPECT_EQ(call->body, shell::CommandBody(shell::Bytes{7, 8, 9}));
    EXPECT_EQ(call->headers.at("path"), "%2Fa");

    auto wrong = good;
    wrong["key"] = "0000000000000000000000";
    auto missing = good;
    missing.erase("key");
    EXPECT_EQ(std::get<Refusal>(parse_channel_message(wrong.dump(), key)), Refusal::WrongKey);
    EXPECT_EQ(std::get<Refusal>(parse_channel_message(missing.dump(), key)), Refusal::MissingKey);
    // Text that does not parse has no key to find, so it is refused as keyless instead of answered
    // as malformed.
    EXPECT_EQ(std::get<Refusal>(parse_channel_message("not json", key)), Refusal::MissingKey);
    const std::string deep = R"({"key":")" + std::string(key.text()) +
                             R"(","cmd":"x","callback":1,"error":2,"payload":)" + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
    // Too deep to be parsed: with the right key an error, with another one nothing.
    EXPECT_TRUE(std::holds_alternative<MalformedCall>(parse_channel_message(deep, key)));
    std::string deep_wrong = deep;
    // Index 8 is the first character of the key, just after the eight characters {"key":" so
    // flipping it spoils the key only.
    deep_wrong[8] = deep_wrong[8] == '0' ? '1' : '0';
    EXPECT_TRUE(std::holds_alternative<Refusal>(parse_channel_message(deep_wrong, key)));
    // A key given twice is refused, as in the transport's headers.
    const std::string doubled = R"({"key":")" + std::string(key.text()) + "\"," + good.dump().substr(1);
    EXPECT_TRUE(std::holds_alternative<Refusal>(parse_channel_message(doubled, key)));

    // Each change spoils one field with the right key kept: 256 in a bytes payload, a negative
    // callback, a numeric name, a non-string header value and an unknown payloadKind; each must be
    // malformed.
    for (const auto& [field, value] :
         {std::pair{"payload", json::array({256})}, std::pair{"callback", json(-1)},
          std::pair{"cmd", json(5)}, std::pair{"headers", json{{"a", 1}}},
          std::pair{"payloadKind", json("code")}}) {
        auto broken = good;
        broken[field] = value;
        SCOPED_TRACE(broken.dump());
        EXPECT_TRUE(std::holds_alternative<MalformedCall>(parse_channel_message(broken.dump(), key)));
    }
}

TEST(BridgeChannel, RepliesAreJsonText) {
    // Channel replies are JSON objects of ok, kind and value; bytes travel as a list of numbers,
    // and an error reports ok false with kind json and its message as the value.
    EXPECT_EQ(json::parse(make_channel_reply(shell::CommandReply::bytes({1, 2}))),
              (json{{"ok", true}, {"kind", "bytes"}, {"value", {1, 2}}}));
    EXPECT_EQ(json::parse(make_channel_reply(shell::CommandReply::error("no"))),
              (json{{"ok", false}, {"kind", "json"}, {"value", "no"}}));
    EXPECT_EQ(json::parse(make_channel_reply(shell::CommandReply::text("t"))),
              (json{{"ok", true}, {"kind", "text"}, {"value", "t"}}));
}

// Builds a real endpoint over a router whose app commands record the thread and page of each call
// and answer with the command's name.
class BridgeEndpointTest : public ::testing::Test {
protected:
    BridgeKey key = test_key();
    shell::TaskRuntime tasks{1};
    // A separate one-worker runtime on which the endpoint reads bodies, apart from the one that
    // runs commands.
    shell::TaskRuntime bodies{1};
    int own_calls = 0;
    std::vector<std::thread::id> own_call_threads;
    std::vector<const shell::PageSession*> own_call_pages;
    shell::CommandRouter router{{.access = &test::program_access_authority(),
                                 .app_commands =
                                     [this](shell::CommandRequest& request, shell::TaskRuntime&) {
                                         ++own_calls;
                                         own_call_threads.push_back(std::this_thread::get_id());
                                         own_call_pages.push_back(request.page.get());
                                         request.answer(shell::CommandReply::json(request.name));
                                         // Every command name is taken here, so any keyed,
                                         // well-formed call reaches own_calls.
                                         return true;
                                     },
                                 .tasks = &tasks}};
    // The endpoint writes its notes here; tests read them to count refusals and look for leaked
    // keys.
    std::ostringstream log;
    shell::BridgeEndpoint endpoint{key, router, bodies, log};
    PageCaller caller{.window_label = "main",
                      .webview_label = "main",
                      .page_url = "tollen://localhost/",
                      .page = std::make_shared<shell::PageSession>()};
    // Atomic because readers run on the body task's thread while the test reads the count.
    std::atomic<std::size_t> body_reads = 0;

    // What the body tasks hand back to the thread that receives requests: this test's thread, which
    // runs it in run_handed_back.
    std::mutex handed_mutex;
    std::condition_variable handed_changed;
    std::deque<std::move_only_function<void()>> handed;

    shell::BridgeEndpoint::ToRequestThread back() {
        // Queues the work under the lock and notifies after releasing it, so a waiting
        // run_handed_back wakes to a non-empty queue.
        return [this](std::move_only_function<void()> work) {
            {
                const std::lock_guard lock(handed_mutex);
                handed.push_back(std::move(work));
            }
            handed_changed.notify_all();
        };
    }

    // Waits for `count` pieces of work handed back and runs them here.
    void run_handed_back(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_lock lock(handed_mutex);
            // Waits at most patient_wait; a failed ASSERT returns from this function, leaving
            // later pieces unrun.
            ASSERT_TRUE(handed_changed.wait_for(lock, test::patient_wait, [this] { return !handed.empty(); }))
                << "a body task handed nothing back";
            auto work = std::move(handed.front());
            handed.pop_front();
            // Unlocks before running the work, so work that hands back more does not block on this
            // mutex.
            lock.unlock();
            work();
        }
    }

    // A source of `body` that counts the reads of its readers.
    shell::BodySource counted_source(shell::Bytes body) {
        // Every reader of the source counts each read call, so tests can prove a body was never
        // touched.
        return [this, inner = test::body_in_pieces(body, 1000)]() -> shell::BodyReader {
            return [this, read = inner()](std::span<std::uint8_t> into) {
                ++body_reads;
                return read(into);
            };
        };
    }

    // Hands a request to the endpoint the way the transport does: the head first, the body on demand,
    // in pieces of at most 1000 bytes.
    template <class Sink>
    bool send(TransportRequest request, Sink sink) {
        auto body = counted_source(std::move(request.body));
        // Clears the head's body after moving it out, so the endpoint can learn the body only
        // through the source.
        request.body.clear();
        return endpoint.handle_transport(request, body, caller, sink, back());
    }
};

TEST_F(BridgeEndpointTest, CarriesOutKeyedCallsAndAnswersThemOnce) {
    std::vector<TransportReply> replies;
    // A small keyed call is answered before send returns, with no handed-back work run.
    EXPECT_TRUE(send(call_request("scan_media_file", key.text()),
                     [&replies](TransportReply reply) { replies.push_back(reply); }));
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].status, 200);
    EXPECT_EQ(text_of(replies[0].body), R"("scan_media_file")");

    replies.clear();
    // Bad JSON is answered with 400 and never routed: own_calls stays at the first call's 1.
    EXPECT_TRUE(send(call_request("x", key.text(), "{bad"),
                     [&replies](TransportReply reply) { replies.push_back(reply); }));
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].status, 400);
    EXPECT_EQ(own_calls, 1);
}

TEST_F(BridgeEndpointTest, ThousandsOfKeylessCallsAreAllRefusedSilently) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> alphabet(33, 126);
    int replies = 0;
    const auto count_reply = [&replies](auto) { ++replies; };
    std::vector<std::string> presented;
    for (int i = 0; i < 1000; ++i) {
        std::string guess;
        if (i % 10 != 0) {  // every tenth call carries no key at all
            for (int c = 0; c < 20; ++c) {
                guess += static_cast<char>(alphabet(rng));
            }
            presented.push_back(guess);
        }
        // A guess is 20 printable characters, the same length as a real key.
        const auto request = call_request("scan_media_file", guess);
        // Refused calls make the handlers return false and send no reply.
        EXPECT_FALSE(send(request, count_reply));
        const json message = {{"cmd", "scan_media_file"}, {"callback", 1}, {"error", 2}, {"key", guess}};
        EXPECT_FALSE(endpoint.handle_channel_message(message.dump(), caller, count_reply));
    }
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(own_calls, 0);
    EXPECT_EQ(body_reads, 0U);
    const std::string notes = log.str();
    // One log line per refusal: a transport request and a channel message in each of the 1000
    // rounds make 2000.
    EXPECT_EQ(std::ranges::count(notes, '\n'), 2000);
    EXPECT_EQ(notes.find(key.text()), std::string::npos);
    for (const auto& guess : presented) {
        ASSERT_EQ(notes.find(guess), std::string::npos) << "a presented key was written out";
    }
}

TEST_F(BridgeEndpointTest, AMalformedHeadIsAnsweredWithoutReadingTheBody) {
    auto get = call_request("plugin:fs|write_file", key.text(), "{}");
    get.method = "GET";
    auto no_ids = call_request("plugin:fs|write_file", key.text(), "{}");
    std::erase_if(no_ids.headers, [](const auto& header) { return header.first == "Tollen-Error"; });
    auto unnamed = call_request("", key.text(), "{}");
    // A GET, a missing error id and an empty name, each with the right key: answered from the head
    // alone with a 400 reply.
    for (const auto& request : {get, no_ids, unnamed}) {
        SCOPED_TRACE(request.method + " " + request.uri);
        std::vector<TransportReply> replies;
        EXPECT_TRUE(send(request, [&replies](TransportReply reply) { replies.push_back(std::move(reply)); }));
        ASSERT_EQ(replies.size(), 1U);
        EXPECT_EQ(replies[0].status, 400);
    }
    // No read at all shows the answer came from the head before the body source was opened.
    EXPECT_EQ(body_reads, 0U);
    EXPECT_EQ(own_calls, 0);
}

TEST_F(BridgeEndpointTest, BodiesAreReadOnlyForKeyedCallsAndNeverPastTheLimit) {
    // An endless body of blanks (valid JSON text as far as it goes): each reader notes how far it read.
    std::vector<std::shared_ptr<std::atomic<std::size_t>>> readers;
    const shell::BodySource endless = [&readers]() -> shell::BodyReader {
        // Each new reader gets its own counter, kept in `readers` so the test sees how many were
        // opened and how far each got.
        auto read_so_far = readers.emplace_back(std::make_shared<std::atomic<std::size_t>>(0));
        return [read_so_far](std::span<std::uint8_t> into) {
            std::ranges::fill(into, ' ');
            *read_so_far += into.size();
            return std::expected<std::size_t, shell::BodyFailure>(into.size());
        };
    };
    const auto farthest = [&readers] {
        std::size_t most = 0;
        for (const auto& reader : readers) {
            most = std::max<std::size_t>(most, *reader);
        }
        return most;
    };
    std::vector<TransportReply> replies;
    const auto record = [&replies](TransportReply reply) { replies.push_back(std::move(reply)); };
    const auto expect_too_large = [&replies] {
        ASSERT_EQ(replies.size(), 1U);
        EXPECT_EQ(replies[0].status, 400);
        EXPECT_EQ(text_of(replies[0].body), json(body_too_large_error()).dump());
        replies.clear();
    };

    // Key-less calls: refused on their headers, the body never opened.
    for (const char* type : {"application/octet-stream", "application/json"}) {
        // Without a key the handler returns false and never calls the source.
        EXPECT_FALSE(endpoint.handle_transport(call_request("plugin:fs|write_file", "", "", type), endless,
                                               caller, record, back()));
    }
    EXPECT_TRUE(readers.empty());
    EXPECT_TRUE(replies.empty());

    // A keyed call that says its body is larger than the limit: answered at once, nothing opened.
    auto declared = call_request("plugin:fs|write_file", key.text(), "", "application/octet-stream");
    // A declared size one past max_body_size is enough to answer at once; the handler still
    // returns true since the call was keyed.
    declared.headers.emplace_back("Tollen-Body-Length", std::to_string(max_body_size + 1));
    EXPECT_TRUE(endpoint.handle_transport(declared, endless, caller, record, back()));
    EXPECT_TRUE(readers.empty());
    expect_too_large();

    // Keyed calls that say nothing of their size, or too little: read on a body task, by no reader
    // past one byte beyond the limit.
    for (const char* type : {"application/octet-stream", "application/json"}) {
        SCOPED_TRACE(type);
        readers.clear();
        auto request = call_request("plugin:fs|write_file", key.text(), "", type);
        request.headers.emplace_back("Tollen-Body-Length", "10");
        EXPECT_TRUE(endpoint.handle_transport(request, endless, caller, record, back()));
        // Reading happens on a body task, whose result is handed back and run here before the
        // reply is checked.
        run_handed_back(1);
        // Each read fills its whole buffer, so reaching exactly max_body_size + 1 means the
        // endpoint never offered a buffer past that byte.
        EXPECT_EQ(farthest(), max_body_size + 1);
        expect_too_large();
    }
    // The refusal text states the limit, 256 MiB.
    EXPECT_NE(body_too_large_error().find("256 MiB"), std::string::npos);
    EXPECT_EQ(own_calls, 0);
}

TEST_F(BridgeEndpointTest, ASmallCallIsAnsweredWhileALargeBodyIsStillBeingRead) {
    // A large body whose readers stop past its first 100 KiB until the test lets them go on.
    std::string large = R"({"text":")";
    // About 200 KiB of text, so reading crosses the 100 KiB point where the reader waits.
    large.append(200 * 1024, '7');
    large += "\"}";
    std::promise<void> go_on;
    const std::shared_future<void> gate = go_on.get_future().share();
    std::atomic<bool> gone_on = false;
    const shell::BodySource held_back = [&large, &gone_on, gate]() -> shell::BodyReader {
        return [&large, &gone_on, gate, at = std::size_t{0}](std::span<std::uint8_t> into) mutable {
            // Reads are at most 4096 bytes, so the wait comes at the first read after 100 KiB, and
            // only once since gone_on is then set.
            if (at > 100 * 1024 && !gone_on) {
                // Bounded, so that an endpoint that reads on the receiving thread fails instead of hanging.
                gate.wait_for(test::patient_wait);
                gone_on = true;
            }
            const std::size_t count = std::min({into.size(), large.size() - at, std::size_t{4096}});
            std::copy_n(large.begin() + static_cast<std::ptrdiff_t>(at), count, into.begin());
            at += count;
            return std::expected<std::size_t, shell::BodyFailure>(count);
        };
    };
    std::vector<std::string> answered;
    // Handing a large body to a body task returns at once without an answer.
    EXPECT_TRUE(endpoint.handle_transport(
        call_request("large_call", key.text()), held_back, caller,
        [&answered](const TransportReply&) { answered.emplace_back("large"); }, back()));
    // The page replaced while the large body is read: that call still belongs to the page that made it.
    const auto* large_page = caller.page.get();
    // Replacing the caller's page here must not move the large call to the new page.
    caller.page = std::make_shared<shell::PageSession>();
    EXPECT_TRUE(send(call_request("small_call", key.text(), R"({"a":1})"),
                     [&answered](const TransportReply&) { answered.emplace_back("small"); }));
    EXPECT_EQ(answered, std::vector<std::string>{"small"}) << "the small call waited for the large body";

    // Releasing the reader lets the large body finish; its parsed call comes back as one piece of
    // handed-back work.
    go_on.set_value();
    run_handed_back(1);
    EXPECT_EQ(answered, (std::vector<std::string>{"small", "large"}));
    // Both calls were routed on the thread that receives them, the large one once its body was parsed.
    EXPECT_EQ(own_call_threads,
              (std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}));
    // The small call ran under the new page and the large one under the page current when it
    // arrived.
    EXPECT_EQ(own_call_pages, (std::vector<const shell::PageSession*>{caller.page.get(), large_page}));
}

TEST(DeclaredBodyLength, IsASizeOrNothing) {
    // Only bare decimal digits that fit in 64 bits count; 268435457, one byte over 256 MiB, comes
    // back unchanged since this parse applies no body limit, while a sign, exponent, blank or 20
    // nines give nothing.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"268435457", 268435457},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1e9", std::nullopt},
        {" 5", std::nullopt},
        {"18446744073709551615", UINT64_MAX},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        auto request = call_request("x", "k");
        // Added under a lower-case name, so the header is found regardless of case.
        request.headers.emplace_back("tollen-body-length", text);
        EXPECT_EQ(declared_body_length(request), expected);
    }
    EXPECT_EQ(declared_body_length(call_request("x", "k")), std::nullopt);
}

TEST(BridgeOrigin, OnlyTheAssetOriginIsLocal) {
    // The asset scheme with host localhost is local with or without a path.
    EXPECT_EQ(origin_of("tollen://localhost/index.html"), shell::PageOrigin::Local);
    EXPECT_EQ(origin_of("tollen://localhost"), shell::PageOrigin::Local);
    // A longer host, a port, another scheme or an empty address all count as remote, so the host
    // must match exactly.
    for (const char* url : {"tollen://localhost.evil/", "tollen://localhost:8080/", "https://localhost/",
                            "tollen-ipc://localhost/", "about:blank", ""}) {
        EXPECT_EQ(origin_of(url), shell::PageOrigin::Remote) << url;
    }
}

// Bounded randomized run over the request parsing: mutated addresses, headers and bodies, with the right
// key, a wrong one or none. Nothing may crash, the key rule must hold for every input, and a body read in
// pieces of random sizes must give the verdict its whole gives.
TEST(BridgeFuzz, RandomRequestsNeverCrashKeepTheKeyRuleAndReadAlikeInPieces) {
    const auto key = test_key();
    // A fixed seed keeps every round repeatable, so a failing input can be reproduced.
    std::mt19937 rng(0x70117E);
    // Draws an index from 0 to size - 1; size must be at least 1.
    const auto pick = [&rng](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(rng);
    };
    // Fragments chosen to meet percent-escapes, separators, path steps, JSON punctuation, stray
    // high bytes and blanks in any mix.
    const std::vector<std::string> pieces = {
        "plugin:",
        "%3A",
        "%7C",
        "|",
        "%",
        "%zz",
        "%00",
        "%ff",
        "?",
        "#",
        "/",
        "\\",
        "..",
        "fs",
        "write_file",
        "scan_media_file",
        "\xff",
        "\xc3\x28",
        "{",
        "}",
        "[",
        "]",
        "\"",
        "1",
        "-1",
        "1e999",
        "null",
        ",",
        ":",
        "a",
        "\n",
        "\r",
        " ",
        "\t",
        "application/octet-stream",
        "application/json",
        "\x00",
    };
    const std::vector<std::string> header_names = {
        "Content-Type", "Tollen-Callback", "Tollen-Error", "path", "options", "Tollen-Invoke-Key", "",
        "\xff"};
    const auto random_text = [&](std::size_t max_pieces) {
        std::string text;
        // Between zero and max_pieces fragments, one in four a single random byte instead of a
        // listed piece.
        const auto count = pick(max_pieces + 1);
        for (std::size_t i = 0; i < count; ++i) {
            text +=
                rng() % 4 == 0 ? std::string(1, static_cast<char>(rng() % 256)) : pieces[pick(pieces.size())];
        }
        return text;
    };
    // A JSON value of random shape, with lists of bytes among its lists.
    const std::function<json(int)> random_json = [&](int depth) -> json {
        // At depth 0 only the first five, scalar, kinds can be chosen, which ends the recursion.
        switch (depth > 0 ? pick(8) : pick(5)) {
            case 0:
                return nullptr;
            case 1:
                return rng() % 2 == 0;
            case 2:
                // Integers from -100 to 499, so values below, inside and above the byte range all
                // occur.
                return static_cast<int>(rng() % 600) - 100;
            case 3:
                return static_cast<double>(rng() % 1000) / 7;
            case 4:
                return random_text(2);
            case 5: {
                json bytes = json::array();
                // Up to 39 values of 0 to 255, lists that could be taken as bytes.
                for (std::size_t i = pick(40); i > 0; --i) {
                    bytes.push_back(rng() % 256);
                }
                return bytes;
            }
            case 6: {
                json list = json::array();
                for (std::size_t i = pick(5); i > 0; --i) {
                    list.push_back(random_json(depth - 1));
                }
                return list;
            }
            default: {
                json object = json::object();
                for (std::size_t i = pick(4); i > 0; --i) {
                    object[random_text(1)] = random_json(depth - 1);
                }
                return object;
            }
        }
    };
    std::size_t calls_with_arguments = 0;
    for (int round = 0; round < 20000; ++round) {
        TransportRequest request;
        // Every other round a call that passes its head, so that its body is read.
        const bool well_formed = round % 2 == 0;
        // Other rounds use any of four methods, including an empty one, and any address under
        // either prefix.
        request.method = well_formed ? "POST" : std::array{"POST", "OPTIONS", "GET", ""}[pick(4)];
        request.uri = well_formed
                          ? std::string(ipc_url_prefix) + "scan_media_file"
                          : (rng() % 4 == 0 ? std::string("tollen-ipc://") : std::string(ipc_url_prefix)) +
                                random_text(8);
        // Well-formed rounds always carry the right key; the others pick among right, wrong and
        // none.
        const int key_choice = well_formed ? 0 : static_cast<int>(rng() % 3);  // 0 right, 1 wrong, 2 none
        if (key_choice == 0) {
            request.headers.emplace_back("tollen-invoke-key", std::string(key.text()));
        } else if (key_choice == 1) {
            request.headers.emplace_back("tollen-invoke-key", random_text(4));
        }
        if (well_formed) {
            request.headers.emplace_back("Tollen-Callback", "1");
            request.headers.emplace_back("Tollen-Error", "2");
            request.headers.emplace_back("Content-Type",
                                         rng() % 4 == 0 ? "application/octet-stream" : "application/json");
        } else {
            for (std::size_t i = pick(6); i > 0; --i) {
                // Random header names include the key header, so such rounds may carry it twice.
                request.headers.emplace_back(header_names[pick(header_names.size())], random_text(3));
            }
        }
        // Three in four well-formed rounds send random JSON, dumped with invalid UTF-8 replaced so
        // it stays parseable; the rest send random text.
        const std::string body = well_formed && rng() % 4 != 0
                                     ? random_json(3).dump(-1, ' ', false, json::error_handler_t::replace)
                                     : random_text(12);
        request.body = bytes_of(body);

        const auto parsed = parse_transport_request(request, key);
        // The body read in pieces of random sizes, as the transport hands it out: the same verdict.
        TransportRequest head = request;
        head.body.clear();
        // The same head with the body fed in pieces of 1 to 40 bytes, their sizes from a random
        // seed, must give an equal result.
        const auto in_pieces = parse_transport_request(
            head, test::body_in_pieces(request.body, 1 + pick(40), static_cast<std::uint32_t>(rng())), key);
        ASSERT_EQ(in_pieces, parsed) << request.uri << " / " << body;
        // Counts calls whose body became non-empty JSON arguments, the rounds where piecewise
        // reading had real work to compare.
        if (const auto* call = std::get_if<BridgeCall>(&parsed); call != nullptr &&
                                                                 std::holds_alternative<json>(call->body) &&
                                                                 !std::get<json>(call->body).empty()) {
            ++calls_with_arguments;
        }
        // Counts headers whose lowered name equals key_header, however the sender cased it.
        const auto key_headers = std::ranges::count_if(request.headers, [](const auto& header) {
            return std::ranges::equal(header.first, key_header, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            });
        });
        // A call counts as keyed only with the right key in exactly one key header; a random
        // second one must turn it into a refusal.
        const bool keyed = key_choice == 0 && key_headers == 1;
        // OPTIONS is a preflight whatever the key, so it is checked before the key rule.
        if (request.method == "OPTIONS") {
            EXPECT_TRUE(std::holds_alternative<Preflight>(parsed));
        } else if (!keyed) {
            ASSERT_TRUE(std::holds_alternative<Refusal>(parsed)) << request.uri;
        } else {
            ASSERT_FALSE(std::holds_alternative<Refusal>(parsed)) << request.uri;
        }
        // Reply building must cope with any name that survived parsing, including odd bytes.
        if (const auto* call = std::get_if<BridgeCall>(&parsed)) {
            (void)make_transport_reply(shell::CommandReply::error("echo " + call->name));
            (void)make_channel_reply(shell::CommandReply::text(call->name));
        }
        (void)parse_channel_message(body, key);
        // A channel message with the right key and a random name, carrying the body's JSON, or the
        // body as a string when it does not parse.
        json message = {{"cmd", random_text(3)},
                        {"callback", rng() % 5},
                        {"error", 1},
                        {"payloadKind", rng() % 2 ? "bytes" : "json"},
                        {"key", key.text()}};
        // The parse does not throw; unparsable text yields a discarded value instead.
        const json payload = json::parse(body, nullptr, false);
        message["payload"] = payload.is_discarded() ? json(body) : payload;
        (void)parse_channel_message(message.dump(-1, ' ', false, json::error_handler_t::replace), key);
    }
    // Guards the run itself: fewer than 2000 such calls in 20000 rounds would mean the piecewise
    // comparison saw too little JSON.
    EXPECT_GT(calls_with_arguments, 2000U) << "too few bodies were read as arguments to compare";
}

}  // namespace
}  // namespace tollen
