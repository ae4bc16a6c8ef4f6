// Text output and screen statements, checked by running the compiled programs in the test
// machine: the characters sent to CHROUT, the screen and colour RAM, the VIC registers.
#include <c64sim/machine.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codegen/codegen.hpp"
#include "orvane/compile.hpp"
#include "test_support.hpp"

namespace orvane {
namespace text_output_test {

CompileResult compile_text(std::string_view source) {
    CompileOptions options;
    options.basic_start_line = true;
    return compile_with_path(source, options, std::nullopt);
}

// The hostile-KERNAL machine must see the same output, screen and colours as the plain one.
c64sim::Result run_text(std::string_view source) {
    const auto [plain, hostile] = test::run_in_both_machines(source);
    EXPECT_EQ(plain.transcript, hostile.transcript) << source;
    EXPECT_EQ(plain.screenCodes(), hostile.screenCodes()) << source;
    EXPECT_EQ(plain.colorRam, hostile.colorRam) << source;
    return plain;
}

Bytes code_bytes(std::string_view source) {
    const CompileResult r = compile_text(source);
    EXPECT_TRUE(errors_of(r).empty()) << source;
    return Bytes(r.prg.begin() + 14, r.prg.end());
}

std::string hex_text(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct PrintCase {
    const char* source;
    const char* transcript;
};

TEST(Printing, CharactersSentToChrout) {
    const PrintCase cases[] = {
        {"print \"A\", \"B\"", "AB\r"},
        {"print \"A\";", "A"},
        {"print", "\r"},
        {"print 0;", "0"},
        {"print 7;", "7"},
        {"print 100;", "100"},
        {"print 255;", "255"},
        {"print 200;", "200"},
        {"print 300;", "300"},
        {"print -1;", "-1"},
        {"var w: word = 0\nprint w;", "0"},
        {"var w: word = 65535\nprint w;", "65535"},
        {"var w: word = 1000\nprint w;", "1000"},
        {"var w: word = 10203\nprint w;", "10203"},
        {"var w: word = 999\nprint w + 1;", "1000"},
        {"var f: float = 3.5\nprint f;", "3.50"},
        {"var f: float = 1.25\nprint f;", "1.25"},
        {"var f: float = 0.1\nprint f;", "0.10"},
        {"var f: float = 255.99609375\nprint f;", "255.99"},
        {"print 3.5;", "3.50"},
        {"print hex(255), hex(10), hex(0);", "FF0A00"},
        {"print bin(5), bin(128);", "0000010110000000"},
        {"print dec(5, 3);", "  5"},
        {"print dec(42, 4);", "  42"},
        {"print dec(123, 2);", "123"},
        {"print dec(0, 0);", "0"},
        {"var w: word = 1000\nprint dec(w, 6);", "  1000"},
        {"var w: word = 65535\nprint dec(w, 3);", "65535"},
        {"var w: word = 7\nprint dec(w, 2), dec(w + 200, 4);", " 7 207"},
        {"var a = 200\nprint dec(a * 300, 6);", " 60000"},
        {"var w: word = 1000\nprint hex(w), \" \", bin(w);", "03E8 0000001111101000"},
        {"print str$(7);", "007"},
        {"print str$(1), str$(255);", "001255"},
        {"var w: word = 1000\nprint str$(w), \" \", str$(w + 60000);", "01000 61000"},
        {"var w: word = 7\nprint \"S\" + str$(w);", "S00007"},
        {"print \"[\", spc(0), \"]\", spc(3), \"!\";", "[]   !"},
        {"print chr$(65), chr$(13);", "A\r"},
        {"var n = 42\nprint \"N=\" + n;", "N=42"},
        {"var a = 9\nvar b = 7\nprint a * b, \" \", a - b;", "63 2"},
        {"print \"a_b\";", "a?b"},
        {"lowercase\nprint \"Hello\";\nuppercase\nprint \"Hi\";",
         "\x0E"
         "hELLO\x8E"
         "Hi"},
    };
    for (const PrintCase& c : cases) {
        const c64sim::Result r = run_text(c.source);
        EXPECT_EQ(r.transcript, c.transcript) << c.source;
    }
}

TEST(Printing, VariablesAreNotChangedByPrinting) {
    const c64sim::Result r = run_text(
        "var n = 123\nvar w: word = 54321\nvar f: float = 2.5\n"
        "print n, w, f, dec(n, 5), str$(n)\npoke 49152, n\npoke 49153, int(f)\n");
    EXPECT_EQ(r.transcript,
              "12354321"
              "2.50"
              "  123"
              "123\r");
    EXPECT_EQ(r.ram[0xC000], 123);
    EXPECT_EQ(r.ram[0xC001], 2);
}

TEST(Printing, LongPrintDoesNotRunOutOfTemporaries) {
    std::string source = "var a = 1\nvar w: word = 300\nprint ";
    std::string expected;
    for (int i = 0; i < 30; ++i) {
        source += i ? ", w, a" : "w, a";
        expected += "3001";
    }
    const c64sim::Result r = run_text(source);
    EXPECT_EQ(r.transcript, expected + "\r");
}

TEST(Printing, LiteralsAboveAByteAreInlineText) {
    // CLD, then five bytes of LDA #c / JSR CHROUT per character, then RTS.
    EXPECT_EQ(hex_text(code_bytes("print 300;")),
              "D8 A9 33 20 D2 FF A9 30 20 D2 FF A9 30 20 D2 FF 60");
}

TEST(Printing, CursorPlacementAndTheScreen) {
    const c64sim::Result r = run_text(
        "cls\nprint at 20, 10, \"HI\"\nprint at 0, 0\ncursor 5, 2\nprint \"Z\";\n"
        "var c = 3\nvar row = 4\nprint at c, row, \"AB\", 7\n"
        "print at 0, 6, \"AB\", tab(20), \"X\"\n");
    EXPECT_EQ(r.screenLine(10), std::string(20, ' ') + "HI");
    EXPECT_EQ(r.screenLine(2), "     Z");
    EXPECT_EQ(r.screenLine(4), "   AB7");
    EXPECT_EQ(r.screenLine(6), "AB" + std::string(18, ' ') + "X");
    // print at never ends the line.
    EXPECT_EQ(std::count(r.transcript.begin(), r.transcript.end(), '\r'), 0) << r.transcript;
}

TEST(Printing, LowercaseSwitchesTheCharacterSet) {
    const c64sim::Result r = run_text("cls\nlowercase\nprint \"Hello\"\n");
    EXPECT_EQ(r.screenLine(0), "Hello");
}

TEST(Screen, ClearsColoursAndCells) {
    const c64sim::Result r = run_text(
        "print \"JUNK\"\ncolor text 5\ncls fast\nprint \"QR\";\ncolor border 2\ncolor bg 6\n"
        "screen 0, 0, 65\nscreen 39, 24, 1, 7\nscreen 40, 0, 66\n"
        "var x = 10\nvar y = 12\nvar ch = 67\nscreen x, y, ch, 9\nscreen x + 1, y, 68\n"
        "color screen 2, 3, 11\ncolor screen x, y + 1, 12\n");
    EXPECT_EQ(r.io(0xD020) & 15, 2);
    EXPECT_EQ(r.io(0xD021) & 15, 6);
    EXPECT_EQ(r.ram[0x0286], 5);
    EXPECT_EQ(r.ram[0x0400], 65);
    EXPECT_EQ(r.ram[0x07E7], 1);
    EXPECT_EQ(r.colorRam[0x3E7] & 15, 7);
    EXPECT_EQ(r.ram[0x0400 + 40], 66);  // column 40 takes the run-time form: the next row
    EXPECT_EQ(r.ram[0x0400 + 12 * 40 + 10], 67);
    EXPECT_EQ(r.colorRam[12 * 40 + 10] & 15, 9);
    EXPECT_EQ(r.ram[0x0400 + 12 * 40 + 11], 68);
    EXPECT_EQ(r.colorRam[3 * 40 + 2] & 15, 11);
    EXPECT_EQ(r.colorRam[13 * 40 + 10] & 15, 12);
    // The fast clear homed the cursor and left spaces in white everywhere else.
    EXPECT_EQ(r.ram[0x0401], 0x12);
    EXPECT_EQ(r.ram[0x0400 + 500], 0x20);
    EXPECT_EQ(r.ram[0x07E6], 0x20);
    EXPECT_EQ(r.colorRam[500] & 15, 1);
}

// A cell past the 1,000 of the screen is not written: behind the screen lie the sprite
// pointers and the program, behind colour RAM the CIA. A column from 40 on still counts on into
// the rows below as far as the screen goes.
TEST(Screen, CellsPastTheScreenAreLeftAlone) {
    const c64sim::Result r = run_text(
        "fill 2024, 16, 66\nfill 2040, 8, 77\nvar x = 0\nvar y = 24\n"
        "for x = 0 to 255\nscreen x, y, 1, 2\ncolor screen x, y, 3\nnext\n"
        "y = 25\nscreen 0, y, 9, 9\ny = 30\nscreen 0, y, 9\nscreen 60, 24, 9\n"
        "screen 45, 23, 5\nvar w: word = 300\nscreen w, 0, 9\ncolor screen w, 1, 9\n");
    for (int a = 0x07E8; a < 0x07F8; ++a) EXPECT_EQ(r.ram[a], 66) << a;
    for (int a = 0x07F8; a < 0x0800; ++a) EXPECT_EQ(r.ram[a], 77) << a;
    for (int col = 0; col < 40; ++col) {
        EXPECT_EQ(r.ram[0x0400 + 960 + col], col == 5 ? 5 : 1) << col;
        EXPECT_EQ(r.colorRam[960 + col] & 15, 3) << col;
    }
    EXPECT_NE(r.ram[0x0400 + 176], 9);  // where row 30 would land, its row times 10 in a byte
    EXPECT_NE(r.ram[0x0400 + 44], 9);   // where column 300 would land, its low byte
    EXPECT_NE(r.colorRam[84] & 15, 9);
}

TEST(Screen, FillChardefScrollAndNumstr) {
    const c64sim::Result r = run_text(
        "fill screen 1\nfill color 2\n"
        "chardef 65\n  1, 2, 3\nend\ncharset $2000\n"
        "chardef 1\n  9, 8, 7, 6, 5, 4, 3, 2, 1, 0\nend\n"
        "poke 53270, 255\nscroll x 9\npoke 53265, 0\nscroll y 3\n"
        "var n = 5\nnumstr n, $0340\nvar m = 255\nnumstr m, $0344\n"
        "screen 0, 3, 10\nscreen 1, 3, 11\nscreen 39, 3, 12\nscroll row 3 left\n");
    for (int a : {0x0400, 0x05FF, 0x06FF, 0x07E7}) EXPECT_EQ(r.ram[a], 1);
    EXPECT_EQ(r.colorRam[999] & 15, 2);
    EXPECT_EQ(hex_text(Bytes(&r.ram[0x3A08], &r.ram[0x3A10])), "01 02 03 00 00 00 00 00");
    EXPECT_EQ(hex_text(Bytes(&r.ram[0x2008], &r.ram[0x2010])), "09 08 07 06 05 04 03 02");
    EXPECT_EQ(r.io(0xD016), 0xF9);
    EXPECT_EQ(r.io(0xD011), 0x03);
    EXPECT_EQ(hex_text(Bytes(&r.ram[0x0340], &r.ram[0x0348])), "30 30 35 00 32 35 35 00");
    // Columns 1-39 moved one to the left; column 39 keeps its character.
    EXPECT_EQ(r.ram[0x0400 + 120], 11);
    EXPECT_EQ(r.ram[0x0400 + 120 + 37], 1);
    EXPECT_EQ(r.ram[0x0400 + 120 + 38], 12);
    EXPECT_EQ(r.ram[0x0400 + 120 + 39], 12);
}

// A game clears and fills its screen with its sprites shown: the sprite pointers behind the
// 1,000 cells keep what sprdef and the program put there.
TEST(Screen, ClearsAndFillsLeaveTheSpritePointers) {
    const c64sim::Result r = run_text(
        "sprdef 0\n  255\nend\npoke 2047, 77\npoke 49152, peek(2040)\n"
        "cls fast\nfill screen 1\nfill color 2\n");
    EXPECT_NE(r.ram[0xC000], 0);
    EXPECT_EQ(r.ram[0x07F8], r.ram[0xC000]);
    EXPECT_EQ(r.ram[0x07FF], 77);
    for (int a = 0x0400; a < 0x0400 + 1000; ++a) ASSERT_EQ(r.ram[a], 1) << std::hex << a;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(r.colorRam[i] & 15, 2) << i;
}

// A string variable longer than one index byte reaches (a literal kept as a table) prints to
// its end, and its len() stops at 255 instead of counting round for ever.
TEST(Printing, AStringVariableLongerThanAPagePrintsToItsEnd) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += static_cast<char>('A' + i % 26);
    const c64sim::Result r = run_text("var s = \"" + text + "\"\nprint s;\npoke 49152, len(s)\n");
    EXPECT_EQ(r.transcript, text);
    EXPECT_EQ(r.ram[0xC000], 255);
}

TEST(Screen, WideAndNarrowColumnsKeepTheHighBits) {
    const c64sim::Result r = run_text(
        "poke 53270, 240\nscroll x 5 wide\npoke 49152, peek(53270)\n"
        "scroll x 13 narrow\n");
    EXPECT_EQ(r.ram[0xC000], 0xFD);
    EXPECT_EQ(r.io(0xD016), 0xF5);
}

TEST(Screen, InstructionTemplates) {
    struct Case {
        const char* source;
        const char* code;  // between CLD and RTS
    };
    const Case cases[] = {
        {"color text 1", "A9 01 8D 86 02"},
        {"color border 1", "A9 01 8D 20 D0"},
        {"color bg 1", "A9 01 8D 21 D0"},
        {"cls", "20 44 E5"},
        {"lowercase", "A9 0E 20 D2 FF"},
        {"uppercase", "A9 8E 20 D2 FF"},
        {"scroll x 1", "A9 01 29 07 85 50 AD 16 D0 29 F8 05 50 8D 16 D0"},
        // Bit 7 (the raster compare's bit 8) is written back clear, not as the raster read it.
        {"scroll y 1", "A9 01 29 07 85 50 AD 11 D0 29 78 05 50 8D 11 D0"},
        {"scroll x 1 narrow", "A9 01 29 07 85 50 AD 16 D0 29 F0 05 50 8D 16 D0"},
        {"scroll x 1 wide", "A9 01 29 07 85 50 AD 16 D0 29 F0 09 08 05 50 8D 16 D0"},
        {"fill screen 1", "A9 01 A2 00 9D 00 04 9D 00 05 9D 00 06 9D E8 06 E8 D0 F1"},
        {"fill color 1", "A9 01 A2 00 9D 00 D8 9D 00 D9 9D 00 DA 9D E8 DA E8 D0 F1"},
        {"scroll row 1 left", "A2 00 BD 29 04 9D 28 04 E8 E0 27 D0 F5"},
        {"screen 39, 24, 1, 7", "A9 01 8D E7 07 A9 07 8D E7 DB"},
        {"print at 20, 10", "A9 0A 85 50 A9 14 A8 A6 50 18 20 F0 FF"},
        {"chardef 65\n1, 2, 3\nend",
         "4C 19 08 01 02 03 00 00 00 00 00 A0 07 B9 11 08 99 08 3A 88 10 F7"},
    };
    for (const Case& c : cases) {
        const Bytes code = code_bytes(c.source);
        ASSERT_GE(code.size(), 2u) << c.source;
        EXPECT_EQ(hex_text(Bytes(code.begin() + 1, code.end() - 1)), c.code) << c.source;
    }
}

TEST(Screen, ScrollRowNeedsAConstantRowAndSaysSo) {
    for (const char* source : {"var r = 3\nscroll row r left\nprint \"after\"",
                               "print 1\nscroll row 25 left\nprint \"after\""}) {
        const CompileResult r = compile_text(source);
        ASSERT_EQ(errors_of(r).size(), 1u) << source;
        EXPECT_EQ(errors_of(r)[0], "line 2: scroll row: row must be a compile-time constant 0-24");
    }
}

// A long program reaches the character set at $3800 that chardef copies into by default: the
// copy would overwrite the program's own code, so the statement is refused until charset names
// a free area.
TEST(Screen, ChardefIntoTheProgramIsReported) {
    std::string source;
    for (int i = 0; i < 80; ++i) source += "print \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\"\n";
    const std::string chardef = "chardef 65\n1, 2\nend\nprint \"DONE\"\n";
    const CompileResult r = compile_text(source + chardef);
    ASSERT_EQ(errors_of(r).size(), 1u);
    EXPECT_TRUE(errors_of(r)[0].starts_with(
        "line 81: chardef 65: its bytes at $3A08-$3A0F lie inside the program, which ends at $"))
        << errors_of(r)[0];
    EXPECT_EQ(errors_of(compile_text(source + "charset $C800\n" + chardef)),
              std::vector<std::string>{});
}

TEST(RuntimeRoutines, PlacedOnceNamedAndPatched) {
    const CompileResult r =
        compile_text("print hex(1), hex(2), bin(3), str$(4)\nprint str$(5)\nchardef 2\n1\nend\n");
    ASSERT_TRUE(errors_of(r).empty()) << errors_of(r).front();
    std::vector<std::string> names;
    for (const ListingSymbol& s : r.map.symbols) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"nq_helper_print_hex", "nq_helper_print_bin",
                                               "nq_helper_str_string"}));
    const Bytes& code = r.map.code;
    // Routine sizes: the symbols' offsets are 22 and 17 bytes apart, and str$ runs to the end.
    EXPECT_EQ(r.map.symbols[1].offset - r.map.symbols[0].offset, 22u);
    EXPECT_EQ(r.map.symbols[2].offset - r.map.symbols[1].offset, 17u);
    EXPECT_EQ(code.size() - r.map.symbols[2].offset, 71u);
    // Every JSR to a routine names its first byte.
    int calls[3] = {};
    for (std::size_t i = 0; i + 2 < r.map.symbols[0].offset; ++i) {
        if (code[i] != 0x20) continue;
        const std::size_t target = (code[i + 1] | code[i + 2] << 8) - r.map.load_address;
        for (int k = 0; k < 3; ++k) calls[k] += target == r.map.symbols[k].offset;
    }
    EXPECT_EQ(calls[0], 2);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 2);
    ASSERT_EQ(r.map.data_regions.size(), 2u);
    EXPECT_EQ(r.map.data_regions[0].name, "nq_char_2_data");
    EXPECT_EQ(r.map.data_regions[0].end - r.map.data_regions[0].start, 8u);
    EXPECT_EQ(r.map.data_regions[1].name, "nq_str_string_buffer");
    EXPECT_EQ(r.map.data_regions[1].end, code.size());
    EXPECT_EQ(r.map.data_regions[1].end - r.map.data_regions[1].start, 4u);
}

TEST(RuntimeRoutines, StrOutsideTheScannedStatementsIsReported) {
    const CompileResult r = compile_text("poke 49152, str$(5)\n");
    ASSERT_EQ(errors_of(r).size(), 1u);
    EXPECT_EQ(errors_of(r)[0],
              "line 1: str$ here needs str$ in an assignment, print or condition of the program");
}

TEST(Printing, StringThroughItsPointer) {
    // String variables get their text elsewhere; here the pointer is set by hand.
    codegen::Codegen gen(0x1000);
    gen.fix_types(test::parse("var s: string = \"\"\n").stmts);
    ASSERT_EQ(codegen::Generating<codegen::ZeroPage>(gen).alloc_var("s"), 0x02);
    Body program;
    const int text[] = {0x48, 0x49, 0x21, 0};
    for (int i = 0; i < 4; ++i)
        program.push_back(
            st::Poke{ex::Number{std::int16_t(0xC000 + i)}, ex::Number{std::int16_t(text[i])}});
    program.push_back(st::Poke{ex::Number{2}, ex::Number{0}});
    program.push_back(st::Poke{ex::Number{3}, ex::Number{0xC0}});
    program.push_back(st::Print{{ex::Var{"s"}, ex::StringLit{"-"}, ex::Var{"s"}}, false});
    Bytes prg = {0x00, 0x10};
    const Bytes code = gen.compile(program);
    ASSERT_TRUE(gen.messages().empty()) << errors_of(gen.messages()).front();
    prg.insert(prg.end(), code.begin(), code.end());
    c64sim::Options options;
    options.start = 0x1000;
    for (bool hostile : {false, true}) {
        options.hostileKernal = hostile;
        const c64sim::Result r = c64sim::run(prg, options);
        EXPECT_EQ(r.exit, c64sim::Exit::Returned) << r.message;
        EXPECT_EQ(r.transcript, "HI!-HI!\r");
    }
}

}  // namespace text_output_test
}  // namespace orvane
