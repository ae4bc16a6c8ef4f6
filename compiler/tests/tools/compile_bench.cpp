// Benchmark, not a test: compiles generated programs of 1,000 and 5,000 lines that fit the machine
// and compile without an error, and prints the fastest and the median of several runs, how much of
// it the listing took, the ratio to the 50 ms the window's thread may give a compile (it runs
// there, so it has to stay far below), and how the time grows from 1,000 lines.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "orvane/compile.hpp"
#include "orvane/outputs.hpp"

namespace {

// `lines` lines: byte expressions on two lines in forty, and the word, fixed-point, array,
// structure, memory and DATA statements in turn on another; the lines between copy, count, poke,
// note or stay blank as most of a program's lines do, so that 5,000 lines fit below the BASIC
// ROM. One line in two hundred begins nested loops that call a SUB and an FN, another is a file,
// REU, map or mouse statement, and from another ten lines install handlers, wait, move a sprite
// and play a note (the zero page holds no more: the drawing program below has the drawing
// statements).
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
    // The lines between: copies, counters, notes and pokes, as most of a program's lines are.
    const std::string light[] = {"v1 = v2\n", "rem the next step\n",  "inc v3\n",
                                 "\n",        "rem poke 53281, v4\n", "rem v5 = v6 + 1\n"};
    // One line in two hundred, one of the file, REU, map and mouse statements in turn.
    const char* devices[] = {"open 2, 8, 2, \"f,s,w\"",
                             "print# 2, \"A\", V",
                             "close 2",
                             "load \"f\", W",
                             "save \"f\", W, W + 300",
                             "reu stash W, 0, W, W",
                             "reu fetch W, V, wK, 300",
                             "map draw V, V + 1",
                             "map set V, 2, V",
                             "map color 3, V, V",
                             "V = map_tile(V, 4) + map_color(V, V)",
                             "V = mouse_x() + mouse_y() + mouse_btn()"};
    source += "map load \"bench.map\"\n";
    ++line;
    for (; line < lines; ++line) {
        if (line % 200 == 25) {
            for (const char* c = devices[(line / 200) % 12]; *c; ++c) {
                if (*c == 'V')
                    source += "v" + std::to_string(line % 10);
                else if (*c == 'W')
                    source += "w" + std::to_string(line % 6);
                else if (*c == 'K')
                    source += std::to_string((line + 1) % 6);
                else
                    source += *c;
            }
            source += "\n";
            continue;
        }
        if (line % 200 == 50) {
            const std::string v = "v" + std::to_string(line % 10);
            source += "for " + v + " = 1 to 3\n  while v8 < 5\n    inc v8\n    call bump(" + v +
                      ")\n  end\n  w1 = twice(" + v + ") + w1\nnext " + v + "\n";
            line += 6;
            continue;
        }
        if (line % 200 == 75) {  // interrupts, timing, sprites and sound
            const std::string v = "v" + std::to_string(line % 10);
            source += "irq tick, " + v + "\ncia_timer w1 + 100, tick\nwait raster " + v +
                      "\ndelay " + v + "\nspeed " + v + "\nsprite 3, w2 + " + v + ", " + v +
                      ", w3\nsprite_frame " + v + ", w4, " + v + "\nsprite on 3\nsound 1, w5, " +
                      v + "\nmusic stop\n";
            line += 9;
            continue;
        }
        if (line % 40 == 0) {
            source += "poke " + std::to_string(49152 + line % 256) + ", " +
                      exprs[(line / 40) % 10] + "\n";
            continue;
        }
        if (line % 40 == 20) {
            source += "v" + std::to_string(line % 10) + " = " + exprs[(line / 40 + 5) % 10] + "\n";
            continue;
        }
        if (line % 40 != 3) {
            source += light[line % 6];
            continue;
        }
        for (const char* c = statements[(line / 40) % 18]; *c; ++c) {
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

// `lines` lines of drawing (140 stay below the bitmap): every drawing statement with byte, word
// and computed coordinates, in loops.
std::string drawing_program(int lines) {
    std::string source = "var x: word = 0\nvar y = 0\nvar r = 0\ngraphics on double\n";
    const char* statements[] = {"line x, y, x + 10, 199 - y",
                                "line xor x, y, 319 - x, y",
                                "rect x, y, x + 20, y + 20",
                                "rect erase 300, y, x, 5",
                                "circle x, y, r",
                                "circle 160, 100, x / 2",
                                "plot x + r, y",
                                "plot erase x, y",
                                "paint x, y",
                                "flip"};
    int line = 4;
    for (; line + 4 <= lines; line += 4) {
        source += "for y = 0 to 199 step 20\n  r = y / 4\n  ";
        source += statements[(line / 4) % 10];
        source += "\nnext y\n";
    }
    return source;
}

// Where the program "is": its map file lies beside it.
std::optional<std::string> g_source_path;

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

// What the window's thread may give a compile.
constexpr double kBudgetMs = 50.0;

// One compile of `lines` lines, the listing timed apart; returns the best time without it.
double measure(int lines, const std::string& source, const char* what = "") {
    constexpr int kRuns = 15;
    orvane::CompileOptions options;
    orvane::CompileResult result;
    const Timing whole = time_runs(
        kRuns, [&] { result = orvane::compile_with_path(source, options, g_source_path); });
    const Timing listing =
        time_runs(kRuns, [&] { (void)orvane::asm_listing::generate(result.map, std::nullopt); });
    std::printf(
        "compile of %d lines%s: %.1f ms min, %.1f ms median (%.2f x the 50 ms budget), of which "
        "the listing %.1f ms: %.1f ms without it; %zu PRG bytes, %zu messages\n",
        lines, what, whole.best, whole.median, whole.median / kBudgetMs, listing.best,
        whole.best - listing.best, result.prg.size(), result.messages.size());
    for (std::size_t i = 0; i < result.messages.size() && i < 3; ++i)
        std::printf("  %s\n", orvane::to_text(result.messages[i]).c_str());
    return whole.best - listing.best;
}

}  // namespace

int main() {
    // A 64 x 32 map with colours in the compiler's own format, in a folder of its own.
    const auto dir =
        std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::string map = std::string("NQMP") + '\x01' + '\x01' + '\x40' + '\0' + '\x20' + '\0' +
                          std::string(3, '\0') + std::string(64 * 32 * 2, '\x05');
        std::ofstream(dir / "bench.map", std::ios::binary) << map;
    }
    g_source_path = (dir / "bench.nq").string();
    const double large = measure(5000, program(5000));
    const double small = measure(1000, program(1000));
    measure(140, drawing_program(140), " of drawing");
    std::printf(
        "5,000 lines take %.1f times as long as 1,000 without the listing (5.0 is linear)\n",
        large / small);
    std::filesystem::remove_all(dir);
    return 0;
}
