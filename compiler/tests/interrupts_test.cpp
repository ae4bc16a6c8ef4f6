// Interrupt handlers, timers, raster waits and the turbo register: compiled programs run in the
// plain and the hostile-KERNAL machine, with typed keys reaching the program only through the
// system interrupt's keyboard scan, as on a C64.
#include <gtest/gtest.h>

#include <string>

#include "codegen/codegen.hpp"
#include "machine_runs.hpp"
#include "test_support.hpp"

namespace orvane {
namespace interrupts_test {

using test::kFrame;
using test::run_with_interrupts;

std::uint16_t word_at(const c64sim::Result& r, int a) {
    return static_cast<std::uint16_t>(r.ram[a] | r.ram[a + 1] << 8);
}

// The code of one statement after the program's first byte (CLD), up to the final RTS.
std::string statement_code(std::string_view source) {
    const CompileResult r = compile_with_path(source, {}, std::nullopt);
    EXPECT_TRUE(errors_of(r).empty()) << source << "\n"
                                      << (errors_of(r).empty() ? "" : errors_of(r)[0]);
    Bytes code(r.prg.begin() + 15, r.prg.end());
    if (!code.empty()) code.pop_back();
    return test::bytes_text(code);
}

// A handler SUB counts its calls in n and notes the raster line it was entered on; the main
// program counts in m meanwhile.
TEST(RasterHandler, RunsOncePerFrameOnItsLineWhileTheMainProgramRuns) {
    const auto runs = run_with_interrupts(R"(var n = 0
var seen = 0
var m: word = 0
irq tick, 100
while n < 20
  m = m + 1
end
poke 49408, seen
poke16 49410, m
sub tick()
  seen = peek(53266)
  n = n + 1
  irq_exit
end
)");
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        EXPECT_EQ(r->ram[0xC100], 100);
        EXPECT_GT(word_at(*r, 0xC102), 200);
        // Twenty calls, one a frame on line 100: the 20th comes in the 20th frame.
        EXPECT_GE(r->cycles, 19 * kFrame + 100 * 63);
        EXPECT_LT(r->cycles, 20 * kFrame + 2000);
    }
}

// The three ways to give the handler's address reach the same handler at $C800, poked there by
// the program: INC $C100, acknowledge, JMP $EA31.
TEST(RasterHandler, LiteralWordVariableAndExpressionAddresses) {
    const std::string handler =
        "var k = 0\npoke 51200, $EE\npoke 51201, 0\npoke 51202, $C1\npoke 51203, $A9\n"
        "poke 51204, 1\npoke 51205, $8D\npoke 51206, $19\npoke 51207, $D0\npoke 51208, $4C\n"
        "poke 51209, $31\npoke 51210, $EA\npoke 49408, 0\n";
    const std::string forms[] = {"irq $C800, 200", "var h: word = 51200\nirq h, 200",
                                 "var base: word = 51000\nirq base + 200, 200"};
    for (const std::string& form : forms) {
        const auto runs = run_with_interrupts(
            handler + form + "\nwhile peek(49408) < 5\nend\npoke 49409, peek(53266)\n");
        for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
            EXPECT_EQ(r->ram[0xC100], 5) << form;
            EXPECT_EQ(r->io(0xD012), 200) << form;
            EXPECT_EQ(word_at(*r, 0x0314), 0xC800) << form;
        }
    }
}

// Also after a raster handler: the timer's handler takes the vector and is called by the timer
// alone, not once a frame by the raster interrupt as well.
TEST(TimerHandler, NineteenThousandCyclesGiveFiftyCallsASecond) {
    for (const std::string before : {"", "irq frame, 100\n"}) {
        const auto runs = run_with_interrupts("var n = 0\n" + before +
                                              "cia_timer 19656, tick\nwhile n < 50\nend\n"
                                              "sub frame()\n  irq_exit\nend\n"
                                              "sub tick()\n  n = n + 1\n  irq_exit\nend\n");
        for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
            EXPECT_EQ(r->cia1[4], 0xC8) << before;
            EXPECT_EQ(r->cia1[5], 0x4C) << before;
            EXPECT_EQ(r->vic[0x1A] & 0x01, 0) << before;
            EXPECT_NEAR(static_cast<double>(r->cycles), 50.0 * 19657, 19657.0) << before;
        }
    }
}

// The main loop holds A, X and Y fixed and checks them 65,536 times while a CIA 2 timer fires
// an NMI every 3,000 cycles, whose handler changes all three.
TEST(NmiHandler, TheInterruptedProgramKeepsItsRegisters) {
    const auto runs = run_with_interrupts(R"(var k = 0
var j = 0
poke 49408, 0
nmi bump
poke 56580, 184
poke 56581, 11
poke 56589, $81
poke 56590, $11
asm {
  lda #0
  sta $fb
  sta $fc
  lda #$11
  ldx #$22
  ldy #$33
again:
  cmp #$11
  bne bad
  cpx #$22
  bne bad
  cpy #$33
  bne bad
  dec $fb
  bne again
  dec $fc
  bne again
  lda #1
  sta $c100
bad:
}
poke 56589, $7F
poke 49409, k
sub bump()
  k = k + 1
  j = peek(53266) + k
  asm {
  ldx #0
  ldy #0
  }
  nmi_exit
end
)");
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        EXPECT_EQ(r->ram[0xC100], 1) << "the registers changed under the main loop";
        EXPECT_GT(r->ram[0xC101], 100);
    }
}

c64sim::Script keys_at(std::uint64_t first, std::string a, std::uint64_t second, std::string b) {
    c64sim::Script script;
    for (auto [cycle, text] : {std::pair{first, a}, std::pair{second, b}}) {
        c64sim::Event e;
        e.cycle = cycle;
        e.kind = c64sim::Event::Kind::TypeKeys;
        e.text = text;
        script.events.push_back(e);
    }
    return script;
}

// With a raster handler installed, and while a tune plays and after it stops, the keyboard
// scan still runs: WAIT KEY and INPUT get keys typed later.
TEST(KeyboardUnderInterrupts, WaitKeyAndInputGetTypedKeys) {
    const Bytes tune = test::counting_tune();
    if (tune.empty()) GTEST_SKIP() << "acme is not installed";
    struct Case {
        std::string name, setup, after;
    };
    const Case cases[] = {
        {"raster handler", "irq tick, 10\n", "sub tick()\n  inc t\n  irq_exit\nend\n"},
        {"music playing", "load sid \"t.sid\"\nmusic play 0\n", ""},
        {"after music stop", "load sid \"t.sid\"\nmusic play 0\ndelay 3\nmusic stop\n", ""},
    };
    for (const Case& c : cases) {
        const auto runs = run_with_interrupts(
            "var t = 0\nvar a = 0\n" + c.setup + "wait key\ninput a\npoke 49408, a\n" + c.after,
            keys_at(300'000, "X", 600'000, "42\r"), {{"t.sid", tune}});
        for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
            EXPECT_EQ(r->ram[0xC100], 42) << c.name;
            EXPECT_GT(r->cycles, 600'000u) << c.name;
        }
    }
}

TEST(RasterWait, ReturnsOnTheLineAskedFor) {
    for (int line : {0, 150, 255}) {
        const auto runs = run_with_interrupts("var n = " + std::to_string(line) +
                                              "\nasm {\n  sei\n}\nwait raster n\n"
                                              "poke 49408, peek(53266)\nasm {\n  cli\n}\n");
        EXPECT_EQ(runs.plain.ram[0xC100], line);
        EXPECT_EQ(runs.hostile.ram[0xC100], line);
    }
}

// Zero waits nothing; a count whose code leaves the zero flag clear although the value is 0
// (min) must not wait 256 rounds. DELAY n ends when the raster leaves line 200 the n-th time.
TEST(Waits, ZeroCountsReturnAtOnceAndDelayCountsFrames) {
    for (const char* wait :
         {"wait 0", "delay 0", "wait min(z, 5)", "delay min(z, 5)", "sound 0, 100, min(z, 5)"}) {
        const auto runs = run_with_interrupts(std::string("var z = 0\n") + wait + "\n");
        EXPECT_LT(runs.plain.cycles, 5000u) << wait;
    }
    for (int frames : {1, 5}) {
        const auto runs = run_with_interrupts("delay " + std::to_string(frames) + "\n");
        // Started near line 0: the first mark is line 201 of the first frame.
        const std::uint64_t ends = 201 * 63 + (frames - 1) * kFrame;
        EXPECT_NEAR(static_cast<double>(runs.plain.cycles), static_cast<double>(ends), 300.0);
        EXPECT_NEAR(static_cast<double>(runs.hostile.cycles), static_cast<double>(ends), 300.0);
    }
    // WAIT n counts changes of the raster line: n lines.
    const auto runs = run_with_interrupts("asm {\n  sei\n}\nwait 100\nasm {\n  cli\n}\n");
    EXPECT_NEAR(static_cast<double>(runs.plain.cycles), 100.0 * 63, 200.0);
}

TEST(Turbo, SpeedAndBadlinesKeepTheOtherBits) {
    struct Case {
        std::string statement;
        int d031;  // the register reads $FF on a C64 without it
    };
    const Case cases[] = {{"speed 0", 0xF0},    {"speed 1", 0xF0},      {"speed 4", 0xF3},
                          {"speed 7", 0xF5},    {"speed 48", 0xFF},     {"speed 255", 0xFF},
                          {"speed v", 0xF9},    {"speed v + 16", 0xF9}, {"badlines off", 0xFF},
                          {"badlines on", 0x7F}};
    for (const Case& c : cases) {
        const auto runs = run_with_interrupts("var v = 9\n" + c.statement + "\n");
        EXPECT_EQ(runs.plain.io(0xD031), c.d031) << c.statement;
    }
}

TEST(MachineControlBytes, AsWrittenByTheStatements) {
    struct Case {
        const char* source;
        const char* code;
    };
    const Case cases[] = {
        {"speed 7", "AD 31 D0 29 F0 09 05 8D 31 D0"},
        {"speed 0", "AD 31 D0 29 F0 8D 31 D0"},
        {"speed peek(2)", "AD 02 00 29 0F 85 50 AD 31 D0 29 F0 05 50 8D 31 D0"},
        {"badlines on", "AD 31 D0 29 7F 8D 31 D0"},
        {"badlines off", "AD 31 D0 09 80 8D 31 D0"},
        {"wait raster 40", "A9 28 85 50 AD 12 D0 C5 50 D0 F9"},
        {"wait 3", "A9 03 F0 12 85 50 AD 12 D0 85 51 AD 12 D0 C5 51 F0 F9 C6 50 D0 F0"},
        {"delay 2", "A9 02 F0 14 85 50 AD 12 D0 C9 C8 D0 F9 AD 12 D0 C9 C8 F0 F9 C6 50 D0 EE"},
        {"irq $C800, 200",
         "78 A9 7F 8D 0D DC AD 0D DC AD 11 D0 29 7F 8D 11 D0 A9 C8 8D 12 D0 AD 19 D0 8D 19 D0 A9 "
         "01 8D 1A D0 A9 00 8D 14 03 A9 C8 8D 15 03 58"},
        {"irq_exit", "A9 01 8D 19 D0 4C 31 EA"},
        {"nmi_exit", "AD 0D DD 68 A8 68 AA 68 40"},
        {"scroll y 3", "A9 03 29 07 85 50 AD 11 D0 29 78 05 50 8D 11 D0"},
    };
    for (const Case& c : cases) EXPECT_EQ(statement_code(c.source), c.code) << c.source;
}

// A forward SUB's address is patched into both immediates; a SUB called from a handler runs on
// the handlers' temporaries, and one called from both sides is refused.
TEST(Handlers, ForwardSubsAndTheirTemporaries) {
    const CompileResult r = compile_with_path(
        "irq tick, 10\nsub tick()\n  poke 49408, peek(2) + 1\n  irq_exit\nend\n", {}, std::nullopt);
    ASSERT_TRUE(errors_of(r).empty()) << errors_of(r)[0];
    const auto tick = std::find_if(r.map.subroutines.begin(), r.map.subroutines.end(),
                                   [](const auto& s) { return s.name == "tick"; });
    ASSERT_NE(tick, r.map.subroutines.end());
    const std::string address =
        test::bytes_text({static_cast<std::uint8_t>(tick->address & 0xFF)}) + " 8D 14 03 A9 " +
        test::bytes_text({static_cast<std::uint8_t>(tick->address >> 8)});
    EXPECT_NE(test::bytes_text(r.prg).find("A9 " + address + " 8D 15 03"), std::string::npos);
    // The handler's statement keeps its value in the handlers' temporaries, from $62.
    EXPECT_NE(r.asm_text.find("$62"), std::string::npos) << r.asm_text;

    const CompileResult shared = compile_with_path(
        "irq tick, 10\ncall helper\nsub helper()\n  poke 49408, 1\nend\n"
        "sub tick()\n  call helper\n  irq_exit\nend\n",
        {}, std::nullopt);
    ASSERT_EQ(errors_of(shared).size(), 1u);
    EXPECT_EQ(errors_of(shared)[0],
              "line 3: 'helper' runs inside an interrupt handler and is also called outside it: a "
              "SUB is not re-entrant, so give the handler its own SUB");
}

// Only the raster line's low byte reaches the compare register: a literal past 255 is told.
TEST(Handlers, ARasterLinePast255IsTold) {
    const CompileResult r = compile_with_path(
        "sub t()\n  irq_exit\nend\nirq t, 300\nirq t, 255\nwait raster 256\nwait raster 0\n", {},
        std::nullopt);
    EXPECT_EQ(errors_of(r),
              (std::vector<std::string>{
                  "line 4: irq: raster line 300 is past 255: only lines 0-255 can be chosen",
                  "line 6: wait raster: raster line 256 is past 255: only lines 0-255 can be "
                  "chosen"}));
}

}  // namespace interrupts_test
}  // namespace orvane
