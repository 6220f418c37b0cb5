/*
 * Tests how the command router handles scan_media_file and save_to_photos, which it hands to
 * host::handle_app_command. The tests cover argument checks, the exact error save_to_photos gives,
 * exact name matching, answering with no access check, and save_to_photos answering off the
 * routing thread. Each request is built by test::page_request and recorded by a ReplyCapture. A
 * test reads the only reply, then waits briefly to see whether a second one arrives. The last test
 * calls the handler directly to show that an unknown name is declined and the request left as it
 * was.
 */
#include "src/platform_rules/phone_commands.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "shell/commands/command_router.hpp"
#include "tests/command_capture.hpp"

namespace tollen {
namespace {

using nlohmann::json;
using shell::CommandBody;

// One routed request and its expected answer. exact_error is checked before fragments, so a case
// sets at most one of them; leaving both empty expects success.
struct DispatchCase {
    const char* label;
    const char* name;
    CommandBody body;
    // Empty: the command answers null. Otherwise the error must be exactly this text, or contain every
    // one of `fragments`.
    std::string exact_error;
    std::vector<std::string> fragments;
};

// Each test gets a router that uses test::program_access_authority for access, sends app commands
// to host::handle_app_command, and has a task runtime of two threads.
class AppCommandsTest : public ::testing::Test {
protected:
    shell::TaskRuntime tasks{2};
    shell::CommandRouter router{{.access = &test::program_access_authority(),
                                 .app_commands = host::handle_app_command,
                                 .tasks = &tasks}};
};

TEST_F(AppCommandsTest, AnswersEveryEdgeCaseOnce) {
    const json bytes_ok = json::array({0, 17, 255});
    // When several arguments are wrong, the expected error names the first faulty one in the order
    // data, fileName, mimeType; e.g. "no fileName, bad mimeType" must name fileName. data must be
    // an array of integers from 0 to 255: an empty array passes, while 256, -1, 1.5, a parsed 1.0
    // and a string are refused. A byte body fails like a missing key. Names must match exactly, so
    // a change of letter case or a trailing blank gives not found.
    const std::vector<DispatchCase> cases = {
        {"empty path", "scan_media_file", json{{"path", ""}}, "", {}},
        {"some path", "scan_media_file", json{{"path", "/home/u/a.png"}}, "", {}},
        {"path 5", "scan_media_file", json{{"path", 5}}, "", {"`path`", "`scan_media_file`"}},
        {"path null", "scan_media_file", json{{"path", nullptr}}, "", {"`path`", "`scan_media_file`"}},
        {"no path", "scan_media_file", json::object(), "", {"`path`", "`scan_media_file`"}},
        {"byte body", "scan_media_file", shell::Bytes{1, 2}, "", {"`path`", "`scan_media_file`"}},
        {"empty data",
         "save_to_photos",
         json{{"data", json::array()}, {"fileName", ""}, {"mimeType", ""}},
         "Not supported on this platform",
         {}},
        {"good arguments",
         "save_to_photos",
         json{{"data", bytes_ok}, {"fileName", "a.png"}, {"mimeType", "image/png"}},
         "Not supported on this platform",
         {}},
        {"data 256, others missing",
         "save_to_photos",
         json{{"data", json::array({1, 256})}},
         "",
         {"`data`", "`save_to_photos`"}},
        {"data -1",
         "save_to_photos",
         json{{"data", json::array({-1})}, {"fileName", "a"}, {"mimeType", "b"}},
         "",
         {"`data`", "`save_to_photos`"}},
        {"data 1.5",
         "save_to_photos",
         json{{"data", json::array({1.5})}},
         "",
         {"`data`", "`save_to_photos`"}},
        {"data 1.0", "save_to_photos", json::parse(R"({"data":[1.0]})"), "", {"`data`", "`save_to_photos`"}},
        {"data as text", "save_to_photos", json{{"data", "AAEC"}}, "", {"`data`", "`save_to_photos`"}},
        {"no data", "save_to_photos", json{{"fileName", "a"}, {"mimeType", "b"}}, "", {"`data`"}},
        {"byte body", "save_to_photos", shell::Bytes{1, 2}, "", {"`data`", "`save_to_photos`"}},
        {"no fileName, bad mimeType",
         "save_to_photos",
         json{{"data", bytes_ok}, {"mimeType", 5}},
         "",
         {"`fileName`", "`save_to_photos`"}},
        {"fileName 5",
         "save_to_photos",
         json{{"data", bytes_ok}, {"fileName", 5}, {"mimeType", "b"}},
         "",
         {"`fileName`"}},
        {"no mimeType", "save_to_photos", json{{"data", bytes_ok}, {"fileName", "a"}}, "", {"`mimeType`"}},
        {"letter case", "Scan_media_file", json{{"path", ""}}, "", {"not found", "Scan_media_file"}},
        {"trailing blank", "scan_media_file ", json{{"path", ""}}, "", {"not found", "scan_media_file "}},
        {"upper case", "SAVE_TO_PHOTOS", json{{"data", bytes_ok}}, "", {"not found", "SAVE_TO_PHOTOS"}},
        {"trailing blank", "save_to_photos ", json::object(), "", {"not found", "save_to_photos "}},
        {"unknown", "open_camera", json::object(), "", {"not found", "open_camera"}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(std::string(test_case.label) + " / " + test_case.name);
        test::ReplyCapture capture;
        router.route(test::page_request(test_case.name, test_case.body, capture));
        const auto reply = capture.only();
        ASSERT_TRUE(reply.has_value());
        // With no error expected, the payload must be JSON null.
        if (test_case.exact_error.empty() && test_case.fragments.empty()) {
            EXPECT_FALSE(reply->is_error()) << reply->error_text();
            EXPECT_EQ(std::get<json>(reply->payload), json(nullptr));
        } else if (!test_case.exact_error.empty()) {
            EXPECT_EQ(test::error_of(reply), test_case.exact_error);
        } else {
            for (const auto& fragment : test_case.fragments) {
                EXPECT_NE(test::error_of(reply).find(fragment), std::string::npos) << test::error_of(reply);
            }
        }
        // Waiting for two replies with a 20 ms limit and still counting one shows that no second
        // answer arrived in that time.
        EXPECT_EQ(capture.wait_for(2, std::chrono::milliseconds(20)), 1U) << "answered more than once";
    }
}

// A request from another window label, from a remote origin and from a foreign page still gets a
// success reply.
TEST_F(AppCommandsTest, OwnCommandsPassNoAccessTestFromAnyWindowOrPage) {
    test::ReplyCapture capture;
    auto request = test::page_request("scan_media_file", json{{"path", "x"}}, capture);
    request.window_label = "other";
    request.origin = shell::PageOrigin::Remote;
    request.page_url = "https://example.invalid/";
    router.route(std::move(request));
    const auto reply = capture.only();
    ASSERT_TRUE(reply.has_value());
    EXPECT_FALSE(reply->is_error()) << reply->error_text();
}

TEST_F(AppCommandsTest, SaveToPhotosAnswersFromAWorkerThread) {
    std::thread::id answered_on;
    test::ReplyCapture capture;
    auto sink = capture.sink();
    // The callback records the thread it runs on before passing the reply on, so answered_on is
    // set by the time capture.only() returns.
    auto request = test::page_request("save_to_photos",
                                      json{{"data", json::array()}, {"fileName", "a"}, {"mimeType", "b"}},
                                      [&answered_on, sink](shell::CommandReply reply) {
                                          answered_on = std::this_thread::get_id();
                                          sink(std::move(reply));
                                      });
    router.route(std::move(request));
    const auto reply = capture.only();
    EXPECT_EQ(test::error_of(reply), "Not supported on this platform");
    // The thread id must be set and must differ from the routing thread, so the reply came from a
    // worker thread.
    EXPECT_NE(answered_on, std::thread::id());
    EXPECT_NE(answered_on, std::this_thread::get_id());
}

// Called directly, handle_app_command returns false for a name it does not know, here one letter
// longer than scan_media_file. It leaves the responder unanswered and the name unchanged.
TEST(AppCommandHandler, DeclinesUnknownNamesWithoutTouchingTheRequest) {
    shell::TaskRuntime tasks{1};
    test::ReplyCapture capture;
    auto request = test::page_request("scan_media_files", json{{"path", ""}}, capture);
    EXPECT_FALSE(host::handle_app_command(request, tasks));
    EXPECT_FALSE(request.responder.answered());
    EXPECT_EQ(request.name, "scan_media_files");
}

}  // namespace
}  // namespace tollen
