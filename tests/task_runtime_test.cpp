#include "shell/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/patient_wait.hpp"

namespace tollen {
namespace {

using namespace std::chrono_literals;

// A flag that threads set and tests wait for, with a deadline for a hang.
class Signal {
public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }
    bool wait(std::chrono::milliseconds deadline = test::patient_wait) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [this] { return set_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

// Sets its signal when it is destroyed, whether or not the task that holds it ran.
struct DropWitness {
    std::shared_ptr<Signal> dropped;
    ~DropWitness() { dropped->set(); }
};

TEST(TaskRuntime, RunsTasksOnWorkerThreads) {
    Signal ran;
    std::thread::id ran_on;
    {
        shell::TaskRuntime tasks{2};
        tasks.spawn([&] {
            ran_on = std::this_thread::get_id();
            ran.set();
        });
        ASSERT_TRUE(ran.wait());
    }
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(TaskRuntime, ShutdownDropsQueuedTasksUnrunAndLetsTheRunningOneFinish) {
    auto runtime = std::make_unique<shell::TaskRuntime>(1);
    Signal started;
    Signal release;
    std::atomic<bool> running_finished = false;
    runtime->spawn([&] {
        started.set();
        release.wait(30s);
        running_finished = true;
    });
    ASSERT_TRUE(started.wait());

    std::atomic<int> queued_ran = 0;
    std::vector<std::shared_ptr<Signal>> dropped;
    for (int i = 0; i < 3; ++i) {
        auto signal = std::make_shared<Signal>();
        dropped.push_back(signal);
        runtime->spawn([&queued_ran, witness = std::make_shared<DropWitness>(signal)] { ++queued_ran; });
    }
    std::thread shutdown([&runtime] { runtime.reset(); });
    // The queued tasks are dropped while the running one still works; none of them runs afterwards.
    for (const auto& signal : dropped) {
        if (!signal->wait()) {
            ADD_FAILURE() << "a queued task was kept at shutdown";
            break;
        }
    }
    release.set();
    shutdown.join();
    EXPECT_TRUE(running_finished);
    EXPECT_EQ(queued_ran, 0);
}

TEST(TaskRuntime, AnExceptionInATaskDoesNotStopTheWorker) {
    Signal after;
    shell::TaskRuntime tasks{1};
    tasks.spawn([] { throw std::runtime_error("task failure"); });
    tasks.spawn([&after] { after.set(); });
    EXPECT_TRUE(after.wait());
}

}  // namespace
}  // namespace tollen
