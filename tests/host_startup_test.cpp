#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "shell/shell.hpp"
#include "src/startup.hpp"

namespace tollen::host {
namespace {

TEST(ContextThread, BuildsTheRecordOnItsOwnNamedThreadWithAnEightMebibyteStack) {
    std::string thread_name;
    std::size_t stack_size = 0;
    bool on_main_thread = true;
    const pthread_t main_thread = pthread_self();
    StartupSeams seams;
    seams.build_context = [&] {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread_name = name;
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        on_main_thread = pthread_equal(pthread_self(), main_thread) != 0;
        return context::context_thread_body();
    };

    const auto record = build_context_on_thread(seams);

    ASSERT_TRUE(record.has_value()) << record.error();
    EXPECT_EQ(thread_name, "context-builder");
    EXPECT_EQ(stack_size, 8'388'608u);
    EXPECT_FALSE(on_main_thread);
    EXPECT_EQ(record->configuration.product_name, "Tollen");
    EXPECT_NE(record->web_assets, nullptr);
}

TEST(ContextThread, FailuresEndTheThreadWithAReportAndNoRecord) {
    struct Case {
        const char* name;
        std::function<context::ApplicationContext()> body;
        const char* report;
    };
    const Case cases[] = {
        {"standard exception",
         []() -> context::ApplicationContext { throw std::runtime_error("the version does not parse"); },
         "thread 'context-builder' failed: the version does not parse\n"},
        {"other exception", []() -> context::ApplicationContext { throw 42; },
         "thread 'context-builder' failed: unknown exception\n"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        StartupSeams seams;
        seams.build_context = test_case.body;
        testing::internal::CaptureStderr();
        const auto record = build_context_on_thread(seams);
        const std::string report = testing::internal::GetCapturedStderr();

        ASSERT_FALSE(record.has_value());
        EXPECT_EQ(record.error(), "the application context failed during creation");
        EXPECT_EQ(report, test_case.report);
    }
}

TEST(ContextThread, ARefusedThreadNeverRunsTheBuilder) {
    std::atomic<bool> ran = false;
    StartupSeams seams;
    seams.build_context = [&] {
        ran = true;
        return context::context_thread_body();
    };
    std::size_t requested_stack = 0;
    seams.create_thread = [&](pthread_t*, const pthread_attr_t* attributes, void* (*)(void*), void*) {
        pthread_attr_getstacksize(attributes, &requested_stack);
        return EAGAIN;
    };

    const auto record = build_context_on_thread(seams);

    ASSERT_FALSE(record.has_value());
    EXPECT_EQ(record.error(), "unable to create thread with 8MiB stack: Resource temporarily unavailable");
    EXPECT_EQ(requested_stack, 8'388'608u);
    EXPECT_FALSE(ran);
}

// A platform that the system refuses at the first step, by throwing as the standard library does when a
// thread or a random source cannot be had.
class RefusedBackend final : public shell::Backend {
public:
    std::expected<void, shell::ShellError> create_event_loop() override {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no event loop");
    }
    std::shared_ptr<shell::DialogProvider> dialog_provider() override { return nullptr; }
    std::expected<int, shell::ShellError> run(const shell::PageSetup&) override { return 0; }
};

TEST(RunWith, AShellThatThrowsWhileItIsBuiltEndsStartUpWithStatus101AndItsReport) {
    StartupSeams seams;
    seams.make_backend = [] { return std::make_unique<RefusedBackend>(); };
    testing::internal::CaptureStderr();
    const int status = run_with(seams);
    const std::string report = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 101);
    EXPECT_EQ(report,
              "error while running the application: no event loop: Resource temporarily unavailable\n");
}

}  // namespace
}  // namespace tollen::host
