#pragma once
// Runs work on the GTK main thread from any thread.

#include <functional>

namespace quorvel {

class MainThread {
  public:
    virtual ~MainThread() = default;
    // Runs `work` on the main thread: at once when called there, else soon.
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace quorvel
