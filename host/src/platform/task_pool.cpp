#include "platform/task_pool.h"

#include <system_error>

namespace quorvel {

TaskPool::TaskPool(std::size_t idleThreads) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < idleThreads; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void TaskPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        // every idle thread may already have a task waiting for it
        if (idle_ < queue_.size()) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // no thread to spare: the task waits for a busy one to finish
            }
        }
    }
    wake_.notify_one();
}

void TaskPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;  // stopping with nothing left
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            task();
        } catch (...) {
            // a task answers its own failures; nothing may end the worker
        }
        lock.lock();
    }
}

}  // namespace quorvel
