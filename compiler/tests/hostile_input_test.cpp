// Whatever a user types or loads, the front end answers with statements and messages: no
// crash, no hang, no sanitizer report (this test binary runs under ASan and UBSan).
#include <random>

#include "test_support.hpp"

namespace orvane::test {
namespace hostile_input_test {

const char* kSample = R"(# every statement family in one program
const top = $C000
type mob
var x: word
var hp: int
endtype
var m: mob = array(8)
var g = array(4, 5)
var s: string = "hi" + " there"
var n: int = 3
var i
sub draw(px: int, py)
  plot px py : plot erase px, py
  line 0 0 px py
end
fn twice(v): word
  return v * 2
end
if n > 2 then print "big" else
  print "small";
end
loop i = 0 to 3 step 1
  g[i, 1] = twice(i)
end
for n = 1 to 10
  m[n].hp = n : m[n].x = m[n].x + 1
next n
select n
case 1: print 1
else
  print at 1, 2, "x"
end
repeat
  inc n
until n >= 20 and not 0
sprdef 0
1, 2, 3
end
sprite 0 100 100, 832 : sprite expand x 0 on
graphics multi
sound 1, 440, 10 : music play 1 : sid volume 15
scroll row 3 left
map draw 0 0
koala show
data 1, 2, $FFFF
read n
poke 53280, peek(53281) xor 1
sys top, 5
irq draw, 250
reu swap 0, 0, 0, 100
asm $A9, $00
asm { lda #1
  rts }
open 1, 8, 2, "F" : print#1, "x" : close 1
input "?", s
print box_hit(1, 2, 3, 4, 5, 6, 7, 8), joy(1), str_to_int("12"), clamp(n, 0, 9)
)";

TEST(HostileInput, EveryPrefixOfASampleProgram) {
    const std::string sample = kSample;
    for (std::size_t len = 0; len <= sample.size(); ++len) {
        const auto r = parse(sample.substr(0, len));
        EXPECT_EQ(statement_lines(r.stmts), r.lines);
    }
    const auto full = parse(sample);
    EXPECT_TRUE(full.messages.empty()) << full.messages.front();
}

TEST(HostileInput, DeepAndLongConstructsGiveMessages) {
    const std::vector<std::string> inputs = {
        std::string(200000, '('),
        std::string(200000, '-') + "1",
        "var v = " + std::string(200000, '-') + "1",
        [] {
            std::string s = "var v =";
            for (int i = 0; i < 100000; ++i) s += " not";
            return s;
        }(),
        [] {
            std::string s = "var v =";
            for (int i = 0; i < 100000; ++i) s += " bnot";
            return s;
        }(),
        [] {
            std::string s = "var v = 1";
            for (int i = 0; i < 100000; ++i) s += " * 2 + 3 shl 1 < 4";
            return s;
        }(),
        [] {
            std::string s = "var v = ";
            for (int i = 0; i < 50000; ++i) s += "abs(";
            return s;
        }(),
        [] {
            std::string s = "f(";
            for (int i = 0; i < 50000; ++i) s += "g(";
            return s;
        }(),
        [] {
            std::string s;
            for (int i = 0; i < 50000; ++i) s += "while 1\n";
            return s;
        }(),
        [] {
            std::string s;
            for (int i = 0; i < 50000; ++i) s += "if 1 then ";
            return s;
        }(),
        [] {
            std::string s;
            for (int i = 0; i < 20000; ++i) s += "sub a\nselect 1\ncase 1\nfor i 1 2\nrepeat\n";
            return s;
        }(),
        [] {
            std::string s = "var a = array(1";
            for (int i = 0; i < 100000; ++i) s += ",2";
            return s + ")";
        }(),
        [] {
            std::string s = "print a[";
            for (int i = 0; i < 100000; ++i) s += "1,";
            return s;
        }(),
        std::string("asm {") + std::string(100000, '\n'),
        std::string(100000, '"'),
        std::string("\0\0\0\x01\xff\xfe", 6),
    };
    for (const auto& text : inputs) {
        const auto r = parse(text);
        EXPECT_EQ(statement_lines(r.stmts), r.lines);
    }
}

TEST(HostileInput, RandomBytesAndTokenSoup) {
    std::mt19937 rng(1234);
    const std::vector<std::string> words = {
        "if",      "end",     "else",     "(",     ")",          "[",     "]",     ",",
        "\n",      ":",       "x",        "1",     "$FFFF",      "1.5",   "\"s\"", "for",
        "next",    "select",  "case",     "sub",   "fn",         "type",  "var",   "endtype",
        "sprdef",  "asm",     "{",        "}",     "+",          "-",     "not",   "bnot",
        "box_hit", "joy",     "int",      "print", "print#",     "at",    "=",     "+=",
        "and",     "include", "\"a.nq\"", "map",   "load",       "koala", "sid",   "incbin",
        "reu",     "irq",     ".",        "array", "array_word", "const", "loop",  "times",
        "repeat",  "until",   "return",   "call"};
    MemoryFileAccess files;
    files.add_text("a.nq", "include \"a.nq\"\nvar a\nif 1\n");
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = static_cast<int>(rng() % 200);
        for (int i = 0; i < n; ++i) {
            if (round % 3 == 0) {
                text.push_back(static_cast<char>(rng() % 256));
            } else {
                text += words[rng() % words.size()];
                text += ' ';
            }
        }
        const auto r = parse(text, &files);
        EXPECT_EQ(statement_lines(r.stmts), r.lines);
    }
}

TEST(HostileInput, IncludeFanOutAndDepthAreBounded) {
    MemoryFileAccess files;
    // Each file includes the next one twice: without limits this doubles at every level.
    for (int i = 0; i < 40; ++i) {
        const std::string next = "f" + std::to_string(i + 1) + ".nq";
        files.add_text("f" + std::to_string(i) + ".nq",
                       "include \"" + next + "\"\ninclude \"" + next + "\"\n");
    }
    const auto r = parse("include \"f0.nq\"\n", &files);
    ASSERT_FALSE(r.messages.empty());
    bool depth = false, count = false;
    for (const auto& m : r.messages) {
        depth |= m.find("includes nested more than 16 levels deep") != std::string::npos;
        count |= m.find("more than 256 included files in one program") != std::string::npos;
    }
    EXPECT_TRUE(depth);
    EXPECT_TRUE(count);
}

}  // namespace hostile_input_test
}  // namespace orvane::test
