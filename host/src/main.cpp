#include <cstdlib>
#include <cstring>

#include "app/shell.h"

namespace {

// A variable that is set and not empty, else "".
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
    quorvel::ShellOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    }
    // The test seams are read here only; the shell hands them on to the parts they change.
    const char* console = environment("QUORVEL_CONSOLE_STDOUT");
    options.consoleToStdout = options.automation || (*console && std::strcmp(console, "0") != 0);
    options.openerLog = environment("QUORVEL_TEST_OPENER_LOG");
    options.dialogScript = environment("QUORVEL_TEST_DIALOGS");
    return quorvel::run(options);
}
