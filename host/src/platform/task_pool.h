#pragma once
// Threads for the commands that wait: on dialogs, files, programs, the network.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

// A pool that grows by one thread whenever work arrives and every thread is
// busy, so a task waiting for a dialog never holds up another task. It grows
// to at most `maxThreads` (further work then waits for a thread to come free),
// and a thread left idle for `idleTime` ends while more than `floor` remain.
class TaskPool {
  public:
    struct Limits {
        std::size_t floor = 2;
        std::size_t maxThreads = 64;
        std::chrono::milliseconds idleTime{5000};
    };

    TaskPool() : TaskPool(Limits{}) {}
    explicit TaskPool(Limits limits);
    ~TaskPool();  // finishes the queued work, then joins
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void submit(std::function<void()> task);

    // Threads alive now, idle ones included.
    std::size_t threadCount();

  private:
    void work();
    void joinRetired();

    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::vector<std::thread> retired_;  // ended, to be joined by someone else
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace quorvel
