// Graphics modes and drawing, run in the test machine: VIC registers, the bank, the memory the
// mode statements fill and clear, and the pixels the drawing statements set.
#include <algorithm>
#include <functional>
#include <regex>

#include "test_support.hpp"

namespace orvane::test {
namespace {

using Ranges = std::vector<c64sim::AddressRange>;

// Zero page, the stack, the screens, the bitmaps and the I/O chips: what graphics programs may
// write. Anything else stops the run (the write guard).
const Ranges kGraphicsWrites = {{0x0000, 0x01FF}, {0x0400, 0x07FF}, {0x2000, 0x3FFF},
                                {0x4400, 0x47FF}, {0x6000, 0x7FFF}, {0xC000, 0xC1FF},
                                {0xD000, 0xDFFF}};

struct Runs {
    c64sim::Result plain, hostile;
};

// Compiles (no message allowed), checks the listing against acme, runs in the plain and the
// hostile-KERNAL machine under the write guard; both runs must return.
Runs run_guarded(const std::string& source, const Ranges& writes = kGraphicsWrites) {
    CompileOptions compile_options;
    compile_options.basic_start_line = true;
    const CompileResult result = compile_with_path(source, compile_options, std::nullopt);
    EXPECT_TRUE(result.errors.empty()) << source << "\n"
                                       << (result.errors.empty() ? "" : result.errors.front());
    if (result.errors.empty() && acme_installed())
        expect_reassembles(result.map, result.asm_text, source.substr(0, 200));
    c64sim::Options options;
    options.maxCycles = 200'000'000;
    options.allowedWrites = writes;
    Runs runs{c64sim::run(result.prg, options), {}};
    options.hostileKernal = true;
    runs.hostile = c64sim::run(result.prg, options);
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
        EXPECT_EQ(r->exit, c64sim::Exit::Returned) << source << "\n" << r->message;
    return runs;
}

// Every byte of [first, last] equals value; the first that does not is named.
::testing::AssertionResult all_bytes(const c64sim::Result& r, unsigned first, unsigned last,
                                     int value) {
    for (unsigned a = first; a <= last; ++a)
        if (r.ram[a] != value)
            return ::testing::AssertionFailure()
                   << "$" << std::hex << a << " holds $" << int(r.ram[a]) << ", not $" << value;
    return ::testing::AssertionSuccess();
}

// A prefix that fills the areas around the bitmaps with $AA, so that a fill shows its edges.
// (It runs unguarded: the guard is for the statements under test.)
const Ranges kAll = {{0x0000, 0xFFFF}};
const std::string kMarkAreas =
    "fill 7936, 256, 170\nfill 8192, 8192, 170\nfill 16384, 16640, 170\n";

TEST(GraphicsModes, EachModeSetsTheVicAndTheBank) {
    struct Case {
        const char* name;
        const char* source;
        int d018, d011, d016_multi, bank_bits;
    };
    // $D011 as the machine holds it: bit 7 clear, display blanked by graphics on.
    const Case cases[] = {
        {"hires", "graphics on\n", 0x18, 0x2B, 0, 3},
        {"multicolour", "graphics on multi\n", 0x18, 0x2B, 0x10, 3},
        {"double", "graphics on double\n", 0x18, 0x2B, 0, 3},
        {"block", "graphics on block\n", 0x1A, 0x0B, 0, 3},
        {"off", "graphics on\ngraphics off\n", 0x14, 0x1B, 0, 3},
        {"off keeps lower case", "lowercase\ngraphics on\ngraphics off\n", 0x16, 0x1B, 0, 3},
        {"display on", "graphics on\ndisplay on\n", 0x18, 0x3B, 0, 3},
        {"display off", "graphics on\ndisplay on\ndisplay off\n", 0x18, 0x2B, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Runs runs = run_guarded(c.source);
        for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
            EXPECT_EQ(r->vic[0x18], c.d018);
            EXPECT_EQ(r->vic[0x11], c.d011);
            EXPECT_EQ(r->vic[0x16] & 0x10, c.d016_multi);
            EXPECT_EQ(r->cia2[0] & 3, c.bank_bits);
        }
    }
}

TEST(GraphicsModes, ReadModifyWritesOfTheControlRegisterLeaveTheRasterCompareBitClear) {
    // Each statement runs on raster line 256 or later, where $D011 reads bit 7 set.
    for (const char* statement :
         {"display on", "display off", "graphics on", "graphics off", "graphics on double"}) {
        SCOPED_TRACE(statement);
        const Runs runs =
            run_guarded(std::string("while peek(53265) < 128\nend\n") + statement + "\n");
        EXPECT_EQ(runs.plain.vic[0x11] & 0x80, 0);
    }
}

TEST(GraphicsModes, DoubleBufferClearsBothBuffersAndFlipAlternates) {
    const std::string source = kMarkAreas + "graphics on double\n";
    Runs runs = run_guarded(source, kAll);
    const c64sim::Result& r = runs.plain;
    EXPECT_TRUE(all_bytes(r, 0x1F00, 0x1FFF, 0xAA));
    EXPECT_TRUE(all_bytes(r, 0x2000, 0x3FFF, 0x00));
    EXPECT_TRUE(all_bytes(r, 0x0400, 0x07FF, 0x10));
    EXPECT_TRUE(all_bytes(r, 0x4000, 0x43FF, 0xAA));
    EXPECT_TRUE(all_bytes(r, 0x4400, 0x47FF, 0x10));
    EXPECT_TRUE(all_bytes(r, 0x4800, 0x5FFF, 0xAA));
    EXPECT_TRUE(all_bytes(r, 0x6000, 0x7FFF, 0x00));
    EXPECT_TRUE(all_bytes(r, 0x8000, 0x80FF, 0xAA));

    // flip shows the buffer being drawn; gcls then clears the other one, the one drawn next.
    runs = run_guarded(
        "graphics on double\nflip\nfill 8192, 8192, 170\nfill 24576, 8192, 170\n"
        "gcls\n",
        kAll);
    EXPECT_EQ(runs.plain.cia2[0] & 3, 2);
    EXPECT_TRUE(all_bytes(runs.plain, 0x2000, 0x3FFF, 0x00));
    EXPECT_TRUE(all_bytes(runs.plain, 0x6000, 0x7FFF, 0xAA));
    EXPECT_TRUE(all_bytes(runs.plain, 0x0400, 0x07FF, 0x10));
    runs = run_guarded("graphics on double\nflip\nflip\nfill 8192, 8192, 170\ngcls\n", kAll);
    EXPECT_EQ(runs.plain.cia2[0] & 3, 3);
    EXPECT_TRUE(all_bytes(runs.plain, 0x2000, 0x3FFF, 0xAA));
    EXPECT_TRUE(all_bytes(runs.plain, 0x6000, 0x7FFF, 0x00));
}

TEST(GraphicsModes, BlockGraphicsBuildsItsCharacterSetAndGclsFollowsTheMode) {
    const Runs runs =
        run_guarded("fill 9984, 2560, 170\nfill 1024, 1000, 65\ngraphics on block\n", kAll);
    const c64sim::Result& r = runs.plain;
    for (int c = 0; c < 16; ++c)
        for (int row = 0; row < 8; ++row) {
            const int half = row < 4 ? c >> 2 : c;
            const int expected = (half & 2 ? 0xF0 : 0) | (half & 1 ? 0x0F : 0);
            EXPECT_EQ(r.ram[0x2800 + c * 8 + row], expected) << "character " << c << " row " << row;
        }
    EXPECT_TRUE(all_bytes(r, 0x2880, 0x2FFF, 0x00));
    EXPECT_TRUE(all_bytes(r, 0x2700, 0x27FF, 0xAA));
    EXPECT_TRUE(all_bytes(r, 0x3000, 0x30FF, 0xAA));
    for (int reg : {0x15, 0x1C, 0x17, 0x1D, 0x1B}) EXPECT_EQ(r.vic[reg], 0) << std::hex << reg;

    // gcls compiled after graphics on block (a later graphics on does not end block mode)
    // clears the playfield and colours it white; after graphics off it clears the bitmap.
    for (const char* between : {"", "graphics on\n"}) {
        const Runs b =
            run_guarded(std::string("graphics on block\npoke 1024, 5\n") + between + "gcls\n");
        EXPECT_TRUE(all_bytes(b.plain, 0x0400, 0x07FF, 0x00));
        for (int i = 0; i < 1024; i += 97) EXPECT_EQ(b.plain.colorRam[i] & 15, 1);
    }
    const Runs off =
        run_guarded("graphics on block\ngraphics off\nfill 8192, 8192, 170\ngcls\n", kAll);
    EXPECT_TRUE(all_bytes(off.plain, 0x2000, 0x3FFF, 0x00));
    EXPECT_TRUE(all_bytes(off.plain, 0x0400, 0x07FF, 0x10));
}

TEST(GraphicsModes, AProgramReachingAGraphicsAreaIsReported) {
    // `values` data bytes put the program's end past the area.
    auto program = [](const std::string& statement, int values) {
        std::string source = statement + "\n";
        for (int i = 0; i < values; i += 100) {
            source += "data 1";
            for (int k = 1; k < 100; ++k) source += ", 1";
            source += "\n";
        }
        return source;
    };
    struct Case {
        std::string source;
        const char* message;  // "" for none
    };
    const Case cases[] = {
        {program("graphics on", 5000), ""},
        {program("graphics on", 6300), "inside the bitmap ($2000-$3FFF)"},
        {program("plot 1, 1", 6300), "inside the bitmap ($2000-$3FFF)"},
        {program("graphics on block", 6300), ""},
        {program("graphics on block", 8300), "inside the block character set ($2800-$2FFF)"},
        {program("graphics off", 30000), ""},
    };
    for (const Case& c : cases) {
        const CompileResult r = compile_with_path(c.source, {}, std::nullopt);
        const std::string all = r.errors.empty() ? "" : r.errors.front();
        if (*c.message == 0)
            EXPECT_TRUE(r.errors.empty()) << all;
        else
            EXPECT_NE(all.find(c.message), std::string::npos) << all;
    }
}

TEST(DrawMem, CopiesRowsOfWidthBytesAtTheStride) {
    struct Case {
        const char* name;
        std::string statement;
        unsigned dst;
        int width, height, stride;
    };
    const Case cases[] = {
        {"literal addresses", "drawmem 49152, 8192, 3, 4, 40", 0x2000, 3, 4, 40},
        {"word variable", "var d: word = 8200\ndrawmem 49152, d, 5, 2, 8", 0x2008, 5, 2, 8},
        {"computed word", "var d: word = 8000\ndrawmem 49152, d + 320, 2, 3, 255", 8320, 2, 3, 255},
        {"height 0 is 256", "drawmem 49152, 8192, 1, 0, 16", 0x2000, 1, 256, 16},
        {"width 0 is 256", "drawmem 49152, 8192, 0, 2, 0", 0x2000, 256, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source: 4 pages counting up from $C000 (written by the program itself).
        std::string source = "var i: word = 0\nfor i = 0 to 1023\npoke 49152 + i, i\nnext\n";
        const Runs runs = run_guarded(source + c.statement + "\n", kAll);
        const c64sim::Result& r = runs.plain;
        std::vector<uint8_t> expected(r.ram.begin(), r.ram.end());
        std::fill(expected.begin() + 0x2000, expected.begin() + 0x4000, 0);
        // A stride of 0 writes every row over the first: the last row stays.
        for (int row = 0; row < c.height; ++row)
            for (int col = 0; col < c.width; ++col)
                expected[(c.dst + unsigned(row * c.stride + col)) & 0xFFFF] =
                    static_cast<uint8_t>(row * c.width + col);
        for (unsigned a = 0x2000; a < 0x4000; ++a)
            ASSERT_EQ(r.ram[a], expected[a]) << "at $" << std::hex << a;
    }
}

// Reference pictures: the pixels each test program should leave.
c64sim::Picture picture(int width, int height, const std::function<int(int, int)>& pixel) {
    c64sim::Picture p{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels[size_t(y) * size_t(width) + size_t(x)] = static_cast<uint8_t>(pixel(x, y));
    return p;
}

// Every 7th pixel of each row, shifted by y % 7: every byte and bit position of the bitmap is
// drawn somewhere, and the x of up to 321 (a computed word) runs off the right edge.
const std::string kHiresPattern =
    "var x: word = 0\nvar y = 0\nfor y = 0 to 199\nfor x = 0 to 319 step 7\n"
    "plot x + y mod 7, y\nnext\nnext\n";
int hires_pattern(int x, int y) {
    return (x - y % 7) % 7 == 0 && x >= y % 7;
}

TEST(Plot, SetsClearsAndInvertsExactlyItsPixel) {
    const std::string xor_again =
        "for y = 0 to 199\nfor x = 0 to 319 step 7\nplot xor x + y mod "
        "7, y\nnext\nnext\n";
    const std::string erase_pattern =
        "var x: word = 0\nvar y = 0\nfor y = 0 to 199\nfor x = 0 to 319 step 7\nplot erase x + "
        "y mod 7, y\nnext\nnext\n";
    struct Case {
        const char* name;
        std::string source;
        uint16_t base;
        std::function<int(int, int)> model;
    };
    const Case cases[] = {
        {"plot", kHiresPattern, 0x2000, hires_pattern},
        {"plot into the second buffer", "graphics on double\n" + kHiresPattern, 0x6000,
         hires_pattern},
        {"plot xor clears a set pixel", kHiresPattern + xor_again, 0x2000,
         [](int, int) { return 0; }},
        {"plot xor twice restores",
         kHiresPattern + "var k = 0\nfor k = 0 to 1\n" + xor_again + "next\n", 0x2000,
         hires_pattern},
        {"plot erase clears only its pixels", "fill 8192, 8000, 255\n" + erase_pattern, 0x2000,
         [](int x, int y) { return !hires_pattern(x, y); }},
        {"plot erase of every other pixel",
         "fill 8192, 8000, 255\n" + kHiresPattern +
             "for y = 0 to 199\nfor x = 1 to 319 step "
             "7\nplot erase x + y mod 7, y\nnext\nnext\n",
         0x2000, [](int x, int y) { return !(x >= 1 + y % 7 && (x - 1 - y % 7) % 7 == 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Runs runs = run_guarded(c.source);
        for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
            EXPECT_EQ(
                c64sim::pictureDiff(picture(320, 200, c.model), c64sim::hiresPicture(*r, c.base)),
                "");
    }
}

TEST(Plot, StatementsStoreTheirArgumentsInOrderAndCall) {
    struct Case {
        const char* source;
        const char* bytes;  // regular expression over the code bytes
    };
    const Case cases[] = {
        // y first, then x with both bytes, then the call.
        {"plot 300, 100", "A9 64 85 (..) A9 2C 85 (..) A9 01 85 .. 20 .. .."},
        // x in Y and A, y in X at the call.
        {"plot4 5, 7", "A9 05 48 A9 07 AA 68 A8 20 .. .."},
        {"mplot 1, 2, 7", "A9 01 85 .. A9 02 85 .. A9 07 85 .. 20 .. .."},
    };
    for (const Case& c : cases) {
        const CompileResult r = compile_with_path(c.source, {}, std::nullopt);
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        EXPECT_TRUE(std::regex_search(bytes_text(r.map.code), std::regex(c.bytes)))
            << c.source << "\n"
            << bytes_text(r.map.code);
    }
}

TEST(Plot, DrawsNothingOffTheScreen) {
    // Only zero page, the stack and the bitmap may be written: nothing of these lands there.
    const Runs runs = run_guarded(
        "var x: word = 320\nplot x, 0\nplot 0, 200\nplot 319, 255\nplot 65535, 0\n"
        "plot xor 512, 10\nplot erase 320, 199\nmplot 160, 0, 3\nmplot 0, 200, 3\n"
        "plot4 80, 0\nplot4 0, 50\nplot4 erase 255, 255\n",
        {{0x0000, 0x01FF}});
    EXPECT_EQ(runs.plain.exit, c64sim::Exit::Returned);
}

TEST(Plot4, SetsAndClearsBlockPixels) {
    const std::string pattern =
        "graphics on block\ngcls\nvar x = 0\nvar y = 0\nfor y = 0 to 49\nfor x = 0 to 79 step "
        "3\nplot4 x + y mod 3, y\n"
        "next\nnext\n";
    auto model = [](int x, int y) { return x >= y % 3 && (x - y % 3) % 3 == 0; };
    Runs runs = run_guarded(pattern);
    EXPECT_EQ(c64sim::pictureDiff(picture(80, 50, model), c64sim::blockPicture(runs.plain, 0x400)),
              "");
    EXPECT_EQ(
        c64sim::pictureDiff(picture(80, 50, model), c64sim::blockPicture(runs.hostile, 0x400)), "");
    runs = run_guarded(pattern + "plot4 erase 0, 0\nplot4 erase 79, 49\nplot4 erase 1, 1\n");
    EXPECT_EQ(c64sim::pictureDiff(picture(80, 50,
                                          [&](int x, int y) {
                                              const bool erased = (x == 0 && y == 0) ||
                                                                  (x == 79 && y == 49) ||
                                                                  (x == 1 && y == 1);
                                              return model(x, y) && !erased;
                                          }),
                                  c64sim::blockPicture(runs.plain, 0x400)),
              "");
}

TEST(Mplot, WritesTheColourPairOfEveryPixel) {
    // Every 5th pixel, shifted by y % 5, in colour y (its low two bits; 4-7 wrap to 0-3).
    const Runs runs = run_guarded(
        "fill 8192, 8000, 255\nvar x = 0\nvar y = 0\nfor y = 0 to 199\n"
        "for x = 0 to 159 step 5\nmplot x + y mod 5, y, y + 4\nnext\nnext\n");
    auto model = [](int x, int y) { return x >= y % 5 && (x - y % 5) % 5 == 0 ? y & 3 : 3; };
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
        EXPECT_EQ(
            c64sim::pictureDiff(picture(160, 200, model), c64sim::multicolorPicture(*r, 0x2000)),
            "");
}

}  // namespace
}  // namespace orvane::test
