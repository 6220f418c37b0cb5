// What the bridge holds in memory: byte arrays kept as bytes, bodies read only within the limit, refused
// calls kept in bounded number, and the peak of a large write near its size.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/compact_json.hpp"
#include "shell/bridge/refused_calls.hpp"
#include "shell/bridge/stream_body.hpp"
#include "shell/services/fs_service.hpp"
#include "tests/allocation_meter.hpp"
#include "tests/body_pieces.hpp"
#include "tests/command_capture.hpp"
#include "tests/scope_folders.hpp"

namespace tollen {
namespace {

using nlohmann::json;
using namespace shell::bridge;

// Each row parses with a nesting limit of 8 and a byte-list place; a list becomes binary only at
// that place and only when every element is an integer from 0 to 255, so [1,256], [1,-1], [1,1.5]
// and even [1,1.0] stay plain arrays.
TEST(CompactJson, KeepsAListAsBytesOnlyWhereTheCallSaysItHoldsBytes) {
    // A default-constructed place names nowhere, so no list in the text is turned into bytes.
    const ByteListPlace nowhere{};
    const auto whole = ByteListPlace::whole_value();
    const auto data = ByteListPlace::at_key("data");
    struct Case {
        const char* text;
        ByteListPlace bytes;
        std::optional<json> expected;
    };
    // The whole-value place covers only the outermost list: nested lists like [[1,2],[3]] stay
    // arrays, a bare 7 parses as a number, and truncated or empty text has no expected value.
    const Case cases[] = {
        // Where the call says nothing, small numbers stay numbers.
        {"[1,2,255]", nowhere, json::array({1, 2, 255})},
        {R"({"ids":[1,2]})", nowhere, json{{"ids", json::array({1, 2})}}},
        // The whole value.
        {"[1,2,255]", whole, json::binary({1, 2, 255})},
        {"[]", whole, json::array()},
        {"[1,256]", whole, json::array({1, 256})},
        {"[1,-1]", whole, json::array({1, -1})},
        {"[1,1.5]", whole, json::array({1, 1.5})},
        {"[1,1.0]", whole, json::array({1, 1.0})},
        {R"([1,"a"])", whole, json::array({1, "a"})},
        {"[[1,2],[3]]", whole, json::array({json::array({1, 2}), json::array({3})})},
        {R"({"data":[1]})", whole, json{{"data", json::array({1})}}},
        // One key of the top-level object, and only there.
        {R"({"data":[0,0],"n":[300],"ids":[1],"s":"x"})", data,
         json{{"data", json::binary({0, 0})},
              {"n", json::array({300})},
              {"ids", json::array({1})},
              {"s", "x"}}},
        {R"({"o":{"data":[1]},"data":[2]})", data,
         json{{"o", {{"data", json::array({1})}}}, {"data", json::binary({2})}}},
        {R"([{"data":[1]}])", data, json::array({{{"data", json::array({1})}}})},
        {R"({"data":[1,300]})", data, json{{"data", json::array({1, 300})}}},
        {"7", whole, json(7)},
        {"[1,2", whole, std::nullopt},
        {"", nowhere, std::nullopt},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.text);
        const auto parsed = parse_compact_json(test_case.text, 8, test_case.bytes);
        // Folding the result into an optional lets success rows and failure rows share one
        // comparison.
        EXPECT_EQ(parsed ? std::optional(*parsed) : std::nullopt, test_case.expected);
        if (!parsed) {
            // Every failing row here is plain bad text, so the error must be Invalid rather than
            // TooCostly.
            EXPECT_EQ(parsed.error(), JsonFailure::Invalid);
        }
    }
    // Depth is counted inclusively: eight nested lists sit exactly at the limit of 8 and parse,
    // while nine fail as Invalid.
    EXPECT_TRUE(parse_compact_json(std::string(8, '[') + std::string(8, ']'), 8));
    EXPECT_EQ(parse_compact_json(std::string(9, '[') + std::string(9, ']'), 8).error(), JsonFailure::Invalid);
}

// A value comes back only for a key of the outermost object whose value is a string and that
// occurs once; same-named keys in nested objects or arrays are ignored, and duplicates,
// non-strings and unparsable text give nothing.
TEST(CompactJson, FindsATopLevelStringOnlyWhenItIsThereOnce) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {R"({"key":"k"})", "k"},
        {R"({"a":{"key":"inner"},"b":[{"key":"x"}],"key":"k"})", "k"},
        {R"({"key":1})", std::nullopt},
        {R"({"key":{"key":"k"}})", std::nullopt},
        {R"({"key":"a","key":"b"})", std::nullopt},
        {R"({"a":{"key":"x"}})", std::nullopt},
        {R"(["key","k"])", std::nullopt},
        {R"({"key":"k")", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.text);
        EXPECT_EQ(top_level_string(test_case.text, "key"), test_case.expected);
    }
}

// A handle that counts how many of its kind are alive.
struct CountedCall {
    // Shared by every instance, so tests can read how many handles a container still owns.
    static inline int alive = 0;
    CountedCall() { ++alive; }
    ~CountedCall() { --alive; }
    // Copying is deleted, so each handle exists once behind its shared_ptr and the count is exact.
    CountedCall(const CountedCall&) = delete;
    CountedCall& operator=(const CountedCall&) = delete;
};

TEST(RefusedCalls, KeepAtMostTheirCapacityAndNeverOneWithABody) {
    constexpr std::size_t capacity = 16;
    int let_go = 0;
    {
        shell::RefusedCalls calls(capacity);
        // Holds 10000 calls into a capacity of 16; the check after each hold shows an older call
        // is pushed out as the new one arrives, not later.
        for (int i = 0; i < 10000; ++i) {
            calls.hold(
                std::make_shared<CountedCall>(), [&let_go] { ++let_go; }, false);
            ASSERT_LE(CountedCall::alive, static_cast<int>(capacity));
        }
        EXPECT_EQ(calls.size(), capacity);
        // With 16 kept, each of the other 9984 holds evicted one call and ran its let-go callback
        // once.
        EXPECT_EQ(let_go, 10000 - static_cast<int>(capacity));
        for (int i = 0; i < 3; ++i) {
            // Three calls with a body add exactly three let-go callbacks and leave the live count
            // at 16, so no body call adds to what is held.
            calls.hold(
                std::make_shared<CountedCall>(), [&let_go] { ++let_go; }, true);
        }
        EXPECT_EQ(let_go, 10003 - static_cast<int>(capacity));
        EXPECT_EQ(CountedCall::alive, static_cast<int>(capacity));
        calls.clear();
        EXPECT_EQ(CountedCall::alive, 0);
    }
}

TEST(RefusedCalls, AreLetGoWhenTheirTimeHasComeAndOthersWhenThePageIsReplaced) {
    using Clock = shell::RefusedCalls::Clock;
    // A default time point; the test only advances it by offsets, so its absolute value does not
    // matter.
    const Clock::time_point start{};
    const auto hold = shell::RefusedCalls::request_hold;
    std::vector<std::string> let_go;
    shell::RefusedCalls calls;
    // Keeps a call under a name recorded when it is let go; without a deadline the call stays held
    // until the list is cleared.
    const auto keep = [&](const std::string& name, std::optional<Clock::time_point> until) {
        calls.hold(
            std::make_shared<CountedCall>(), [&let_go, name] { let_go.push_back(name); }, false, until);
    };
    keep("message", std::nullopt);
    keep("first request", start + hold);
    keep("second request", start + hold + std::chrono::milliseconds(5));

    // Nothing is due yet, and let_go_due returns the earliest deadline still pending, here start +
    // hold.
    EXPECT_EQ(calls.let_go_due(start), start + hold);
    EXPECT_TRUE(let_go.empty());
    // A deadline equal to now counts as due: the first request goes, and the next deadline, 5 ms
    // later, is returned.
    EXPECT_EQ(calls.let_go_due(start + hold), start + hold + std::chrono::milliseconds(5));
    EXPECT_EQ(let_go, std::vector<std::string>{"first request"});
    // Once both deadlines have passed nothing timed remains, so the result is empty though the
    // deadline-free message is still held.
    EXPECT_EQ(calls.let_go_due(start + hold * 10), std::nullopt);
    EXPECT_EQ(let_go, (std::vector<std::string>{"first request", "second request"}));
    // A message of the channel stays until the page goes; dropping it lets nothing go.
    EXPECT_EQ(calls.size(), 1U);
    calls.clear();
    EXPECT_EQ(let_go.size(), 2U);
    // The live count reaching zero shows that calls let go on their deadline also released their
    // handles.
    EXPECT_EQ(CountedCall::alive, 0);
}

// JSON text of `count` random numbers from 0 to 255, the way a page sends bytes as a list.
std::string number_list(std::size_t count, std::vector<std::uint8_t>& bytes) {
    // A fixed seed makes every call produce the same bytes; each draw is cut to its low 8 bits.
    std::mt19937 random(7);
    bytes.resize(count);
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(random());
        text += std::to_string(bytes[i]);
        // A comma follows each number but the last, which gets the closing bracket.
        text += i + 1 < count ? "," : "]";
    }
    return text;
}

// A reader of `data` in pieces of at most `piece` bytes, as the transport's stream hands a body out; it
// holds no copy of the data.
shell::BodyReader reader_of(std::span<const std::uint8_t> data, std::size_t piece = 64 * 1024) {
    // Captures only the span, so the data must outlive the reader; each read copies the smallest
    // of the buffer, what is left and the piece size, and returns zero once all is read.
    return [data, piece, at = std::size_t{0}](std::span<std::uint8_t> into) mutable {
        const std::size_t count = std::min({into.size(), data.size() - at, piece});
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), count, into.begin());
        at += count;
        return std::expected<std::size_t, shell::BodyFailure>(count);
    };
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    // Views the string's own bytes without copying, valid only while the text lives.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A call with `key`, as the page's bridge sends it.
TransportRequest keyed_call(const shell::BridgeKey& key, std::string_view command, std::string_view type,
                            std::string_view body = {}) {
    // Callback and error ids are fixed at 1 and 2; the command is appended to the prefix as given,
    // so callers pass it percent-encoded where needed.
    return {.method = "POST",
            .uri = std::string(ipc_url_prefix) + std::string(command),
            .headers = {{"Content-Type", std::string(type)},
                        {"Tollen-Callback", "1"},
                        {"Tollen-Error", "2"},
                        {"Tollen-Invoke-Key", std::string(key.text())}},
            .body = shell::Bytes(body.begin(), body.end())};
}

TEST(StreamBody, RawBytesOfTheCountedSizeAreReadInOneAllocationAndNeverPastTheLimit) {
    std::vector<std::uint8_t> data(1'000'000);
    std::iota(data.begin(), data.end(), std::uint8_t{0});
    {
        const auto read = reader_of(data);
        std::int64_t blocks = 0;
        std::size_t peak = 0;
        std::expected<shell::Bytes, shell::BodyFailure> whole;
        {
            test::AllocationMeter meter;
            // A limit of twice the size and a said size that is exact: the result is expected in a
            // single allocation of that size.
            whole = shell::read_body_bytes(read, 2 * data.size(), data.size());
            blocks = meter.blocks_made();
            peak = meter.peak_bytes();
        }
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(*whole, data);
        EXPECT_EQ(blocks, 1);
        EXPECT_LE(peak, data.size() + 8 * 1024)
            << "one buffer of the said size (a large one rounded to pages)";
    }
    // Counted too little: still every byte, grown as it comes.
    for (const std::size_t said : {std::size_t{0}, std::size_t{10}}) {
        // A limit equal to the data's size accepts a body of exactly the limit, here arriving in
        // 999-byte pieces.
        EXPECT_EQ(shell::read_body_bytes(reader_of(data, 999), data.size(), said), data);
    }
    // The limit, not the said size, decides: one byte under the real size fails as TooLarge though
    // the said size matches.
    const auto over = shell::read_body_bytes(reader_of(data), data.size() - 1, data.size());
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error(), shell::BodyFailure::TooLarge);
    // A reader made from no stream reads as an empty body, giving empty bytes rather than a
    // failure.
    EXPECT_EQ(shell::read_body_bytes(shell::body_reader_of(nullptr), 0, 0), shell::Bytes());
    // Counting keeps nothing, and stops one byte past the limit.
    EXPECT_EQ(shell::count_body(reader_of(data, 999), data.size()), data.size());
    // 1,000,000 bytes against a limit of 1000 report 1001, not the full size.
    EXPECT_EQ(shell::count_body(reader_of(data), 1000), 1001U);
    // With a third argument of 7 the result is 1,000,007, the bytes read plus that amount.
    EXPECT_EQ(shell::count_body(reader_of(data), 2 * data.size(), 7), data.size() + 7);
}

TEST(StreamBody, JsonIsParsedAsItIsReadWithoutHoldingTheText) {
    struct Case {
        std::string text;
        std::expected<json, shell::BodyFailure> expected;
    };
    // Pieces of 3 bytes split tokens across reads; an empty body gives an empty object, and text
    // after a complete value makes the body NotJson.
    const Case cases[] = {
        {"", json::object()},
        {R"({"path":"a","data":[1,2,3]})", json{{"path", "a"}, {"data", json::array({1, 2, 3})}}},
        {"[1,2", std::unexpected(shell::BodyFailure::NotJson)},
        {"{} x", std::unexpected(shell::BodyFailure::NotJson)},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.text);
        EXPECT_EQ(shell::parse_body_json(reader_of(bytes_of(test_case.text), 3), 1000, 8),
                  test_case.expected);
    }

    constexpr std::size_t count = 4 * 1024 * 1024;
    std::vector<std::uint8_t> numbers;
    const std::string text = number_list(count, numbers);
    const auto text_bytes = bytes_of(text);
    std::size_t peak = 0;
    {
        const auto read = reader_of(text_bytes);
        test::AllocationMeter meter;
        // The limit equals the text's size exactly, and the whole value is the byte-list place, so
        // the list arrives as binary.
        const auto parsed = shell::parse_body_json(read, text.size(), 8, ByteListPlace::whole_value());
        peak = meter.peak_bytes();
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(std::ranges::equal(parsed->get_binary(), numbers));
    }
    // The bytes it makes (in a vector that grows), never the text of about four times their size.
    EXPECT_LT(peak, 2 * count + 1024 * 1024) << "parsing took " << peak << " bytes for " << text.size();

    // One byte less than the text's size is over the limit, caught while reading rather than from
    // any said size.
    const auto over =
        shell::parse_body_json(reader_of(text_bytes), text.size() - 1, 8, ByteListPlace::whole_value());
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error(), shell::BodyFailure::TooLarge);
}

// A large write sent as a JSON list of numbers: parsing it and writing it take memory near the data's
// size, where a JSON value per number took more than sixteen times as much.
TEST(BridgeMemory, ALargeWriteAsANumberListPeaksNearItsSize) {
    constexpr std::size_t size = 4 * 1024 * 1024;
    std::vector<std::uint8_t> bytes;
    const std::string text = number_list(size, bytes);
    const auto key = shell::BridgeKey::generate();
    // The command is percent-encoded as in a URL; the parser decodes it to plugin:fs|write_file.
    auto request = keyed_call(key, "plugin%3Afs%7Cwrite_file", "application/json", text);

    ParsedRequest parsed;
    std::size_t parse_peak = 0;
    {
        test::AllocationMeter meter;
        // The meter starts after the request text exists, so the peak counts only what parsing
        // adds; the bound allows about twice the data plus 1 MiB.
        parsed = parse_transport_request(std::move(request), key);
        parse_peak = meter.peak_bytes();
    }
    auto* call = std::get_if<BridgeCall>(&parsed);
    ASSERT_NE(call, nullptr);
    EXPECT_LT(parse_peak, 2 * size + 1024 * 1024) << "parsing took " << parse_peak << " bytes";

    test::ScopeFolders folders;
    // The file scope comes from the test access authority's items, with folders resolved by the
    // test's folder set.
    const shell::FileAccessScope scope(test::program_access_authority().file_scope_items(),
                                       folders.resolver());
    const auto target = folders.home() / "Downloads/large.bin";
    test::ReplyCapture capture;
    // The parsed body is moved into the page request, and the path travels as an argument beside
    // it.
    const auto write = test::page_request("plugin:fs|write_file", std::move(call->body), capture,
                                          {{"path", target.string()}, {"options", "undefined"}});
    std::size_t write_peak = 0;
    {
        test::AllocationMeter meter;
        const auto reply = shell::write_file_now(write, scope);
        write_peak = meter.peak_bytes();
        EXPECT_FALSE(reply.is_error()) << reply.error_text();
    }
    // Writing must stay under 1 MiB in all, a quarter of the 4 MiB written, so the data cannot be
    // held a second time.
    EXPECT_LT(write_peak, 1024 * 1024) << "writing took " << write_peak << " bytes";
    const std::string written = test::ScopeFolders::read(target);
    EXPECT_TRUE(std::ranges::equal(written, bytes,
                                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

TEST(BridgeMemory, AByteMessageOfTheChannelIsKeptAsBytes) {
    constexpr std::size_t size = 4 * 1024 * 1024;
    std::vector<std::uint8_t> bytes;
    const auto key = shell::BridgeKey::generate();
    // payloadKind bytes makes the channel parser read the payload list as bytes; the key comes
    // last, after the 4 MiB payload.
    const std::string message =
        R"({"cmd":"plugin:fs|write_file","callback":1,"error":2,"payloadKind":"bytes",)"
        R"("payload":)" +
        number_list(size, bytes) + R"(,"key":")" + std::string(key.text()) + "\"}";
    std::size_t peak = 0;
    ParsedRequest parsed;
    {
        test::AllocationMeter meter;
        parsed = parse_channel_message(message, key);
        peak = meter.peak_bytes();
    }
    const auto* call = std::get_if<BridgeCall>(&parsed);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(std::get<shell::Bytes>(call->body), bytes);
    EXPECT_LT(peak, 2 * size + 1024 * 1024) << "parsing took " << peak << " bytes";
}

// Text of about `size` bytes: `open`, then `item` repeated with `between` between, then `close`.
std::string repeated(std::string_view open, std::string_view item, std::string_view between,
                     std::string_view close, std::size_t size) {
    // At least one item is always written; items keep being added while the text plus the closing
    // part is under `size`, so the result can overshoot it by one separator and item.
    std::string text(open);
    text += item;
    while (text.size() + close.size() < size) {
        text += between;
        text += item;
    }
    text += close;
    return text;
}

// JSON arguments of many shapes, each some 4 MiB of text: whatever the shape, parsing holds at most twice
// the text and the allowance at any moment, or gives up as too costly; the shapes the page sends pass.
TEST(JsonCost, ParsingHoldsAtMostTwiceTheTextOrGivesUp) {
    constexpr std::size_t size = 4 * 1024 * 1024;
    std::vector<std::uint8_t> bytes;
    // A quarter of `size` numbers keeps the text near the other cases' 4 MiB; the next call
    // overwrites `bytes`, which no case reads afterwards.
    const std::string byte_list = number_list(size / 4, bytes);
    const std::string byte_row = number_list(1000, bytes);
    struct Case {
        const char* shape;
        std::string text;
        bool passes;
        ByteListPlace bytes = {};
    };
    // "bytes, then a larger number" fails because one 256 at the end disqualifies the whole list
    // as bytes; "lists of numbers" fails because the whole-value place covers only the outer list.
    const Case cases[] = {
        {"empty objects", repeated("[", "{}", ",", "]", size), false},
        {"empty lists", repeated("[", "[]", ",", "]", size), false},
        {"numbers above a byte", repeated("[", "1000", ",", "]", size), false},
        {"short strings", repeated("[", R"("a")", ",", "]", size), false},
        {"objects with long names", repeated("[", R"({"a long name of some length":0})", ",", "]", size),
         false},
        {"one long string", repeated("\"", "a", "", "\"", size), false},
        {"one long number", repeated("[", "1", "", "]", size), false},
        {"blanks after a value", repeated("{}", " ", "", "", size), false},
        {"bytes, then a larger number", repeated("[", "0", ",", ",256]", size), false},
        {"bytes as numbers", byte_list, true, ByteListPlace::whole_value()},
        {"zeros", repeated("[", "0", ",", "]", size), true, ByteListPlace::whole_value()},
        {"bytes in an object", R"({"path":"/home/a.png","data":)" + byte_list + "}", true,
         ByteListPlace::at_key("data")},
        // Numbers where the call says no bytes are: a JSON value each, too costly in such numbers.
        {"numbers where no bytes are", byte_list, false},
        {"numbers at another key", R"({"path":"/home/a.png","data":)" + byte_list + "}", false,
         ByteListPlace::at_key("ids")},
        {"lists of numbers", repeated("[", byte_row, ",", "]", size), false, ByteListPlace::whole_value()},
        {"a small call",
         R"({"options":{"defaultPath":"a.png","filters":[{"name":"PNG","extensions":["png"]}]}})", true},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.shape);
        std::size_t peak = 0;
        bool passed = false;
        {
            test::AllocationMeter meter;
            // max_json_depth keeps the nesting rule of real calls; these texts are shallow, so
            // only cost can stop them.
            const auto parsed = parse_compact_json(test_case.text, max_json_depth, test_case.bytes);
            peak = meter.peak_bytes();
            passed = parsed.has_value();
            if (!parsed) {
                // All texts are valid JSON, so any refusal must be for cost, never Invalid.
                EXPECT_EQ(parsed.error(), JsonFailure::TooCostly);
            }
        }
        EXPECT_EQ(passed, test_case.passes);
        // The bound holds for passing and failing rows alike: a parse that gives up must do so
        // before holding more than json_cost_limit.
        EXPECT_LE(peak, json_cost_limit(test_case.text.size()))
            << "held " << peak << " bytes for " << test_case.text.size() << " of text";
    }
}

// A call with such arguments is answered with the error that names the limit.
TEST(JsonCost, ACallOverTheLimitIsAnsweredWithTheLimit) {
    const auto key = shell::BridgeKey::generate();
    const std::string text = repeated("[", "{}", ",", "]", 4 * 1024 * 1024);
    // A list of empty objects of about 4 MiB, a shape shown above to cost too much.
    const auto parsed =
        parse_transport_request(keyed_call(key, "scan_media_file", "application/json", text), key);
    ASSERT_TRUE(std::holds_alternative<MalformedCall>(parsed));
    const std::string& message = std::get<MalformedCall>(parsed).message;
    // Refused for cost, the call becomes a MalformedCall whose message is exactly
    // json_too_costly_error, so the page gets the limit's wording.
    EXPECT_EQ(message, json_too_costly_error());
    EXPECT_NE(message.find("twice their size"), std::string::npos) << message;
    EXPECT_NE(message.find("1 MiB"), std::string::npos) << message;
}

// A raw body is read into a buffer of what it holds, whatever its head says it holds; a body over the
// limit that does not say so is refused without holding any of it, raw or JSON.
TEST(BridgeMemory, ABodyTakesWhatItHoldsNeverWhatItsHeadSays) {
    const auto key = shell::BridgeKey::generate();
    // Builds a keyed write head with an empty body, adding the declared-length header only when a
    // size is given.
    const auto head = [&key](const char* type, std::optional<std::size_t> said) {
        auto request = keyed_call(key, "plugin%3Afs%7Cwrite_file", type);
        if (said) {
            request.headers.emplace_back("Tollen-Body-Length", std::to_string(*said));
        }
        return request;
    };
    // Endless blanks, as bytes or as JSON text that never ends.
    const shell::BodySource endless = []() -> shell::BodyReader {
        // Each read fills the whole buffer with blanks and reports it full, so the body never
        // ends; blanks are valid leading JSON whitespace, so a JSON reader finds no error before
        // the limit.
        return [](std::span<std::uint8_t> into) {
            std::ranges::fill(into, ' ');
            return std::expected<std::size_t, shell::BodyFailure>(into.size());
        };
    };
    const std::vector<std::uint8_t> one_byte{42};
    struct Case {
        const char* what;
        TransportRequest head;
        shell::BodySource body;
        std::optional<shell::Bytes> call_body;  // none: refused as too large
    };
    // A head claiming max_body_size over one real byte must still give a one-byte call body.
    const Case cases[] = {
        {"one byte said to be 256 MiB", head("application/octet-stream", max_body_size),
         test::body_in_pieces(one_byte, 1), one_byte},
        {"raw bytes past the limit, unsaid", head("application/octet-stream", std::nullopt), endless,
         std::nullopt},
        {"JSON text past the limit", head("application/json", std::nullopt), endless, std::nullopt},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.what);
        ParsedRequest parsed;
        std::size_t peak = 0;
        {
            test::AllocationMeter meter;
            parsed = parse_transport_request(test_case.head, test_case.body, key);
            peak = meter.peak_bytes();
        }
        if (test_case.call_body) {
            ASSERT_TRUE(std::holds_alternative<BridgeCall>(parsed));
            EXPECT_EQ(std::get<BridgeCall>(parsed).body, shell::CommandBody(*test_case.call_body));
        } else {
            ASSERT_TRUE(std::holds_alternative<MalformedCall>(parsed));
            EXPECT_EQ(std::get<MalformedCall>(parsed).message, body_too_large_error());
        }
        // 64 KiB is tiny next to a 256 MiB limit, so neither the declared size nor the endless
        // bodies may lead to a buffer anywhere near the limit.
        EXPECT_LT(peak, 64 * 1024) << "the call took " << peak << " bytes";
    }
}

}  // namespace
}  // namespace tollen
