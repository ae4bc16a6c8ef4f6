#include <cstdlib>
#include <cstring>

#include "app/shell.h"

int main(int argc, char** argv) {
    quorvel::ShellOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    }
    const char* console = std::getenv("QUORVEL_CONSOLE_STDOUT");
    options.consoleToStdout =
        options.automation || (console && *console && std::strcmp(console, "0") != 0);
    return quorvel::run(options);
}
