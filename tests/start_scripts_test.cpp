/*
 * Tests the scripts the shell injects into the page at start. The bridge, dialog and OS-info
 * scripts from start_scripts are written to disk with a table of replies to serve, run in Node by
 * a harness, and the results it records are compared with the expected contract. Each request the
 * scripts made is then parsed back with parse_transport_request under the same key, so the page
 * side and the host side are checked against each other. Two smaller tests cover read_os_facts on
 * the running system and which commands OsInfoService answers.
 */
#include "shell/bridge/start_scripts.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/commands/command_router.hpp"
#include "shell/services/dialog_service.hpp"
#include "shell/services/fs_service.hpp"
#include "shell/services/os_info_service.hpp"
#include "tests/command_capture.hpp"
#include "tests/node_results.hpp"
#include "tests/temporary_folder.hpp"

namespace tollen {
namespace {

using nlohmann::json;
using shell::CommandReply;
using namespace shell::bridge;

// Converts a reply into the JSON the harness serves. Headers become a list of [name, value] pairs
// rather than an object, so their order and any repeated names are kept.
json transport_json(const TransportReply& reply) {
    json headers = json::array();
    for (const auto& [name, value] : reply.headers) {
        headers.push_back({name, value});
    }
    return {{"status", reply.status}, {"headers", headers}, {"body", reply.body}};
}

// Builds a 200 reply without make_transport_reply, so the content type can be paired with a body
// the command would never produce. The script-json and script-js cases use it to serve script text
// under a JSON or a JavaScript type.
TransportReply hand_made(std::string content_type, std::string_view body) {
    return {.status = 200,
            .content_type = content_type,
            .headers = {{"Content-Type", content_type}},
            .body = shell::Bytes(body.begin(), body.end())};
}

class StartScriptsInNode : public ::testing::Test {
protected:
    // Every test of this fixture needs the node binary, so without it the test is skipped rather
    // than failed.
    void SetUp() override {
        if (!test::node_available()) {
            GTEST_SKIP() << "node is not installed";
        }
    }

    // Writes the page scripts and the channel relay script as one file, and the reply table as
    // another, in this test's own folder. The harness reads both paths and returns its results as
    // JSON.
    json run(const std::vector<std::string>& scripts, const json& replies) {
        std::ofstream(folder.path() / "scripts.json")
            << json{{"page", scripts}, {"relay", shell::channel_relay_script()}}.dump();
        std::ofstream(folder.path() / "replies.json") << replies.dump();
        // Runs the start scripts in Node with a stand-in fetch and message channel.
        return test::node_results("start_scripts_harness.js",
                                  {folder.path() / "scripts.json", folder.path() / "replies.json"});
    }

    test::TemporaryFolder folder{"scripts"};
    // A fixed key: the scripts embed key.text(), and the request checks below parse what the
    // scripts sent with this same key.
    shell::BridgeKey key = shell::BridgeKey::from_bytes({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6});
};

TEST_F(StartScriptsInNode, BridgeDialogAndOsScriptsKeepTheContract) {
    // A single worker is enough because the router is only used here to collect scripts, not to
    // run commands.
    shell::TaskRuntime tasks{1};
    shell::CommandRouter router{
        {.access = &test::program_access_authority(), .app_commands = {}, .tasks = &tasks}};
    router.add_service(std::make_unique<shell::DialogService>(shell::DialogService::Options{}));
    // The file service is added so the count below shows that a service without a start script
    // adds nothing to the list.
    router.add_service(std::make_unique<shell::FsService>(nullptr, test::program_access_authority().table()));
    shell::OsFacts facts = shell::read_os_facts();
    router.add_service(std::make_unique<shell::OsInfoService>(facts));
    const auto scripts =
        shell::start_scripts({.key = key.text(), .window_label = "main", .webview_label = "main"}, router);
    ASSERT_EQ(scripts.size(), 3U) << "bridge, dialog script, HostOsInfo; the file service has none";

    const std::string injection = "</script><script>globalThis.pwned=1</script>";
    const json replies = {
        {"transport",
         {{"plugin:test|json",
           {transport_json(make_transport_reply(CommandReply::json({{"n", 1}}))),
            transport_json(make_transport_reply(CommandReply::json({{"s", injection}})))}},
          {"plugin:test|text", {transport_json(make_transport_reply(CommandReply::text("plain")))}},
          {"plugin:test|bytes", {transport_json(make_transport_reply(CommandReply::bytes({0, 1, 255})))}},
          {"plugin:test|error", {transport_json(make_transport_reply(CommandReply::error("boom")))}},
          {"plugin:test|script-json",
           {transport_json(hand_made("application/json", "globalThis.pwned = 1"))}},
          {"plugin:test|script-js", {transport_json(hand_made("text/javascript", "globalThis.pwned = 1"))}},
          {"plugin:test|raw", {transport_json(make_transport_reply(CommandReply::null()))}},
          {"plugin:test|mapped", {transport_json(make_transport_reply(CommandReply::null()))}},
          {"plugin:dialog|confirm",
           {transport_json(make_transport_reply(CommandReply::json(true))),
            transport_json(make_transport_reply(CommandReply::json(false)))}}}},
        {"channel",
         {{"plugin:test|channel-json", {make_channel_reply(CommandReply::json({{"via", "channel"}}))}},
          {"plugin:test|channel-bytes", {make_channel_reply(CommandReply::bytes({4}))}}}},
    };
    // The harness reports its own failure under harnessError. That check comes before the field
    // checks, so a broken run fails with the harness's message and not with many unrelated
    // mismatches.
    const json results = run(scripts, replies);
    ASSERT_TRUE(results.is_object()) << results.dump();
    ASSERT_FALSE(results.contains("harnessError")) << results["harnessError"];

    // Calls wait for a transport, then settle by the reply's content type; nothing in a reply runs.
    EXPECT_EQ(results["requestsWithoutTransport"], 0);
    // "queued" is answered with the first of the two plugin:test|json replies. The injection
    // string in the second reply comes back only as the string value of "s".
    EXPECT_EQ(results["queued"], (json{{"ok", true}, {"value", {{"n", 1}}}}));
    EXPECT_EQ(results["json"], (json{{"ok", true}, {"value", {{"s", injection}}}}));
    EXPECT_EQ(results["text"], (json{{"ok", true}, {"value", "plain"}}));
    // A bytes reply reaches the page as an ArrayBuffer, recorded as its byte values; 255 arrives
    // unchanged.
    EXPECT_EQ(results["bytes"], (json{{"ok", true}, {"value", {{"arrayBuffer", {0, 1, 255}}}}}));
    EXPECT_EQ(results["error"], (json{{"ok", false}, {"value", "boom"}}));
    // A body served as application/json that is not JSON makes the call fail instead of being
    // evaluated.
    EXPECT_EQ(results["scriptAsJson"]["ok"], false);
    // A text/javascript body is delivered as raw bytes: "globalThis.pwned = 1" is 20 characters,
    // hence 20 bytes, and scriptRan confirms it never ran.
    EXPECT_EQ(results["scriptAsJavaScript"]["value"]["arrayBuffer"].size(), 20U);
    EXPECT_EQ(results["scriptRan"], false);

    // Every request the bridge made is one the host accepts, with the arguments encoded as agreed.
    std::vector<shell::bridge::BridgeCall> calls;
    for (const auto& recorded : results["requests"]) {
        // Rebuilds the host-side request from what the harness recorded, so the real parser checks
        // method, URL, headers and body exactly as the page sent them.
        TransportRequest request{.method = recorded["method"],
                                 .uri = recorded["url"],
                                 .headers = {},
                                 .body = recorded["body"].get<shell::Bytes>()};
        for (const auto& [name, value] : recorded["headers"].items()) {
            request.headers.emplace_back(name, value.get<std::string>());
        }
        // Any request the host would refuse, for example one with a wrong key or a malformed
        // header, yields the other alternative and fails here with the recorded request shown.
        auto parsed = parse_transport_request(request, key);
        ASSERT_TRUE(std::holds_alternative<BridgeCall>(parsed)) << recorded.dump();
        calls.push_back(std::get<BridgeCall>(std::move(parsed)));
        // A call whose callback and error ids were equal could not tell success from failure
        // apart.
        EXPECT_NE(calls.back().callback_id, calls.back().error_id);
    }
    // Returns the first recorded call with that name, or null. The pointers stay valid because
    // calls is not changed after this point.
    const auto call_named = [&calls](std::string_view name) -> const BridgeCall* {
        for (const auto& call : calls) {
            if (call.name == name) {
                return &call;
            }
        }
        return nullptr;
    };
    const auto* raw = call_named("plugin:test|raw");
    ASSERT_NE(raw, nullptr);
    // Raw byte arguments become the body as bytes, while the other arguments travel in headers.
    // "/a" is percent-encoded as %2Fa, and an absent option is sent as the text "undefined".
    EXPECT_EQ(raw->body, shell::CommandBody(shell::Bytes{2, 3}));
    EXPECT_EQ(raw->headers.at("path"), "%2Fa");
    EXPECT_EQ(raw->headers.at("options"), "undefined");
    const auto* mapped = call_named("plugin:test|mapped");
    ASSERT_NE(mapped, nullptr);
    // Byte arrays inside the arguments arrive as lists of numbers, and stay lists: only a command that
    // takes bytes, or a payload said to be bytes, has its list kept as bytes.
    EXPECT_EQ(mapped->body, shell::CommandBody(json{
                                {"m", {{"k", 1}}}, {"u", json::array({9, 8})}, {"b", json::array({7})}}));

    // Arguments as JSON: Maps, buffers and typed arrays become objects and lists of numbers wherever they
    // are, toJSON is honoured, and everything else is written as JSON.stringify writes it.
    ASSERT_GT(results["jsonTable"].size(), 0U);
    for (const auto& row : results["jsonTable"]) {
        EXPECT_EQ(row["sent"], row["expected"]) << row["name"];
    }
    // Two argument values that cannot be written as JSON each reject the call with a TypeError
    // before anything is sent.
    EXPECT_EQ(results["jsonRefused"], (json{{{"ok", false}, {"value", {{"error", "TypeError"}}}},
                                            {{"ok", false}, {"value", {{"error", "TypeError"}}}}}));

    // alert and confirm.
    EXPECT_EQ(results["alertNull"], "TypeError");
    EXPECT_EQ(results["alertNothing"], "TypeError");
    // alert returns undefined, and its message request goes out before the dialog's answer.
    EXPECT_EQ(results["alertReturn"], (json{{"undefined", true}}));
    EXPECT_EQ(results["alertSentBeforeAnswer"], 1);
    const auto* message = call_named("plugin:dialog|message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->body, shell::CommandBody(json{{"message", "hello"}}));
    // Exactly one plugin:dialog|message call was made, so alert did not send its message twice.
    EXPECT_EQ(
        std::ranges::count_if(calls, [](const auto& call) { return call.name == "plugin:dialog|message"; }),
        1);
    EXPECT_EQ(results["confirmNull"], (json{{"ok", false}, {"value", {{"error", "TypeError"}}}}));
    EXPECT_EQ(results["confirmNothing"], (json{{"ok", false}, {"value", {{"error", "TypeError"}}}}));
    EXPECT_EQ(results["confirmOk"], (json{{"ok", true}, {"value", true}}));
    EXPECT_EQ(results["confirmCancel"], (json{{"ok", true}, {"value", false}}));

    // HostOsInfo holds the true values and cannot be replaced.
    EXPECT_EQ(results["osInfo"], (json{{"eol", "\n"},
                                       {"os_type", "linux"},
                                       {"platform", "linux"},
                                       {"family", "unix"},
                                       {"version", facts.version},
                                       {"arch", facts.arch},
                                       {"exe_extension", ""}}));
    // Assigning, redefining or writing a field of HostOsInfo, or replacing the bridge, each throw
    // TypeError in the harness, and the platform value still reads linux afterwards.
    EXPECT_EQ(results["osAssign"], "TypeError");
    EXPECT_EQ(results["osRedefine"], "TypeError");
    EXPECT_EQ(results["osFieldAssign"], "TypeError");
    EXPECT_EQ(results["osPlatformAfter"], "linux");
    EXPECT_EQ(results["bridgeAssign"], "TypeError");
    EXPECT_EQ(results["inShell"], true);
    EXPECT_EQ(results["metadata"]["currentWindow"]["label"], "main");

    // After a failed request, this and every later call go over the message channel.
    EXPECT_EQ(results["viaChannel"], (json{{"ok", true}, {"value", {{"via", "channel"}}}}));
    EXPECT_EQ(results["viaChannelBytes"], (json{{"ok", true}, {"value", {{"arrayBuffer", {4}}}}}));
    // After the failed request only one more fetch happened; every call after it used the channel.
    EXPECT_EQ(results["fetchesAfterFailure"], 1);
    // The channel object is not reachable from page scripts, where typeof gives "undefined".
    EXPECT_EQ(results["channelInPageWorld"], "undefined");
    ASSERT_EQ(results["channelMessages"].size(), 2U);
    // The second channel message is the bytes call; parsing it with the key shows that its body
    // arrived as the two bytes 5 and 6.
    const auto channel_bytes = parse_channel_message(results["channelMessages"][1].get<std::string>(), key);
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(channel_bytes));
    EXPECT_EQ(std::get<BridgeCall>(channel_bytes).body, shell::CommandBody(shell::Bytes{5, 6}));
}

TEST(OsFacts, AreTheRunningSystemsOwn) {
    const auto facts = shell::read_os_facts();
    EXPECT_EQ(facts.platform, "linux");
    EXPECT_EQ(facts.os_type, "linux");
    EXPECT_EQ(facts.family, "unix");
    EXPECT_EQ(facts.eol, "\n");
    EXPECT_EQ(facts.exe_extension, "");
    EXPECT_FALSE(facts.version.empty());
#if defined(__x86_64__)
    // The architecture is only checked on x86_64 builds; other builds skip this check.
    EXPECT_EQ(facts.arch, "x86_64");
#endif
}

TEST(OsInfoService, AnswersTheGrantedCommands) {
    shell::OsFacts facts = shell::read_os_facts();
    // The locale is set by hand, so the reply below can only have come from the facts passed in.
    facts.locale = "de-DE";
    shell::OsInfoService service(facts);
    shell::TaskRuntime tasks{1};
    for (const auto& [command, expected] :
         {std::pair{"platform", json("linux")}, std::pair{"os_type", json("linux")},
          std::pair{"arch", json(facts.arch)}, std::pair{"version", json(facts.version)},
          std::pair{"locale", json("de-DE")}}) {
        test::ReplyCapture capture;
        auto request = test::page_request(std::string("plugin:os|") + command, json::object(), capture);
        // dispatch returns true for a command it handles, and the capture holds exactly one reply.
        ASSERT_TRUE(service.dispatch(command, request, tasks));
        const auto reply = capture.only();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(std::get<json>(reply->payload), expected) << command;
    }
    test::ReplyCapture capture;
    auto hostname = test::page_request("plugin:os|hostname", json::object(), capture);
    // hostname is not among the commands this service handles, so dispatch returns false.
    EXPECT_FALSE(service.dispatch("hostname", hostname, tasks));
}

}  // namespace
}  // namespace tollen
