// Speed of the test machine. Prints the figure; nothing here asserts a time.
#include <chrono>
#include <cstdio>

#include "support.h"

TEST(Benchmark, TenMillionCycles) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // A busy loop with memory, I/O and the system interrupt running, cut off by the budget.
    std::vector<uint8_t> prg = simtest::tass(simtest::basicProgram(R"(
-       inc $d020
        lda $c000,x
        adc #3
        sta $c100,x
        dex
        bne -
        jmp -
)"));
    c64sim::Options opt;
    opt.maxCycles = 10'000'000;
    auto t0 = std::chrono::steady_clock::now();
    c64sim::Result r = c64sim::run(prg, opt);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(r.exit, c64sim::Exit::CycleLimit) << r.message;
    double mhz = double(r.cycles) / seconds / 1e6;
    std::printf("c64sim: %llu cycles in %.3f s = %.1f MHz emulated (%.0f x a PAL C64)\n",
                static_cast<unsigned long long>(r.cycles), seconds, mhz, mhz / 0.985248);
    RecordProperty("emulated_mhz", std::to_string(mhz));
}
