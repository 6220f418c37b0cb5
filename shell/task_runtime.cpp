/*
 * Runs queued tasks on a fixed set of worker threads that share one mutex-guarded queue and one
 * condition variable. Stopping sets the flag, takes the queue out under the lock and joins every
 * worker.
 */
#include "shell/task_runtime.hpp"

#include <exception>
#include <iostream>
#include <utility>

namespace tollen::shell {

TaskRuntime::TaskRuntime(std::size_t worker_count) {
    // A pool of zero threads would never run a task, so it gets one worker.
    if (worker_count == 0) {
        worker_count = 1;
    }
    workers_.reserve(worker_count);
    for (std::size_t i = 0; i < worker_count; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

TaskRuntime::~TaskRuntime() {
    stop();
}

void TaskRuntime::stop() {
    std::deque<Task> unrun;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // With the queue taken out under the lock, each waking worker finds it empty and returns
        // after its current task.
        unrun.swap(queue_);
    }
    wake_.notify_all();
    for (auto& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    // `unrun` is destroyed here, after the workers: queued requests answer through their responders.
}

void TaskRuntime::spawn(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.push_back(std::move(task));
            // Leaves `task` surely empty, so nothing is destroyed at the end of a successful
            // queue.
            task = nullptr;
        }
    }
    wake_.notify_one();
    // When stopping, `task` is dropped here, outside the lock.
}

void TaskRuntime::work() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Empty here only once stopping, since stop takes the queue and spawn then queues
            // nothing.
            if (queue_.empty()) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Catching keeps one failing task from ending its worker thread and, with it, the process.
        try {
            task();
        } catch (const std::exception& error) {
            std::cerr << "tollen: a task failed: " << error.what() << '\n';
        } catch (...) {
            std::cerr << "tollen: a task failed\n";
        }
    }
}

}  // namespace tollen::shell
