#pragma once
// Outside programs that run on their own, such as the emulator and the
// debugger: started from an argument vector (never through a shell), with
// standard input, output and error on /dev/null, no descriptor of the host
// beyond those three, and a session of their own. The host does not wait for
// them, but a watcher reaps each one when it ends, so none is left a zombie.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

struct DetachedRequest {
    std::filesystem::path program;
    std::vector<std::string> args;  // without the program itself
    // Variables set on top of the host's environment (the host's own values
    // handed on by name); the rest of the environment is the host's.
    std::vector<std::pair<std::string, std::string>> environment;
};

// Starts the program; the answer is the errno of a failed start, or 0.
int startDetached(const DetachedRequest& request);

// The variables the desktop session needs, each only when the host has it set.
std::vector<std::pair<std::string, std::string>> desktopSessionVariables();

}  // namespace quorvel
