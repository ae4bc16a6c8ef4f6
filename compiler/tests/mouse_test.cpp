// The 1351 mouse run in the test machine: scripted POT walks against a model of the decoding,
// the buttons, the routine's size and the reads the program scan must find.
#include <set>

#include "program_runs.hpp"

namespace orvane::test {
namespace mouse_test {

// The decoding: the first call sets (152, 100); later calls measure the 7-bit POT difference
// and move by half of it, ignoring 0 and +1 to the right and -1 to the left (the older
// reading is kept then). X is 16 bits, Y 8 bits and inverted.
struct MouseModel {
    int x = 0;  // 16 bits
    int y = 0;  // 8 bits
    int prev_x = 0, prev_y = 0;
    bool started = false;

    static int half(int d) {  // d: 7-bit difference; none when it does not count
        if (d < 0x40) return d >> 1;
        if ((d | 0xC0) == 0xFF) return 0;
        return static_cast<std::int8_t>(((d | 0xC0) >> 1) | 0x80);
    }
    void read(int pot_x, int pot_y) {
        if (!started) {
            started = true;
            x = 0x98, y = 0x64, prev_x = pot_x, prev_y = pot_y;
            return;
        }
        for (int pass = 0; pass < 2; ++pass) {
            if (const int h = half((pot_x - prev_x) & 0x7F)) {
                x = (x + h) & 0xFFFF;
                prev_x = pot_x;
            }
            if (const int h = half((pot_y - prev_y) & 0x7F)) {
                y = (y - h) & 0xFF;
                prev_y = pot_y;
            }
        }
    }
};

constexpr long kFrame = 63 * 312;

// The program reads the mouse when the raster counter's low byte is 8 (lines 8 and 264, twice a
// frame) and writes X low, X high and Y and the POT readings of that moment to $C000 + 5 * i.
// The script changes the POT values between the reads, far from them.
const std::string kWalkProgram =
    "var i: word = 0\nwhile i < 100\n"
    "while peek($D012) != 8\nend\n"
    "poke $C000 + i, mouse_x()\npoke $C001 + i, mouse_x_hi()\npoke $C002 + i, mouse_y()\n"
    "poke $C003 + i, peek($D419)\npoke $C004 + i, peek($D41A)\n"
    "i = i + 5\nend\n";

TEST(Mouse, PotWalkMatchesTheDecoding) {
    // X: steps of 0 and +1 (ignored), +2, -1 (ignored), then +31 a read until X passes 255,
    // and -31 a read until it is below 0; Y rises and falls.
    const int x_steps[] = {0,  1,   1,   0,   -1,  -18, 62,  62,  62,  62,
                           62, -62, -62, -62, -62, -62, -62, -62, -62, -62};
    const int y_steps[] = {0, 10, 1, -1, -20, 40, 0, 0, 5, 5, 0, -3, 0, 0, 0, 0, 0, 0, 0, 0};
    c64sim::Script script;
    script.potX = 0x40;
    script.potY = 0x80;
    int px = 0x40, py = 0x80;
    for (int k = 0; k < 20; ++k) {
        px = (px + x_steps[k]) & 0xFF, py = (py + y_steps[k]) & 0xFF;
        c64sim::Event e;
        e.cycle = static_cast<std::uint64_t>(k / 2 * kFrame + (k % 2 ? 18800 : 8568));
        e.kind = c64sim::Event::Kind::Pot;
        e.value = static_cast<std::uint8_t>(px);
        e.value2 = static_cast<std::uint8_t>(py);
        script.events.push_back(e);
    }
    const auto runs = run_program(kWalkProgram, {}, script);
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        MouseModel model;
        std::set<int> seen;
        for (int i = 0; i < 100; i += 5) {
            const int pot_x = r->ram[0xC003 + i], pot_y = r->ram[0xC004 + i];
            seen.insert(pot_x);
            model.read(pot_x, pot_y);
            const std::string at = "read " + std::to_string(i / 5);
            ASSERT_EQ(r->ram[0xC000 + i], model.x & 0xFF) << at;
            ASSERT_EQ(r->ram[0xC001 + i], model.x >> 8) << at;
            ASSERT_EQ(r->ram[0xC002 + i], model.y) << at;
            if (i == 0) {
                EXPECT_EQ(r->ram[0xC000], 0x98);
                EXPECT_EQ(r->ram[0xC002], 0x64);
            }
        }
        EXPECT_GE(seen.size(), 12u);         // the walk was read, not one value over and over
        EXPECT_EQ(r->cia1[0] & 0xC0, 0x40);  // port 1's POT lines stay connected
    }
}

TEST(Mouse, Buttons) {
    struct Case {
        std::uint8_t joystick;
        int expected;
    };
    for (const Case c : {Case{0, 0}, Case{c64sim::JoyFire, 1}, Case{c64sim::JoyUp, 2},
                         Case{c64sim::JoyFire | c64sim::JoyUp, 3}}) {
        c64sim::Script script;
        script.joystick1 = c.joystick;
        const auto runs = run_program("poke $C000, mouse_btn()\n", {}, script);
        EXPECT_EQ(runs.plain.ram[0xC000], c.expected) << int(c.joystick);
        EXPECT_EQ(runs.hostile.ram[0xC000], c.expected) << int(c.joystick);
    }
}

// Reads in any statement find the state area, and the first read gives (152, 100).
TEST(Mouse, ReadsAnywhereFindTheStateArea) {
    for (const std::string program : {"poke $C000, mouse_x()\npoke $C001, mouse_y()\n",
                                      "var a = array(4)\na[mouse_x() and 0] = 1\npoke $C000, "
                                      "mouse_x()\npoke $C001, mouse_y()\n",
                                      "fill $C000, 1, mouse_x()\nfill $C001, 1, mouse_y()\n"}) {
        const auto runs = run_program(program);
        EXPECT_EQ(runs.plain.ram[0xC000], 0x98) << program;
        EXPECT_EQ(runs.plain.ram[0xC001], 0x64) << program;
    }
    // mouse_x_hi alone: the area exists, and nothing calls the routine.
    const CompileResult hi_only = compile_with_files("poke $C000, mouse_x_hi()\n");
    EXPECT_EQ(first_message(hi_only), "");
    EXPECT_TRUE(hi_only.map.symbols.empty());
}

// The started flag (the fifth byte of the area at $02) is cleared at start-up: whatever zero
// page held before, the first read sets the start position.
TEST(Mouse, StartUpClearsTheStartedFlagAndTheRoutineSize) {
    const CompileResult r = compile_with_files("poke $C000, mouse_x()\n");
    ASSERT_EQ(first_message(r), "");
    EXPECT_EQ(bytes_text(Bytes(r.map.code.begin(), r.map.code.begin() + 5)), "D8 A9 00 85 06");
    ASSERT_EQ(r.map.symbols.size(), 1u);
    EXPECT_EQ(r.map.symbols[0].name, "nq_helper_mouse_read");
    EXPECT_EQ(r.map.code.size() - r.map.symbols[0].offset, 267u);
}

}  // namespace mouse_test
}  // namespace orvane::test
