// Structure arrays, strings indexed as arrays and the 16-bit mouse position, run in the machine
// and compared with the layout and arithmetic the language promises.
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace orvane {
namespace arrays_test {

constexpr std::uint16_t kOut = 0x0340;  // results as words from here, clear of the array area

std::uint16_t ram16(const c64sim::Result& r, std::uint16_t at) {
    return static_cast<std::uint16_t>(r.ram[at] | (r.ram[at + 1] << 8));
}

std::string out(std::size_t k, const std::string& e) {
    return "poke16 " + std::to_string(kOut + 2 * k) + ", " + e + "\n";
}

// Statements that store expressions' values at kOut, kOut+2, ..., with the values expected.
struct Results {
    std::string source;
    std::vector<std::uint16_t> expected;
    void add(const std::string& expr, int value) {
        source += out(expected.size(), expr);
        expected.push_back(static_cast<std::uint16_t>(value));
    }
    void check(const test::MachineRuns& runs) const {
        for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
            for (std::size_t n = 0; n < expected.size(); ++n)
                EXPECT_EQ(ram16(*r, static_cast<std::uint16_t>(kOut + 2 * n)), expected[n])
                    << "result " << n;
    }
};

// The indexes every element access is tried with; the array's last element is added per test.
const std::vector<int> kIndexes = {0, 200, 255, 256, 1000};

// ---------------------------------------------------------------------------------------------
// Structure arrays: elements of {hp: int, x: word} (3 bytes) and {f: float, k: int} (3 bytes)
// written with constant and variable indexes, read back through expressions, and their bytes
// at base + index * size + offset.

struct Field {
    std::uint16_t base, size, offset;
    std::uint16_t at(int index) const {
        return static_cast<std::uint16_t>(base + index * size + offset);
    }
};

TEST(StructureArrays, FieldsOfEveryKindAtEveryIndex) {
    constexpr int kMobs = 1001, kShots = 300;
    const Field hp{0xC000, 3, 0}, x{0xC000, 3, 1};
    const Field f{0xC000 + 3 * kMobs, 3, 0}, k{0xC000 + 3 * kMobs, 3, 2};
    std::string src =
        "type mob\nvar hp: int\nvar x: word\nendtype\n"
        "type shot\nvar f: float\nvar k: int\nendtype\n"
        "var m: mob = array(" +
        std::to_string(kMobs) + ")\nvar s: shot = array(" + std::to_string(kShots) +
        ")\nvar i: word = 0\n";
    std::vector<int> mobs = kIndexes, shots = {0, 200, 255, 256, kShots - 1};
    mobs.push_back(kMobs - 1);
    // Even positions go through a variable index, odd ones through a constant.
    for (std::size_t n = 0; n < mobs.size(); ++n) {
        const std::string at = n % 2 ? std::to_string(mobs[n]) : "i";
        const std::string wv = std::to_string(300 + 7 * mobs[n]);
        src += "i = " + std::to_string(mobs[n]) + "\nm[" + at +
               "].hp = " + std::to_string(mobs[n] % 251) + "\nm[" + at + "].x = " + wv + "\n";
    }
    for (std::size_t n = 0; n < shots.size(); ++n) {
        const std::string at = n % 2 ? std::to_string(shots[n]) : "i";
        src += "i = " + std::to_string(shots[n]) + "\ns[" + at + "].f = 1.5\ns[" + at +
               "].k = " + std::to_string(n + 1) + "\n";
    }
    // Reads through the other kind of index than the write used.
    Results results;
    for (std::size_t n = 0; n < mobs.size(); ++n) {
        const std::string at = n % 2 ? "i" : std::to_string(mobs[n]);
        results.source += "i = " + std::to_string(mobs[n]) + "\n";
        results.add("m[" + at + "].x + 1", 300 + 7 * mobs[n] + 1);
        results.add("m[" + at + "].x > 300", 300 + 7 * mobs[n] > 300 ? 1 : 0);
        results.add("m[" + at + "].hp", mobs[n] % 251);
    }
    for (std::size_t n = 0; n < shots.size(); ++n) {
        const std::string at = n % 2 ? "i" : std::to_string(shots[n]);
        results.source += "i = " + std::to_string(shots[n]) + "\n";
        results.add("s[" + at + "].f + 0.5", 0x0200);
    }
    const auto runs = test::run_in_both_machines(src + results.source);
    results.check(runs);
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        for (int i : mobs) {
            EXPECT_EQ(r->ram[hp.at(i)], i % 251) << "hp of " << i;
            EXPECT_EQ(ram16(*r, x.at(i)), 300 + 7 * i) << "x of " << i;
        }
        for (std::size_t n = 0; n < shots.size(); ++n) {
            EXPECT_EQ(ram16(*r, f.at(shots[n])), 0x0180) << "f of " << shots[n];
            EXPECT_EQ(r->ram[k.at(shots[n])], n + 1) << "k of " << shots[n];
        }
        // Nothing was written between the elements: element 201's bytes are still zero.
        EXPECT_EQ(r->ram[hp.at(201)] | r->ram[x.at(201)] | r->ram[x.at(201) + 1], 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Strings indexed as arrays, through their pointer: a 1100-character literal read and written at
// the same indexes, by constant and by variable; declarations and assignments of strings.

TEST(StringArrays, CharactersAtEveryIndex) {
    constexpr int kLength = 1100;
    std::string text;
    for (int i = 0; i < kLength; ++i) text += static_cast<char>('A' + i % 26);
    std::vector<int> at = kIndexes;
    at.push_back(kLength - 1);
    std::string src = "var s = \"" + text + "\"\nvar i: word = 0\n";
    Results results;
    for (int index : at) {
        results.source += "i = " + std::to_string(index) + "\n";
        // Upper-case letters are the same bytes in PETSCII's upper-case set.
        results.add("s[i]", 'A' + index % 26);
        results.add("s[" + std::to_string(index) + "]", 'A' + index % 26);
    }
    for (std::size_t n = 0; n < at.size(); ++n) {
        const std::string index = std::to_string(at[n]);
        results.source += "i = " + index + "\n" +
                          (n % 2 ? "s[" + index + "]" : std::string("s[i]")) + " = " +
                          std::to_string(48 + n) + "\n";
    }
    for (std::size_t n = 0; n < at.size(); ++n) {
        // The neighbour keeps its letter unless it is one of the written indexes.
        const int neighbour = at[n] + 1 < kLength ? at[n] + 1 : 0;
        int want = 'A' + neighbour % 26;
        for (std::size_t m = 0; m < at.size(); ++m)
            if (at[m] == neighbour) want = static_cast<int>(48 + m);
        results.source += "i = " + std::to_string(at[n]) + "\n";
        results.add("s[i]", static_cast<int>(48 + n));
        results.add("s[" + std::to_string(neighbour) + "]", want);
    }
    results.check(test::run_in_both_machines(src + results.source));
}

TEST(StringArrays, DeclaredAssignedAndCopied) {
    const auto runs = test::run_in_both_machines(
        "var s = \"HELLO\"\nvar t: string = \"AB\"\nvar u: string = s\nprint u;\nprint t;\n"
        "s = \"XY\"\nprint s;\nt = s\nt[1] = 90\nprint s;\nprint u\n" +
        out(0, "u[4]") + out(1, "t[0]"));
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        EXPECT_EQ(r->screenLine(0), "HELLOABXYXZHELLO");
        EXPECT_EQ(ram16(*r, kOut), 'O');
        EXPECT_EQ(ram16(*r, kOut + 2), 'X');
    }
}

// ---------------------------------------------------------------------------------------------
// mouse_x: the 1351's position is 16 bits wherever it is read. The script moves POT X by +40
// eight times, each move while the program waits between two reads; each move is half of the
// difference, so X goes from its start of 152 to 152 + 8 * 20 = 312 ($0138).

TEST(MouseX, ReadsSixteenBitsEverywhere) {
    constexpr int kMoves = 8;
    constexpr std::uint8_t kMarker = 0x1F;  // an unused SID register, logged with its cycle
    std::string src = "var m: word = 0\nvar b = 0\nvar r: word = 0\nm = mouse_x\n";
    for (int k = 1; k <= kMoves; ++k)
        src += "fill 49152, 2000, 0\npoke " + std::to_string(0xD400 + kMarker) + ", " +
               std::to_string(k) + "\nm = mouse_x\n";
    Results results;
    results.add("m", 312);
    results.source += "r = mouse_x + 1\n";
    results.add("r", 313);
    results.source += "b = mouse_x > 300\n";
    results.add("b", 1);
    results.add("mouse_x", 312);
    results.add("mouse_x_hi", 1);
    results.add("mouse_y", 100);
    src += results.source;

    // The position comes from the mouse routine; until the compiler has it, this check waits.
    const CompileResult compiled = compile_with_path(src, {}, std::nullopt);
    for (const std::string& m : errors_of(compiled))
        if (m.find("nq_helper_mouse_read") != std::string::npos)
            GTEST_SKIP() << "the compiler has no mouse routine yet: " << m;

    // A first run with the mouse at rest gives the cycles of the markers; each move then comes
    // halfway through the wait before its marker.
    c64sim::Script script;
    script.potX = 0;
    const auto rest = test::run_in_both_machines(src, script);
    std::vector<std::uint64_t> marks;
    for (const c64sim::SidWrite& w : rest.plain.sidLog)
        if (w.reg == kMarker) marks.push_back(w.cycle);
    ASSERT_EQ(marks.size(), static_cast<std::size_t>(kMoves));
    for (int k = 1; k <= kMoves; ++k) {
        c64sim::Event e;
        e.kind = c64sim::Event::Kind::Pot;
        e.cycle = marks[k - 1] - 10000;
        e.value = static_cast<std::uint8_t>(40 * k);
        e.value2 = 0xFF;
        script.events.push_back(e);
    }
    results.check(test::run_in_both_machines(src, script));
}

}  // namespace arrays_test
}  // namespace orvane
