// Sprites, notes, the SID and the embedded tune: compiled programs run in the plain and the
// hostile-KERNAL machine and are checked against the registers and the SID log a model expects;
// every message of these statements in one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codegen/codegen.hpp"
#include "machine_runs.hpp"
#include "test_support.hpp"

namespace orvane {
namespace sprites_sound_test {

using test::kFrame;
using test::run_with_interrupts;

struct Register {
    int address, value;
};

TEST(Sprites, PositionsPointersAndFlags) {
    struct Case {
        std::string source;
        std::vector<Register> expected;  // $D010 compared in full, so its other bits are known
    };
    const Case cases[] = {
        {"sprite 0, 300, 100", {{0xD000, 44}, {0xD001, 100}, {0xD010, 0x01}}},
        {"poke 53264, 255\nsprite 0, 200, 100", {{0xD000, 200}, {0xD010, 0xFE}}},
        {"var px: word = 260\nsprite 1, px, 50", {{0xD002, 4}, {0xD003, 50}, {0xD010, 0x02}}},
        {"var px: word = 200\npoke 53264, 255\nsprite 1, px, 50", {{0xD002, 200}, {0xD010, 0xFD}}},
        {"var a: word = 130\nsprite 7, a * 2, 60", {{0xD00E, 4}, {0xD00F, 60}, {0xD010, 0x80}}},
        {"var a = 130\nsprite 7, a + 5, 60", {{0xD00E, 135}, {0xD010, 0x00}}},
        {"sprite 2, 10, 20, $2000", {{0x07FA, 0x80}}},
        {"var d: word = $3FC0\nsprite 3, 10, 20, d", {{0x07FB, 0xFF}}},
        {"var p = 200\nsprite 4, 10, 20, p + 1", {{0x07FC, 201}}},
        {"sprite_frame 0, $2000, 3", {{0x07F8, 0x83}}},
        {"var i = 5\nsprite_frame i, $2000", {{0x07FD, 0x80}}},
        {"var i = 6\nvar f = 2\nvar d: word = $3000\nsprite_frame i, d, f", {{0x07FE, 0xC2}}},
        {"sprite on 3\nsprite on 5\nsprite off 3", {{0xD015, 0x20}}},
        {"sprite color 7, 13", {{0xD02E, 13}}},
        {"sprite multi 1, on\nsprite expand x 2, on\nsprite expand y 3, on\n"
         "sprite priority 4, on\nsprite priority 4, off",
         {{0xD01C, 0x02}, {0xD01D, 0x04}, {0xD017, 0x08}, {0xD01B, 0x00}}},
    };
    for (const Case& c : cases) {
        const auto runs = run_with_interrupts(c.source + "\n");
        for (const Register& reg : c.expected) {
            EXPECT_EQ(runs.plain.io(static_cast<std::uint16_t>(reg.address)), reg.value)
                << c.source << " at " << reg.address;
            EXPECT_EQ(runs.hostile.io(static_cast<std::uint16_t>(reg.address)), reg.value)
                << c.source << " at " << reg.address;
        }
    }
}

// A run-time sprite number from 8 on has no pointer to set; the bytes behind the eight
// pointers are the program's own.
TEST(Sprites, FrameOfASpriteNumberPastSevenChangesNothing) {
    const auto runs = test::run_in_both_machines(
        "fill 2040, 8, 77\nvar i = 0\nfor i = 8 to 255\nsprite_frame i, $2000\nnext\n"
        "var k = 3\nsprite_frame k, $2000, 1\n");
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
        for (int n = 0; n < 8; ++n) EXPECT_EQ(r->ram[0x07F8 + n], n == 3 ? 0x81 : 77) << n;
}

// SPRDEF placed at a chosen address: the jump over the slot, the padding to a multiple of 64,
// the 63 image bytes cut or filled with zeros, a zero, and the pointer store.
TEST(Sprites, ImagesPlacedInTheCode) {
    struct Case {
        std::uint16_t at;
        int count;
        std::uint16_t slot;
    };
    for (const Case c : {Case{0x0900, 10, 0x0940}, Case{0x093D, 70, 0x0940}}) {
        Bytes image;
        std::string source = "sprdef 2\n";
        for (int k = 0; k < c.count; ++k) {
            image.push_back(static_cast<std::uint8_t>(k + 1));
            source += std::to_string(k + 1) + "\n";
        }
        source += "end\n";
        const test::Parsed parsed = test::parse(source);
        ASSERT_TRUE(parsed.messages.empty());
        codegen::Codegen g(static_cast<std::uint16_t>(c.at - 1));  // CLD, then the statement
        const Bytes code = g.compile(parsed.stmts);
        ASSERT_TRUE(g.messages().empty()) << errors_of(g.messages())[0];
        Bytes expected{0xD8, 0x4C, static_cast<std::uint8_t>((c.slot + 64) & 0xFF),
                       static_cast<std::uint8_t>((c.slot + 64) >> 8)};
        expected.resize(expected.size() + (c.slot - (c.at + 3)), 0);
        image.resize(63, 0);
        expected.insert(expected.end(), image.begin(), image.end());
        expected.push_back(0);
        for (std::uint8_t b : {0xA9, c.slot >> 6, 0x8D, 0xFA, 0x07, 0x60})
            expected.push_back(static_cast<std::uint8_t>(b));
        EXPECT_EQ(test::bytes_text(code), test::bytes_text(expected)) << c.at;
    }
    // Run: the pointer names the slot and the slot holds the image.
    const auto runs = run_with_interrupts("sprdef 0\n1, 2, 3\nend\npoke 49408, peek(2040)\n");
    const int slot = runs.plain.ram[0xC100] * 64;
    EXPECT_EQ(runs.plain.ram[slot], 1);
    EXPECT_EQ(runs.plain.ram[slot + 2], 3);
    EXPECT_EQ(runs.plain.ram[slot + 3], 0);
}

std::vector<c64sim::SidWrite> writes_to(const c64sim::Result& r, int reg) {
    std::vector<c64sim::SidWrite> out;
    std::copy_if(r.sidLog.begin(), r.sidLog.end(), std::back_inserter(out),
                 [&](const c64sim::SidWrite& w) { return w.reg == reg; });
    return out;
}

// How often the raster line's low byte became 0 between two cycles (lines 0 and 256).
int raster_wraps(std::uint64_t from, std::uint64_t to) {
    int wraps = 0;
    for (std::uint64_t line = from / 63 + 1; line <= to / 63; ++line)
        wraps += (line % 312) == 0 || (line % 312) == 256;
    return wraps;
}

TEST(Sound, NotesOnTheSidLog) {
    struct Case {
        std::string source;
        int voice, lo, hi, wraps;
    };
    const Case cases[] = {
        {"sound 0, $1CAD, 25", 0, 0xAD, 0x1C, 25},
        {"sound 1, 1000, 3", 1, 0xE8, 0x03, 3},
        {"var f = 200\nsound 2, f, 1", 2, 200, 0, 1},
        {"var w: word = 5000\nsound 2, w, 2", 2, 0x88, 0x13, 2},
        {"var w: word = 200\nsound 2, w * 30, 0", 2, 0x70, 0x17, 0},
    };
    for (const Case& c : cases) {
        const auto runs = run_with_interrupts(c.source + "\n");
        for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
            const int base = 7 * c.voice;
            EXPECT_EQ(r->io(static_cast<std::uint16_t>(0xD400 + base)), c.lo) << c.source;
            EXPECT_EQ(r->io(static_cast<std::uint16_t>(0xD401 + base)), c.hi) << c.source;
            EXPECT_EQ(r->io(static_cast<std::uint16_t>(0xD405 + base)), 0x09) << c.source;
            EXPECT_EQ(r->io(static_cast<std::uint16_t>(0xD406 + base)), 0xF0) << c.source;
            EXPECT_EQ(r->io(0xD418), 0x0F) << c.source;
            const auto control = writes_to(*r, base + 4);
            ASSERT_EQ(control.size(), 2u) << c.source;
            EXPECT_EQ(control[0].value, 0x11);
            EXPECT_EQ(control[1].value, 0x10);
            EXPECT_NEAR(raster_wraps(control[0].cycle, control[1].cycle), c.wraps, 1) << c.source;
        }
    }
}

TEST(Sound, VolumeAndSilence) {
    auto runs = run_with_interrupts("sid volume $1F\n");
    EXPECT_EQ(runs.plain.io(0xD418), 0x1F);
    runs = run_with_interrupts(
        "var i = 0\nfor i = 0 to 24\n  poke 54272 + i, 255\nnext i\nsid stop\n");
    for (int reg = 0; reg <= 0x18; ++reg) EXPECT_EQ(runs.plain.io(0xD400 + reg), 0) << reg;
}

// The tune from acme: init gets the song number in A, play runs 50 times a second from the
// timer interrupt; pause holds it, resume goes on, stop silences the SID.
TEST(Music, TheTunePlaysFromTheTimerInterrupt) {
    const Bytes tune = test::counting_tune();
    if (tune.empty()) GTEST_SKIP() << "acme is not installed";
    const auto runs = run_with_interrupts(R"(load sid "t.sid"
music play 1
delay 100
poke16 49408, peek16(49153)
music pause
delay 50
poke16 49410, peek16(49153)
music resume
delay 50
poke16 49412, peek16(49153)
music stop
delay 10
poke16 49414, peek16(49153)
)",
                                          {}, {{"t.sid", tune}});
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        auto at = [&](int a) { return r->ram[a] | r->ram[a + 1] << 8; };
        EXPECT_EQ(r->ram[0xC000], 1);
        EXPECT_NEAR(at(0xC100), 100, 2);  // frames and tune calls both come every 19,656 cycles
        EXPECT_NEAR(at(0xC102), at(0xC100), 1);
        EXPECT_NEAR(at(0xC104), at(0xC102) + 50, 2);
        EXPECT_EQ(at(0xC106), at(0xC104));
        for (int reg = 0; reg <= 0x18; ++reg) EXPECT_EQ(r->io(0xD400 + reg), 0) << reg;
        EXPECT_EQ(r->ram[0x0314] | r->ram[0x0315] << 8, 0xEA31);
    }
}

TEST(Music, TwoPlaysShareOneRoutine) {
    const Bytes tune = test::counting_tune();
    if (tune.empty()) GTEST_SKIP() << "acme is not installed";
    const auto runs = run_with_interrupts(
        "load sid \"t.sid\"\nmusic play 0\nmusic play 1\n"
        "music stop\n",
        {}, {{"t.sid", tune}});
    const auto& symbols = runs.compiled.map.symbols;
    ASSERT_EQ(std::count_if(symbols.begin(), symbols.end(),
                            [](const ListingSymbol& s) { return s.name == "nq_helper_music_irq"; }),
              1);
    const auto routine = std::find_if(symbols.begin(), symbols.end(), [](const ListingSymbol& s) {
        return s.name == "nq_helper_music_irq";
    });
    const auto address =
        static_cast<std::uint16_t>(runs.compiled.map.load_address + routine->offset);
    const std::string store =
        "A9 " + test::bytes_text({static_cast<std::uint8_t>(address & 0xFF)}) + " 8D 14 03 A9 " +
        test::bytes_text({static_cast<std::uint8_t>(address >> 8)}) + " 8D 15 03";
    const std::string code = test::bytes_text(runs.compiled.map.code);
    const auto first = code.find(store);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(code.find(store, first + 1), std::string::npos);
    EXPECT_EQ(code.substr(3 * routine->offset, 26), "AD 0D DC 20 0C 30 4C 31 EA");
}

// Every message of the interrupt, sprite and sound statements, with its line.
TEST(Messages, InterruptSpriteAndSoundStatements) {
    struct Case {
        std::string source, message;
    };
    const std::string shared =
        "'{}' runs inside an interrupt handler and is also called outside "
        "it: a SUB is not re-entrant, so give the handler its own SUB";
    const Case cases[] = {
        {"var i = 0\nsprite i, 1, 2", "line 2: sprite: id must be a compile-time constant 0-7"},
        {"sprite 8, 1, 2", "line 1: sprite: id must be 0-7"},
        {"sprite on 8", "line 1: sprite_on: id must be a compile-time constant 0-7"},
        {"var i = 0\nsprite off i", "line 2: sprite_off: id must be a compile-time constant 0-7"},
        {"sprite color 9, 1", "line 1: sprite_color: id must be a compile-time constant 0-7"},
        {"sprite multi 8, on", "line 1: sprite_multicolor: id must be a compile-time constant 0-7"},
        {"sprite expand x 8, on",
         "line 1: sprite_expand_x: id must be a compile-time constant 0-7"},
        {"sprite expand y -1, on",
         "line 1: sprite_expand_y: id must be a compile-time constant 0-7"},
        {"sprite priority 8, on",
         "line 1: sprite_priority: id must be a compile-time constant 0-7"},
        {"sprite_frame 8, $2000", "line 1: sprite_frame: id must be 0-7"},
        {"sprdef 8\n1\nend", "line 1: sprdef: id must be 0-7"},
        {"var c = 0\nsound c, 1, 1", "line 2: sound: channel must be a constant 0, 1, or 2"},
        {"sound 3, 1, 1", "line 1: sound: channel must be 0, 1, or 2"},
        {"music play",
         "line 1: music play: the program has no tune: add load sid \"file.sid\" to it"},
        {"irq nowhere, 10", "line 1: Undefined subroutine: nowhere"},
        {"nmi nowhere", "line 1: Undefined subroutine: nowhere"},
        {"sub h()\n  irq_exit\nend\ncia_timer 100, h\ncall h",
         "line 1: " + msg::format(shared, {"h"})},
    };
    for (const Case& c : cases) {
        const CompileResult r = compile_with_path(c.source + "\n", {}, std::nullopt);
        ASSERT_EQ(errors_of(r).size(), 1u)
            << c.source << (errors_of(r).empty() ? "" : "\n" + errors_of(r)[0]);
        EXPECT_EQ(errors_of(r)[0], c.message) << c.source;
    }
    // An image the video chip cannot see: $1000-$1FFF is character ROM to it.
    std::string source;
    for (int k = 0; k < 400; ++k) source += "poke 49152, 1\n";  // 9 bytes each
    source += "sprdef 1\n255\nend\n";
    const CompileResult r = compile_with_path(source, {}, std::nullopt);
    ASSERT_EQ(errors_of(r).size(), 1u);
    EXPECT_TRUE(errors_of(r)[0].starts_with("line 401: sprdef 1: the image at $1"))
        << errors_of(r)[0];
}

}  // namespace sprites_sound_test
}  // namespace orvane
