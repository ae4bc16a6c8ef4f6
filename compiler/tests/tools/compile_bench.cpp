// Benchmark, not a test: compiles a generated 5,000-line program and prints how long the
// compile took. The compile runs on the window's thread, so it has to stay far below 250 ms.
#include <chrono>
#include <cstdio>
#include <string>

#include "orvane/compile.hpp"

int main() {
    std::string source;
    for (int i = 0; i < 20; ++i)
        source += "var v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    const char* exprs[] = {"v1 + v2 * 3",
                           "(v3 - v4) / (v5 + 1)",
                           "min(v6, max(v7, 9)) mod 7",
                           "abs(v8 - 100) shl 2",
                           "v9 == v10",
                           "clamp(v11, 3, 40) xor 255",
                           "sin(v12) + cos(v13)",
                           "peek(53266) and v14",
                           "not (v15 < v16)",
                           "box_hit(v1, v2, v3, v4, v5, v6, v7, v8)"};
    for (int line = 20; line < 5000; ++line) {
        if (line % 2)
            source += "poke " + std::to_string(49152 + line % 256) + ", ";
        else
            source += "v" + std::to_string(line % 20) + " = ";
        source += std::string(exprs[line % 10]) + "\n";
    }
    orvane::CompileOptions options;
    double best = 1e9;
    std::size_t bytes = 0, messages = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const orvane::CompileResult result =
            orvane::compile_with_path(source, options, std::nullopt);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = ms < best ? ms : best;
        bytes = result.prg.size();
        messages = result.errors.size();
    }
    std::printf("compile of 5000 lines: %.1f ms (best of 5), %zu PRG bytes, %zu messages\n", best,
                bytes, messages);
    return 0;
}
