// Benchmark, not a test: every code-quality pair built by our compiler and by cc65
// (`cl65 -t c64 -O`), run in the test machine; prints the cycles of the measured part and the
// PRG sizes side by side, with our figure as a ratio of cc65's (below 1 is better). Then the
// speeds of the drawing routines: cycles between the markers of small programs, per unit.
#include <cstdio>
#include <string>

#include "orvane/compile.hpp"
#include "quality_pairs.hpp"

namespace {

// Each program: its set-up, the measured statements, and the units they draw.
struct RoutineSpeed {
    const char* name;
    std::string setup, measured;
    double units;
};

int print_routine_speeds() {
    std::string plots;
    for (int i = 0; i < 100; ++i)
        plots += "plot " + std::to_string(i * 3) + ", " + std::to_string(i * 2) + "\n";
    const RoutineSpeed speeds[] = {
        {"cycles per plot", "", plots, 100},
        {"cycles per line pixel", "", "line 0, 0, 319, 199\nline 0, 199, 319, 0\n", 640},
        {"circle of radius 90", "", "circle 160, 100, 90\n", 1},
        {"gcls", "graphics on\n", "gcls\n", 1},
        {"paint 100 x 100", "rect 10, 10, 111, 111\n", "paint 50, 50\n", 1},
        {"paint the screen", "", "paint 160, 100\n", 1},
    };
    std::printf("\n%-24s %10s\n", "routine", "cycles");
    int failures = 0;
    for (const RoutineSpeed& s : speeds) {
        orvane::CompileOptions options;
        options.basic_start_line = true;
        const orvane::CompileResult r = orvane::compile_with_path(
            s.setup + "poke 54303, 1\n" + s.measured + "poke 54303, 2\n", options, std::nullopt);
        const auto m =
            r.messages.empty() ? orvane::quality::measure(r.prg) : orvane::quality::Measured{};
        if (!m.cycles) {
            std::printf("%-24s not measured\n", s.name);
            ++failures;
            continue;
        }
        std::printf("%-24s %10.0f\n", s.name, static_cast<double>(*m.cycles) / s.units);
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : ORVANE_QUALITY_PAIRS;
    if (!orvane::quality::tool_installed("cl65")) {
        std::printf("cl65 is not installed: nothing to compare with\n");
        return 1;
    }
    std::printf("%-16s %10s %10s %7s %9s %9s %7s\n", "pair", "cycles", "cc65", "ratio", "bytes",
                "cc65", "ratio");
    int failures = 0;
    for (const orvane::quality::LoadedPair& loaded : orvane::quality::load_pairs(dir)) {
        const orvane::quality::Pair& pair = loaded.pair;
        const orvane::quality::Build ours = orvane::quality::build_orvane(pair);
        const orvane::quality::Build theirs = orvane::quality::build_cc65(pair, dir);
        const std::string& error = !loaded.error.empty() ? loaded.error
                                   : !ours.error.empty() ? ours.error
                                                         : theirs.error;
        if (!error.empty()) {
            std::printf("%-16s not built: %s\n", pair.name.c_str(), error.c_str());
            ++failures;
            continue;
        }
        const auto a = orvane::quality::measure(ours.prg);
        const auto b = orvane::quality::measure(theirs.prg);
        if (!a.cycles || !b.cycles) {
            std::printf("%-16s markers not reached (%s / %s)\n", pair.name.c_str(),
                        a.run.message.c_str(), b.run.message.c_str());
            ++failures;
            continue;
        }
        std::printf("%-16s %10llu %10llu %7.2f %9zu %9zu %7.2f\n", pair.name.c_str(),
                    static_cast<unsigned long long>(*a.cycles),
                    static_cast<unsigned long long>(*b.cycles),
                    static_cast<double>(*a.cycles) / static_cast<double>(*b.cycles),
                    ours.prg.size(), theirs.prg.size(),
                    static_cast<double>(ours.prg.size()) / static_cast<double>(theirs.prg.size()));
    }
    failures += print_routine_speeds();
    return failures == 0 ? 0 : 1;
}
