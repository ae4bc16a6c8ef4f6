// Files on drive 8, run in the test machine: what the program finds on the disk and what it
// leaves there, KERNAL errors with and without onerr, and the messages of the file statements.
#include <numeric>

#include "program_runs.hpp"

namespace orvane::test {
namespace files_test {

// 300 bytes nobody would write by accident.
Bytes pattern(std::size_t n = 300) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return b;
}

Bytes prg(std::uint16_t load, const Bytes& body) {
    Bytes b = {static_cast<std::uint8_t>(load & 0xFF), static_cast<std::uint8_t>(load >> 8)};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes ram(const c64sim::Result& r, unsigned first, std::size_t n) {
    return Bytes(r.ram.begin() + first, r.ram.begin() + static_cast<long>(first + n));
}

c64sim::Options with_disk(std::map<std::string, Bytes> files) {
    c64sim::Options o;
    o.disk = std::move(files);
    return o;
}

struct LoadCase {
    std::string name;
    std::string statements;  // load the disk's "SRC" somewhere
    unsigned address;        // where its 300 bytes must be afterwards
};
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadTo : public ::testing::TestWithParam<LoadCase> {};

// The disk holds SRC (header $C000); the program is typed in lower case, as the editor
// writes it, and finds the upper-case names the disk export wrote.
TEST_P(LoadTo, PutsTheFileWhereTheAddressSays) {
    const auto runs =
        run_program(GetParam().statements, with_disk({{"SRC", prg(0xC000, pattern())}}));
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
        EXPECT_EQ(bytes_text(ram(*r, GetParam().address, 300)), bytes_text(pattern()));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadTo,
    ::testing::Values(
        LoadCase{"OwnAddress", "load \"src\"\n", 0xC000},
        LoadCase{"Literal", "load \"src\", $C400\n", 0xC400},
        LoadCase{"WordVariable", "var dest: word = $C800\nload \"src\", dest\n", 0xC800},
        LoadCase{"ComputedWord", "var base: word = $C000\nload \"SRC\", base + $0A00\n", 0xCA00},
        LoadCase{"InsideIf", "var k = 1\nif k == 1\nload \"Src\", 50176\nend\n", 0xC400}),
    case_name<LoadCase>);

// SAVE then LOAD: the block and its length, from a literal and from word variables.
TEST(Files, SaveWritesTheBlockAndItsStartAddress) {
    const auto runs = run_program(
        "load \"src\", $C000\n"
        "save \"copy\", $C000, 300\n"
        "var from: word = $C000\nvar n: word = 300\n"
        "save \"copy2\", from, n\n"
        "save \"small\", from, 2 + 3\n"
        "load \"copy2\", $C400\n",
        with_disk({{"SRC", prg(0x1234, pattern())}}));
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        EXPECT_EQ(bytes_text(r->disk.at("COPY")), bytes_text(prg(0xC000, pattern())));
        EXPECT_EQ(bytes_text(r->disk.at("COPY2")), bytes_text(prg(0xC000, pattern())));
        EXPECT_EQ(bytes_text(r->disk.at("SMALL")), bytes_text(prg(0xC000, pattern(5))));
        EXPECT_EQ(bytes_text(ram(*r, 0xC400, 300)), bytes_text(pattern()));
    }
}

TEST(Files, PrintHashWritesTheTextAndItsReturn) {
    const auto runs = run_program(
        "var x = 42\nopen 2, 8, 2, \"out,s,w\"\nprint# 2, \"HI\", x\nprint# 2, \"END\"\nclose 2\n"
        "print \"SCREEN\"\n");
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        const std::string text = "HI42\rEND\r";
        ASSERT_TRUE(r->disk.contains("OUT"));
        EXPECT_EQ(std::string(r->disk.at("OUT").begin(), r->disk.at("OUT").end()), text);
        EXPECT_EQ(r->screenText(), "SCREEN");  // the output went back to the screen
    }
}

// OPEN without a name: the screen as device 3.
TEST(Files, OpenWithoutNameReachesTheScreen) {
    const auto runs = run_program("open 1, 3, 0\nprint# 1, \"HELLO\"\nclose 1\n");
    EXPECT_EQ(runs.plain.screenLine(0), "HELLO");
    EXPECT_EQ(runs.hostile.screenLine(0), "HELLO");
}

struct ErrorCase {
    std::string name;
    std::string source;
    std::string marks;  // $C000-$C002 afterwards, as text
    std::map<std::string, Bytes> disk;
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class KernalErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(KernalErrors, GoToTheOnerrLabelOnceOneRan) {
    const auto runs = run_program(GetParam().source, with_disk(GetParam().disk));
    EXPECT_EQ(bytes_text(ram(runs.plain, 0xC000, 3)), GetParam().marks);
    EXPECT_EQ(bytes_text(ram(runs.hostile, 0xC000, 3)), GetParam().marks);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KernalErrors,
    ::testing::Values(
        ErrorCase{
            "MissingFileWithoutOnerr", "load \"nothere\", $C100\npoke $C000, 1\n", "01 00 00", {}},
        ErrorCase{"MissingFileWithOnerr",
                  "onerr goto failed\nload \"nothere\", $C100\npoke $C000, 1\nlabel failed\n"
                  "poke $C001, 2\n",
                  "00 02 00",
                  {}},
        ErrorCase{"BeforeAnyOnerrRan",
                  "load \"nothere\"\npoke $C000, 1\nonerr goto failed\nsave \"\", $C100, 2\n"
                  "poke $C002, 3\nlabel failed\npoke $C001, 2\n",
                  "01 02 00",
                  {}},
        ErrorCase{"FoundFileGoesOn",
                  "onerr goto failed\nload \"there\", $C100\npoke $C000, 1\nlabel failed\n"
                  "poke $C001, 2\n",
                  "01 02 00",
                  {{"THERE", {0, 0, 9}}}},
        ErrorCase{"PrintHashToAFileNotOpen",
                  "onerr goto failed\nprint# 5, \"X\"\npoke $C000, 1\nlabel failed\n"
                  "poke $C001, 2\n",
                  "00 02 00",
                  {}},
        ErrorCase{"OpenOfAMissingDevice",
                  "onerr goto failed\nopen 2, 9, 2, \"x\"\npoke $C000, 1\nlabel failed\n"
                  "poke $C001, 2\n",
                  "00 02 00",
                  {}}),
    case_name<ErrorCase>);

// The bytes of the statements where they are fixed: load "DATA" loads to its own address
// (secondary address 1, X/Y $0000); the name lies behind a JMP, in a data region.
TEST(Files, LoadBytesAndNameRegions) {
    const CompileResult r = compile_with_files("load \"data\"\nload \"data\", $C000\n");
    ASSERT_EQ(first_message(r), "");
    const Bytes& c = r.map.code;
    // CLD; JMP over the name; the name; SETNAM; SETLFS 1, 8, 1; LDA #0; LDX #0; LDY #0; LOAD.
    const Bytes first = {0xD8, 0x4C, 0x15, 0x08, 'D',  'A',  'T',  'A',  0xA9, 0x04, 0xA2, 0x11,
                         0xA0, 0x08, 0x20, 0xBD, 0xFF, 0xA9, 0x01, 0xA2, 0x08, 0xA0, 0x01, 0x20,
                         0xBA, 0xFF, 0xA9, 0x00, 0xA2, 0x00, 0xA0, 0x00, 0x20, 0xD5, 0xFF};
    ASSERT_GE(c.size(), first.size() * 2);
    EXPECT_EQ(bytes_text(Bytes(c.begin(), c.begin() + static_cast<long>(first.size()))),
              bytes_text(first));
    // The second: secondary address 0, LDX #$00, LDY #$C0.
    const std::size_t second = first.size();
    EXPECT_EQ(c[second + 21], 0x00);
    EXPECT_EQ(bytes_text(Bytes(c.begin() + static_cast<long>(second + 25),
                               c.begin() + static_cast<long>(second + 32))),
              "A9 00 A2 00 A0 C0 20");
    std::vector<std::string> names;
    for (const DataRegion& region : r.map.data_regions) names.push_back(region.name);
    EXPECT_EQ(names, (std::vector<std::string>{"nq_load_filename", "nq_load_filename_2"}));
}

}  // namespace files_test
}  // namespace orvane::test
