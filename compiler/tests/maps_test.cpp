// Tile maps run in the test machine: the window map draw shows, cell by cell, against a model
// of the map; map set and the map functions; the set-up bytes.
#include "program_runs.hpp"

namespace orvane::test {
namespace maps_test {

// A map file in the compiler's own binary map format.
struct MapModel {
    int width, height;
    bool colors;
    bool multicolor = false;
    std::uint8_t code(int x, int y) const { return static_cast<std::uint8_t>(x * 3 + y * 7 + 1); }
    // The file's colours carry a high nibble that must not reach colour RAM.
    std::uint8_t color_in_file(int x, int y) const {
        return static_cast<std::uint8_t>(0x30 | ((x + 2 * y) & 15));
    }
    Bytes file() const {
        Bytes b = {'N', 'Q', 'M', 'P', 1};
        b.push_back(static_cast<std::uint8_t>((colors ? 1 : 0) | (multicolor ? 2 : 0)));
        for (int v : {width, height}) {
            b.push_back(static_cast<std::uint8_t>(v & 0xFF));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        for (std::uint8_t bg : {0x16, 0x22, 0xFE}) b.push_back(bg);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) b.push_back(code(x, y));
        if (colors)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) b.push_back(color_in_file(x, y));
        return b;
    }
};

const MapModel kBig{60, 40, true};

// "" when the screen shows the 40 x 25 window of `map` at (x, y); else the first cell that
// differs. Colour RAM is checked too when the map has colours.
std::string window_diff(const c64sim::Result& r, const MapModel& map, int x, int y) {
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 40; ++col) {
            const int i = row * 40 + col;
            const std::string at =
                " at column " + std::to_string(col) + ", row " + std::to_string(row);
            if (r.ram[0x0400 + i] != map.code(x + col, y + row)) return "code" + at;
            if (map.colors && (r.colorRam[i] & 15) != (map.color_in_file(x + col, y + row) & 15))
                return "colour" + at;
        }
    return "";
}

struct DrawCase {
    std::string name;
    int x, y;
};
void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

class MapDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(MapDraw, ShowsTheWindowWithItsColours) {
    const auto [name, x, y] = GetParam();
    const auto runs = run_program("var x = " + std::to_string(x) + "\nmap load \"m.bin\"\n" +
                                      "map draw x, " + std::to_string(y) + "\n",
                                  {}, {}, {{"m.bin", kBig.file()}});
    EXPECT_EQ(window_diff(runs.plain, kBig, x, y), "");
    EXPECT_EQ(window_diff(runs.hostile, kBig, x, y), "");
}

INSTANTIATE_TEST_SUITE_P(Maps, MapDraw,
                         ::testing::Values(DrawCase{"TopLeft", 0, 0}, DrawCase{"Inside", 7, 3},
                                           DrawCase{"LastWindow", 20, 15}),
                         case_name<DrawCase>);

TEST(Maps, LoadSetsTheModeAndColours) {
    MapModel multi{40, 25, false, true};
    const auto runs = run_program("map load \"m.bin\"\n", {}, {}, {{"m.bin", multi.file()}});
    EXPECT_EQ(runs.plain.io(0xD016) & 0x10, 0x10);
    EXPECT_EQ(runs.plain.io(0xD021) & 15, 6);
    EXPECT_EQ(runs.plain.io(0xD022) & 15, 2);
    EXPECT_EQ(runs.plain.io(0xD023) & 15, 14);
}

TEST(Maps, WithoutColoursColourRamStaysAlone) {
    const MapModel plain{40, 25, false};
    const auto runs = run_program("fill $D800, 1000, 5\nmap load \"m.bin\"\nmap draw 0, 0\n", {},
                                  {}, {{"m.bin", plain.file()}});
    EXPECT_EQ(window_diff(runs.plain, plain, 0, 0), "");
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(runs.plain.colorRam[i] & 15, 5) << i;
}

TEST(Maps, SetChangesWhatTheNextDrawShows) {
    const auto runs = run_program(
        "map load \"m.bin\"\nmap set 8, 4, 99\nmap set color 8, 4, 30\nvar cx = 9\nvar cy = 5\n"
        "map set cx, cy, 77\nmap draw 7, 3\npoke $C000, map_tile(cx, cy)\n"
        "poke $C001, map_color(8, 4)\npoke $C002, map_tile(0, 0)\npoke $C003, map_color(59, 39)\n",
        {}, {}, {{"m.bin", kBig.file()}});
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        EXPECT_EQ(r->ram[0x0400 + 1 * 40 + 1], 99);
        EXPECT_EQ(r->colorRam[1 * 40 + 1] & 15, 14);  // 30 masked to its low nibble
        EXPECT_EQ(r->ram[0x0400 + 2 * 40 + 2], 77);
        EXPECT_EQ(r->ram[0xC000], 77);
        EXPECT_EQ(r->ram[0xC001], 14);
        EXPECT_EQ(r->ram[0xC002], kBig.code(0, 0));
        EXPECT_EQ(r->ram[0xC003], kBig.color_in_file(59, 39) & 15);
    }
}

// The map's bytes lie inside the program: a cell past the last one is not written.
TEST(Maps, SetPastTheLastCellLeavesTheProgramAlone) {
    const MapModel small{4, 3, true};
    const auto runs = run_program(
        "map load \"m.bin\"\nvar x = 0\nvar y = 200\nfor x = 0 to 255\nmap set x, 2, 0\n"
        "map set color x, 2, 0\nnext\nmap set 0, y, 0\nmap set 3, 2, 66\n"
        "map set color 3, 2, 5\npoke $C000, map_tile(3, 2)\npoke $C001, map_color(3, 2)\n"
        "poke $C002, map_tile(0, 2)\npoke $C003, map_tile(3, 1)\n",
        {}, {}, {{"m.bin", small.file()}});
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        EXPECT_EQ(r->ram[0xC000], 66);
        EXPECT_EQ(r->ram[0xC001], 5);
        EXPECT_EQ(r->ram[0xC002], 0);
        EXPECT_EQ(r->ram[0xC003], small.code(3, 1));
    }
}

TEST(Maps, ASecondLoadTakesOver) {
    const MapModel second{45, 30, false};
    const auto runs = run_program("map load \"a.bin\"\nmap load \"b.bin\"\nmap draw 2, 1\n", {}, {},
                                  {{"a.bin", kBig.file()}, {"b.bin", second.file()}});
    EXPECT_EQ(window_diff(runs.plain, second, 2, 1), "");
}

// With colours, map draw builds two pointers and evaluates x and y for each.
TEST(Maps, DrawEvaluatesXAndYOncePerPointer) {
    const std::string program =
        "var calls = 0\nfn zero()\ncalls = calls + 1\nreturn 0\nend\nmap load \"m.bin\"\n"
        "map draw zero(), zero()\npoke $C000, calls\n";
    const auto colours = run_program(program, {}, {}, {{"m.bin", kBig.file()}});
    EXPECT_EQ(colours.plain.ram[0xC000], 4);
    const auto none = run_program(program, {}, {}, {{"m.bin", MapModel{40, 25, false}.file()}});
    EXPECT_EQ(none.plain.ram[0xC000], 2);
}

TEST(Maps, SetUpAndPointerBytes) {
    const MapModel tiny{2, 1, false};
    const CompileResult r =
        compile_with_files("map load \"m.bin\"\nmap draw 0, 0\n", {{"m.bin", tiny.file()}});
    ASSERT_EQ(first_message(r), "");
    const std::string code = bytes_text(r.map.code);
    // JMP over the two codes, then the mode and the three background colours.
    EXPECT_TRUE(
        code.starts_with("D8 4C 13 08 01 04 AD 16 D0 29 EF 8D 16 D0 A9 06 8D 21 D0 A9 02 "
                         "8D 22 D0 A9 0E 8D 23 D0"))
        << code;
    // The map pointer at $50 grows by the width, the screen pointer at $53 by 40.
    EXPECT_NE(code.find("18 A5 50 69 02 85 50 A5 51 69 00 85 51"), std::string::npos) << code;
    EXPECT_NE(code.find("18 A5 53 69 28 85 53 A5 54 69 00 85 54"), std::string::npos) << code;
    std::vector<std::string> names;
    for (const DataRegion& region : r.map.data_regions) names.push_back(region.name);
    EXPECT_EQ(names, std::vector<std::string>{"nq_map_chars"});
}

}  // namespace maps_test
}  // namespace orvane::test
