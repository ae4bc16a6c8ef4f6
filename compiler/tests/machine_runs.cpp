#include "machine_runs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "test_support.hpp"

namespace orvane::test {

namespace {

std::filesystem::path fresh_dir() {
    static std::atomic<int> counter{0};
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvane-irq-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

InterruptRuns run_with_interrupts(std::string_view source, const c64sim::Script& script,
                                  const std::map<std::string, Bytes>& files,
                                  std::uint64_t max_cycles) {
    const auto dir = fresh_dir();
    for (const auto& [name, bytes] : files)
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    InterruptRuns runs;
    runs.compiled = compile_with_path(source, {}, (dir / "program.nq").string());
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(errors_of(runs.compiled).empty()) << source << "\n"
                                                  << errors_of(runs.compiled).front();
    if (errors_of(runs.compiled).empty() && acme_installed())
        expect_reassembles(runs.compiled.map, runs.compiled.asm_text,
                           std::string(source.substr(0, 200)));
    c64sim::Options options;
    options.keysThroughInterrupt = true;
    options.maxCycles = max_cycles;
    runs.plain = c64sim::run(runs.compiled.prg, options, script);
    options.hostileKernal = true;
    runs.hostile = c64sim::run(runs.compiled.prg, options, script);
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
        EXPECT_EQ(r->exit, c64sim::Exit::Returned) << source << "\n" << r->message;
    return runs;
}

Bytes counting_tune() {
    if (!acme_installed()) return {};
    const std::string source = R"(* = 0
!text "PSID"
!be16 2, $7c, 0, init, play, 1, 1
!be32 0
!fill 96, 0
!be16 0
!byte 0, 0
!be16 0
!word $3000
!pseudopc $3000 {
init    sta $c000
        lda #0
        sta $c001
        sta $c002
        rts
play    inc $c001
        bne +
        inc $c002
+       rts
}
)";
    std::string error;
    auto bytes = acme_assemble(source, &error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(Bytes{});
}

}  // namespace orvane::test
