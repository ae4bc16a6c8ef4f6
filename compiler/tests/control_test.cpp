// Control flow, subroutines and keyboard input: programs run in the plain and the hostile-KERNAL
// machine against counts the tests compute, the fixed templates byte for byte, and the messages.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "orvane/compile.hpp"
#include "test_support.hpp"

namespace orvane {
namespace control_test {

constexpr int kOut = 0xC000;  // results from here (no arrays declared)

CompileResult compile(std::string_view source) {
    CompileOptions options;
    options.basic_start_line = true;
    return compile_with_path(source, options, std::nullopt);
}

std::string out(int k, const std::string& e) {
    return "poke " + std::to_string(kOut + k) + ", " + e + "\n";
}
std::string out16(int k, const std::string& e) {
    return "poke16 " + std::to_string(kOut + k) + ", " + e + "\n";
}

// How many times `for v = from to lim step step` runs its body, and the sum of the counter
// values it sees: the counter has `bits` bits and the loop ends once adding the step carries
// out of them (counting down: once it would pass below zero).
struct ForModel {
    int count = 0;
    int sum = 0;
};
ForModel model_for(int from, int lim, int step, int bits) {
    ForModel m;
    const int top = 1 << bits;
    for (int v = from; step > 0 ? v <= lim : v >= lim; v += step) {
        ++m.count;
        m.sum = (m.sum + v) & 0xFFFF;
        if (v + step >= top || v + step < 0) break;
    }
    return m;
}

struct RunCase {
    std::string name;
    std::string source;
    std::vector<int> expected;  // bytes at kOut, kOut+1, ...
};
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.source;
}

RunCase for_case(std::string name, int from, int lim, std::optional<int> step, bool word) {
    const ForModel m = model_for(from, lim, step.value_or(1), word ? 16 : 8);
    std::string src = std::string("var i") + (word ? ": word" : "") + " = 0\n" +
                      "var n: word = 0\nvar s: word = 0\n" + "for i = " + std::to_string(from) +
                      " to " + std::to_string(lim) +
                      (step ? " step " + std::to_string(*step) : std::string()) +
                      "\nn = n + 1\ns = s + i\nnext\n" + out16(0, "n") + out16(2, "s");
    return {std::move(name), src, {m.count & 0xFF, m.count >> 8, m.sum & 0xFF, m.sum >> 8}};
}

std::vector<RunCase> run_cases() {
    std::vector<RunCase> c = {
        {"Loop3", "var n = 0\nloop 3\ninc n\nend\n" + out(0, "n"), {3}},
        {"LoopEndlessBreak",
         "var n = 0\nloop\ninc n\nif n == 7\nbreak\nend\nend\n" + out(0, "n"),
         {7}},
        {"Loop0Break", "var n = 0\nloop 0\ninc n\nif n == 9\nbreak\nend\nend\n" + out(0, "n"), {9}},
        {"LoopContinue",
         "var n = 0\nvar k = 0\nloop 6\ninc k\nif k > 2\ncontinue\nend\ninc n\nend\n" +
             out(0, "n") + out(1, "k"),
         {2, 6}},
        {"ForFromAboveToAtRunTime",
         "var a = 10\nvar b = 5\nvar n = 0\nvar i = 0\nfor i = a to b\ninc n\nnext\n" + out(0, "n"),
         {0}},
        {"ForContinueReachesIncrement",
         "var n = 0\nvar i = 0\nfor i = 1 to 10\nif i > 5\ncontinue\nend\ninc n\nnext\n" +
             out(0, "n") + out(1, "i"),
         {5, 11}},
        {"BreakInsideIfAndSelect",
         "var n = 0\nvar m = 0\nvar i = 0\nfor i = 1 to 100\nselect i\ncase 4\nbreak\nend\n"
         "inc n\nnext\nwhile 1\ninc m\nif m == 5\nbreak\nend\nend\n" +
             out(0, "n") + out(1, "m"),
         {3, 5}},
        {"SelectNoMatchDuplicatesElse",
         "var r = 0\nvar q = 0\nvar e = 0\nvar x = 3\nselect x\ncase 1\nr = 1\nend\n"
         "select x\ncase 3\nq = 1\ncase 3\nq = 2\nend\nselect x\ncase 9\ne = 1\nelse\ne = "
         "2\nend\n" +
             out(0, "r") + out(1, "q") + out(2, "e"),
         {0, 1, 2}},
        {"SelectComparesWordsWithAllSixteenBits",
         "var w: word = 300\nvar b = 44\nvar c = 0\nvar d = 0\nvar e = 0\n"
         "select w\ncase 44\nc = 1\ncase 300\nc = 2\nend\n"
         "w = 256\nselect w\ncase 0\nd = 1\nelse\nd = 3\nend\n"
         "select b\ncase 300\ne = 1\ncase 44\ne = 2\nend\n" +
             out(0, "c") + out(1, "d") + out(2, "e"),
         {2, 3, 2}},
        {"GotoForwardAndBack",
         "var n = 0\nlabel top\ninc n\nif n == 3\ngoto done\nend\ngoto top\nlabel done\n" +
             out(0, "n"),
         {3}},
        {"Gosub",
         "var n = 0\ngosub bump\ngosub bump\n" + out(0, "n") +
             "goto fin\nlabel bump\nn = n + 5\nreturn\nlabel fin\n",
         {10}},
        {"SubParametersOfEveryType",
         "sub put(b, w: word, f: float)\n" + out(0, "b") + out16(1, "w") + out16(3, "f") +
             "end\ncall put(7, 300, 1.5)\nput(8, 1000, 3)\n",
         {8, 1000 & 0xFF, 1000 >> 8, 0x00, 0x03}},
        {"FnResultsOfEveryType",
         "fn twice(x: word): word\nreturn x + x\nend\nfn half(x: float): float\nreturn x + 0.5\n"
         "end\nfn next1(x)\nreturn x + 1\nend\nvar w: word = twice(300)\nvar f: float = half(1.5)"
         "\nvar b = next1(41)\nvar lo: int = 0\nlo = twice(300)\n" +
             out16(0, "w") + out16(2, "f") + out(4, "b") + out(5, "lo"),
         {600 & 0xFF, 600 >> 8, 0x00, 0x02, 42, 600 & 0xFF}},
        {"CallsKeepTheCallersTemporaries",
         "var a = 10\nvar b = 5\nvar x = 0\nvar q = 0\nfn f(p)\nq = p * 3 + 1\nreturn q\nend\n"
         "fn g(p)\nreturn p * 2 + 1\nend\nfn h(p)\nreturn p + f(p)\nend\n"
         "x = a + f(b)\n" +
             out(0, "x") + "x = f(g(b))\n" + out(1, "x") + "x = a + f(g(b))\n" + out(2, "x") +
             "x = h(5)\n" + out(3, "x") + "x = (a + 1) * (f(b) - a)\n" + out(4, "x"),
         {26, 34, 44, 21, 66}},
    };
    for (int k : {0, 1, 2}) {
        c.push_back({"While" + std::to_string(k),
                     "var c = " + std::to_string(k) + "\nvar n = 0\nwhile c\ninc n\nc = 0\nend\n" +
                         out(0, "n"),
                     {k ? 1 : 0}});
        c.push_back({"Repeat" + std::to_string(k),
                     "var c = " + std::to_string(k) +
                         "\nvar n = 0\nrepeat\ninc n\nif n == 3\nc = 1\nend\nuntil c\n" +
                         out(0, "n"),
                     {k ? 1 : 3}});
    }
    std::string long_body;
    for (int k = 0; k < 40; ++k) long_body += "poke 49200, i\n";
    c.push_back({"ForCountingDownAroundALongBody",
                 "var n = 0\nvar i = 0\nfor i = 3 to 1 step -1\n" + long_body + "inc n\nnext\n" +
                     out(0, "n") + out(1, "i"),
                 {3, 0}});
    for (bool word : {false, true}) {
        const int from = 3, lim = word ? 1000 : 200, step = word ? 7 : 50;
        const ForModel m = model_for(from, lim, step, word ? 16 : 8);
        const std::string type = word ? ": word" : "";
        c.push_back({std::string("ForVariableLimitAndStep") + (word ? "Word" : "Byte"),
                     "var i" + type + " = 0\nvar a = " + std::to_string(from) + "\nvar l" + type +
                         " = " + std::to_string(lim) + "\nvar t = " + std::to_string(step) +
                         "\nvar n = 0\nfor i = a to l step t\ninc n\nnext\n" + out(0, "n"),
                     {m.count}});
    }
    c.push_back({"ForFloatCountsItsIntegerPart",
                 "var f: float = 0.5\nvar n = 0\nvar t = 0\nfor f = 1 to 3\ninc n\n"
                 "t = t + int(f)\nnext\n" +
                     out(0, "n") + out(1, "t") + out16(2, "f"),
                 {3, 6, 0x00, 0x04}});
    c.push_back(for_case("For1To10", 1, 10, std::nullopt, false));
    c.push_back(for_case("For0To20Step2", 0, 20, 2, false));
    c.push_back(for_case("For10To1StepMinus1", 10, 1, -1, false));
    c.push_back(for_case("For20To0StepMinus2", 20, 0, -2, false));
    c.push_back(for_case("For5To5", 5, 5, std::nullopt, false));
    c.push_back(for_case("For0To255", 0, 255, std::nullopt, false));
    c.push_back(for_case("For250To255Step10", 250, 255, 10, false));
    c.push_back(for_case("ForWord0To1000", 0, 1000, std::nullopt, true));
    c.push_back(for_case("ForWord1000To0StepMinus7", 1000, 0, -7, true));
    c.push_back(for_case("ForWord65530To65535Step4", 65530, 65535, 4, true));
    // Step 1 counts with INC: across a page of the word, to the top, and written out.
    c.push_back(for_case("ForWord250To260", 250, 260, std::nullopt, true));
    c.push_back(for_case("ForWord65530To65535", 65530, 65535, std::nullopt, true));
    c.push_back(for_case("For250To255Step1", 250, 255, 1, false));
    return c;
}

class ControlRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(ControlRuns, LeaveTheComputedValues) {
    const RunCase& c = GetParam();
    const auto runs = test::run_in_both_machines(c.source);
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(r->ram[kOut + k], c.expected[k]) << "byte " << k;
    }
}
INSTANTIATE_TEST_SUITE_P(Programs, ControlRuns, ::testing::ValuesIn(run_cases()),
                         test::case_name<RunCase>);

TEST(ControlEnds, StringParametersAndSysReachChrout) {
    const auto runs = test::run_in_both_machines(
        "var t: string = \"AB\"\nsub show(s: string)\nprint s;\nend\ncall show(t)\n"
        "show(\"CD\")\nsys $FFD2, 65\nsys $FFD2\n");
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) EXPECT_EQ(r->transcript, "ABCDAA");
}

TEST(ControlEnds, ByeFromInsideASubEndsAtBasicReady) {
    const std::string source =
        "var n = 0\nonerr goto oops\nsub quit\nbye\nend\nloop 3\nfor n = 1 to 3\ncall quit\n"
        "next\nend\n" +
        out(0, "1") + "label oops\n";
    const CompileResult r = compile(source);
    ASSERT_TRUE(errors_of(r).empty()) << errors_of(r).front();
    for (bool hostile : {false, true}) {
        c64sim::Options options;
        options.hostileKernal = hostile;
        c64sim::Script script;
        script.keys = "XY";  // waiting in the key buffer
        const c64sim::Result run = c64sim::run(r.prg, options, script);
        EXPECT_EQ(run.exit, c64sim::Exit::BasicReady) << run.message;
        EXPECT_EQ(run.ram[kOut], 0);
        EXPECT_EQ(run.ram[0xC6], 0) << "key buffer";
        EXPECT_EQ(run.transcript.find('X'), std::string::npos);
        // BASIC's own error vector again.
        const c64sim::Result plain = c64sim::run(compile("").prg, options, {});
        EXPECT_EQ(run.ram[0x0300], plain.ram[0x0300]);
        EXPECT_EQ(run.ram[0x0301], plain.ram[0x0301]);
        EXPECT_EQ(run.screenLine(0), "") << "screen cleared";
    }
}

TEST(ControlEnds, OnErrGotoGivesTheVectorBackAtTheEnd) {
    const auto runs = test::run_in_both_machines("onerr goto oops\nlabel oops\n");
    const auto plain = test::run_in_both_machines("");
    EXPECT_EQ(runs.plain.ram[0x0300], plain.plain.ram[0x0300]);
    EXPECT_EQ(runs.plain.ram[0x0301], plain.plain.ram[0x0301]);
}

// ---------------------------------------------------------------------------------------------
// Keyboard input with typed keys.

c64sim::Script typing(std::string keys) {
    c64sim::Script script;
    script.keys = std::move(keys);
    return script;
}

struct InputCase {
    std::string name;
    std::string type;  // declared type of the variable
    std::string keys;
    int expected;
    int dels;  // DELs printed in answer to rejected characters
};
void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.type << " <- " << c.keys;
}

class NumberInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(NumberInput, StoresTheTypedNumber) {
    const InputCase& c = GetParam();
    const auto runs = test::run_in_both_machines(
        "var v: " + c.type + " = 0\ninput \"N\" v\n" + out16(0, "v") + "\n", typing(c.keys));
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        EXPECT_EQ(r->ram[kOut] | r->ram[kOut + 1] << 8, c.expected);
        EXPECT_EQ(std::count(r->transcript.begin(), r->transcript.end(), '\x14'), c.dels);
        EXPECT_EQ(r->transcript.substr(0, 1), "N");
    }
}
INSTANTIATE_TEST_SUITE_P(
    Keys, NumberInput,
    ::testing::Values(InputCase{"Byte42", "int", "42\r", 42, 0},
                      InputCase{"ByteLetterRejected", "int", "4X2\r", 42, 1},
                      InputCase{"ByteKeepsThreeDigits", "int", "1234\r", 123, 0},
                      InputCase{"ByteWraps", "int", "300\r", 44, 0},
                      InputCase{"ByteReturnAlone", "int", "\r", 0, 0},
                      InputCase{"ByteDelOnEmptyLine", "int",
                                "\x14"
                                "7\r",
                                7, 0},
                      InputCase{"Word300", "word", "300\r", 300, 0},
                      InputCase{"Word65535", "word", "65535\r", 65535, 0},
                      InputCase{"FloatIntegerPart", "float", "12\r", 12 << 8, 0}),
    test::case_name<InputCase>);

TEST(TextInput, KeepsThirtyCharactersInTheStatementsBuffer) {
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345678";  // 34 characters
    const std::string source = "var s: string = \"\"\ninput s\n";
    const CompileResult r = compile(source);
    ASSERT_TRUE(errors_of(r).empty());
    const auto runs = test::run_in_both_machines(source, typing(typed + "9\r"));
    const auto var = std::find_if(r.map.variables.begin(), r.map.variables.end(),
                                  [](const auto& v) { return v.name == "s"; });
    ASSERT_NE(var, r.map.variables.end());
    const auto region =
        std::find_if(r.map.data_regions.begin(), r.map.data_regions.end(),
                     [](const DataRegion& d) { return d.name == "nq_input_buffer"; });
    ASSERT_NE(region, r.map.data_regions.end()) << "the buffer is data in the listing";
    EXPECT_EQ(region->end - region->start, 32u);
    const int buffer = r.map.load_address + static_cast<int>(region->start);
    for (const c64sim::Result* run : {&runs.plain, &runs.hostile}) {
        EXPECT_EQ(run->ram[var->address] | run->ram[var->address + 1] << 8, buffer);
        EXPECT_EQ(std::string(run->ram.begin() + buffer, run->ram.begin() + buffer + 30),
                  typed.substr(0, 30));
        EXPECT_EQ(run->ram[buffer + 30], 0);
    }
}

TEST(WaitForKeys, WaitkeyReturnsForAHeldKeyAndWaitKeyTakesOneFromTheQueue) {
    c64sim::Script held;
    c64sim::Event down;
    down.kind = c64sim::Event::Kind::KeyDown;
    down.text = "SPACE";
    held.events.push_back(down);
    test::run_in_both_machines("waitkey\n", held);
    const auto runs = test::run_in_both_machines("wait key\n" + out(0, "peek(198)"), typing("AB"));
    EXPECT_EQ(runs.plain.ram[kOut], 1) << "one key left in the queue";
    test::run_in_both_machines("input\n", typing("5\r"));  // a number read into nothing
}

// ---------------------------------------------------------------------------------------------
// The fixed templates, byte for byte, inside the statement's listing span.

struct Span {
    std::vector<int> bytes;
    int start, end;  // addresses
};
Span span_of(const CompileResult& r, const std::string& text) {
    for (const ListingSpan& s : r.map.spans) {
        if (s.text != text) continue;
        Span out{{},
                 r.map.load_address + static_cast<int>(s.start),
                 r.map.load_address + static_cast<int>(s.end)};
        for (std::size_t k = s.start; k < s.end; ++k) out.bytes.push_back(r.map.code[k]);
        return out;
    }
    ADD_FAILURE() << "no span " << text;
    return {};
}
std::vector<int> slice(const Span& s, std::size_t from, std::size_t n) {
    if (from + n > s.bytes.size()) return {};
    return {s.bytes.begin() + static_cast<long>(from),
            s.bytes.begin() + static_cast<long>(from + n)};
}
int lo(int v) {
    return v & 0xFF;
}
int hi(int v) {
    return (v >> 8) & 0xFF;
}

TEST(FixedTemplates, IfLoopSelectOnerr) {
    // c is at $02; the loop counter and the select value take the next zero-page byte.
    const CompileResult r = compile(
        "var c = 1\nif c\npoke 53280, c\nelse\npoke 53281, c\nend\nloop 3\npoke 53280, c\nend\n"
        "select c\ncase 1\npoke 53280, c\nend\n");
    ASSERT_TRUE(errors_of(r).empty()) << errors_of(r).front();
    const Span i = span_of(r, "if");
    ASSERT_GE(i.bytes.size(), 9u);
    EXPECT_EQ(slice(i, 0, 7), (std::vector<int>{0xA5, 0x02, 0xC9, 0x00, 0xD0, 0x03, 0x4C}));
    const int then_end = i.start + 9 + 9;  // the then-body is one poke of 9 bytes
    EXPECT_EQ(slice(i, 7, 2), (std::vector<int>{lo(then_end + 3), hi(then_end + 3)}));
    EXPECT_EQ(slice(i, 18, 3), (std::vector<int>{0x4C, lo(i.end), hi(i.end)}));

    const Span l = span_of(r, "loop");
    EXPECT_EQ(slice(l, 0, 4), (std::vector<int>{0xA9, 0x03, 0x85, 0x04}));
    EXPECT_EQ(slice(l, l.bytes.size() - 7, 7),
              (std::vector<int>{0xC6, 0x04, 0xF0, 0x03, 0x4C, lo(l.start + 4), hi(l.start + 4)}));

    const Span s = span_of(r, "select");
    const int next_case = s.end;  // no else: a miss goes to the end
    EXPECT_EQ(s.bytes, (std::vector<int>{0xA5, 0x02, 0x85, 0x05,          0xA9,          0x01,
                                         0x85, 0x50, 0xA5, 0x05,          0xC5,          0x50,
                                         0xF0, 0x03, 0x4C, lo(next_case), hi(next_case), 0xA5,
                                         0x02, 0x85, 0x50, 0xA5,          0x50,          0x8D,
                                         0x20, 0xD0, 0x4C, lo(s.end),     hi(s.end)}));

    const CompileResult e = compile("onerr goto h\nlabel h\n");
    const Span o = span_of(e, "on err goto");
    EXPECT_EQ(o.bytes, (std::vector<int>{0xA9, lo(o.end), 0x8D, 0x00, 0x03, 0xA9, hi(o.end), 0x8D,
                                         0x01, 0x03}));
}

TEST(FixedTemplates, KeyboardStatements) {
    const CompileResult r = compile("var s: string = \"\"\nwaitkey\nwait key\ninput s\n");
    ASSERT_TRUE(errors_of(r).empty()) << errors_of(r).front();
    EXPECT_EQ(span_of(r, "wait key").bytes, (std::vector<int>{0xA9, 0x00, 0x8D, 0x00, 0xDC, 0xAD,
                                                              0x01, 0xDC, 0xC9, 0xFF, 0xF0, 0xF9}));
    EXPECT_EQ(span_of(r, "wait getch").bytes,
              (std::vector<int>{0x20, 0xE4, 0xFF, 0xC9, 0x00, 0xF0, 0xF9}));
    const Span in = span_of(r, "input");
    const int b = in.start + 3 + 32;  // behind the JMP and the buffer
    const int buf = in.start + 3, p = 0x02, l = b + 10;
    std::vector<int> want = {0x4C, lo(b), hi(b)};
    want.insert(want.end(), 32, 0);
    for (int v : {0xA9, lo(buf), 0x85, p,    0xA9,  hi(buf), 0x85, p + 1, 0xA0,  0x00, 0x20,
                  0xCF, 0xFF,    0xC9, 0x0D, 0xF0,  0x16,    0xC9, 0x14,  0xF0,  0x0A, 0xC0,
                  0x1E, 0xB0,    0x03, 0x91, p,     0xC8,    0x4C, lo(l), hi(l), 0xC0, 0x00,
                  0xF0, 0xE7,    0x88, 0x4C, lo(l), hi(l),   0xA9, 0x00,  0x91,  p})
        want.push_back(v);
    EXPECT_EQ(in.bytes, want);
}

// ---------------------------------------------------------------------------------------------
// Messages, each with its line.

struct MessageCase {
    std::string name;
    std::string source;
    std::vector<std::string> expected;  // every message of the compile, in order
};
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.source;
}

class ControlMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ControlMessages, AreReportedWithTheirLines) {
    EXPECT_EQ(errors_of(compile(GetParam().source)), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Table, ControlMessages,
    ::testing::Values(
        MessageCase{"ForFromAboveTo",
                    "var i = 0\nfor i = 10 to 1\nnext\n",
                    {"line 2: for-loop: from (10) > to (1) with default step +1 loops 0 times "
                     "\u2014 use 'step -1' to count down"}},
        MessageCase{"ForByteBound",
                    "var i = 0\nfor i = 0 to 1000\nnext\n",
                    {"line 2: for-loop: 1000 does not fit the byte variable 'i' (0-255) \u2014 "
                     "declare it 'var i: word'"}},
        MessageCase{"ForStepZero",
                    "var i = 0\nfor i = 1 to 10 step 0\nnext\n",
                    {"line 2: for-loop: step 0 never reaches the limit \u2014 use 'loop' for a "
                     "loop without end"}},
        MessageCase{"ForWordToTheTop", "var i: word = 0\nfor i = 0 to 65535\nbreak\nnext\n", {}},
        MessageCase{"BreakOutsideLoop", "break\n", {"line 1: break outside a loop"}},
        MessageCase{"ContinueOutsideLoop",
                    "var c = 1\nif c\ncontinue\nend\n",
                    {"line 3: continue outside a loop"}},
        MessageCase{"RecursionThroughAnother",
                    "sub a\ncall b\nend\nsub b\na\nend\n",
                    {"line 1: 'a' calls itself (directly or through other subroutines): its "
                     "parameters are fixed zero-page bytes, so recursion is not supported",
                     "line 4: 'b' calls itself (directly or through other subroutines): its "
                     "parameters are fixed zero-page bytes, so recursion is not supported"}},
        MessageCase{"RecursionInAnExpression",
                    "fn f(x)\nreturn f(x) + 1\nend\n",
                    {"line 1: 'f' calls itself (directly or through other subroutines): its "
                     "parameters are fixed zero-page bytes, so recursion is not supported"}},
        MessageCase{"UndefinedFunctionInAnExpression",
                    "var x = 0\n\nx = 1 + nope(2)\n",
                    {"line 3: Undefined subroutine: nope"}},
        MessageCase{
            "UndefinedNames",
            "call nosub\ngoto nolabel\ngosub nolabel2\nonerr goto nolabel3\n",
            {"line 1: Undefined subroutine: nosub", "line 2: Undefined label: nolabel",
             "line 3: Undefined label: nolabel2", "line 4: onerr goto: Undefined label: nolabel3"}},
        MessageCase{"BareSubNameIsACall", "hello\nsub hello\nprint 1\nend\n", {}},
        // A block still open at the end of the file is named at the line that opened it.
        MessageCase{"ForNeverClosed",
                    "var a = 0\nfor a = 1 to 3\nprint a\n",
                    {"line 2: 'for' is never closed: finish its block with 'next'"}},
        MessageCase{"WhileNeverClosed",
                    "var a = 0\n\nwhile a < 3\ninc a",
                    {"line 3: 'while' is never closed: finish its block with 'end'"}},
        MessageCase{"IfElseNeverClosed",
                    "var a = 0\nif a then\nprint 1\nelse\nprint 2\n",
                    {"line 2: 'if' is never closed: finish its block with 'end'"}},
        MessageCase{"OneLineIfNeverClosed",
                    "var a = 0\nif a then print 1\nprint 2\n",
                    {"line 2: 'if' is never closed: finish its block with 'end'"}},
        MessageCase{"RepeatNeverClosed",
                    "var a = 0\nrepeat\ninc a\n",
                    {"line 2: 'repeat' is never closed: finish its block with 'until'"}},
        MessageCase{"LoopsNeverClosed",
                    "var a = 0\nloop 3\ntimes 2\nloop a = 1 to 4\nloop\n",
                    {"line 5: 'loop' is never closed: finish its block with 'end'",
                     "line 4: 'loop' is never closed: finish its block with 'end'",
                     "line 3: 'times' is never closed: finish its block with 'end'",
                     "line 2: 'loop' is never closed: finish its block with 'end'"}},
        MessageCase{"SelectNeverClosed",
                    "var a = 0\nselect a\ncase 1\nprint 1\n",
                    {"line 2: 'select' is never closed: finish its block with 'end'"}},
        MessageCase{"SubNeverClosed",
                    "sub s\nprint 1\n",
                    {"line 1: 'sub' is never closed: finish its block with 'end'"}},
        MessageCase{"FnNeverClosed",
                    "sub s\nprint 1\nend\nfn f(x)\nreturn x\n",
                    {"line 4: 'fn' is never closed: finish its block with 'end'"}},
        MessageCase{"EndIfOpensANewIf",
                    "var c = 1\nif c\nprint 1\nend if\n",
                    {"line 4: 'end if' closes the block and then opens a new 'if' that is never "
                     "closed: write 'end' alone"}},
        // A line that ends after an operator, and parts of a for-loop not written.
        MessageCase{"LineEndsAfterAnOperator",
                    "var x = 1\nprint \"Z\" +\nx = x *\nif not\nend\nx = 2 <=",
                    {"line 2: the line ends after '+': a value is missing",
                     "line 3: the line ends after '*': a value is missing",
                     "line 4: the line ends after 'not': a value is missing",
                     "line 6: the line ends after '<=': a value is missing"}},
        MessageCase{
            "ForPartsMissing",
            "var a = 0\nfor a = 1 to\nnext\nfor a\nnext\nfor a = 1 to 5 step\nnext\n"
            "loop a = 1\nend\nfor a = 1 to : print a\nnext\n",
            {"line 2: for: the end value is missing", "line 4: for: the start value is missing",
             "line 6: for: the step value is missing", "line 8: loop: the end value is missing",
             "line 10: for: the end value is missing"}},
        // Every message of the program is reported, also those inside a block that never ends
        // or a loop that never runs (names that are not defined come first of the generator's).
        MessageCase{"ErrorsInsideAnUnclosedFor",
                    "var a = 0\nfor a = 1 to\ncall nothere(3)\n",
                    {"line 2: for: the end value is missing",
                     "line 2: 'for' is never closed: finish its block with 'next'",
                     "line 3: Undefined subroutine: nothere"}},
        MessageCase{"ErrorsInsideALoopThatNeverRuns",
                    "var a = 0\nfor a = 5 to 1\ncall nothere\nnext\n",
                    {"line 3: Undefined subroutine: nothere",
                     "line 2: for-loop: from (5) > to (1) with default step +1 loops 0 times "
                     "\u2014 use 'step -1' to count down"}},
        MessageCase{"ThreeFaultsOfOneProgram",
                    "var a = 0\nvar b = 0\nfor a = 1 to 5\nwhile b < 3\nprint \"Z\" +\n"
                    "call nothere(3)\n",
                    {"line 5: the line ends after '+': a value is missing",
                     "line 4: 'while' is never closed: finish its block with 'end'",
                     "line 3: 'for' is never closed: finish its block with 'next'",
                     "line 6: Undefined subroutine: nothere"}},
        // A string whose closing quote is missing ends at its line: the lines below are
        // still read as the program, and their messages name their own lines.
        MessageCase{"StringNotClosed",
                    "var a = 1\nprint \"HELLO\nprint a\nq = 5\nprint \"OK\"\n",
                    {"line 2: the string \"HELLO\" is not closed: end it with '\"' on the same "
                     "line",
                     "line 4: variable 'q' is not declared (use 'var q' first)"}},
        MessageCase{"StringNotClosedAtTheEnd",
                    "print \"A long text that never ends",
                    {"line 1: the string \"A long text that nev...\" is not closed: end it with "
                     "'\"' on the same line"}},
        // times takes a number, or a constant's name; a variable is told at its line.
        MessageCase{"TimesWithAVariable",
                    "var k = 5\nvar n = 0\ntimes k\nn += 1\nend\n",
                    {"line 3: times: the count must be a number from 1 to 255"}},
        MessageCase{"TimesWithAConstant", "const k = 5\nvar n = 0\ntimes k\nn += 1\nend\n", {}},
        // What compiled without a message before still does.
        MessageCase{"ClosedBlocksAndValuesAtTheLineEnd",
                    "var a\nvar b = -a\nif a then print 1\nend\nif a\nelse if b\nend\nend\n"
                    "for a = 1 to 3\nnext a\nloop a = 1 to 2 step 1\nend\nrepeat\ninc a\n"
                    "until a == 9\nselect a\ncase 1: print 1\nelse\nprint 2\nend\n"
                    "while a < 3 : inc a : end\nloop 2\nend\ntimes 3\nend\nfn f(x)\nreturn x\n"
                    "end\nsub s\nprint a;\nend\ns\nb = f(a)\n",
                    {}}),
    test::case_name<MessageCase>);

TEST(ControlNesting, BodiesNestedToTheFrontEndsLimitCompile) {
    std::string open, close;
    const char* heads[] = {"if c\n", "while c\n", "loop\n", "repeat\n", "for c = 1 to 2\n"};
    const char* tails[] = {"end\n", "end\n", "end\n", "until c\n", "next\n"};
    int depth = 0;
    for (; depth < kMaxBlockDepth - 1; ++depth) {  // the deepest bodies the front end takes
        open += heads[depth % 5];
        close = tails[depth % 5] + close;
    }
    const CompileResult r = compile("var c = 1\n" + open + "inc c\nbreak\n" + close);
    EXPECT_TRUE(errors_of(r).empty()) << errors_of(r).front();
    EXPECT_GT(r.map.code.size(), static_cast<std::size_t>(depth) * 3);
}

}  // namespace control_test
}  // namespace orvane
