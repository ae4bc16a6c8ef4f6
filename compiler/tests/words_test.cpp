// Word and 8.8 fixed-point values in the machine: random expression trees against a model of
// the arithmetic, declarations, arrays, memory statements and DATA, and the short templates.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codegen/codegen.hpp"
#include "test_support.hpp"

namespace orvane {
namespace words_test {

constexpr std::uint16_t kOut = 0xC000;  // results as words from here (no arrays declared)

std::uint16_t ram16(const c64sim::Result& r, std::uint16_t at) {
    return static_cast<std::uint16_t>(r.ram[at] | (r.ram[at + 1] << 8));
}

// ---------------------------------------------------------------------------------------------
// Random expression trees. Leaves are variables (the front end folds constant operands, with its
// own signed rules), so every operator runs on the machine.

struct Leaf {
    std::string name;
    std::string decl;
    std::uint16_t value;
    bool word, fixed;
};

const std::vector<Leaf>& leaves() {
    static const std::vector<Leaf> all = [] {
        std::vector<Leaf> out;
        int k = 0;
        for (int v : {0, 1, 127, 128, 255, 256, 32768, 65535}) {
            const std::string n = "w" + std::to_string(k++);
            out.push_back({n, "var " + n + ": word = " + std::to_string(v),
                           static_cast<std::uint16_t>(v), true, false});
        }
        k = 0;
        for (int v : {0, 1, 127, 128, 255}) {
            const std::string n = "b" + std::to_string(k++);
            out.push_back({n, "var " + n + ": int = " + std::to_string(v),
                           static_cast<std::uint16_t>(v), false, false});
        }
        k = 0;
        for (auto [text, v] :
             {std::pair{"0.5", 0x0080}, std::pair{"1.5", 0x0180}, std::pair{"255.5", 0xFF80}}) {
            const std::string n = "f" + std::to_string(k++);
            out.push_back(
                {n, "var " + n + ": float = " + text, static_cast<std::uint16_t>(v), true, true});
        }
        return out;
    }();
    return all;
}

struct Node {
    std::string text;
    std::uint16_t value;
    bool word, fixed;
};

Node leaf(std::mt19937& rng) {
    const auto& all = leaves();
    const Leaf& l = all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng)];
    return {l.name, l.value, l.word, l.fixed};
}

// The model: 16-bit arithmetic mod 65536, exact division (/0 gives $FFFF, mod 0 the dividend),
// 8.8 x 8.8 products truncated, a byte shift count where 0 shifts nothing and 16 clears.
Node tree(std::mt19937& rng, int depth) {
    if (depth == 0 || std::uniform_int_distribution<int>(0, 3)(rng) == 0) return leaf(rng);
    static const char* ops[] = {"+",  "-",   "*",   "/",   "mod", "and",
                                "or", "xor", "shl", "shr", "<",   "=="};
    std::string o = ops[std::uniform_int_distribution<int>(0, 11)(rng)];
    const bool compare = o == "<" || o == "==";
    const bool shift = o == "shl" || o == "shr";
    Node l = compare ? leaf(rng) : tree(rng, depth - 1);
    Node r = (compare || shift) ? leaf(rng) : tree(rng, depth - 1);
    if (shift && (r.word || r.fixed)) r = {"b3", 128, false, false};
    if (shift) {
        const std::uint16_t counts[] = {0, 1, 7, 8, 15, 16};
        const std::uint16_t c = counts[std::uniform_int_distribution<int>(0, 5)(rng)];
        r = {"(" + std::to_string(c) + ")", c, false, false};
    }
    const bool mixed_fixed = l.fixed != r.fixed;
    if (o == "*" && mixed_fixed && ((l.fixed && r.word) || (r.fixed && l.word))) o = "+";
    if ((o == "/" || o == "mod") && (r.fixed || (o == "mod" && l.fixed))) o = "-";
    const std::uint32_t a = l.value, b = r.value;
    std::uint32_t v = 0;
    if (o == "+") v = a + b;
    if (o == "-") v = a - b;
    if (o == "*") v = (l.fixed && r.fixed) ? ((a * b) & 0xFFFFFF) >> 8 : a * b;
    if (o == "/") v = b == 0 ? 0xFFFF : a / b;
    if (o == "mod") v = b == 0 ? a : a % b;
    if (o == "and") v = a & b;
    if (o == "or") v = a | b;
    if (o == "xor") v = a ^ b;
    if (o == "shl") v = a << std::min<std::uint32_t>(b, 15);  // a constant count: at most 15
    if (o == "shr") v = a >> std::min<std::uint32_t>(b, 15);
    if (o == "<") v = a < b;
    if (o == "==") v = a == b;
    if (compare)
        return {"(" + l.text + " " + o + " " + r.text + ")", static_cast<std::uint16_t>(v), false,
                false};
    return {"(" + l.text + " " + o + " " + r.text + ")", static_cast<std::uint16_t>(v & 0xFFFF),
            l.word || r.word, l.fixed || r.fixed};
}

struct TreeCase {
    std::string name;
    std::string source;
    std::vector<std::uint16_t> expected;
};
void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.source;
}

std::vector<TreeCase> tree_cases() {
    std::vector<TreeCase> out;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        TreeCase c{"seed" + std::to_string(seed), "", {}};
        for (const Leaf& l : leaves()) c.source += l.decl + "\n";
        c.source += "var r: word = 0\n";
        for (int k = 0; k < 16; ++k) {
            Node n = tree(rng, 3);
            // A constant shift count is a parenthesised number: keep it a shift by a constant.
            c.source += "r = " + n.text + "\npoke16 " + std::to_string(kOut + 2 * k) + ", r\n";
            c.expected.push_back(n.value);
        }
        out.push_back(std::move(c));
    }
    return out;
}

class WordTrees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(WordTrees, MatchTheModelInBothMachines) {
    const TreeCase& c = GetParam();
    const auto runs = test::run_in_both_machines(c.source);
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(ram16(*r, static_cast<std::uint16_t>(kOut + 2 * k)), c.expected[k])
                << "expression " << k;
    }
}
INSTANTIATE_TEST_SUITE_P(Random, WordTrees, ::testing::ValuesIn(tree_cases()),
                         test::case_name<TreeCase>);

// ---------------------------------------------------------------------------------------------
// Statements run in the machine: the words at kOut after the program against the expected ones.

struct RunCase {
    std::string name;
    std::string source;
    std::vector<std::uint16_t> expected;  // words at kOut, kOut+2, ...
};
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.source;
}

class WordStatements : public ::testing::TestWithParam<RunCase> {};

TEST_P(WordStatements, LeaveTheExpectedWords) {
    const RunCase& c = GetParam();
    const auto runs = test::run_in_both_machines(c.source);
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(ram16(*r, static_cast<std::uint16_t>(kOut + 2 * k)), c.expected[k])
                << "word " << k;
    }
}

std::string out(int k, const std::string& e) {
    return "poke16 " + std::to_string(kOut + 2 * k) + ", " + e + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Values, WordStatements,
    ::testing::Values(
        // 16-bit products and exact quotients.
        RunCase{"word_times_300",
                "var w: word = 1000\nvar v: word = 300\nvar r: word = w * v\n" + out(0, "r") +
                    out(1, "w * 300"),
                {static_cast<std::uint16_t>(300000 & 0xFFFF),
                 static_cast<std::uint16_t>(300000 & 0xFFFF)}},
        RunCase{"division_by_200_is_exact",
                "var w: word = 300\nvar d: int = 200\n" + out(0, "w / d") + out(1, "w mod d") +
                    out(2, "w / 40000") + out(3, "w mod 0"),
                {1, 100, 0, 300}},
        RunCase{
            "constant_shifts",
            "var w: word = $1234\n" + out(0, "w shl 8") + out(1, "w shr 4") + out(2, "w shl 16"),
            {0x3400, 0x0123, static_cast<std::uint16_t>(0x1234 << 15)}},
        // Type deduction and integer to float.
        RunCase{"declarations_deduce_types",
                "var x = 1000\nvar y: int = 300\nvar z = -1\nvar f = 1.5\nvar g: float = 3\n" +
                    out(0, "x") + out(1, "y") + out(2, "z") + out(3, "f") + out(4, "g"),
                {1000, 300, 0xFFFF, 0x0180, 0x0300}},
        RunCase{"float_assignment_keeps_fraction",
                "var f: float = 1.5\nf = f + 1.5\n" + out(0, "f") + "f = 2\n" + out(1, "f") +
                    "var b = 7\nf = b\n" + out(2, "f") + "f = f * 1.5\n" + out(3, "f"),
                {0x0300, 0x0200, 0x0700, 0x0A80}},
        // A fraction that rounds up to 1.0 carries into the integer part.
        RunCase{"fixed_literals_round_into_the_integer_part",
                "var f: float = 1.999\nvar g: float = 0.998\n" + out(0, "f") + out(1, "g") +
                    out(2, "254.999 + 0.0"),
                {0x0200, 0x00FF, 0xFF00}},
        // A character beyond ASCII is one "?" in a string variable, as in a printed text.
        RunCase{"non_ascii_characters_count_once",
                "var s = \"Gr\u00f6\u00dfe \u00a3\"\n" + out(0, "len(s)") +
                    out(1, "len(\"Gr\u00f6\u00dfe \u00a3\")") + out(2, "s[2]") + out(3, "s[7]"),
                {7, 7, '?', 0}},
        RunCase{"inc_dec_across_a_page",
                "var w: word = 255\ninc w\n" + out(0, "w") + "dec w\n" + out(1, "w") +
                    "var f: float = 1.5\ninc f\n" + out(2, "f") + "dec f\ndec f\n" + out(3, "f"),
                {0x0100, 0x00FF, 0x0280, 0x0080}},
        // Arrays with 16-bit indexes: element 200 of a word array is element 200.
        RunCase{"word_array_indexes",
                "var a = array_word(1001)\nvar i: word = 0\n"
                "i = 200\na[i] = 1000\ni = 255\na[i] = 2\ni = 256\na[i] = 3\ni = 1000\na[i] = 4\n"
                "i = 200\n" +
                    out(0, "a[i]") + out(1, "a[200]") + out(2, "a[255]") + out(3, "a[256]") +
                    out(4, "a[1000]") + "var b: int = 0\nb = a[i] > 300\n" + out(5, "b"),
                {1000, 1000, 2, 3, 4, 1}},
        RunCase{
            "byte_array_past_255",
            "var a = array(1100)\nvar i: word = 1000\na[i] = 9\na[256] = 8\ni = 1099\na[i] = 7\n"
            "i = 1000\n" +
                out(0, "a[i]") + out(1, "a[256]") + out(2, "a[1099]"),
            {9, 8, 7}},
        RunCase{"peek16_and_poke16",
                "var p: word = 49408\npoke16 p, $EA81\n" + out(0, "peek16(p)") +
                    out(1, "peek16(49408)"),
                {0xEA81, 0xEA81}},
        RunCase{"computed_addresses_use_16_bits",
                "var base: word = 49408\nvar k = 44\npoke base + k, 7\n"
                "poke16 base + 300, $1234\nfill base + 600, 3, 9\n" +
                    out(0, "peek(49452)") + out(1, "peek16(49708)") + out(2, "peek16(50008)") +
                    out(3, "peek16(50010)"),
                {7, 0x1234, 0x0909, 0x0009}},
        // A word plus a byte is stored through (word),Y: the carry into the next page counts.
        RunCase{"word_plus_byte_addresses_cross_pages",
                "var base: word = 49392\nvar k = 32\npoke base + k, 7\nk = 255\n"
                "poke k + base, 8\npoke base + 200, 9\n" +
                    out(0, "peek(49424)") + out(1, "peek(49647)") + out(2, "peek(49592)"),
                {7, 8, 9}},
        RunCase{"read_fills_the_whole_value",
                "var w: word = $FFFF\nvar f: float = 255.5\nvar b = 0\ndata 10, 200, 255\n"
                "read w\nread f\nread b\n" +
                    out(0, "w") + out(1, "f") + out(2, "b"),
                {10, 0xC800, 0x00FF}}),
    test::case_name<RunCase>);

// ---------------------------------------------------------------------------------------------
// fill and memcopy write exactly their range.

struct FillCase {
    std::string name;
    int length;
};
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.length;
}
class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, WritesExactlyItsRange) {
    const int n = GetParam().length;
    const auto runs = test::run_in_both_machines(
        "var dst: word = 49408\nvar n: word = " + std::to_string(n) + "\nfill dst, n, 85\n");
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        EXPECT_EQ(r->ram[0xC100 - 1], 0);
        EXPECT_EQ(r->ram[0xC100 + n], 0);
        int filled = 0;
        for (int i = 0; i < n; ++i) filled += r->ram[0xC100 + i] == 85;
        EXPECT_EQ(filled, n);
    }
}
INSTANTIATE_TEST_SUITE_P(Lengths, Fill,
                         ::testing::Values(FillCase{"none", 0}, FillCase{"one", 1},
                                           FillCase{"page", 256}, FillCase{"thousand", 1000}),
                         test::case_name<FillCase>);

TEST(Memcopy, CopiesPagesAndOverlappingRanges) {
    const auto runs = test::run_in_both_machines(
        "memcopy $0801, $C100, 256\n"
        "poke $C300, 1\npoke $C301, 2\npoke $C302, 3\npoke $C303, 4\n"
        "memcopy $C300, $C301, 3\n"
        "poke $C400, 1\npoke $C401, 2\npoke $C402, 3\npoke $C403, 4\n"
        "memcopy $C401, $C400, 3\n");
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        for (int i = 0; i < 256; ++i) ASSERT_EQ(r->ram[0xC100 + i], r->ram[0x0801 + i]) << i;
        EXPECT_EQ(r->ram[0xC1FF + 1], 0);
        const std::vector<std::uint8_t> up(r->ram.begin() + 0xC300, r->ram.begin() + 0xC304);
        EXPECT_EQ(up, (std::vector<std::uint8_t>{1, 1, 2, 3}));
        const std::vector<std::uint8_t> down(r->ram.begin() + 0xC400, r->ram.begin() + 0xC404);
        EXPECT_EQ(down, (std::vector<std::uint8_t>{2, 3, 4, 4}));
    }
}

// DATA inside SUB and SELECT bodies joins the one table at its place in the walk of the program.
TEST(DataTable, CollectsBodiesInStatementOrder) {
    const test::Parsed parsed = test::parse(
        "var x = 1\ndata 1, 2\nsub s\ndata 3\nend\nselect x\ncase 1\ndata 4, 255\nelse\n"
        "data 5\nend\ndata 6\n");
    ASSERT_TRUE(parsed.messages.empty()) << parsed.messages.front();
    codegen::Codegen g(0x0801);
    EXPECT_EQ(g.collect_data_bytes(parsed.stmts), (Bytes{1, 2, 3, 4, 0xFF, 5, 6}));
}

// The same table read at run time: the items of SUB and SELECT bodies come in statement order,
// wherever the READ statements stand.
TEST(DataTable, ReadsBodiesInStatementOrderAtRunTime) {
    const auto runs = test::run_in_both_machines(
        "var x = 1\nvar a = 0\ndata 1, 2\nsub s\ndata 3\nread a\npoke $C002, a\nend\n"
        "select x\ncase 1\ndata 4, 255\nelse\ndata 5\nend\ndata 6\n"
        "read a\npoke $C000, a\nread a\npoke $C001, a\ncall s\n"
        "read a\npoke $C003, a\nread a\npoke $C004, a\nread a\npoke $C005, a\n"
        "read a\npoke $C006, a\n");
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        const std::vector<std::uint8_t> got(r->ram.begin() + 0xC000, r->ram.begin() + 0xC007);
        EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 2, 3, 4, 255, 5, 6}));
    }
}

TEST(WordPrinting, WordsAndFixedPointPrintAsTheirValues) {
    const auto runs = test::run_in_both_machines(
        "var w: word = 1000\nvar f: float = 1.5\nprint w;\nprint \" \";\nprint 3.5;\n"
        "print \" \";\nprint f * 2.0;\n");
    EXPECT_EQ(runs.plain.screenLine(0).substr(0, 14), "1000 3.50 3.00");
}

// ---------------------------------------------------------------------------------------------
// Messages instead of quietly wrong values.

struct MessageCase {
    std::string name;
    std::string source;
    std::string message;
};
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.source;
}
class WordMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(WordMessages, NameTheLine) {
    const CompileResult r = compile_with_path(GetParam().source, {}, std::nullopt);
    ASSERT_FALSE(errors_of(r).empty());
    EXPECT_EQ(errors_of(r).front(), GetParam().message);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, WordMessages,
    ::testing::Values(
        MessageCase{"float_constant_too_large", "var f: float = 300",
                    "line 1: float value 300 is outside 0-255.99"},
        MessageCase{"fixed_divisor", "var f: float = 1.5\nvar g = f / 0.5",
                    "line 2: division by a fixed-point value is not supported"},
        MessageCase{"fixed_times_word", "var f: float = 1.5\nvar w: word = 300\nvar g = f * w",
                    "line 3: a fixed-point value times a word-sized integer does not fit 8.8 "
                    "fixed point"},
        MessageCase{"conflicting_declarations", "var x = 5\nvar x = 1000",
                    "line 2: 'x' is declared as Word here and as Int on line 1"},
        MessageCase{"string_from_a_number", "var s = \"A\"\ns = 5",
                    "line 2: a string variable takes a string literal or another string variable"},
        MessageCase{"string_compared_with_a_literal", "var s = \"AB\"\nvar r = s == \"AB\"",
                    "line 2: strings cannot be compared with ==: compare their characters, as in "
                    "s[0] == 65"},
        MessageCase{"key_compared_with_a_letter",
                    "var k = 65\nvar t = 0\nif k != \"A\" then\n"
                    "t = 1\nend",
                    "line 3: strings cannot be compared with !=: compare their characters, as in "
                    "s[0] == 65"},
        MessageCase{"data_item_out_of_range", "data 1, 300\nvar x = 0\nread x",
                    "line 1: data: item 2 is not a number from 0 to 255"},
        MessageCase{"data_item_with_a_sign", "data 10, -1, 20\nvar x = 0\nread x",
                    "line 1: data: item 2 is not a number from 0 to 255"},
        MessageCase{"array_into_io", "var a = array(5000)",
                    "line 1: array 'a' ends at $D387, past $CFFF into the I/O area"},
        MessageCase{"array_past_ffff", "var a = array(4000)\nvar b = array_word(30000)",
                    "line 2: array 'b' runs past $FFFF"},
        MessageCase{"number_past_16_bits", "poke 70000, 1",
                    "line 1: number 70000 is larger than 65535"},
        MessageCase{"hex_number_past_16_bits", "var x = 0\nx = peek($1D020)",
                    "line 2: number $1D020 is larger than 65535"},
        MessageCase{"fixed_literal_past_255", "var f: float = 0\nf = 300.5",
                    "line 2: float value 300.5 is outside 0-255.99"},
        MessageCase{"fixed_literal_rounding_to_256", "var f: float = 255.999",
                    "line 1: float value 255.999 is outside 0-255.99"},
        MessageCase{"word_into_float", "var w: word = 300\nvar f: float = 0\nf = w",
                    "line 3: a word value does not fit a float (0-255.99)"},
        MessageCase{"string_declared_from_a_number", "var x = 1\nvar s: string = x",
                    "line 2: a string variable takes a string literal or another string variable"},
        MessageCase{"assign_to_a_whole_array", "var a = array(4)\na = 5",
                    "line 2: 'a' is an array: assign to its elements, as in a[0] = value"},
        MessageCase{"element_of_a_byte_variable", "var x = 1\nx[3] = 5",
                    "line 2: 'x' is not an array or a string: it has no elements"},
        MessageCase{"element_read_of_a_word_variable", "var w: word = 1\nvar y = w[2] + 1",
                    "line 2: 'w' is not an array or a string: it has no elements"},
        MessageCase{"data_item_above_range", "var x = 0\ndata 1, 2, 3, 256\nread x",
                    "line 2: data: item 4 is not a number from 0 to 255"},
        MessageCase{"sub_declaration_conflicts_with_main",
                    "var n: word = 1000\nsub s\nvar n = 3\nend",
                    "line 3: 'n' is declared as Int here and as Word on line 1"},
        MessageCase{"out_of_temporaries",
                    [] {
                        std::string e = "w";
                        for (int i = 0; i < 8; ++i) e = "(" + e + " * w + w / w)";
                        return "var w: word = 3\nvar r: word = " + e;
                    }(),
                    "line 2: expression too complex: out of zero-page temporaries"},
        // CLD, the asm bytes, RTS: the code's last byte is at $080D + n + 1.
        MessageCase{"code_into_basic_rom",
                    [] {
                        std::string source;
                        for (int left = 0xA00D - 0x080D - 1; left > 0; left -= 1000) {
                            source += "asm 0";
                            for (int k = 1; k < std::min(left, 1000); ++k) source += ", 0";
                            source += "\n";
                        }
                        return source;
                    }(),
                    "program too large: its code ends at $A00D, past $9FFF into BASIC ROM"}),
    test::case_name<MessageCase>);

TEST(WordMessages, StopAfterFiveHundred) {
    std::string source;
    for (int i = 0; i < 600; ++i) source += "data 300\n";
    const CompileResult r = compile_with_path(source, {}, std::nullopt);
    ASSERT_EQ(errors_of(r).size(), 501u);
    EXPECT_EQ(errors_of(r).back(), "100 more messages not shown");
}

TEST(WordMessages, HostileSourcesGiveFewShortMessages) {
    std::string ifs;
    for (int i = 0; i < 50000; ++i) ifs += "if 1\n";
    EXPECT_LE(errors_of(compile_with_path(ifs, {}, std::nullopt)).size(), 501u);
    const CompileResult line =
        compile_with_path("asm {\n" + std::string(1000000, 'q') + "\n}\n", {}, std::nullopt);
    ASSERT_FALSE(errors_of(line).empty());
    for (const std::string& m : errors_of(line)) EXPECT_LE(m.size(), 300u) << m.substr(0, 300);
}

TEST(WordMessages, DeepExpressionsStayOutOfBasicsZeroPage) {
    std::string e = "w";
    for (int i = 0; i < 8; ++i) e = "(" + e + " * w + w / w)";
    const CompileResult r =
        compile_with_path("var w: word = 3\nvar r: word = " + e, {}, std::nullopt);
    ASSERT_FALSE(errors_of(r).empty());
    EXPECT_NE(errors_of(r).front().find("expression too complex"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The short templates, byte for byte, and gen_word_assign's false answers append nothing.

struct TemplateCase {
    std::string name;
    std::string source;
    Bytes bytes;
};
void PrintTo(const TemplateCase& c, std::ostream* os) {
    *os << c.source;
}
class WordTemplates : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(WordTemplates, AppearInTheCode) {
    const CompileResult r = compile_with_path(GetParam().source, {}, std::nullopt);
    ASSERT_TRUE(errors_of(r).empty()) << errors_of(r).front();
    const Bytes& want = GetParam().bytes;
    const auto it = std::search(r.prg.begin(), r.prg.end(), want.begin(), want.end());
    EXPECT_NE(it, r.prg.end()) << test::bytes_text(r.prg);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, WordTemplates,
    ::testing::Values(
        TemplateCase{
            "word_constant", "var w: word = 300", {0xA9, 0x2C, 0x85, 0x02, 0xA9, 0x01, 0x85, 0x03}},
        TemplateCase{
            "word_sum",
            "var w: word = 0\nvar w2: word = 0\nvar w3: word = 0\nw = w2 + w3",
            {0x18, 0xA5, 0x04, 0x65, 0x06, 0x85, 0x02, 0xA5, 0x05, 0x65, 0x07, 0x85, 0x03}},
        TemplateCase{
            "constant_plus_word",
            "var w: word = 0\nvar w2: word = 0\nw = 5 + w2",
            {0x18, 0xA5, 0x04, 0x69, 0x05, 0x85, 0x02, 0xA5, 0x05, 0x69, 0x00, 0x85, 0x03}},
        TemplateCase{"poke16_constant",
                     "poke16 $0314, $EA81",
                     {0xA9, 0x81, 0x85, 0x50, 0xA9, 0xEA, 0x85, 0x51, 0xA5, 0x50, 0x8D, 0x14, 0x03,
                      0xA5, 0x51, 0x8D, 0x15, 0x03}},
        TemplateCase{"poke_constant_address",
                     "poke $D020, 2",
                     {0xA9, 0x02, 0x85, 0x50, 0xA5, 0x50, 0x8D, 0x20, 0xD0}},
        TemplateCase{"poke_through_word_variable",
                     "var x = 1\nvar p: word = 0\npoke p, 6",
                     {0xA9, 0x06, 0x85, 0x50, 0xA0, 0x00, 0xA5, 0x50, 0x91, 0x04}},
        TemplateCase{"poke_word_variable_plus_byte",
                     "var x = 1\nvar p: word = 0\nvar k = 0\npoke p + k, 6",
                     {0xA9, 0x06, 0x85, 0x50, 0xA5, 0x06, 0xA8, 0xA5, 0x50, 0x91, 0x04}},
        TemplateCase{"byte_array_constant_index",
                     "var a = array(10)\na[3] = 7",
                     {0xA9, 0x07, 0x85, 0x50, 0xA5, 0x50, 0x8D, 0x03, 0xC0}}),
    test::case_name<TemplateCase>);

TEST(GenWordAssign, AppendsNothingWhenItAnswersFalse) {
    const std::vector<std::string> shapes = {"5 - w",   "b + w * 2",  "w * 3", "w / b",
                                             "f + 1.5", "w shl 2",    "b",     "peek(3)",
                                             "w < b",   "w + (b + b)"};
    const char* prelude = "var w: word = 0\nvar b = 0\nvar f: float = 0\n";
    for (const std::string& s : shapes) {
        test::ParsedExpr parsed = test::parse_expression(s, prelude);
        codegen::Codegen g(0x0801);
        g.fix_types(test::parse(prelude).stmts);
        for (const char* name : {"w", "b", "f"})
            codegen::Generating<codegen::ZeroPage>(g).alloc_var(name);
        const bool handled = g.gen_word_assign(0x10, parsed.expr);
        EXPECT_TRUE(handled || g.memory_map().code.empty()) << s;
    }
}

}  // namespace words_test
}  // namespace orvane
