#include "platform/task_pool.h"

#include <algorithm>
#include <system_error>

namespace quorvel {

TaskPool::TaskPool(Limits limits) : limits_(limits) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < limits_.floor; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
    joinRetired();
}

void TaskPool::submit(std::function<void()> task) {
    joinRetired();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        // every idle thread may already have a task waiting for it
        if (idle_ < queue_.size() && threads_.size() < limits_.maxThreads) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // no thread to spare: the task waits for a busy one to finish
            }
        }
    }
    wake_.notify_one();
}

std::size_t TaskPool::threadCount() {
    joinRetired();
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void TaskPool::joinRetired() {
    std::vector<std::thread> retired;
    {
        std::lock_guard lock(mutex_);
        retired.swap(retired_);
    }
    for (auto& t : retired) t.join();
}

void TaskPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        const bool woken =
            wake_.wait_for(lock, limits_.idleTime, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (!woken) {
            if (threads_.size() <= limits_.floor) continue;
            // idle too long above the floor: hand this thread over for joining
            const auto self = std::find_if(threads_.begin(), threads_.end(), [](const auto& t) {
                return t.get_id() == std::this_thread::get_id();
            });
            if (self == threads_.end()) continue;  // the pool is being taken down
            retired_.push_back(std::move(*self));
            threads_.erase(self);
            return;
        }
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
