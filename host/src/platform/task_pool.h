#pragma once
// Threads for the commands that wait: on dialogs, files, programs, the network.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

// A pool that grows by one thread whenever work arrives and every thread is
// busy, so a task waiting for a dialog never holds up another task.
class TaskPool {
  public:
    explicit TaskPool(std::size_t idleThreads = 2);
    ~TaskPool();  // finishes the queued work, then joins
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void submit(std::function<void()> task);

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace quorvel
