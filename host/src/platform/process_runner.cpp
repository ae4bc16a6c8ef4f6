/*
 * Runs a program to its end or its time limit and collects what it prints. Two pipes carry
 * standard output and error; the parent polls both until each reports its end or the deadline
 * passes, then waits for the program and turns its status into an exit code or a signal. A program
 * that could not be started is reported through spawnError instead.
 */
#include "platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace quorvel {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    // May be called more than once: the descriptor is set to -1, so the destructor does not close
    // it again.
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

bool makePipe(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    // Close-on-exec keeps the pipe ends out of the started program, except for the copies made on
    // 1 and 2 below, which do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    return true;
}

class SystemProcessRunner final : public ProcessRunner {
  public:
    ProcessResult run(const ProcessRequest& request) override {
        ProcessResult result;
        Fd outRead, outWrite, errRead, errWrite;
        if (!makePipe(outRead, outWrite) || !makePipe(errRead, errWrite)) {
            result.spawnError = errno;
            return result;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is empty, so a program that reads it gets the end of file instead of
        // waiting.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
        posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // a group of its own, so that a program killed at its time limit takes
        // what it started with it and nothing keeps our pipes open
        posix_spawnattr_setpgroup(&attr, 0);
        // A blocked or ignored signal is inherited by a started program, so the mask is emptied
        // and SIGPIPE set back to its default.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(
            &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::vector<std::string> argStrings;
        argStrings.push_back(request.program.string());
        argStrings.insert(argStrings.end(), request.args.begin(), request.args.end());
        std::vector<char*> argv;
        // Pointers are taken only once argStrings is complete, since growing it could move the
        // strings.
        for (auto& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);

        pid_t pid = 0;
        const int rc =
            ::posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        // The parent's write ends must go before reading: while one is open, its pipe never
        // reports the end.
        outWrite.reset();
        errWrite.reset();
        // posix_spawn returns the error number itself and does not set errno for it.
        if (rc != 0) {
            result.spawnError = rc;
            return result;
        }

        const auto deadline = std::chrono::steady_clock::now() + request.timeLimit;
        pollfd fds[2] = {{outRead.fd, POLLIN, 0}, {errRead.fd, POLLIN, 0}};
        std::string* sinks[2] = {&result.out, &result.err};
        int open = 2;
        while (open > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                result.timedOut = true;
                ::kill(-pid, SIGKILL);
                break;
            }
            // Waits a second at most, then works out the time left again: with 2500 ms left it
            // waits 1000, with 300 left 300. The cap also keeps the value within an int.
            const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (n < 0 && errno != EINTR) break;
            for (int i = 0; i < 2; ++i) {
                // A hang-up is read as well, so bytes still in the pipe are collected before read
                // returns 0.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
                if (got > 0) {
                    sinks[i]->append(buf, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    // poll skips negative descriptors, so the other pipe keeps its index and its
                    // sink.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // what the program started may still run; it goes with the program
        if (result.timedOut) ::kill(-pid, SIGKILL);
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        // A timeout wins over the status: a program that exits with 0 just before the kill is
        // still reported with SIGKILL and no exit code.
        if (result.timedOut) {
            result.exitCode.reset();
            if (!result.signal) result.signal = SIGKILL;
        }
        return result;
    }
};

}  // namespace

std::shared_ptr<ProcessRunner> makeSystemProcessRunner() {
    return std::make_shared<SystemProcessRunner>();
}

}  // namespace quorvel
