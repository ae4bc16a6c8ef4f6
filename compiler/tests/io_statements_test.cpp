// The file, expansion memory, map, Koala and mouse statements as a whole: every kind compiles,
// and their messages with the lines they name.
#include "program_runs.hpp"

namespace orvane::test {
namespace io_statements_test {

Bytes small_map(bool colors) {
    Bytes b = {'N', 'Q', 'M', 'P', 1, static_cast<std::uint8_t>(colors ? 1 : 0), 40, 0,
               25,  0,   0,   0,   0};
    b.resize(b.size() + (colors ? 2000 : 1000), 1);
    return b;
}

Bytes koala_file() {
    return Bytes(10001, 0x11);
}

Bytes sid_file() {
    Bytes b(0x7C, 0);
    const char magic[] = "PSID";
    std::copy(magic, magic + 4, b.begin());
    auto put = [&](std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v >> 8);
        b[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
    };
    put(4, 2);
    put(6, 0x7C);
    put(8, 0xC000);
    put(10, 0xC000);
    put(12, 0xC003);
    put(14, 1);
    put(16, 1);
    b.insert(b.end(), 6, 0x60);
    return b;
}

const DataFiles kFiles = {{"c.bin", small_map(true)},
                          {"p.bin", small_map(false)},
                          {"k.koa", koala_file()},
                          {"t.sid", sid_file()}};

TEST(IoStatements, EveryKindCompiles) {
    const char* programs[] = {
        "open 2, 8, 2, \"f,s,w\"\n",
        "open 15, 8, 15\n",
        "close 2\n",
        "print# 2, \"A\", 1\n",
        "load \"f\"\n",
        "load \"f\", $C000\n",
        "save \"f\", $C000, 10\n",
        "reu stash $C000, 0, 0, 10\n",
        "reu fetch $C000, 0, 0, 10\n",
        "reu swap $C000, 0, 0, 10\n",
        "map load \"c.bin\"\nmap draw 1, 2\nmap set 1, 2, 3\nmap color 1, 2, 3\n",
        "map load \"c.bin\"\nmap set color 1, 2, 3\n",
        "map load \"c.bin\"\npoke $C000, map_tile(1, 2) + map_color(3, 4)\n",
        "koala load \"k.koa\"\nkoala show\nkoala hide\n",
        "poke $C000, mouse_x() + mouse_x_hi() + mouse_y() + mouse_btn()\n",
        "var w: word = mouse_x()\n",
    };
    for (const char* program : programs) {
        const CompileResult r = compile_with_files(program, kFiles);
        EXPECT_EQ(first_message(r), "") << program;
        EXPECT_FALSE(r.prg.empty()) << program;
    }
}

struct MessageCase {
    std::string name;
    std::string source;
    std::string message;
};
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class IoMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(IoMessages, NameTheLine) {
    const CompileResult r = compile_with_files(GetParam().source, kFiles);
    ASSERT_EQ(errors_of(r).size(), 1u) << (errors_of(r).empty() ? "" : errors_of(r).back());
    EXPECT_EQ(errors_of(r).front(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    IoStatements, IoMessages,
    ::testing::Values(
        MessageCase{"LoadNameWithoutPetscii", "poke 1, 55\nload \"da_ta\"\n",
                    "line 2: load: the file name \"da_ta\" holds a character that has no "
                    "PETSCII form"},
        MessageCase{"OpenNameWithoutPetscii", "open 2, 8, 2, \"a{b\"\n",
                    "line 1: open: the file name \"a{b\" holds a character that has no PETSCII "
                    "form"},
        MessageCase{"SaveNameWithoutPetscii", "\n\nsave \"x~y\", $C000, 2\n",
                    "line 3: save: the file name \"x~y\" holds a character that has no PETSCII "
                    "form"},
        MessageCase{"SaveWithoutRange", "\nsave \"x\"\n",
                    "line 2: save: give the start address and the length, as in save \"name\", "
                    "$C000, 4096"},
        MessageCase{"DrawBeforeLoad", "map draw 0, 0\nmap load \"c.bin\"\n",
                    "line 1: map draw: no map load comes before it"},
        MessageCase{"SetBeforeLoad", "\nmap set 0, 0, 1\n",
                    "line 2: map set: no map load comes before it"},
        MessageCase{"ColorBeforeLoad", "map color 0, 0, 1\n",
                    "line 1: map set color: no map load comes before it"},
        MessageCase{"ColorWithoutColours", "map load \"p.bin\"\nmap color 0, 0, 1\n",
                    "line 2: map set color: the map loaded before it has no colours"},
        MessageCase{"ShowWithoutLoad", "koala show\n", "koala show requires koala load"},
        MessageCase{"KoalaAndSid", "koala load \"k.koa\"\nload sid \"t.sid\"\n",
                    "koala load cannot be combined with load sid in one program"}),
    case_name<MessageCase>);

}  // namespace io_statements_test
}  // namespace orvane::test
