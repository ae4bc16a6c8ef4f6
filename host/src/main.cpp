#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/shell.h"

namespace {

// A variable that is set and not empty, else "".
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The resource folder: the one a test names, else "resources" beside the
// executable; empty when the executable's own path cannot be read.
std::filesystem::path resourceFolder() {
    const char* named = environment("QUORVEL_RESOURCE_DIR");
    if (*named) return named;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path() / "resources";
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
    options.resourceDir = resourceFolder();
    return quorvel::run(options);
}
