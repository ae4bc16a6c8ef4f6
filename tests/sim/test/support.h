// Helpers for the test machine's tests: assemble with the reference assemblers and run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "c64sim/machine.h"

namespace simtest {

// Path of a reference tool, or "" when it is not installed.
std::string tool(const char* configured);

// Skips the current test, saying which tool is missing.
#define REQUIRE_TOOL(path, name)                                                            \
    do {                                                                                    \
        if (simtest::tool(path).empty())                                                    \
            GTEST_SKIP() << name << " is not installed (scripts/install-deps installs it)"; \
    } while (0)

struct Output {
    int status = -1;
    std::string out;  // stdout and stderr together
};

// Runs a shell command line and collects what it prints.
Output shell(const std::string& command);

// A fresh temporary directory, removed when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

void writeFile(const std::string& path, const std::string& text);
std::vector<uint8_t> readFile(const std::string& path);

// Assembles 64tass source into a PRG file (load address first). Fails the test on errors.
std::vector<uint8_t> tass(const std::string& source);

// 64tass source of a program at $0801 with a "10 SYS" start line; `body` starts right after.
std::string basicProgram(const std::string& body);

// 64tass body: reads a line with CHRIN into $C000 up to and with its RETURN.
inline constexpr const char* kReadLineToC000 = R"(
        ldy #0
-       jsr $ffcf
        sta $c000,y
        iny
        cmp #$0d
        bne -
        rts
)";

// A key script: `ahead` typed before the program starts and `late` typed at cycle `at`,
// while the program already waits for it.
c64sim::Script typedKeys(const std::string& ahead, uint64_t at, const std::string& late);

// Assembles basicProgram(body) with 64tass and runs it.
c64sim::Result runTass(const std::string& body, const c64sim::Options& options = {},
                       const c64sim::Script& script = {});

}  // namespace simtest
