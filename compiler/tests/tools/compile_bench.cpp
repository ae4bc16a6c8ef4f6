// Benchmark, not a test: compiles a generated 5,000-line program and prints how long the
// compile took and how much of it the listing took, and how the time grows from 1,000 lines. The
// compile runs on the window's thread, so it has to stay far below 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "orvane/compile.hpp"
#include "orvane/outputs.hpp"

namespace {

// 5,000 lines: byte expressions, and the word, fixed-point, array, structure, memory and DATA
// statements, each kind on every twentieth line; every hundredth line begins nested loops that
// call a SUB and an FN, and another ten lines install handlers, wait, move a sprite and play a
// note.
std::string program(int lines) {
    std::string source =
        "type mob\nvar hp: int\nvar x: word\nvar f: float\nendtype\n"
        "var m: mob = array(100)\nvar a = array(300)\nvar wa = array_word(200)\n"
        "var s = \"HELLO\"\ndata 1, 2, 3, 4, 5, 6, 7, 8\n";
    source += "sub bump(n)\n  v9 = v9 + n\nend\nfn twice(n): word\n  return n * 2\nend\n";
    source += "sub tick()\n  poke 53280, peek(53266) + 1\n  irq_exit\nend\n";
    int line = 20;
    for (int i = 0; i < 10; ++i, ++line)
        source += "var v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    for (int i = 0; i < 6; ++i, line += 2) {
        source += "var w" + std::to_string(i) + ": word = " + std::to_string(1000 + i) + "\n";
        source += "var f" + std::to_string(i) + ": float = 1.5\n";
    }
    const char* exprs[] = {"v1 + v2 * 3",
                           "(v3 - v4) / (v5 + 1)",
                           "min(v6, max(v7, 9)) mod 7",
                           "abs(v8 - 100) shl 2",
                           "v9 == v0",
                           "clamp(v1, 3, 40) xor 255",
                           "sin(v2) + cos(v3)",
                           "peek(53266) and v4",
                           "not (v5 < v6)",
                           "box_hit(v1, v2, v3, v4, v5, v6, v7, v8)"};
    // The statements of the other lines; V, W, F and K stand for a byte, word and float
    // variable and the next word's number, which change from line to line.
    const char* statements[] = {"W = W + wK",
                                "W = W * 300 + V",
                                "W = wK / V - W mod 7",
                                "F = F + 1.5",
                                "F = F * 1.25 - 0.5",
                                "wa[V] = W + 1",
                                "a[W and 255] = V",
                                "m[V].x = W shl 2",
                                "m[V].f = F",
                                "V = wa[V] > 300 or m[3].hp",
                                "poke16 49408, W + m[V].x",
                                "fill 49664, W, V",
                                "memcopy W, 49920, 256",
                                "read V",
                                "inc W",
                                "dec F",
                                "s[V] = 65",
                                "data K, 7"};
    for (; line < lines; ++line) {
        if (line % 100 == 50) {
            const std::string v = "v" + std::to_string(line % 10);
            source += "for " + v + " = 1 to 3\n  while v8 < 5\n    inc v8\n    call bump(" + v +
                      ")\n  end\n  w1 = twice(" + v + ") + w1\nnext " + v + "\n";
            line += 6;
            continue;
        }
        if (line % 100 == 75) {
            // Interrupts, timing, sprites and sound.
            const std::string v = "v" + std::to_string(line % 10);
            source += "irq tick, " + v + "\ncia_timer w1 + 100, tick\nwait raster " + v +
                      "\ndelay " + v + "\nspeed " + v + "\nsprite 3, w2 + " + v + ", " + v +
                      ", w3\nsprite_frame " + v + ", w4, " + v + "\nsprite on 3\nsound 1, w5, " +
                      v + "\nmusic stop\n";
            line += 9;
            continue;
        }
        if (line % 20 == 0) {
            source += "poke " + std::to_string(49152 + line % 256) + ", " + exprs[line % 10] + "\n";
            continue;
        }
        if (line % 20 == 1) {
            source += "v" + std::to_string(line % 10) + " = " + exprs[line % 10] + "\n";
            continue;
        }
        for (const char* c = statements[line % 20 - 2]; *c; ++c) {
            switch (*c) {
                case 'V':
                    source += "v" + std::to_string(line % 10);
                    break;
                case 'W':
                    source += "w" + std::to_string(line % 6);
                    break;
                case 'F':
                    source += "f" + std::to_string(line % 6);
                    break;
                case 'K':
                    source += std::to_string((line + 1) % 6);
                    break;
                default:
                    source += *c;
            }
        }
        source += "\n";
    }
    return source;
}

// The fastest and the median of `runs` runs, in ms: the fastest is the work itself, the median
// shows what a loaded machine adds.
struct Timing {
    double best;
    double median;
};

template <class F>
Timing time_runs(int runs, F&& f) {
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        f();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// One compile of `lines` lines, the listing timed apart; returns the best time without it.
double measure(int lines) {
    constexpr int kRuns = 15;
    const std::string source = program(lines);
    orvane::CompileOptions options;
    orvane::CompileResult result;
    const Timing whole = time_runs(
        kRuns, [&] { result = orvane::compile_with_path(source, options, std::nullopt); });
    const Timing listing =
        time_runs(kRuns, [&] { (void)orvane::asm_listing::generate(result.map, std::nullopt); });
    std::printf(
        "compile of %d lines: %.1f ms best (median %.1f), of which the listing %.1f ms: %.1f ms "
        "without it; %zu PRG bytes, %zu messages\n",
        lines, whole.best, whole.median, listing.best, whole.best - listing.best, result.prg.size(),
        result.errors.size());
    for (std::size_t i = 0; i < result.errors.size() && i < 3; ++i)
        std::printf("  %s\n", result.errors[i].c_str());
    return whole.best - listing.best;
}

}  // namespace

// The 5,000 lines make more code than 64 KiB hold, so that compile has no image and no
// listing; the listing is measured on the first 1,000 lines, which fit.
int main() {
    const double large = measure(5000);
    const double small = measure(1000);
    std::printf(
        "5,000 lines take %.1f times as long as 1,000 without the listing (5.0 is linear)\n",
        large / small);
    return 0;
}
