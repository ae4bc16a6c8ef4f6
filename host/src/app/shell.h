#pragma once
// The native host's frame: start-up, the one window with its web view, the
// page scheme, the command channel and the way the process ends.

#include <filesystem>

namespace quorvel {

struct ShellOptions {
    // Test-only: let Debian's WebKitWebDriver drive the app (--automation).
    bool automation = false;
    // Test-only: print the page's console messages on standard output.
    bool consoleToStdout = false;
    // Test-only: record the addresses handed to the desktop in this file
    // instead of opening them.
    std::filesystem::path openerLog;
    // Test-only: answer every native dialog from this script (see ScriptedDialogs).
    std::filesystem::path dialogScript;
    // The folder of the sample programs and the product manual: "resources"
    // beside the executable, or the folder a test names.
    std::filesystem::path resourceDir;
};

// Runs the application and returns the process exit code: 0 for a normal end,
// 101 when start-up or running fails (the message is already printed then).
int run(const ShellOptions& options);

}  // namespace quorvel
