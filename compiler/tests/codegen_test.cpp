// The code generator: program image, driver and byte expressions, checked by running the
// generated programs in the test machine and comparing with a model of the byte arithmetic.
#include "codegen/codegen.hpp"

#include <c64sim/machine.h>
#include <c64sim/opcodes.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "codegen/opcodes.hpp"
#include "orvane/compile.hpp"
#include "test_support.hpp"

namespace orvane {
namespace codegen_test {

using Bytes = std::vector<std::uint8_t>;

// Compiles without running. With the BASIC start line the image opens with 14 bytes before the
// code, a number that code_of and the driver tests rely on.
CompileResult compile(std::string_view source, bool basic = true) {
    CompileOptions options;
    options.basic_start_line = basic;
    return compile_with_path(source, options, std::nullopt);
}

// Compiles and runs a program, in the plain and in the hostile-KERNAL machine; both runs must
// return and end with the same memory.
c64sim::Result run_program(std::string_view source, const c64sim::Script& script = {}) {
    const auto [plain, hostile] = test::run_in_both_machines(source, script);
    // Only page $C1 is compared, so a test has to poke its results to 49408 ($C100) and up to have
    // them checked in both machines.
    for (int a = 0xC100; a < 0xC200; ++a)
        EXPECT_EQ(plain.ram[a], hostile.ram[a]) << "hostile KERNAL differs at " << a << "\n"
                                                << source;
    return plain;
}

Bytes code_of(std::string_view source) {
    const CompileResult r = compile(source);
    // Two bytes of load address and twelve of the start line are skipped; the code proper thus
    // begins at $0801 + 12 = $080D.
    return Bytes(r.prg.begin() + 14, r.prg.end());
}

std::string hex(const Bytes& bytes) {
    std::string out;
    // Room for two digits, the space and the terminating zero.
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    // Drops the last separator; the check matters because pop_back on an empty string is
    // undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

TEST(ProgramImage, EmptyProgramWithAndWithoutStartLine) {
    const CompileResult with = compile("");
    EXPECT_EQ(hex(with.prg), "01 08 0B 08 0A 00 9E 32 30 36 31 00 00 00 D8 60");
    EXPECT_TRUE(errors_of(with).empty());
    const CompileResult without = compile("", false);
    EXPECT_EQ(hex(without.prg), "01 08 D8 60");
    EXPECT_EQ(without.map.load_address, 0x0801);
}

TEST(ProgramImage, LexerMessagesComeBeforeParserAndGeneratorMessages) {
    const CompileResult r = compile("poke 1, x\nvar a = 1 `\n");
    ASSERT_GE(errors_of(r).size(), 2u);
    EXPECT_NE(errors_of(r)[0].find("line 2"), std::string::npos) << errors_of(r)[0];
}

// Walks all 256 codes. Where our table has no mnemonic the machine must not have a documented
// instruction either; elsewhere the name and operand size must agree.
TEST(Opcodes, TableAgreesWithTheTestMachine) {
    int documented = 0;
    for (int code = 0; code < 256; ++code) {
        const auto& ours = codegen::op_info(static_cast<std::uint8_t>(code));
        const auto& sim = c64sim::opcodeInfo(static_cast<std::uint8_t>(code));
        if (ours.mnemonic.empty()) {
            EXPECT_FALSE(sim.documented && sim.mnemonic) << code;
            continue;
        }
        ++documented;
        ASSERT_TRUE(sim.mnemonic) << code;
        EXPECT_EQ(ours.mnemonic, sim.mnemonic) << code;
        EXPECT_EQ(codegen::operand_size(ours.mode), c64sim::operandSize(sim.mode)) << code;
        // The reverse lookup must lead back to the same byte, so no two codes may share a mnemonic
        // and addressing mode.
        EXPECT_EQ(codegen::opcode_of(ours.mnemonic, ours.mode), code);
    }
    // The 6502 has 151 documented opcodes. The total catches an instruction absent from both
    // tables, which the comparison in the loop would let pass.
    EXPECT_EQ(documented, 151);
}

// The language's byte arithmetic, written apart from the generator.
struct ByteCase {
    // Source text in terms of the byte variables a and b.
    std::string expr;
    // The expected value for given a and b; the test masks it to a byte, so a model may return a
    // bool or a wider number.
    std::function<int(int, int)> model;
};

// Reads the byte as signed: 1 to 127 give 1, 128 to 255 give 255, which is -1 as a byte.
int sgn(int v) {
    return v == 0 ? 0 : v < 128 ? 1 : 255;
}

// A case's position in the list fixes the address its result is poked to, from $C102 on, so at
// most 254 cases fit into the page run_program compares. Edge rules held by the models: division
// by zero gives 255, a remainder by zero gives the dividend, and shifts by 8 or more give 0. A
// comparison with a value above 255 works in 16 bits, so a + 256 > b is true for every pair of
// bytes.
const std::vector<ByteCase>& byte_cases() {
    static const std::vector<ByteCase> cases = {
        {"a + b", [](int a, int b) { return (a + b) & 255; }},
        {"a - b", [](int a, int b) { return (a - b) & 255; }},
        {"a * b", [](int a, int b) { return (a * b) & 255; }},
        {"a / b", [](int a, int b) { return b ? a / b : 255; }},
        {"a mod b", [](int a, int b) { return b ? a % b : a; }},
        {"a and b", [](int a, int b) { return a & b; }},
        {"a or b", [](int a, int b) { return a | b; }},
        {"a xor b", [](int a, int b) { return a ^ b; }},
        {"a shl b", [](int a, int b) { return b >= 8 ? 0 : (a << b) & 255; }},
        {"a shr b", [](int a, int b) { return b >= 8 ? 0 : a >> b; }},
        {"a == b", [](int a, int b) { return a == b; }},
        {"a != b", [](int a, int b) { return a != b; }},
        {"a < b", [](int a, int b) { return a < b; }},
        {"a > b", [](int a, int b) { return a > b; }},
        {"a <= b", [](int a, int b) { return a <= b; }},
        {"a >= b", [](int a, int b) { return a >= b; }},
        {"a == 300", [](int, int) { return 0; }},
        {"a < 300", [](int, int) { return 1; }},
        {"a + 256 > b", [](int a, int b) { return a + 256 > b; }},
        {"not a", [](int a, int) { return a == 0; }},
        {"abs(a)", [](int a, int) { return a < 128 ? a : (256 - a) & 255; }},
        {"sgn(a)", [](int a, int) { return sgn(a); }},
        {"sgn(a - b)", [](int a, int b) { return sgn((a - b) & 255); }},
        {"abs(min(a, b))",
         [](int a, int b) {
             // min compares unsigned and abs then reads the result as signed: for 200 and 255 the
             // minimum is 200 and the result 56. 128 maps to itself.
             int m = std::min(a, b);
             return m < 128 ? m : (256 - m) & 255;
         }},
        {"min(a, b)", [](int a, int b) { return std::min(a, b); }},
        {"max(a, b)", [](int a, int b) { return std::max(a, b); }},
        {"clamp(a, b, 200)", [](int a, int b) { return std::min(std::max(a, b), 200); }},
        {"clamp(a, 10, 5)", [](int, int) { return 5; }},
        {"(a + 1) shl (b and 7)", [](int a, int b) { return (((a + 1) & 255) << (b & 7)) & 255; }},
        {"a shl (b - b)", [](int a, int) { return a; }},
        {"(a * 3 + b) mod 7", [](int a, int b) { return ((a * 3 + b) & 255) % 7; }},
        {"a / (b + 1)", [](int a, int b) { return ((b + 1) & 255) ? a / ((b + 1) & 255) : 255; }},
        {"sin(a)",
         [](int a, int) {
             // 256 steps make a full turn around the centre 128, so 64 gives 255 and 192 gives 1.
             return 128 + static_cast<int>(std::round(127 * std::sin(2 * M_PI * a / 256)));
         }},
        {"cos(a)",
         [](int a, int) {
             // The cosine is the sine a quarter turn further on, and the index wraps: a = 200
             // looks up 264 & 255 = 8.
             return 128 +
                    static_cast<int>(std::round(127 * std::sin(2 * M_PI * ((a + 64) & 255) / 256)));
         }},
        {"box_hit(a, a, a + 1, a + 1, b, b, b + 1, b + 1)",
         [](int a, int b) {
             // The far corners wrap like any byte sum. With a and b both 255 they become 0, and
             // the boxes do not count as touching.
             const int a1 = (a + 1) & 255, b1 = (b + 1) & 255;
             // Touching edges count as a hit: a = 7 and b = 8 give a1 = 8 >= 8. The two halves are
             // the same because each box uses one value for both axes.
             return a1 >= b && b1 >= a && a1 >= b && b1 >= a;
         }},
        {"peek(49153)", [](int a, int) { return a; }},
        {"int(3.75) + a", [](int a, int) { return (3 + a) & 255; }},
        {"-1", [](int, int) { return 255; }},
    };
    return cases;
}

TEST(ByteExpressions, MatchTheModelOnEdgeValues) {
    // The values sit around the limits that change a result: zero, the shift count 8, the sign at
    // 127 and 128, and the top of the byte.
    const int values[] = {0, 1, 2, 7, 8, 9, 127, 128, 200, 255};
    const auto& cases = byte_cases();
    for (int a : values) {
        for (int b : values) {
            // The poke to 49153 ($C001) supplies the value for the peek case and lies clear of the
            // result page.
            std::string source = "var a = " + std::to_string(a) + "\nvar b = " + std::to_string(b) +
                                 "\npoke 49153, a\n";
            // All cases share one program per pair of values, so the test needs 100 programs
            // instead of one per case and pair.
            for (std::size_t i = 0; i < cases.size(); ++i)
                source += "poke " + std::to_string(0xC100 + 2 + i) + ", " + cases[i].expr + "\n";
            const c64sim::Result r = run_program(source);
            for (std::size_t i = 0; i < cases.size(); ++i) {
                EXPECT_EQ(r.ram[0xC100 + 2 + i], cases[i].model(a, b) & 255)
                    << cases[i].expr << " with a=" << a << " b=" << b;
            }
        }
    }
}

// Compares the whole code of one-line programs, so constant folding shows in the bytes.
TEST(ByteExpressions, ConstantsAndFixedTemplates) {
    struct Case {
        const char* source;
        const char* code;
    };
    // The constant cases share one frame: CLD, LDA #n, a store to and reload from temporary $50,
    // STA $D020, RTS. Only n varies: -1 gives $FF, 3.5 is cut to 3, and val of " 42 " gives $2A,
    // while val of "300" or "-1" gives 0. A constant sprite number is folded into the address:
    // sprite 3 has its X at $D000 + 2 * 3 = $D006.
    const Case cases[] = {
        {"poke 53280, -1", "D8 A9 FF 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, 3.5", "D8 A9 03 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, \"hi\"", "D8 A9 00 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, peek(53266)", "D8 AD 12 D0 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, sprite_x(3)", "D8 AD 06 D0 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, sprite_y(3)", "D8 AD 07 D0 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, len(\"\")", "D8 A9 00 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, asc(\"\")", "D8 A9 00 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, val(\" 42 \")", "D8 A9 2A 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, val(\"300\")", "D8 A9 00 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, val(\"-1\")", "D8 A9 00 85 50 A5 50 8D 20 D0 60"},
        {"poke 53280, joy(1)", "D8 AD 01 DC 29 1F 49 1F 85 50 A5 50 8D 20 D0 60"},
        // 16-bit equality: the not-equal branches land on LDA #$00 (the second one +6).
        {"var w: word = 1\npoke 53280, w == 300",
         "D8 A9 01 85 02 A9 00 85 03 A5 02 85 50 A5 03 85 51 A9 2C 85 52 A9 01 85 53 "
         "A5 50 C5 52 D0 0B A5 51 C5 53 D0 05 A9 01 4C 39 08 A9 00 85 54 A5 54 8D 20 D0 60"},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(code_of(c.source)), c.code) << c.source;
}

// The language's fixed templates, assembled by hand. Each expression is stored with
// "poke 49152, ..." after two byte variables a ($02) and b ($04), so its code starts at $0816
// and absolute jumps inside it name addresses from there; temporaries start at $50.
TEST(ByteExpressions, TemplatesByteForByte) {
    struct Case {
        const char* expr;
        const char* code;
    };
    // Absolute addresses follow from the start at $0816. The code for min is 15 bytes long, so its
    // JMP goes to $0825, just behind it. The sine table comes after the whole program: 6 bytes of
    // lookup, 7 of poke and the RTS put it at $0824. A template that changes length therefore
    // changes the addresses inside it as well.
    const Case cases[] = {
        {"a", "A5 02"},
        {"inkey", "20 E4 FF"},
        {"getch", "A9 FF 85 91 20 E4 FF C9 00 F0 F5 C9 03 F0 F1 AA A9 FF 85 91 8A"},
        {"waitkey", "A9 00 8D 00 DC AD 01 DC C9 FF F0 F9"},
        {"joy(2)", "AD 00 DC 29 1F 49 1F"},
        {"mouse_btn", "AD 01 DC 49 FF 29 10 4A 4A 4A 4A 85 50 AD 01 DC 49 FF 29 01 0A 05 50"},
        {"turbo", "AD 31 D0 29 0F F0 02 A9 01"},
        {"reudet",
         "A9 55 8D 04 DF AD 04 DF C9 55 D0 0C A9 AA 8D 04 DF AD 04 DF C9 AA F0 05 A9 00 "
         "4C 35 08 A9 01"},
        {"sprhit", "AD 1E D0"},
        {"sprbghit", "AD 1F D0"},
        {"sprite_x(a)", "A9 00 85 50 A9 D0 85 51 A5 02 0A A8 B1 50"},
        {"sprite_y(a)", "A9 00 85 50 A9 D0 85 51 A5 02 0A A8 C8 B1 50"},
        {"rnd", "AD 12 D0 85 FE A5 FE 0A 0A 18 65 FE 18 69 01 85 FE 4D 12 D0"},
        {"rnd(b)",
         "AD 12 D0 85 FE A5 FE 0A 0A 18 65 FE 18 69 01 85 FE 4D 12 D0 85 50 A5 04 85 51 C9 00 "
         "F0 0D A5 50 38 E5 51 B0 FB 18 65 51 4C 43 08 A5 50"},
        {"not a", "A5 02 C9 01 B0 05 A9 01 4C 23 08 A9 00"},
        {"min(a, b)", "A5 04 85 50 A5 02 C5 50 90 05 A5 50 4C 25 08"},
        {"max(a, b)", "A5 04 85 50 A5 02 C5 50 B0 05 A5 50 4C 25 08"},
        {"clamp(a, b, 200)", "A5 04 85 50 A9 C8 85 51 A5 02 C5 50 B0 02 A5 50 C5 51 90 02 A5 51"},
        {"sin(a)", "A5 02 AA BD 24 08"},
        {"cos(a)", "A5 02 18 69 40 AA BD 27 08"},
        {"a + b", "A5 02 85 50 A5 04 18 65 50"},
        {"a - b", "A5 02 85 50 A5 04 85 51 A5 50 38 E5 51"},
        {"a * b", "A5 02 85 50 A5 04 85 51 A9 00 85 52 A5 52 18 65 50 85 52 C6 51 D0 F5 A5 52"},
        {"a and b", "A5 02 85 50 A5 04 25 50"},
        {"a or b", "A5 02 85 50 A5 04 05 50"},
        {"a xor b", "A5 02 85 50 A5 04 45 50"},
        {"a mod b", "A5 02 85 50 A5 04 85 51 A5 50 A6 51 F0 08 38 E5 51 B0 FB 18 65 51"},
        {"a == b", "A5 02 85 50 A5 04 85 51 A5 50 C5 51 F0 05 A9 00 4C 2B 08 A9 01"},
        {"a != b", "A5 02 85 50 A5 04 85 51 A5 50 C5 51 D0 05 A9 00 4C 2B 08 A9 01"},
        {"a < b", "A5 02 85 50 A5 04 85 51 A5 50 C5 51 90 05 A9 00 4C 2B 08 A9 01"},
        {"a >= b", "A5 02 85 50 A5 04 85 51 A5 50 C5 51 B0 05 A9 00 4C 2B 08 A9 01"},
        {"a > b", "A5 02 85 50 A5 04 85 51 A5 50 C5 51 A5 51 C5 50 90 05 A9 00 4C 2F 08 A9 01"},
        {"a <= b", "A5 02 85 50 A5 04 85 51 A5 50 C5 51 A5 51 C5 50 B0 05 A9 00 4C 2F 08 A9 01"},
        {"a < 300",
         "A5 02 85 50 A9 00 85 51 A9 2C 85 52 A9 01 85 53 A5 50 C5 52 A5 51 E5 53 A9 00 2A 49 01"},
        {"a >= 300",
         "A5 02 85 50 A9 00 85 51 A9 2C 85 52 A9 01 85 53 A5 50 C5 52 A5 51 E5 53 A9 00 2A"},
        {"a > 300",
         "A5 02 85 50 A9 00 85 51 A9 2C 85 52 A9 01 85 53 A5 52 C5 50 A5 53 E5 51 A9 00 2A 49 01"},
        {"a != 300",
         "A5 02 85 50 A9 00 85 51 A9 2C 85 52 A9 01 85 53 A5 50 C5 52 D0 0B A5 51 C5 53 D0 05 "
         "A9 00 4C 39 08 A9 01"},
        {"box_hit(a, a, a, a, b, b, b, b)",
         "A5 02 85 50 A5 02 85 51 A5 02 85 52 A5 02 85 53 A5 04 85 54 A5 04 85 55 A5 04 85 56 "
         "A5 04 85 57 A5 52 C5 54 90 17 A5 56 C5 50 90 11 A5 53 C5 55 90 0B A5 57 C5 51 90 05 "
         "A9 01 4C 55 08 A9 00"},
        {"peek(a)", "A5 02 85 50 A9 00 85 51 A0 00 B1 50"},
        {"int(1.5)", "A9 80 85 50 A9 01 85 51 A5 51"},
        {"hex(a)", "A5 02"},
        {"dec(a, 5)", "A5 02"},
    };
    // CLD and the two declarations take nine bytes, hence $080D + 9 = $0816.
    const std::string prefix = "D8 A9 01 85 02 A9 02 85 04 ";
    for (const Case& c : cases) {
        const std::string all =
            hex(code_of(std::string("var a = 1\nvar b = 2\npoke 49152, ") + c.expr));
        // A fatal check, because the substr calls below count on the prefix being there.
        ASSERT_EQ(all.rfind(prefix, 0), 0u) << c.expr << ": " << all;
        // Cuts out as many characters as the template has; any surplus code is left in the tail
        // and fails the check there.
        const std::string expr = all.substr(prefix.size(), std::string(c.code).size());
        EXPECT_EQ(expr, c.code) << c.expr << ": " << all;
        // The poke keeps the value in a temporary: STA t; LDA t; STA $C000.
        const std::string tail = all.substr(prefix.size() + expr.size());
        // The positions count characters of text, three per byte. The slot number at 4 and 10 is
        // left out of this comparison.
        EXPECT_EQ(tail.substr(0, 4) + tail.substr(6, 4) + tail.substr(12, 9), " 85  A5  8D 00 C0")
            << c.expr << ": " << all;
        // Which temporary is used stays open; the store and the load only have to name the same
        // one.
        EXPECT_EQ(tail.substr(4, 2), tail.substr(10, 2)) << c.expr << ": " << all;
    }
}

TEST(ByteExpressions, OnlyTheFirstRandomCallSeeds) {
    const Bytes code = code_of("poke 49408, rnd(10)\npoke 49409, rnd(10)");
    // Seeding shows as LDA $D012 followed by a zero-page store, AD 12 D0 85. Later calls may still
    // mix in $D012, but through EOR, which this pattern does not match.
    int seeds = 0;
    for (std::size_t i = 0; i + 2 < code.size(); ++i)
        if (code[i] == 0xAD && code[i + 1] == 0x12 && code[i + 2] == 0xD0 && code[i + 3] == 0x85)
            ++seeds;
    EXPECT_EQ(seeds, 1);
    // rnd(0) has to end: its template branches around the loop that subtracts the limit, since
    // subtracting 0 would never borrow. The last poke shows that the program got past it.
    const c64sim::Result r = run_program("poke 49408, rnd(10)\npoke 49409, rnd(0)\npoke 49410, 1");
    EXPECT_LT(r.ram[0xC100], 10);
    EXPECT_EQ(r.ram[0xC102], 1);
}

// Values kept in temporaries across a KERNAL call survive a KERNAL that scribbles its own
// zero page (run_program compares both machines).
TEST(ByteExpressions, TemporariesOutliveKernalCalls) {
    // The three statements share this queue: getch takes A, the first inkey B, and the second
    // finds it empty.
    c64sim::Script keys;
    keys.keys = "AB";
    const c64sim::Result r = run_program(
        "var a = 200\n"
        "poke 49408, a + getch\n"
        "poke 49409, clamp(inkey, a - 190, a)\n"
        "poke 49410, a + 256 > inkey\n",
        keys);
    // 200 waits in a temporary while getch calls the KERNAL; the sum 265 wraps to 9.
    EXPECT_EQ(r.ram[0xC100], (200 + 'A') & 255);
    // B is 66, inside the clamp range of 10 to 200, so it comes through unchanged.
    EXPECT_EQ(r.ram[0xC101], 'B');
    EXPECT_EQ(r.ram[0xC102], 1);  // 16-bit 456 > 0: no key is left
}

// The array starts at 49152 ($C000), so the pokes there fill elements 0 and 3 from outside, and
// the reads must find them by constant and by variable index.
TEST(ByteExpressions, ArraysMemoryAndStrings) {
    const c64sim::Result r = run_program(
        "var buf = array(10)\n"
        "poke 49664, 77\n"
        "var i = 3\n"
        "poke 49152, 9\npoke 49155, 42\n"
        "poke 49408, buf[3]\n"
        "poke 49409, buf[i]\n"
        "poke 49410, peek(i - 1)\n"
        "var nine = 9\n"
        "poke 49411, nine * 2 + buf[0]\n");
    EXPECT_EQ(r.ram[0xC100], 42);
    EXPECT_EQ(r.ram[0xC101], 42);
    EXPECT_EQ(r.ram[0xC102], 3);  // a byte address reads zero page: i itself lives at $02
    // 9 * 2 plus the 9 poked into element 0.
    EXPECT_EQ(r.ram[0xC103], 27);
}

// Each variable takes two bytes, even a byte one, so three of them land at $02, $04 and $06.
TEST(Driver, VariablesTakeSlotsFromTwoUpAndStopBeforeTheTemporaries) {
    const CompileResult three = compile("var a = 1\nvar b = 2\nvar c = 3");
    EXPECT_EQ(hex(Bytes(three.prg.begin() + 14, three.prg.end())),
              "D8 A9 01 85 02 A9 02 85 04 A9 03 85 06 60");
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "var v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    const CompileResult full = compile(many);
    // Skipping $2B to $38 leaves 20 slots below and 11 above, up to $4F: v0 to v30 fit and v31
    // does not. Just one message is expected, although more declarations follow.
    ASSERT_EQ(errors_of(full).size(), 1u);
    EXPECT_EQ(errors_of(full)[0], "line 32: zero page is full: no room for variable 'v31'");
    // No store ever reaches BASIC's pointers, the temporaries or $00/$01.
    const Bytes code(full.prg.begin() + 14, full.prg.end());
    // Looks for the STA zero-page opcode byte by byte, not by instruction. That works because the
    // values 0 to 39 and the permitted addresses all lie below $85, so no operand passes for the
    // opcode.
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
        if (code[i] != 0x85) continue;
        const int zp = code[i + 1];
        EXPECT_TRUE(zp >= 2 && zp < 0x50 && !(zp >= 0x2B && zp < 0x39)) << zp;
    }
}

TEST(MemoryMapTest, SortedNamesTypesAndSlots) {
    const CompileResult empty = compile("");
    EXPECT_TRUE(empty.map.variables.empty() && empty.map.subroutines.empty() &&
                empty.map.labels.empty() && empty.map.arrays.empty());
    // CLD and RTS.
    EXPECT_EQ(empty.map.code_size, 2u);
    EXPECT_FALSE(empty.map.sin_table || empty.map.plot_zp || empty.map.data_zp);

    const CompileResult r = compile(
        "var c = 1\nvar a: word = 2\nvar b = 3\nvar t = array(5)\nlabel here\n"
        "data 1\npoke 49408, sin(c)\n");
    // Four names are declared with var, but the array is listed apart from the variables.
    ASSERT_EQ(r.map.variables.size(), 3u);
    // The order expected is that of declaration, c, a, b, not the alphabet.
    EXPECT_EQ(r.map.variables[0].name, "c");
    EXPECT_EQ(r.map.variables[0].address, 0x04);  // after the DATA pointer at $02
    EXPECT_EQ(r.map.variables[1].name, "a");
    EXPECT_EQ(r.map.variables[1].type, "word");
    EXPECT_EQ(r.map.variables[2].type, "int");
    ASSERT_EQ(r.map.arrays.size(), 1u);
    EXPECT_EQ(r.map.arrays[0].address, 0xC000);
    EXPECT_EQ(r.map.arrays[0].size, 5);
    ASSERT_EQ(r.map.labels.size(), 1u);
    EXPECT_EQ(r.map.data_zp, 0x02);
    ASSERT_TRUE(r.map.sin_table);
    // The sine table is the last thing in the program, so it starts 256 bytes before the end,
    // counted from the code's start at $080D.
    EXPECT_EQ(*r.map.sin_table, 0x080D + r.map.code_size - 256);
    ASSERT_EQ(r.map.data_regions.size(), 2u);
    EXPECT_EQ(r.map.data_regions[0].name, "nq_data");
    EXPECT_EQ(r.map.data_regions[1].name, "nq_sin_table");
}

// The table follows the ten bytes of code, at $080D + 10 = $0817, and that is the address the
// start-up code stores.
TEST(Driver, DataTableAndStartUpPointer) {
    const CompileResult r = compile("data 1, 2, 44\n");
    // CLD; LDA #lo; STA d; LDA #hi; STA d+1; RTS; table
    EXPECT_EQ(hex(r.prg),
              "01 08 0B 08 0A 00 9E 32 30 36 31 00 00 00 "
              "D8 A9 17 85 02 A9 08 85 03 60 01 02 2C");
    // A program that reads but has no data still sets the pointer up, with 0. Only those nine
    // bytes are compared, from 14 up to 23.
    const CompileResult empty = compile("read x\n");
    EXPECT_EQ(hex(Bytes(empty.prg.begin() + 14, empty.prg.begin() + 23)),
              "D8 A9 00 85 02 A9 00 85 03");
}

TEST(Driver, SineTable) {
    const CompileResult r = compile("poke 49408, sin(0)");
    const Bytes code(r.prg.begin() + 14, r.prg.end());
    // In order: CLD, LDA #, TAX, LDA absolute,X, STA and LDA of the temporary, STA absolute, RTS,
    // then the table. The code makes 15 bytes, which the address check at the end uses.
    ASSERT_EQ(code.size(), 1u + 2 + 1 + 3 + 2 + 2 + 3 + 1 + 256);
    const Bytes table(code.end() - 256, code.end());
    EXPECT_EQ(hex(Bytes(table.begin(), table.begin() + 16)),
              "80 83 86 89 8C 90 93 96 99 9C 9F A2 A5 A8 AB AE");
    // The peak, the trough and two points halfway: 127 * sin(45°) rounds to 90, giving 128 + 90 =
    // 218 and 128 - 90 = 38.
    EXPECT_EQ(table[64], 255);
    EXPECT_EQ(table[192], 1);
    EXPECT_EQ(table[32], 218);
    EXPECT_EQ(table[160], 38);
    // LDA nq_sin_table,X names the table's address.
    EXPECT_EQ(code[5] | code[6] << 8, 0x080D + 15);
}

// The files are given out of address order, and each must still land at its own target. A byte's
// index in the code is its address less $080D.
TEST(Driver, PlacedDataAndItsMessages) {
    codegen::Codegen gen(0x080D);
    Body program;
    program.push_back(st::Incbin{"b.bin", {9}, std::uint16_t{0x3000}});
    program.push_back(st::Incbin{"a.bin", {7, 8}, std::uint16_t{0x2000}});
    program.push_back(st::Incbin{"late.bin", {1}, std::uint16_t{0x0800}});
    const Bytes code = gen.compile(program);
    // The highest file is one byte at $3000, so the image ends at $3001; the file refused for its
    // target adds nothing.
    ASSERT_EQ(code.size(), 0x3001u - 0x080D);
    EXPECT_EQ(code[0x2000 - 0x080D], 7);
    EXPECT_EQ(code[0x3000 - 0x080D], 9);
    const auto errors = errors_of(gen.messages());
    ASSERT_EQ(errors.size(), 1u);
    // The generated code is CLD and RTS from $080D, so the first free address is $080F.
    EXPECT_EQ(errors[0], "incbin 'late.bin': target $0800 overlaps generated data ending at $080F");

    // Tune data below the end of the code is refused in the same way, and the message says it was
    // not embedded.
    codegen::Codegen sid(0x080D);
    Body tune;
    tune.push_back(st::LoadSid{0x0800, 0x0800, 0x0803, {0x60}});
    sid.compile(tune);
    ASSERT_EQ(sid.messages().size(), 1u);
    EXPECT_EQ(errors_of(sid.messages())[0],
              "load sid: SID load address $0800 overlaps generated code ending at "
              "$080F; SID data NOT embedded");
}

TEST(Driver, ProgramBeyondTheAddressSpaceIsReported) {
    codegen::Codegen gen(0x080D);
    Body program;
    // The bytes alone would reach exactly $10000; CLD and RTS bring the end to $10002.
    program.push_back(st::AsmBytes{Bytes(0x10000 - 0x080D, 0xEA)});
    gen.compile(program);
    EXPECT_EQ(errors_of(gen.messages()),
              std::vector<std::string>{"program too large: it ends at $10002, beyond $FFFF"});
}

// Data that would carry the program past $FFFF is left out, and a program that passes it has
// no image and no listing: a few lines of source never make the answer grow without bound.
TEST(Driver, DataPastTheAddressSpaceIsLeftOut) {
    struct BoundCase {
        const char* name;
        std::vector<st::Incbin> data;
        const char* message;
        bool placed;  // the program keeps its image
    };
    // The first end, $1DCCE, is 120001 bytes past $080D: one byte of code and two of the four
    // files, so the files after the overrun are not counted. In the second case $7000 + $9000 is
    // $10000, which makes $FFFF the last byte used: the image survives with a message about BASIC
    // ROM. One byte more, as in the third case, and it is dropped.
    const BoundCase cases[] = {
        {"four unplaced files",
         {{"a", Bytes(60000, 1), std::nullopt},
          {"b", Bytes(60000, 2), std::nullopt},
          {"c", Bytes(60000, 3), std::nullopt},
          {"d", Bytes(60000, 4), std::nullopt}},
         "program too large: it ends at $1DCCE, beyond $FFFF",
         false},
        {"a placed file up to $FFFF",
         {{"a", Bytes(0x9000, 1), 0x7000}},
         "program too large: its code ends at $FFFF, past $9FFF into BASIC ROM",
         true},
        {"a placed file one byte past",
         {{"a", Bytes(0x1001, 1), 0xF000}},
         "program too large: it ends at $10001, beyond $FFFF",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        codegen::Codegen gen(0x080D);
        Body program;
        for (const auto& d : c.data) program.push_back(d);
        const Bytes code = gen.compile(program);
        EXPECT_EQ(errors_of(gen.messages()), std::vector<std::string>{c.message});
        EXPECT_EQ(gen.too_large(), !c.placed);
        // A kept image spans $080D to $FFFF; a dropped one is empty, not cut short.
        EXPECT_EQ(code.size(), c.placed ? 0x10000u - 0x080D : 0u);
        EXPECT_EQ(gen.memory_map().data_regions.empty(), !c.placed);
    }
}

TEST(Driver, UndefinedHandlersAndReferencesAreReported) {
    codegen::Codegen gen(0x080D);
    Body program;
    program.push_back(st::Call{"later", {}, 3});
    program.push_back(st::Goto{"nowhere", 7});
    program.push_back(st::Irq{ex::Var{"on_raster"}, std::nullopt});
    // The call and the goto carry their own line, but the handler's comes from the statement, so
    // it is set here.
    program.back().line = 5;
    gen.compile(program);
    const auto errors = errors_of(gen.messages());
    ASSERT_EQ(errors.size(), 3u);
    // The messages follow the order of the statements, which is why the lines read 3, 7, 5.
    EXPECT_EQ(errors[0], "line 3: Undefined subroutine: later");
    EXPECT_EQ(errors[1], "line 7: Undefined label: nowhere");
    EXPECT_EQ(errors[2], "line 5: Undefined subroutine: on_raster");
}

TEST(Emitter, BranchesAreComputedAndRangeChecked) {
    // Collects the emitter's messages, so the test can tell a branch that fits from one that does
    // not.
    struct Reported : codegen::LineMessages {
        std::vector<std::string> texts;
        void add_line_message(std::string_view text) override { texts.emplace_back(text); }
    } reported;
    codegen::Emitter gen(0x1000, reported);
    const int back = gen.new_label(), fwd = gen.new_label();
    gen.bind(back);
    gen.ins(0xEA);
    gen.branch(0xD0, back);  // BNE back: -3
    gen.branch(0xF0, fwd);
    // 127 is the longest forward distance a signed branch byte can hold.
    for (int i = 0; i < 127; ++i) gen.ins(0xEA);
    gen.bind(fwd);
    // The displacement counts from the byte after the branch: from 3 back to 0 is -3, or $FD.
    EXPECT_EQ(gen.code[2], 0xFD);
    EXPECT_EQ(gen.code[4], 127);
    EXPECT_TRUE(reported.texts.empty());
    const int far = gen.new_label();
    gen.branch(0xF0, far);
    // One byte further than fits; the message is expected once bind has fixed the distance.
    for (int i = 0; i < 128; ++i) gen.ins(0xEA);
    gen.bind(far);
    EXPECT_EQ(reported.texts, std::vector<std::string>{"branch target out of range"});
}

TEST(Listing, EachStatementSpanCarriesItsLine) {
    const FrontEndResult parsed = parse_program("poke 1, 2\nconst k = 5\n\npoke 3, k\n");
    codegen::Codegen gen(0x080D);
    gen.compile(parsed.statements);
    const auto spans = gen.memory_map().spans;
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].line, 1u);
    EXPECT_EQ(spans[0].text, "poke");
    // Spans are offsets into the code with an exclusive end: CLD is byte 0, and the first poke
    // takes the nine bytes 1 to 9.
    EXPECT_EQ(spans[0].start, 1u);
    EXPECT_EQ(spans[0].end, 10u);
    EXPECT_EQ(spans[1].line, 4u);
}

// The listing text doubles a quote inside a string and ends in a semicolon when print's flag is
// true. A statement may also be named without its operand, as with sprite on.
TEST(Listing, SpansTextsAndPetscii) {
    codegen::Codegen gen(0x080D);
    Body program;
    program.push_back(st::Print{{ex::StringLit{"a\"b"}, ex::Var{"x"}}, true});
    EXPECT_EQ(codegen::span_text(program[0]), "print \"a\"\"b\", x;");
    EXPECT_EQ(codegen::span_text(Stmt{st::Print{{}, false}}), "print");
    EXPECT_EQ(codegen::span_text(Stmt{st::SpriteOn{ex::Number{1}}}), "sprite on");
    std::string hello;
    for (char c : std::string("Hello!"))
        hello += static_cast<char>(codegen::ascii_to_petscii(c, true));
    // With the flag true the letters swap case and the punctuation stays as it is.
    EXPECT_EQ(hello, "hELLO!");
    // An underscore becomes $3F, a question mark.
    EXPECT_EQ(codegen::ascii_to_petscii('_', false), 0x3F);
}

}  // namespace codegen_test
}  // namespace orvane
