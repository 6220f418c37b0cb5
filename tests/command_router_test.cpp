#include "shell/commands/command_router.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "tests/command_capture.hpp"

namespace tollen {
namespace {

using nlohmann::json;
using shell::CommandReply;
using shell::CommandRequest;
using shell::TaskRuntime;

// A stand-in for the OS-information service whose commands misbehave in the ways a real one might.
class UnrulyOsService final : public shell::Service {
public:
    // The cases below reach this service through names of the form "plugin:os|<command>".
    std::string_view name() const override { return "os"; }
    // Each branch ends a request in a different way; returning true tells the router the command
    // was taken, and false that it is unknown.
    bool dispatch(std::string_view command, CommandRequest& request, TaskRuntime& tasks) override {
        if (command == "platform") {  // answers at once
            request.answer(CommandReply::json("linux"));
            return true;
        }
        if (command == "arch") {  // throws before taking the request
            // Throws while the request is still untouched; the first test expects the exception
            // text to come back as the error reply.
            throw std::runtime_error("arch exploded");
        }
        if (command == "version") {  // answers later, from a worker
            // The request is moved into the worker task, so the answer arrives from another thread
            // after dispatch has returned, and the moved-from request left with the router must
            // not send a reply of its own.
            tasks.spawn([taken = std::move(request)]() mutable { taken.answer(CommandReply::text("6.1")); });
            return true;
        }
        if (command == "os_type") {  // takes the request, then forgets it
            // Claims the request but never answers it, so the only reply can come from the request
            // being destroyed, which the test expects to read "ended without an answer".
            return true;
        }
        // Reaching this line means the access check let "locale" through; the test expects a "not
        // found" error rather than "not allowed".
        return false;  // "locale": not known
    }
};

// A stand-in for the file-system service that reports what it was handed.
class RecordingFsService final : public shell::Service {
public:
    std::string_view name() const override { return "fs"; }
    bool dispatch(std::string_view command, CommandRequest& request, TaskRuntime&) override {
        // Echoes the command and the number of grants the router attached, so a test can see which
        // grants allowed the call.
        request.answer(CommandReply::json({{"command", command}, {"grants", request.grants.size()}}));
        return true;
    }
};

class CommandRouterTest : public ::testing::Test {
protected:
    CommandRouterTest() {
        router.add_service(std::make_unique<UnrulyOsService>());
        router.add_service(std::make_unique<RecordingFsService>());
    }

    // Routes `request` with a fresh reply slot and returns its one reply.
    std::optional<CommandReply> call(CommandRequest request) {
        test::ReplyCapture capture;
        auto sink = capture.sink();
        // Replaces whatever responder the request carried, so that its reply reaches this capture.
        request.responder = shell::Responder(request.name, sink);
        router.route(std::move(request));
        auto reply = capture.only();
        // A second, 30 ms wait that must still count one reply catches a handler that answers
        // twice; the short deadline keeps the many cases of the first test quick.
        EXPECT_EQ(capture.wait_for(2, std::chrono::milliseconds(30)), 1U) << "answered more than once";
        return reply;
    }

    std::optional<CommandReply> call(std::string name) {
        // The empty sink is never used, because `call` replaces the responder before routing.
        return call(test::page_request(std::move(name), json::object(), shell::ReplySink{}));
    }

    // Two workers carry the "version" task and any other work a handler spawns.
    TaskRuntime tasks{2};
    // The router checks each request against the program's own grant table, so the expected
    // "allowed" and "not allowed" outcomes below follow that table.
    shell::CommandRouter router{{.access = &test::program_access_authority(),
                                 .app_commands =
                                     [](CommandRequest& request, TaskRuntime&) {
                                         // Returning false leaves a request unhandled, which the
                                         // first test expects to give an error naming the command,
                                         // as with "bare_unknown".
                                         if (request.name == "throwing_own_command") {
                                             throw std::logic_error("own handler exploded");
                                         }
                                         return false;
                                     },
                                 .tasks = &tasks}};
};

TEST_F(CommandRouterTest, EveryRequestIsAnsweredExactlyOnce) {
    struct Case {
        const char* name;
        const char* expected_error;  // fragment; null for a success
    };
    // The access check comes before the service lookup: "plugin:nosuch|thing" is refused as not
    // allowed, while "plugin:tray|new" is allowed but finds no registered service and reports a
    // missing "tray".
    const Case cases[] = {
        {"plugin:os|platform", nullptr},
        {"plugin:os|version", nullptr},
        {"plugin:os|arch", "arch exploded"},
        {"plugin:os|os_type", "ended without an answer"},
        {"plugin:os|locale", "not found"},
        {"plugin:os|hostname", "not allowed"},
        {"plugin:os|family", "not allowed"},
        {"plugin:fs|size", "not allowed"},
        {"plugin:nosuch|thing", "not allowed"},
        {"plugin:", "not allowed"},
        {"plugin:os", "not allowed"},
        {"plugin:tray|new", "tray"},
        {"plugin:opener|open_url", "opener"},
        {"plugin:dialog|save", "dialog"},
        {"throwing_own_command", "own handler exploded"},
        {"bare_unknown", "bare_unknown"},
        {"", "not found"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        const auto reply = call(test_case.name);
        ASSERT_TRUE(reply.has_value());
        if (test_case.expected_error == nullptr) {
            EXPECT_FALSE(reply->is_error()) << reply->error_text();
        } else {
            // Errors are matched by fragment, so wording around the fragment may change freely.
            EXPECT_NE(reply->error_text().find(test_case.expected_error), std::string::npos)
                << reply->error_text();
        }
    }
}

TEST_F(CommandRouterTest, MissingServiceAndNotAllowedAreTold) {
    // Compares the whole text with the messages built by the same helper functions the router
    // uses.
    EXPECT_EQ(test::error_of(call("plugin:tray|new")), shell::missing_service_message("tray"));
    EXPECT_EQ(test::error_of(call("plugin:os|hostname")), shell::not_allowed_message("plugin:os|hostname"));
}

TEST_F(CommandRouterTest, ServiceCommandsNeedTheMainWindowAndAnOwnPage) {
    auto other_window = test::page_request("plugin:os|platform", json::object(), shell::ReplySink{});
    // Both labels are changed, so the refusal holds whichever label the check reads.
    other_window.window_label = "other";
    other_window.webview_label = "other";
    EXPECT_NE(test::error_of(call(std::move(other_window))).find("not allowed"), std::string::npos);

    auto remote = test::page_request("plugin:os|platform", json::object(), shell::ReplySink{});
    // Origin and URL are both switched to a remote page.
    remote.origin = shell::PageOrigin::Remote;
    remote.page_url = "https://example.invalid/index.html";
    EXPECT_NE(test::error_of(call(std::move(remote))).find("not allowed"), std::string::npos);
}

TEST_F(CommandRouterTest, ServicesReceiveTheGrantsThatAllowedTheCall) {
    const auto reply = call("plugin:fs|write_file");
    ASSERT_TRUE(reply.has_value());
    ASSERT_FALSE(reply->is_error()) << reply->error_text();
    // The 9 is the size of `request.grants`, the number of entries in the program's table that
    // allow "plugin:fs|write_file"; it must follow any change to that table.
    EXPECT_EQ(std::get<json>(reply->payload), (json{{"command", "write_file"}, {"grants", 9}}));
}

TEST(Responder, DeliversOnlyTheFirstAnswer) {
    test::ReplyCapture capture;
    shell::Responder responder("cmd", capture.sink());
    EXPECT_TRUE(responder.answer(CommandReply::json(1)));
    // Only the call that delivers returns true; a second answer is refused and not delivered.
    EXPECT_FALSE(responder.answer(CommandReply::json(2)));
    EXPECT_TRUE(responder.answered());
    ASSERT_EQ(capture.count(), 1U);
    EXPECT_EQ(std::get<json>(capture.only()->payload), json(1));
}

TEST(Responder, AnswersAnErrorWhenDroppedOrReplacedUnanswered) {
    test::ReplyCapture capture;
    {
        shell::Responder first("first_cmd", capture.sink());
        // Moving hands the duty to answer to `moved`; `first` must stay silent.
        shell::Responder moved(std::move(first));  // the moved-from one must not answer
        shell::Responder other("second_cmd", capture.sink());
        // The assignment makes `other` answer an error for "second_cmd" before it takes over
        // "first_cmd", which it answers when the block ends: two replies.
        other = std::move(moved);  // "second_cmd" is replaced unanswered
    }
    ASSERT_EQ(capture.wait_for(2), 2U);
    // A short wait for a third reply confirms that the moved-from responders stay silent.
    EXPECT_EQ(capture.wait_for(3, std::chrono::milliseconds(20)), 2U);
}

TEST(Responder, RacingAnswersFromManyThreadsDeliverOne) {
    // Fifty rounds of eight threads make a real race likely.
    for (int round = 0; round < 50; ++round) {
        test::ReplyCapture capture;
        shell::Responder responder("race", capture.sink());
        std::atomic<int> delivered = 0;
        std::vector<std::jthread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&responder, &delivered, i] {
                if (responder.answer(CommandReply::json(i))) {
                    ++delivered;
                }
            });
        }
        // Clearing the vector joins every jthread, so the counts below are read only after all
        // answers were tried.
        threads.clear();
        EXPECT_EQ(delivered.load(), 1);
        EXPECT_EQ(capture.count(), 1U);
    }
}

TEST(TaskRuntime, QueuedRequestsAreAnsweredWhenTheRuntimeStops) {
    test::ReplyCapture capture;
    std::promise<void> release;
    {
        TaskRuntime tasks{1};
        std::promise<void> started;
        // The single worker is kept busy until `release`, so the five tasks spawned next remain
        // queued.
        tasks.spawn([&started, gate = release.get_future()]() mutable {
            started.set_value();
            gate.wait();
        });
        // Waits until the worker really holds the blocking task before queueing the rest.
        started.get_future().wait();
        for (int i = 0; i < 5; ++i) {
            tasks.spawn([request = test::page_request("queued", json::object(), capture)]() mutable {
                request.answer(CommandReply::null());
            });
        }
        release.set_value();
    }
    // Each queued request is answered either by its task running or by the task being dropped when
    // the runtime is destroyed; either way exactly five replies, and no sixth.
    EXPECT_EQ(capture.wait_for(5), 5U);
    EXPECT_EQ(capture.wait_for(6, std::chrono::milliseconds(20)), 5U);
}

TEST(TaskRuntime, AfterStopATaskIsDroppedUnrunAndItsRequestStillAnswered) {
    TaskRuntime tasks{2};
    // The runtime is stopped before any task is spawned, so the next spawn must not run its task.
    tasks.stop();
    test::ReplyCapture capture;
    bool ran = false;
    tasks.spawn([&ran, request = test::page_request("late", json::object(), capture)]() mutable {
        ran = true;
        request.answer(CommandReply::null());
    });
    // A second stop is expected to be harmless.
    tasks.stop();
    EXPECT_FALSE(ran);
    // Dropping the unrun task destroys its captured request, whose responder sends the error.
    EXPECT_NE(test::error_of(capture.only()).find("ended without an answer"), std::string::npos);
}

TEST(TaskRuntime, AThrowingTaskAnswersItsRequestAndTheRuntimeGoesOn) {
    TaskRuntime tasks{1};
    test::ReplyCapture thrown;
    tasks.spawn([request = test::page_request("throws", json::object(), thrown)]() mutable {
        // The throw skips the answer, so the request is destroyed with the task and answers an
        // error.
        throw std::runtime_error("task exploded");
    });
    test::ReplyCapture next;
    tasks.spawn([request = test::page_request("next", json::object(), next)]() mutable {
        request.answer(CommandReply::json("ran"));
    });
    EXPECT_NE(test::error_of(thrown.only()).find("ended without an answer"), std::string::npos);
    // With one worker, "next" runs after the throwing task, showing the worker survived the
    // exception.
    const auto reply = next.only();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(std::get<json>(reply->payload), json("ran"));
}

}  // namespace
}  // namespace tollen
