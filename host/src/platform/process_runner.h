#pragma once
// Outside programs run to completion: an argument vector (never a shell), an
// empty standard input, standard output and error captured, and always waited
// for. A program that outlives its time limit is killed with everything it
// started and reported as ended by a signal.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

struct ProcessRequest {
    std::filesystem::path program;
    std::vector<std::string> args;  // without the program itself
    std::chrono::milliseconds timeLimit{120'000};
};

struct ProcessResult {
    int spawnError = 0;           // errno when the program could not be started
    std::optional<int> exitCode;  // a normal end
    std::optional<int> signal;    // ended by a signal (also after the time limit)
    bool timedOut = false;        // killed because it ran past the time limit
    std::string out, err;         // everything it wrote, as bytes

    bool started() const { return spawnError == 0; }
    bool succeeded() const { return exitCode && *exitCode == 0; }
};

class ProcessRunner {
  public:
    virtual ~ProcessRunner() = default;
    virtual ProcessResult run(const ProcessRequest& request) = 0;
};

// Runs programs on this machine.
std::shared_ptr<ProcessRunner> makeSystemProcessRunner();

}  // namespace quorvel
