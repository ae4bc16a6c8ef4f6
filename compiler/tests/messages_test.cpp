// Every message of the front end, produced from source text, with its exact wording.
#include "test_support.hpp"

namespace orvane::test {
namespace messages_test {

// One row of the table: a program and the complete, ordered list of messages it must produce. Rows
// are filled by position, so a change in the order of the members changes the meaning of every
// row.
struct MessageCase {
    const char* name;
    // A std::string, because some rows build their program at run time by repeating a piece of
    // text.
    std::string source;
    // Follow-on messages belong in the list too: 's[0].g = 5' gives the unknown field and then the
    // '=' that no longer fits.
    std::vector<std::string> messages;
};
// GoogleTest finds this through the namespace of MessageCase, so the two must stay together.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

// The files that the cases name, built on the first call and then shared read-only by all cases.
// The keys start with p/ because the sources are parsed as p/main.nq and their relative names are
// looked up beside it. The names none.nq, none.bin, none.koa and none.sid must stay absent, since
// their cases expect the read to fail.
const MemoryFileAccess& message_files() {
    static const MemoryFileAccess files = [] {
        MemoryFileAccess f;
        // Five zero bytes do not start with the letters NQMP, so the map loader recognizes no
        // format. The IncbinAddress case names this file as well, but expects a complaint about
        // the address only.
        f.add("p/short.bin", Bytes(5, 0));
        // The byte after the four letters is the version: 2 here, 1 in the three files below,
        // which have to get past this check to reach their own.
        f.add("p/v2.bin", Bytes{'N', 'Q', 'M', 'P', 2, 0, 1, 0, 1, 0, 0, 0, 0, 0});
        // The byte after the version holds the flags, and the message shows it as $A0.
        f.add("p/flags.bin", Bytes{'N', 'Q', 'M', 'P', 1, 0xA0, 1, 0, 1, 0, 0, 0, 0, 0});
        // Width and height follow the flags as two bytes each, low byte first. Here 0, 1 reads as
        // 0 + 1 * 256 = 256 and 1, 0 reads as 1, hence the 256x1 in the message, one above the
        // limit of 255.
        f.add("p/dims.bin", Bytes{'N', 'Q', 'M', 'P', 1, 0, 0, 1, 1, 0, 0, 0, 0});
        // The header is acceptable and gives 2x1, for which 15 bytes are expected; the list has
        // 14, so only the length is wrong.
        f.add("p/len.bin", Bytes{'N', 'Q', 'M', 'P', 1, 0, 2, 0, 1, 0, 0, 0, 0, 1});
        // 10003 is the accepted length with a load address, 2 bytes more than the raw 10001, so
        // the address is what gets refused.
        Bytes koala(10003, 0);
        // The load address comes first, low byte before high: 0x00, 0x20 is $2000 and not the
        // expected $6000.
        koala[1] = 0x20;
        f.add("p/k.koa", koala);
        // 9000 matches neither accepted length, so this file fails on its size.
        f.add("p/k2.koa", Bytes(9000, 0));
        // Long enough to be read, but without the PSID or RSID letters at the start.
        f.add("p/bad.sid", Bytes(20, 'x'));
        Bytes off(20, 0);
        // Bytes 6 and 7 of a PSID header are the offset of the data, high byte first. An offset of
        // 40 points past the end of this 20-byte file.
        off[0] = 'P', off[1] = 'S', off[2] = 'I', off[3] = 'D', off[7] = 40;
        f.add("p/off.sid", off);
        Bytes trunc = off;
        // Offset 19 still lies inside the 20 bytes but leaves a single byte of data, which is
        // reported as truncated and not as an offset beyond the end.
        trunc[7] = 19;
        f.add("p/trunc.sid", trunc);
        // The second include is met while the first is still open, which makes the cycle.
        f.add_text("p/self.nq", "include \"self.nq\"\n");
        // A chain in which each file includes the next. The main program opens d0 as level 1, so
        // d15 is level 16 and d16 is the first one refused. The chain has to run past d16; d19
        // names a d20 that does not exist, but the depth limit stops the walk before that.
        for (int i = 0; i < 20; ++i) {
            f.add_text("p/d" + std::to_string(i) + ".nq",
                       "include \"d" + std::to_string(i + 1) + ".nq\"\n");
        }
        // One file more than the 256 that a program may include. They are empty, so they add no
        // messages of their own and do not nest.
        for (int i = 0; i < 257; ++i) f.add_text("p/m" + std::to_string(i) + ".nq", "");
        return f;
    }();
    return files;
}

class Messages : public ::testing::TestWithParam<MessageCase> {};

// Parses one row's program against the shared files and compares the whole list, so a missing,
// additional, reordered or reworded message fails the case.
TEST_P(Messages, HaveTheirExactText) {
    const auto& c = GetParam();
    // The path given here decides the folder in the messages: 'none.bin' in a source is reported
    // as 'p/none.bin'.
    const auto r = parse(c.source, &message_files(), true, "p/main.nq");
    EXPECT_EQ(r.messages, c.messages) << c.source;
}

// The expected texts differ in form, and that is part of what is checked. Several incbin, map
// load, koala load and load sid messages carry no line number. A file that cannot be read is named
// by its resolved path, 'p/none.bin', while a file with bad contents is named as the source wrote
// it, 'short.bin'. Limits are tested just past their edge or well beyond it, and one message is
// expected for each. The last argument makes the test names, which GoogleTest requires to be
// unique.
INSTANTIATE_TEST_SUITE_P(
    FrontEnd, Messages,
    ::testing::Values(
        MessageCase{"UnknownCharacter", "var x: int\n?", {"line 2: unknown character '?'"}},
        MessageCase{
            "NotDeclared", "print q", {"line 1: variable 'q' is not declared (use 'var q' first)"}},
        MessageCase{"ExpectedFieldName",
                    "type t\nvar f: int\nendtype\nvar s: t = array(2)\nprint s[0].1",
                    {"line 5: expected field name after '.'"}},
        MessageCase{"UnknownField",
                    "type t\nvar f: int\nendtype\nvar s: t = array(2)\nprint s[0].g",
                    {"line 5: unknown field 'g' on struct-array 's'"}},
        MessageCase{"FieldNameInAssignment",
                    "type t\nvar f: int\nendtype\nvar s: t = array(2)\ns[0].1 = 5",
                    {"line 5: expected field name after '.'"}},
        MessageCase{"UnknownFieldInAssignment",
                    "type t\nvar f: int\nendtype\nvar s: t = array(2)\ns[0].g = 5",
                    {"line 5: unknown field 'g' on struct-array 's'", "line 5: unexpected '='"}},
        MessageCase{"Dimensions",
                    "var m = array(2, 3)\nprint m[1]\nprint m[1, 2, 3]",
                    {"line 3: array 'm' indexed with 3 dimensions but declared with 2"}},
        MessageCase{"Unexpected", "end", {"line 1: unexpected 'end'"}},
        // said once at the declaration: the lines that then use the word as the variable are not
        // told again, and the word keeps its own meaning
        MessageCase{"WordOfLanguageAsVariable",
                    "var tab = array_word(6)\ntab(0) = 5\ntab(1) = tab(0)\nprint tab(2)\nend",
                    {"line 1: 'tab' is a word of the language: it cannot name a variable",
                     "line 5: unexpected 'end'"}},
        MessageCase{"WordsOfLanguageAsVariables",
                    "var print = 1\nvar sprhit: word\nvar ok: int = 2",
                    {"line 1: 'print' is a word of the language: it cannot name a variable",
                     "line 2: 'sprhit' is a word of the language: it cannot name a variable"}},
        // a constant, subroutine or function named with a word: one message each, the
        // definition's parameters, body and end not told of again
        MessageCase{"WordsOfLanguageAsNames",
                    "const border = 53280\nsub line()\n  print 1\nend\nfn max(a: int, b: int)\n  "
                    "return a\nend\nprint 2",
                    {"line 1: 'border' is a word of the language: it cannot name a constant",
                     "line 2: 'line' is a word of the language: it cannot name a subroutine",
                     "line 5: 'max' is a word of the language: it cannot name a function"}},
        MessageCase{
            "UnexpectedLabels",
            "1.5\n$C000\n[\n<=\n{\nasm{}",
            {"line 1: unexpected 'fixedlit(384)'", "line 2: unexpected $C000",
             "line 3: unexpected '['", "line 4: unexpected '<='", "line 5: unexpected 'lbrace'"}},
        MessageCase{"StructVarNeedsArray",
                    "type t\nvar f: int\nendtype\nvar s: t",
                    {"line 4: struct-typed var 's' must be initialized with 'array(N)'"}},
        MessageCase{"ExplicitVar",
                    "var z",
                    {"line 1: 'explicit' mode: 'var z' has no type \u2014 use 'var z: "
                     "int|word|float|string'"}},
        MessageCase{"ArrayDimension",
                    "var n: int\nvar a = array(n)",
                    {"line 2: array dimension must be a compile-time constant"}},
        MessageCase{"TypeName", "type 1", {"line 1: expected type name after 'type'"}},
        MessageCase{"TypeFieldName",
                    "type t\nvar 1\nendtype",
                    {"line 2: type 't': expected field name after 'var'"}},
        MessageCase{"TypeAnnotation",
                    "type t\nvar f\nendtype",
                    {"line 2: type 't': field 'f' must have ':int' or ':word' annotation"}},
        MessageCase{"TypeUnsupported",
                    "type t\nvar f: byte\nendtype",
                    {"line 2: type 't': field 'f' has unsupported type Ident(\"byte\") \u2014 "
                     "supported: int, word, float"}},
        MessageCase{"IncName", "inc 1", {"line 1: expected variable name after 'inc'"}},
        MessageCase{"DecName", "dec 1", {"line 1: expected variable name after 'dec'"}},
        MessageCase{"IncludeMissing",
                    "include \"none.nq\"",
                    {"line 1: include 'p/none.nq': No such file or directory"}},
        MessageCase{"IncludeCycle",
                    "include \"self.nq\"",
                    {"line 1: include 'p/self.nq' is already being included (include cycle)"}},
        MessageCase{"IncludeDepth",
                    "include \"d0.nq\"",
                    {"line 1: include 'p/d16.nq': includes nested more than 16 levels deep"}},
        MessageCase{"IncludeCount",
                    [] {
                        std::string s;
                        for (int i = 0; i < 257; ++i)
                            s += "include \"m" + std::to_string(i) + ".nq\"\n";
                        return s;
                    }(),
                    {"line 257: include 'p/m256.nq': more than 256 included files in one "
                     "program"}},
        MessageCase{"LoopVariable",
                    "loop k = 1 to 2\nend",
                    {"line 1: loop variable 'k' is not declared (use 'var k' first)"}},
        MessageCase{"ForVariable",
                    "for k = 1 to 2\nnext",
                    {"line 1: for-loop variable 'k' is not declared (use 'var k' first)"}},
        MessageCase{"ExplicitParameter",
                    "sub s(a)\nend",
                    {"line 1: 'explicit' mode: parameter 'a' has no type \u2014 use 'a: "
                     "int|word|float|string'"}},
        MessageCase{
            "SprdefId", "var v: int\nsprdef v\nend", {"line 2: sprdef: id must be a constant"}},
        MessageCase{
            "ChardefId", "var v: int\nchardef v\nend", {"line 2: chardef: id must be a constant"}},
        MessageCase{"SprdefBytes",
                    "var v: int\nsprdef 1\nv\nend",
                    {"line 3: sprdef: byte values must be constants"}},
        MessageCase{"ChardefBytes",
                    "var v: int\nchardef 1\n1, v\nend",
                    {"line 3: chardef: byte values must be constants"}},
        MessageCase{
            "Charset", "var v: int\ncharset v", {"line 2: charset: address must be a constant"}},
        MessageCase{
            "Sid", "sid play", {"sid: expected 'volume N' or 'stop'", "line 1: unexpected 'play'"}},
        MessageCase{"ScrollRow",
                    "scroll row 3 right",
                    {"line 1: scroll row currently supports only 'left'"}},
        MessageCase{"MapWord",
                    "map 1",
                    {"line 1: expected map load/draw/set/color, got 1", "line 1: unexpected 1"}},
        MessageCase{
            "KoalaWord",
            "koala \"x\"",
            {"line 1: expected koala load/show/hide, got \"x\"", "line 1: unexpected \"x\""}},
        MessageCase{"IncbinName", "incbin", {"incbin expects a quoted filename"}},
        MessageCase{"IncbinAddress",
                    "var v: int\nincbin \"short.bin\", v",
                    {"incbin: address must be a 16-bit constant"}},
        MessageCase{"IncbinRead",
                    "incbin \"none.bin\"",
                    {"incbin: cannot read 'p/none.bin': No such file or directory"}},
        MessageCase{"LoadSidName", "load sid", {"load sid: expected a filename string"}},
        MessageCase{"MapLoadName",
                    "map load\nkoala load 1",
                    {"line 1: map load expects a filename, got <newline>",
                     "line 2: koala load expects a filename, got 1"}},
        MessageCase{"MapRead",
                    "map load \"none.bin\"",
                    {"map load: cannot read 'p/none.bin': No such file or directory"}},
        MessageCase{"MapFormat",
                    "map load \"short.bin\"",
                    {"map load: 'short.bin' is neither NQMP nor a Quorvel map binary"}},
        MessageCase{"MapVersion",
                    "map load \"v2.bin\"",
                    {"map load: 'v2.bin' uses unsupported NQMP version 2"}},
        MessageCase{"MapFlags",
                    "map load \"flags.bin\"",
                    {"map load: 'flags.bin' contains unsupported flags $A0"}},
        MessageCase{"MapDimensions",
                    "map load \"dims.bin\"",
                    {"map load: 'dims.bin' dimensions must be 1-255 (got 256x1)"}},
        MessageCase{"MapLength",
                    "map load \"len.bin\"",
                    {"map load: 'len.bin' has 14 bytes, expected 15 for 2x1"}},
        MessageCase{"KoalaRead",
                    "koala load \"none.koa\"",
                    {"koala load: cannot read 'p/none.koa': No such file or directory"}},
        MessageCase{"KoalaAddress",
                    "koala load \"k.koa\"",
                    {"koala load: 'k.koa' has load address $2000, expected $6000"}},
        MessageCase{"KoalaLength",
                    "koala load \"k2.koa\"",
                    {"koala load: 'k2.koa' has 9000 bytes, expected 10001 (raw) or 10003 (with "
                     "load address)"}},
        MessageCase{"SidRead",
                    "load sid \"none.sid\"",
                    {"load sid: cannot read 'p/none.sid': No such file or directory"}},
        MessageCase{"SidInvalid",
                    "load sid \"bad.sid\"",
                    {"load sid: 'bad.sid' is not a valid PSID/RSID file"}},
        MessageCase{"SidOffset",
                    "load sid \"off.sid\"",
                    {"load sid: 'off.sid' data offset beyond file end"}},
        MessageCase{"SidTruncated",
                    "load sid \"trunc.sid\"",
                    {"load sid: 'trunc.sid' truncated data section"}},
        MessageCase{"ExpressionDepth",
                    "var v: int = " + std::string(120, '(') + "1",
                    {"line 1: expression nested more than 100 levels deep"}},
        MessageCase{"ExpressionSize",
                    [] {
                        std::string s = "var v: int = 1";
                        // This gives 2101 ones joined by 2100 plus signs, above the limit of 2000
                        // parts. There are no parentheses, so the limit on nesting is not the one
                        // that answers.
                        for (int i = 0; i < 2100; ++i) s += "+1";
                        return s + "\nv = 2";
                    }(),
                    {"line 1: expression has more than 2000 parts"}},
        MessageCase{"BlockDepth",
                    [] {
                        std::string s;
                        for (int i = 0; i < 101; ++i) s += "if 1\n";
                        return s;
                    }(),
                    {"line 101: blocks nested more than 100 levels deep"}}),
    test::case_name<MessageCase>);

// Checks the formatter directly, without a program: plain text, hex padded with zeros to the given
// width, and too few arguments.
TEST(MessageFormat, PlaceholdersAndHex) {
    // 10 is the single digit A in hex and becomes 0A through the width of 2; BEEF already fills
    // its width of 4.
    EXPECT_EQ(msg::format("a {} b {:02X} c {:04X}",
                          {std::string_view("x"), std::int64_t{10}, std::int64_t{0xBEEF}}),
              "a x b 0A c BEEF");
    // The second placeholder has no argument and becomes empty text, so the space before it is
    // left at the end.
    EXPECT_EQ(msg::format("{} {}", {std::int64_t{-3}}), "-3 ");
}

}  // namespace messages_test
}  // namespace orvane::test
