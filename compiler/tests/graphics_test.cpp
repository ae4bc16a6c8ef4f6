// Graphics modes and drawing, run in the test machine: VIC registers, the bank, the memory the
// mode statements fill and clear, and the pixels the drawing statements set.
#include <algorithm>
#include <functional>
#include <regex>

#include "test_support.hpp"

namespace orvane::test {
namespace graphics_test {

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
    EXPECT_TRUE(errors_of(result).empty())
        << source << "\n"
        << (errors_of(result).empty() ? "" : errors_of(result).front());
    if (errors_of(result).empty() && acme_installed())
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
    EXPECT_TRUE(all_bytes(r, 0x0400, 0x07E7, 0x10));
    EXPECT_TRUE(all_bytes(r, 0x4000, 0x43FF, 0xAA));
    EXPECT_TRUE(all_bytes(r, 0x4400, 0x47E7, 0x10));
    EXPECT_TRUE(all_bytes(r, 0x47E8, 0x5FFF, 0xAA));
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
    EXPECT_TRUE(all_bytes(runs.plain, 0x0400, 0x07E7, 0x10));
    runs = run_guarded("graphics on double\nflip\nflip\nfill 8192, 8192, 170\ngcls\n", kAll);
    EXPECT_EQ(runs.plain.cia2[0] & 3, 3);
    EXPECT_TRUE(all_bytes(runs.plain, 0x2000, 0x3FFF, 0xAA));
    EXPECT_TRUE(all_bytes(runs.plain, 0x6000, 0x7FFF, 0x00));
}

// Sprites shown over a bitmap: the matrix clears leave the sprite pointers behind both screens.
TEST(GraphicsModes, ClearsKeepTheSpritePointers) {
    for (const char* statements :
         {"graphics on\ngcls\n", "graphics on multi\ngcls\n", "graphics on double\n",
          "graphics on double\nflip\ngcls\nflip\ngcls\n", "graphics on block\ngcls\n"}) {
        SCOPED_TRACE(statements);
        const Runs runs = run_guarded(
            std::string("poke 2040, 13\npoke 2047, 15\npoke 18424, 14\n") + statements, kAll);
        for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
            EXPECT_EQ(r->ram[0x07F8], 13);
            EXPECT_EQ(r->ram[0x07FF], 15);
            EXPECT_EQ(r->ram[0x47F8], 14);
        }
    }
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
        EXPECT_TRUE(all_bytes(b.plain, 0x0400, 0x07E7, 0x00));
        for (int i = 0; i < 1024; i += 97) EXPECT_EQ(b.plain.colorRam[i] & 15, 1);
    }
    const Runs off =
        run_guarded("graphics on block\ngraphics off\nfill 8192, 8192, 170\ngcls\n", kAll);
    EXPECT_TRUE(all_bytes(off.plain, 0x2000, 0x3FFF, 0x00));
    EXPECT_TRUE(all_bytes(off.plain, 0x0400, 0x07E7, 0x10));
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
        const std::string all = errors_of(r).empty() ? "" : errors_of(r).front();
        if (*c.message == 0)
            EXPECT_TRUE(errors_of(r).empty()) << all;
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
        // The shapes left to right, x and the radius with both bytes.
        {"line 300, 1, 2, 3",
         "A9 2C 85 (..) A9 01 85 .. A9 01 85 .. A9 02 85 .. A9 00 85 .. A9 03 85 .. 20"},
        {"rect 1, 2, 300, 4",
         "A9 01 85 .. A9 00 85 .. A9 02 85 .. A9 2C 85 .. A9 01 85 .. A9 04 85 .. 20"},
        {"circle 300, 100, 260", "A9 2C 85 .. A9 01 85 .. A9 64 85 .. A9 04 85 .. A9 01 85 .. 20"},
        {"circle4 1, 2, 3", "A9 01 85 .. A9 02 85 .. A9 03 85 .. 20"},
        // paint as plot: y first.
        {"paint 300, 100", "A9 64 85 .. A9 2C 85 .. A9 01 85 .. 20"},
    };
    for (const Case& c : cases) {
        const CompileResult r = compile_with_path(c.source, {}, std::nullopt);
        ASSERT_TRUE(errors_of(r).empty()) << errors_of(r).front();
        EXPECT_TRUE(std::regex_search(bytes_text(r.map.code), std::regex(c.bytes)))
            << c.source << "\n"
            << bytes_text(r.map.code);
    }
}

TEST(Plot, KeepsItsInputsAndPlot4GetsItsRegisters) {
    // After each hires pixel routine the slot still holds x and y: the shapes rely on it.
    for (const char* statement : {"plot", "plot erase", "plot xor"}) {
        const std::string source = std::string(statement) + " 300, 100\n";
        const CompileResult r = compile_with_path(source, {}, std::nullopt);
        ASSERT_TRUE(r.map.plot_zp);
        const Runs runs = run_guarded(source);
        const unsigned p = *r.map.plot_zp;
        EXPECT_EQ(runs.plain.ram[p] | runs.plain.ram[p + 1] << 8, 300) << statement;
        EXPECT_EQ(runs.plain.ram[p + 2], 100) << statement;
    }
    // plot4 x, y arrives with x in Y and A and y in X.
    CompileOptions options;
    options.basic_start_line = true;
    const CompileResult r = compile_with_path("plot4 5, 7\n", options, std::nullopt);
    ASSERT_TRUE(errors_of(r).empty());
    unsigned routine = 0;
    for (const auto& symbol : r.map.symbols)
        if (symbol.name == "nq_helper_plot4")
            routine = r.map.load_address + unsigned(symbol.offset);
    c64sim::Options watch;
    watch.watchPc = static_cast<uint16_t>(routine);
    const c64sim::Result run = c64sim::run(r.prg, watch);
    ASSERT_EQ(run.watchHits.size(), 1u);
    EXPECT_EQ(run.watchHits[0].a, 5);
    EXPECT_EQ(run.watchHits[0].y, 5);
    EXPECT_EQ(run.watchHits[0].x, 7);
}

TEST(Plot, DrawsNothingOffTheScreen) {
    // Only zero page, the stack and the bitmap may be written: nothing of these lands there.
    const Runs runs = run_guarded(
        "var x: word = 320\nplot x, 0\nplot 0, 200\nplot 319, 255\nplot 65535, 0\n"
        "plot xor 512, 10\nplot erase 320, 199\nmplot 160, 0, 3\nmplot 0, 200, 3\n"
        "plot4 80, 0\nplot4 0, 50\nplot4 erase 255, 255\n"
        // a coordinate that is a word from 256 on: its low byte must not draw elsewhere
        "var y: word = 300\nplot 10, y\nplot xor 20, y + 1\nplot erase 30, y\nmplot y, 5, 3\n"
        "mplot 5, y, 3\nplot4 y, 1\nplot4 1, y\nplot4 erase y - 250, y\npaint 40, y\n",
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

// --- Shapes --------------------------------------------------------------------------------

using Pixels = std::vector<uint8_t>;  // 320 x 200, row by row

bool on_hires(long x, long y) {
    return x >= 0 && x < 320 && y >= 0 && y < 200;
}

// A hires picture model: plot sets, xor inverts; pixels off the screen are not drawn.
struct Hires {
    Pixels px = Pixels(320 * 200);
    bool xor_mode = false;
    void plot(long x, long y) {
        if (!on_hires(x, y)) return;
        uint8_t& p = px[size_t(y) * 320 + size_t(x)];
        p = xor_mode ? p ^ 1 : 1;
    }
    int at(int x, int y) const { return px[size_t(y) * 320 + size_t(x)]; }
    c64sim::Picture picture() const { return {320, 200, px}; }
};

// Bresenham as the line statement draws it: x signed, y a byte; both end points drawn; a step
// in x when 2 * err > -dy, in y when 2 * err < dx, both tests on the same doubled error.
void model_line(Hires& h, long x1, long y1, long x2, long y2) {
    const long dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const long sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    long err = dx - dy;
    for (;;) {
        h.plot(x1, y1);
        if (x1 == x2 && y1 == y2) return;
        const long e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x1 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// The outline between two corners in any order, each pixel once.
void model_rect(Hires& h, long x1, long y1, long x2, long y2) {
    const long l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2),
               b = std::max(y1, y2);
    for (long x = l; x <= r; ++x) {
        h.plot(x, t);
        if (b != t) h.plot(x, b);
    }
    for (long y = t + 1; y < b; ++y) {
        h.plot(l, y);
        if (r != l) h.plot(r, y);
    }
}

// The circle whose error term starts at the radius: e -= y after each step in y, and when it
// turns negative x - 1 and e += x; the eight mirror points of each step.
template <class Plot>
void model_circle_steps(long r, bool midpoint, const Plot& points) {
    long x = r, y = 0, e = midpoint ? 1 - r : r;
    for (;;) {
        points(x, y);
        if (y >= x) return;
        ++y;
        if (midpoint) {
            if (e < 0) {
                e += 2 * y + 1;
            } else {
                --x;
                e += 2 * (y - x) + 1;
            }
        } else {
            e -= y;
            if (e < 0) {
                --x;
                e += x;
            }
        }
    }
}
template <class Plot>
void eight(long cx, long cy, long x, long y, const Plot& plot) {
    for (const auto& [a, b] : {std::pair{x, y}, {y, x}})
        for (long sa : {1, -1})
            for (long sb : {1, -1}) plot(cx + sa * a, cy + sb * b);
}

// Source lines of random shapes: fixed seeds, so a failure names a reproducible case.
struct Rng {
    uint32_t s;
    long below(long n) {
        s = s * 1664525u + 1013904223u;
        return long((s >> 8) % uint32_t(n));
    }
};

// A word x in the source: a negative one as a subtraction from 0 (computed, 16 bits).
std::string x_text(long x) {
    return x < 0 ? "0 - " + std::to_string(-x) : std::to_string(x);
}

std::string shape(const char* statement, long x1, long y1, long x2, long y2) {
    return std::string(statement) + " " + x_text(x1) + ", " + std::to_string(y1) + ", " +
           x_text(x2) + ", " + std::to_string(y2) + "\n";
}

void expect_hires(const Runs& runs, const Hires& model, uint16_t base = 0x2000) {
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
        EXPECT_EQ(c64sim::pictureDiff(model.picture(), c64sim::hiresPicture(*r, base)), "");
}

TEST(Line, RandomLinesInEveryOctantMatchBresenham) {
    // Batches of lines: end points on the screen and around it (x -40 to 359, y 0 to 255),
    // drawn plainly and inverted (where xor shows that every pixel is drawn exactly once).
    Rng rng{42};
    for (int batch = 0; batch < 12; ++batch) {
        SCOPED_TRACE(batch);
        const bool inverted = batch % 2 == 1;
        Hires model;
        model.xor_mode = inverted;
        std::string source;
        for (int i = 0; i < 25; ++i) {
            const long x1 = rng.below(400) - 40, x2 = rng.below(400) - 40;
            const long y1 = rng.below(batch < 8 ? 200 : 256), y2 = rng.below(256);
            source += shape(inverted ? "line xor" : "line", x1, y1, x2, y2);
            model_line(model, x1, y1, x2, y2);
        }
        expect_hires(run_guarded(source), model);
    }
}

// A named shape between two corners.
struct Corners {
    const char* name;
    long x1, y1, x2, y2;
};

TEST(Line, EdgesCornersPointsAndLongLines) {
    const Corners cases[] = {
        {"corner to corner", 0, 0, 319, 199},
        {"corner to corner, upwards", 319, 0, 0, 199},
        {"top edge", 319, 0, 0, 0},
        {"bottom edge", 0, 199, 319, 199},
        {"left edge", 0, 199, 0, 0},
        {"right edge", 319, 0, 319, 199},
        {"one point", 10, 10, 10, 10},
        {"one point off the screen", 320, 10, 320, 10},
        {"right to left", 100, 50, 20, 50},
        {"bottom to top", 5, 199, 5, 0},
        {"steep, off the bottom", 200, 150, 210, 255},
        {"far left to the screen", -30000, 100, 100, 120},
        {"across the whole word range", -32000, 0, 32000, 199},
    };
    for (const Corners& c : cases) {
        SCOPED_TRACE(c.name);
        Hires model;
        model_line(model, c.x1, c.y1, c.x2, c.y2);
        expect_hires(run_guarded(shape("line", c.x1, c.y1, c.x2, c.y2)), model);
    }
}

TEST(Line, ComputedWordEndPointsInLoops) {
    const Runs runs = run_guarded(
        "var i: word = 0\nvar k = 0\nfor i = 0 to 319 step 8\nline i, 0, 319 - i, 199\nnext i\n"
        "for k = 0 to 199 step 8\nline 0, k, 319, 199 - k\nnext k\n");
    Hires model;
    for (long i = 0; i <= 319; i += 8) model_line(model, i, 0, 319 - i, 199);
    for (long k = 0; k <= 199; k += 8) model_line(model, 0, k, 319, 199 - k);
    expect_hires(runs, model);
}

TEST(Line, XorTwiceRestoresAndEraseClearsTheLine) {
    const std::string lines = shape("line xor", 0, 0, 319, 199) +
                              shape("line xor", 5, 190, 300, 3) +
                              shape("line xor", -20, 60, 340, 61);
    const Runs twice = run_guarded(kHiresPattern + lines + lines);
    Hires pattern;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (hires_pattern(x, y)) pattern.plot(x, y);
    expect_hires(twice, pattern);

    Hires erased;
    erased.px.assign(erased.px.size(), 1);
    Hires line;
    model_line(line, 7, 3, 250, 180);
    for (size_t i = 0; i < line.px.size(); ++i) erased.px[i] = !line.px[i];
    expect_hires(run_guarded("fill 8192, 8000, 255\n" + shape("line erase", 7, 3, 250, 180)),
                 erased);
}

TEST(Rect, OutlinesBetweenCornersInAnyOrder) {
    const Corners cases[] = {
        {"plain", 10, 10, 20, 15},
        {"reversed x", 20, 10, 10, 15},
        {"reversed y", 10, 15, 20, 10},
        {"reversed both", 300, 199, 0, 0},
        {"one row", 10, 10, 20, 10},
        {"one column", 30, 5, 30, 40},
        {"one pixel", 7, 7, 7, 7},
        {"two rows", 40, 40, 60, 41},
        {"the whole screen", 0, 0, 319, 199},
        {"past every edge", -10, 190, 330, 255},
        {"left of the screen", -50, 10, -5, 20},
        {"right of the screen", 320, 10, 400, 20},
        {"wide beyond the screen", -30000, 50, 30000, 60},
    };
    for (const Corners& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* statement : {"rect", "rect xor"}) {
            SCOPED_TRACE(statement);
            Hires model;
            model_rect(model, c.x1, c.y1, c.x2, c.y2);
            expect_hires(run_guarded(shape(statement, c.x1, c.y1, c.x2, c.y2)), model);
        }
    }
    // Inverting over a pattern, twice: the pattern again; erasing clears just the outline.
    Hires pattern;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (hires_pattern(x, y)) pattern.plot(x, y);
    const std::string twice = shape("rect xor", 3, 4, 200, 150) + shape("rect xor", 200, 150, 3, 4);
    expect_hires(run_guarded(kHiresPattern + twice), pattern);
    Hires outline;
    model_rect(outline, 3, 4, 200, 150);
    for (auto& p : outline.px) p = !p;
    expect_hires(run_guarded("fill 8192, 8000, 255\n" + shape("rect erase", 200, 4, 3, 150)),
                 outline);
}

TEST(Circle, RadiiClippedAtEachEdge) {
    struct Centre {
        long x, y;
    };
    // The middle, the four edges and two corners; radius 300 reaches past every edge.
    const Centre centres[] = {{160, 100}, {0, 100}, {319, 100}, {160, 0},
                              {160, 199}, {10, 10}, {300, 190}};
    for (const Centre& c : centres) {
        std::string source;
        Hires model;
        for (long r : {0, 5, 10, 90, 300}) {
            source += "circle " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                      std::to_string(r) + "\n";
            model_circle_steps(r, false, [&](long x, long y) {
                eight(c.x, c.y, x, y, [&](long px, long py) { model.plot(px, py); });
            });
        }
        SCOPED_TRACE(source);
        expect_hires(run_guarded(source), model);
    }
    // A word centre and radius from variables; radius 300 around the middle is all off screen.
    Hires none;
    expect_hires(run_guarded("var r: word = 300\ncircle 100, 100, r\n"), none);
}

TEST(Circle, TheStepsOfSmallRadii) {
    std::vector<std::pair<long, long>> steps;
    model_circle_steps(5, false, [&](long x, long y) { steps.push_back({x, y}); });
    EXPECT_EQ(steps, (std::vector<std::pair<long, long>>{{5, 0}, {5, 1}, {5, 2}, {4, 3}, {3, 4}}));
    steps.clear();
    model_circle_steps(10, true, [&](long x, long y) { steps.push_back({x, y}); });
    EXPECT_EQ(steps, (std::vector<std::pair<long, long>>{
                         {10, 0}, {10, 1}, {10, 2}, {10, 3}, {9, 4}, {9, 5}, {8, 6}, {7, 7}}));
}

TEST(Circle4, RadiiUpTo100AtTheEdges) {
    struct Centre {
        int x, y;
    };
    const Centre centres[] = {{40, 25}, {0, 0}, {79, 49}, {0, 49}, {79, 0}, {40, 0}, {0, 25}};
    for (const Centre& c : centres) {
        // Every radius, in four programs of rings four apart, so that each ring shows.
        for (int phase = 0; phase < 4; ++phase) {
            std::string source = "graphics on block\ngcls\n";
            std::vector<uint8_t> px(80 * 50);
            for (int r = phase; r <= 100; r += 4) {
                source += "circle4 " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                          std::to_string(r) + "\n";
                model_circle_steps(r, true, [&](long x, long y) {
                    eight(c.x, c.y, x, y, [&](long px_, long py) {
                        if (px_ >= 0 && px_ < 80 && py >= 0 && py < 50)
                            px[size_t(py * 80 + px_)] = 1;
                    });
                });
            }
            SCOPED_TRACE(source.substr(0, 80));
            const Runs runs = run_guarded(source);
            for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
                EXPECT_EQ(c64sim::pictureDiff({80, 50, px}, c64sim::blockPicture(*r, 0x400)), "");
        }
    }
}

// The 4-connected fill of a model from (x, y): the clear pixels reached, set.
void model_paint(Hires& h, int x, int y) {
    if (h.at(x, y)) return;
    std::vector<std::pair<int, int>> work{{x, y}};
    h.px[size_t(y) * 320 + size_t(x)] = 1;
    while (!work.empty()) {
        const auto [px, py] = work.back();
        work.pop_back();
        for (const auto& [nx, ny] :
             {std::pair{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}}) {
            if (!on_hires(nx, ny) || h.at(nx, ny)) continue;
            h.px[size_t(ny) * 320 + size_t(nx)] = 1;
            work.push_back({nx, ny});
        }
    }
}

TEST(Paint, FillsWhatIsReachableAndNothingElse) {
    // Each case: barrier statements (lines and rects, drawn in the model too) and a start.
    struct Bar {
        const char* statement;
        long x1, y1, x2, y2;
    };
    struct Case {
        const char* name;
        std::vector<Bar> bars;
        int x, y;
    };
    std::vector<Bar> spiral;
    for (int i = 0; i < 12; ++i) {  // a square spiral, its corridor 3 pixels wide
        const int a = 4 * i;
        spiral.push_back({"line", 60 + a, 20 + a, 260 - a, 20 + a});
        spiral.push_back({"line", 260 - a, 20 + a, 260 - a, 180 - a});
        spiral.push_back({"line", 260 - a, 180 - a, 64 + a, 180 - a});
        spiral.push_back({"line", 64 + a, 180 - a, 64 + a, 24 + a});
    }
    // The teeth of the comb are drawn by a loop: the model gets them as bars, the source as
    // the loop (`teeth`).
    std::vector<Bar> comb{{"line", 0, 60, 319, 60}};
    for (int x = 0; x < 320; x += 2) comb.push_back({"teeth", x, 61, x, 140});
    const std::string teeth =
        "var x: word = 0\nfor x = 0 to 318 step 2\nline x, 61, x, 140\nnext\n";
    const Case cases[] = {
        {"a 22 x 22 square from inside", {{"rect", 100, 50, 121, 71}}, 110, 60},
        {"a 22 x 22 square from its corner", {{"rect", 100, 50, 121, 71}}, 101, 51},
        {"the whole empty screen", {}, 160, 100},
        {"from the top left corner", {}, 0, 0},
        {"a diagonal barrier", {{"line", 0, 0, 199, 199}}, 300, 10},
        {"below a diagonal", {{"line", 0, 0, 199, 199}}, 2, 150},
        {"a spiral", spiral, 62, 22},
        {"a comb of 160 teeth from below", comb, 5, 180},
        {"a comb from above", comb, 5, 10},
        {"the top left quarter", {{"line", 0, 100, 319, 100}, {"line", 160, 0, 160, 199}}, 0, 0},
        {"the top right quarter", {{"line", 0, 100, 319, 100}, {"line", 160, 0, 160, 199}}, 319, 0},
        {"the bottom left quarter",
         {{"line", 0, 100, 319, 100}, {"line", 160, 0, 160, 199}},
         0,
         199},
        {"the bottom right quarter",
         {{"line", 0, 100, 319, 100}, {"line", 160, 0, 160, 199}},
         319,
         199},
        {"a set start pixel", {{"rect", 10, 10, 40, 40}}, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hires model;
        std::string source = "fill 49152, 512, 170\n";
        bool comb_teeth = false;
        for (const Bar& b : c.bars) {
            const std::string statement = b.statement;
            comb_teeth = comb_teeth || statement == "teeth";
            if (statement != "teeth") source += shape(b.statement, b.x1, b.y1, b.x2, b.y2);
            (statement == "rect" ? model_rect : model_line)(model, b.x1, b.y1, b.x2, b.y2);
        }
        if (comb_teeth) source += teeth;
        const Hires before = model;
        model_paint(model, c.x, c.y);
        source += "paint " + std::to_string(c.x) + ", " + std::to_string(c.y) + "\n";
        const Runs runs = run_guarded(source);
        expect_hires(runs, model);
        if (before.px == model.px) {
            EXPECT_TRUE(all_bytes(runs.plain, 0xC000, 0xC1FF, 0xAA));
        }
    }
    // The 400 pixels inside the square, counted.
    Hires square;
    model_rect(square, 100, 50, 121, 71);
    const Hires outline = square;
    model_paint(square, 110, 60);
    EXPECT_EQ(std::count(square.px.begin(), square.px.end(), 1) -
                  std::count(outline.px.begin(), outline.px.end(), 1),
              400);
}

TEST(Paint, FillsTheBufferBeingDrawnAndStartsOffTheScreenDoNothing) {
    Hires model;
    model_rect(model, 10, 10, 50, 30);
    model_paint(model, 20, 20);
    const Runs runs = run_guarded("graphics on double\nrect 10, 10, 50, 30\npaint 20, 20\n");
    expect_hires(runs, model, 0x6000);
    EXPECT_EQ(c64sim::pictureDiff(Hires{}.picture(), c64sim::hiresPicture(runs.plain, 0x2000)), "");
    // Off the screen: nothing drawn, the work list not touched.
    const Runs off =
        run_guarded("fill 49152, 512, 170\npaint 320, 0\npaint 0, 200\npaint 0 - 1, 5\n");
    expect_hires(off, Hires{});
    EXPECT_TRUE(all_bytes(off.plain, 0xC000, 0xC1FF, 0xAA));
}

TEST(Paint, AFullWorkListStopsSafely) {
    // Teeth both above and below a bar leave more pending runs than the list holds: the fill
    // stays inside the bitmap and its list, and what it fills is reachable.
    const std::string source =
        "line 0, 100, 319, 100\nvar x: word = 0\nfor x = 0 to 318 step 2\nline x, 30, x, 99\n"
        "line x, 101, x, 170\nnext\n";
    Hires model;
    model_line(model, 0, 100, 319, 100);
    for (int x = 0; x < 320; x += 2)
        for (const auto& [y1, y2] : {std::pair{30, 99}, {101, 170}})
            model_line(model, x, y1, x, y2);
    const Hires barrier = model;
    model_paint(model, 1, 10);
    const Runs runs = run_guarded(source + "paint 1, 10\n");
    const c64sim::Picture got = c64sim::hiresPicture(runs.plain, 0x2000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (barrier.at(x, y)) {
                ASSERT_EQ(got.at(x, y), 1) << x << ", " << y;
            }
            if (got.at(x, y)) {
                ASSERT_EQ(model.at(x, y), 1) << x << ", " << y;
            }
        }
}

TEST(Shapes, EveryRoutineIsPlacedOnceInItsOrderAndSharedByItsCalls) {
    const CompileResult r = compile_with_path(
        "rect xor 1, 1, 5, 5\npaint 1, 1\ncircle4 1, 1, 1\nline erase 1, 1, 2, 2\n"
        "circle 1, 1, 1\ncircle 2, 2, 2\nline 1, 1, 2, 2\nplot4 erase 1, 1\nrect 0, 0, 1, 1\n"
        "rect erase 1, 1, 2, 2\nline xor 0, 0, 1, 1\n",
        {}, std::nullopt);
    ASSERT_TRUE(errors_of(r).empty()) << errors_of(r).front();
    const char* order[] = {"nq_helper_plot",        "nq_helper_line",     "nq_helper_circle",
                           "nq_helper_plot_erase",  "nq_helper_plot_xor", "nq_helper_line_erase",
                           "nq_helper_line_xor",    "nq_helper_plot4",    "nq_helper_circle4",
                           "nq_helper_plot4_erase", "nq_helper_paint",    "nq_helper_rect",
                           "nq_helper_rect_erase",  "nq_helper_rect_xor"};
    long previous = -1, circle = -1;
    for (const char* name : order) {
        long at = -1;
        for (const auto& symbol : r.map.symbols)
            if (symbol.name == name) {
                EXPECT_EQ(at, -1) << name << " placed twice";
                at = long(symbol.offset);
            }
        EXPECT_GT(at, previous) << name;
        previous = at;
        if (std::string(name) == "nq_helper_circle") circle = at + r.map.load_address;
    }
    // Both circle statements call the one routine.
    int calls = 0;
    const auto& code = r.map.code;
    for (size_t i = 0; i + 2 < code.size(); ++i)
        calls += code[i] == 0x20 && code[i + 1] == (circle & 0xFF) && code[i + 2] == circle >> 8;
    EXPECT_EQ(calls, 2);
}

}  // namespace graphics_test
}  // namespace orvane::test
