#include "shell/bridge/start_scripts.hpp"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/commands/command_router.hpp"
#include "shell/services/dialog_service.hpp"
#include "shell/services/fs_service.hpp"
#include "shell/services/os_info_service.hpp"
#include "tests/command_capture.hpp"

namespace tollen {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::CommandReply;
using namespace shell::bridge;

// Runs the real start scripts in Node with a stand-in fetch and message channel. Replies come from the
// test, in the exact form the host sends them; every request the scripts make is recorded and printed.
constexpr std::string_view harness = R"js('use strict';
const fs = require('fs');
const vm = require('vm');
const [scriptsPath, repliesPath] = process.argv.slice(2);
const replies = JSON.parse(fs.readFileSync(repliesPath, 'utf8'));
const results = {};
const requests = [];
const channelMessages = [];
let failFetch = false;
globalThis.window = globalThis;

const stubFetch = async (url, init) => {
  const headers = {};
  new Headers(init.headers).forEach((value, name) => { headers[name] = value; });
  const body = init.body == null ? []
    : typeof init.body === 'string' ? Array.from(Buffer.from(init.body, 'utf8'))
    : Array.from(new Uint8Array(init.body.buffer, init.body.byteOffset, init.body.byteLength));
  requests.push({ url, method: init.method, headers, body });
  if (failFetch) throw new TypeError('Load failed');
  const reply = (replies.transport[decodeURIComponent(url.slice('tollen-ipc://localhost/'.length))] || []).shift();
  if (!reply) return new Promise(() => {});
  return new Response(reply.body.length ? new Uint8Array(reply.body) : null,
                      { status: reply.status, headers: reply.headers });
};
window.webkit = { messageHandlers: { tollenIpc: { postMessage: async (text) => {
  channelMessages.push(text);
  const reply = (replies.channel[JSON.parse(text).cmd] || []).shift();
  return reply === undefined ? new Promise(() => {}) : reply;
} } } };
delete globalThis.fetch;  // no transport yet: the first call must wait in the queue

for (const script of JSON.parse(fs.readFileSync(scriptsPath, 'utf8'))) vm.runInThisContext(script);

const show = (value) => {
  if (value instanceof ArrayBuffer) return { arrayBuffer: Array.from(new Uint8Array(value)) };
  if (value instanceof Error) return { error: value.constructor.name };
  return value === undefined ? { undefined: true } : value;
};
const settle = (promise) => promise.then((v) => ({ ok: true, value: show(v) }), (e) => ({ ok: false, value: show(e) }));
const within = (promise) => Promise.race([promise, new Promise((r) => setTimeout(() => r('still pending'), 5000))]);
const attempt = (action) => { try { action(); return 'no error'; } catch (e) { return e.constructor.name; } };

(async () => {
  const queued = settle(HostBridge('plugin:test|json'));
  results.requestsWithoutTransport = requests.length;
  globalThis.fetch = stubFetch;
  results.queued = await within(queued);

  results.json = await within(settle(HostBridge('plugin:test|json')));
  results.text = await within(settle(HostBridge('plugin:test|text')));
  results.bytes = await within(settle(HostBridge('plugin:test|bytes')));
  results.error = await within(settle(HostBridge('plugin:test|error')));
  results.scriptAsJson = await within(settle(HostBridge('plugin:test|script-json')));
  results.scriptAsJavaScript = await within(settle(HostBridge('plugin:test|script-js')));
  results.raw = await within(settle(HostBridge('plugin:test|raw', new Uint8Array([1, 2, 3]).subarray(1),
                                               { headers: { path: '%2Fa', options: 'undefined' } })));
  results.mapped = await within(settle(HostBridge('plugin:test|mapped',
      { m: new Map([['k', 1]]), u: new Uint8Array([9, 8]), b: new Uint8Array([7]).buffer })));

  results.alertNull = attempt(() => alert(null));
  results.alertNothing = attempt(() => alert());
  const before = requests.length;
  results.alertReturn = show(alert('hello'));
  results.alertSentBeforeAnswer = requests.length - before;
  results.confirmNull = await within(settle(confirm(null)));
  results.confirmNothing = await within(settle(confirm()));
  results.confirmOk = await within(settle(confirm('Clear?')));
  results.confirmCancel = await within(settle(confirm('Clear?')));

  results.osInfo = Object.assign({}, HostOsInfo);
  results.osAssign = attempt(() => { HostOsInfo = { platform: 'x' }; });
  results.osRedefine = attempt(() => Object.defineProperty(window, 'HostOsInfo', { value: { platform: 'x' } }));
  results.osFieldAssign = attempt(() => { HostOsInfo.platform = 'windows'; });
  results.osPlatformAfter = HostOsInfo.platform;
  results.bridgeAssign = attempt(() => { window.HostBridge = null; });
  results.inShell = window.isTollenShell;
  results.metadata = HostBridge.metadata;

  failFetch = true;
  const fetchesBefore = requests.length;
  results.viaChannel = await within(settle(HostBridge('plugin:test|channel-json')));
  results.viaChannelBytes = await within(settle(HostBridge('plugin:test|channel-bytes', new Uint8Array([5, 6]))));
  results.fetchesAfterFailure = requests.length - fetchesBefore;
  results.channelMessages = channelMessages;
  results.requests = requests;
  results.scriptRan = globalThis.pwned !== undefined;
  console.log('RESULTS ' + JSON.stringify(results));
  process.exit(0);
})().catch((e) => { console.log('RESULTS ' + JSON.stringify({ harnessError: String(e && e.stack || e) })); process.exit(1); });
)js";

json transport_json(const TransportReply& reply) {
    json headers = json::array();
    for (const auto& [name, value] : reply.headers) {
        headers.push_back({name, value});
    }
    return {{"status", reply.status}, {"headers", headers}, {"body", reply.body}};
}

TransportReply hand_made(std::string content_type, std::string_view body) {
    return {.status = 200,
            .content_type = content_type,
            .headers = {{"Content-Type", content_type}},
            .body = shell::Bytes(body.begin(), body.end())};
}

class StartScriptsInNode : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("node --version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "node is not installed";
        }
        std::string pattern = (fs::temp_directory_path() / "tollen-scripts-XXXXXX").string();
        folder = fs::path(mkdtemp(pattern.data()));
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder.empty()) {
            fs::remove_all(folder, ignored);
        }
    }

    json run(const std::vector<std::string>& scripts, const json& replies) {
        std::ofstream(folder / "harness.js") << harness;
        std::ofstream(folder / "scripts.json") << json(scripts).dump();
        std::ofstream(folder / "replies.json") << replies.dump();
        const std::string command = "node " + (folder / "harness.js").string() + " " +
                                    (folder / "scripts.json").string() + " " +
                                    (folder / "replies.json").string();
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return nullptr;
        }
        std::string output;
        char buffer[4096];
        while (const auto count = fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, count);
        }
        pclose(pipe);
        const auto marker = output.rfind("RESULTS ");
        return marker == std::string::npos ? json(output)
                                           : json::parse(output.substr(marker + 8), nullptr, false);
    }

    fs::path folder;
    shell::BridgeKey key = shell::BridgeKey::from_bytes({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6});
};

TEST_F(StartScriptsInNode, BridgeDialogAndOsScriptsKeepTheContract) {
    shell::TaskRuntime tasks{1};
    shell::CommandRouter router{
        {.access = &test::program_access_authority(), .app_commands = {}, .tasks = &tasks}};
    router.add_service(std::make_unique<shell::DialogService>(shell::DialogService::Options{}));
    router.add_service(std::make_unique<shell::FsService>(nullptr));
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
    const json results = run(scripts, replies);
    ASSERT_TRUE(results.is_object()) << results.dump();
    ASSERT_FALSE(results.contains("harnessError")) << results["harnessError"];

    // Calls wait for a transport, then settle by the reply's content type; nothing in a reply runs.
    EXPECT_EQ(results["requestsWithoutTransport"], 0);
    EXPECT_EQ(results["queued"], (json{{"ok", true}, {"value", {{"n", 1}}}}));
    EXPECT_EQ(results["json"], (json{{"ok", true}, {"value", {{"s", injection}}}}));
    EXPECT_EQ(results["text"], (json{{"ok", true}, {"value", "plain"}}));
    EXPECT_EQ(results["bytes"], (json{{"ok", true}, {"value", {{"arrayBuffer", {0, 1, 255}}}}}));
    EXPECT_EQ(results["error"], (json{{"ok", false}, {"value", "boom"}}));
    EXPECT_EQ(results["scriptAsJson"]["ok"], false);
    EXPECT_EQ(results["scriptAsJavaScript"]["value"]["arrayBuffer"].size(), 20U);
    EXPECT_EQ(results["scriptRan"], false);

    // Every request the bridge made is one the host accepts, with the arguments encoded as agreed.
    std::vector<shell::bridge::BridgeCall> calls;
    for (const auto& recorded : results["requests"]) {
        TransportRequest request{.method = recorded["method"],
                                 .uri = recorded["url"],
                                 .headers = {},
                                 .body = recorded["body"].get<shell::Bytes>()};
        for (const auto& [name, value] : recorded["headers"].items()) {
            request.headers.emplace_back(name, value.get<std::string>());
        }
        auto parsed = parse_transport_request(request, key);
        ASSERT_TRUE(std::holds_alternative<BridgeCall>(parsed)) << recorded.dump();
        calls.push_back(std::get<BridgeCall>(std::move(parsed)));
        EXPECT_NE(calls.back().callback_id, calls.back().error_id);
    }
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
    EXPECT_EQ(raw->body, shell::CommandBody(shell::Bytes{2, 3}));
    EXPECT_EQ(raw->headers.at("path"), "%2Fa");
    EXPECT_EQ(raw->headers.at("options"), "undefined");
    const auto* mapped = call_named("plugin:test|mapped");
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->body, shell::CommandBody(json{{"m", {{"k", 1}}}, {"u", {9, 8}}, {"b", {7}}}));

    // alert and confirm.
    EXPECT_EQ(results["alertNull"], "TypeError");
    EXPECT_EQ(results["alertNothing"], "TypeError");
    EXPECT_EQ(results["alertReturn"], (json{{"undefined", true}}));
    EXPECT_EQ(results["alertSentBeforeAnswer"], 1);
    const auto* message = call_named("plugin:dialog|message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->body, shell::CommandBody(json{{"message", "hello"}}));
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
    EXPECT_EQ(results["fetchesAfterFailure"], 1);
    ASSERT_EQ(results["channelMessages"].size(), 2U);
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
    EXPECT_EQ(facts.arch, "x86_64");
#endif
}

TEST(OsInfoService, AnswersTheGrantedCommands) {
    shell::OsFacts facts = shell::read_os_facts();
    facts.locale = "de-DE";
    shell::OsInfoService service(facts);
    shell::TaskRuntime tasks{1};
    for (const auto& [command, expected] :
         {std::pair{"platform", json("linux")}, std::pair{"os_type", json("linux")},
          std::pair{"arch", json(facts.arch)}, std::pair{"version", json(facts.version)},
          std::pair{"locale", json("de-DE")}}) {
        test::ReplyCapture capture;
        auto request = test::page_request(std::string("plugin:os|") + command, json::object(), capture);
        ASSERT_TRUE(service.dispatch(command, request, tasks));
        const auto reply = capture.only();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(std::get<json>(reply->payload), expected) << command;
    }
    test::ReplyCapture capture;
    auto hostname = test::page_request("plugin:os|hostname", json::object(), capture);
    EXPECT_FALSE(service.dispatch("hostname", hostname, tasks));
}

}  // namespace
}  // namespace tollen
