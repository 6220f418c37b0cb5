#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tollen::shell {

// A small pool of worker threads on which asynchronous commands run, so that the main thread, the window
// and the page stay responsive while a command waits. A task answers its request from its worker thread
// (or hands the request on to whatever completes it); it never runs on the caller's thread.
class TaskRuntime {
public:
    using Task = std::move_only_function<void()>;

    explicit TaskRuntime(std::size_t worker_count = 4);
    // Stops as `stop` does.
    ~TaskRuntime();
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

    // Queues a task; it runs on a worker as soon as one is free. An exception escaping the task is
    // caught and noted on standard error; the task object is destroyed either way.
    void spawn(Task task);

    // Stops taking tasks, lets running tasks finish and destroys the queued ones unrun: a queued
    // command's request is then answered by its responder with the unanswered error. Returns when every
    // worker has ended; later calls do nothing.
    void stop();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::vector<std::jthread> workers_;
};

}  // namespace tollen::shell
