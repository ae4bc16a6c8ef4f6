// Koala pictures run in the test machine: what koala show copies (and what it leaves alone),
// the VIC registers after show and hide, the copy routine's bytes and the placement messages.
#include <algorithm>

#include "program_runs.hpp"

namespace orvane::test {
namespace koala_test {

struct Picture {
    std::uint8_t background = 0x1B;  // above 15: only the low nibble reaches $D021
    std::uint8_t bitmap(int i) const { return static_cast<std::uint8_t>(i * 5 + 1); }
    std::uint8_t screen(int i) const { return static_cast<std::uint8_t>(i * 3 + 2); }
    std::uint8_t color(int i) const { return static_cast<std::uint8_t>(0xA0 | (i % 15)); }
    Bytes file() const {  // the raw 10001-byte layout
        Bytes b;
        for (int i = 0; i < 8000; ++i) b.push_back(bitmap(i));
        for (int i = 0; i < 1000; ++i) b.push_back(screen(i));
        for (int i = 0; i < 1000; ++i) b.push_back(color(i));
        b.push_back(background);
        return b;
    }
};

// Marks around the three areas, so that a copy one byte too long shows.
const std::string kMarks = "fill $3F40, 192, $AA\nfill $07E8, 24, $55\nfill $DBE8, 24, 9\n";

TEST(Koala, ShowCopiesExactlyThePicture) {
    const Picture pic;
    const auto runs =
        run_program(kMarks + "koala load \"k.koa\"\nkoala show\n", {}, {}, {{"k.koa", pic.file()}});
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        for (int i = 0; i < 8000; ++i) ASSERT_EQ(r->ram[0x2000 + i], pic.bitmap(i)) << i;
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(r->ram[0x0400 + i], pic.screen(i)) << i;
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(r->colorRam[i] & 15, pic.color(i) & 15) << i;
        for (int a = 0x3F40; a < 0x4000; ++a) ASSERT_EQ(r->ram[a], 0xAA) << a;
        for (int a = 0x07E8; a < 0x0800; ++a) ASSERT_EQ(r->ram[a], 0x55) << a;
        for (int i = 1000; i < 1024; ++i) ASSERT_EQ(r->colorRam[i] & 15, 9) << i;
        EXPECT_EQ(r->io(0xD011) & 0xA0, 0x20);  // bitmap on, raster compare bit 8 clear
        EXPECT_EQ(r->io(0xD016) & 0x10, 0x10);
        EXPECT_EQ(r->io(0xD018), 0x18);
        EXPECT_EQ(r->io(0xD021) & 15, 0x0B);
    }
}

TEST(Koala, HideGoesBackToTextAndKeepsTheBackground) {
    const auto runs = run_program("koala load \"k.koa\"\nkoala show\nkoala hide\n", {}, {},
                                  {{"k.koa", Picture{}.file()}});
    const c64sim::Result& r = runs.plain;
    EXPECT_EQ(r.io(0xD011) & 0xA0, 0);
    EXPECT_EQ(r.io(0xD016) & 0x10, 0);
    EXPECT_EQ(r.io(0xD018), 0x14);
    EXPECT_EQ(r.io(0xD021) & 15, 0x0B);
    EXPECT_EQ(r.ram[0x0400], Picture{}.screen(0));  // the screen still holds the picture's bytes
}

TEST(Koala, RoutineBytesAndSharedCalls) {
    const CompileResult r = compile_with_files("koala load \"k.koa\"\nkoala show\nkoala show\n",
                                               {{"k.koa", Picture{}.file()}});
    ASSERT_EQ(first_message(r), "");
    const auto symbol =
        std::find_if(r.map.symbols.begin(), r.map.symbols.end(),
                     [](const ListingSymbol& s) { return s.name == "nq_helper_koala_show"; });
    ASSERT_NE(symbol, r.map.symbols.end());
    const std::uint16_t address = static_cast<std::uint16_t>(r.map.load_address + symbol->offset);
    const Bytes& c = r.map.code;
    // Both calls reach the one routine.
    const std::string call = "20 " + bytes_text({static_cast<std::uint8_t>(address & 0xFF),
                                                 static_cast<std::uint8_t>(address >> 8)});
    EXPECT_EQ(bytes_text(Bytes(c.begin() + 1, c.begin() + 7)), call + " " + call);
    // The bitmap copy: $1F pages and $40 bytes from $6000 to $2000.
    EXPECT_EQ(bytes_text(Bytes(c.begin() + static_cast<long>(symbol->offset),
                               c.begin() + static_cast<long>(symbol->offset + 45))),
              "A9 00 85 50 A9 60 85 51 A9 00 85 52 A9 20 85 53 A2 1F A0 00 B1 50 91 52 C8 D0 F9 "
              "E6 51 E6 53 CA D0 F2 A0 00 B1 50 91 52 C8 C0 40 D0 F7");
}

// DATA statements of `bytes` bytes in all, 100 to a statement: code of a chosen length.
std::string filler(int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += (i % 100 == 0 ? (i ? "\ndata 1" : "data 1") : ", 1");
    return s + "\n";
}

TEST(Koala, CodeMustEndBelowTheBitmap) {
    const DataFiles files = {{"k.koa", Picture{}.file()}};
    const std::string head = "koala load \"k.koa\"\nkoala show\n";
    // Far too long: the message names the end, from which the filler that ends exactly at
    // $2000 follows.
    const int big = 7000;
    const CompileResult over = compile_with_files(head + filler(big), files);
    const std::string text = first_message(over);
    const auto at = text.find("(ended at $");
    ASSERT_NE(at, std::string::npos) << text;
    const int end = std::stoi(text.substr(at + 11, 4), nullptr, 16);
    const int fits = big - (end - 0x2000);
    EXPECT_EQ(first_message(compile_with_files(head + filler(fits), files)), "");
    EXPECT_EQ(first_message(compile_with_files(head + filler(fits + 1), files)),
              "koala load requires generated code and helpers to end below $2000 (ended at "
              "$2001)");
}

}  // namespace koala_test
}  // namespace orvane::test
