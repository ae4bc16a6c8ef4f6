#include "test_support.hpp"

namespace orvane::test {
namespace statements_test {

using B = BinOp;

// Parses `source` with a few names already declared, as if declared in an earlier part of the
// program.
Parsed parse_declared(std::string_view source, bool explicit_types = false) {
    static const MemoryFileAccess no_files;
    Parser p(lex(source));
    p.set_file_access(&no_files);
    p.set_explicit(explicit_types);
    p.declared = {"a", "b", "c", "x", "y", "i", "j", "n", "s", "arr", "age"};
    Parsed out;
    out.stmts = p.parse();
    out.lines = p.stmt_lines;
    out.messages = to_texts(p.errors);
    return out;
}

struct StmtCase {
    const char* name;
    std::string source;
    Body expected;
    std::vector<std::string> messages = {};
};
void PrintTo(const StmtCase& c, std::ostream* os) {
    *os << c.name;
}

class StatementCases : public ::testing::TestWithParam<StmtCase> {};

TEST_P(StatementCases, ParsesToTree) {
    const auto& c = GetParam();
    const auto r = parse_declared(c.source);
    EXPECT_EQ(r.stmts, c.expected) << c.source << "\n got: " << debug_string(r.stmts);
    EXPECT_EQ(r.messages, c.messages) << c.source;
    EXPECT_EQ(statement_lines(r.stmts), r.lines);
}

VarType T(VarType::Kind k, std::string s = {}) {
    return VarType{k, std::move(s)};
}

INSTANTIATE_TEST_SUITE_P(
    AssignmentsAndDeclarations, StatementCases,
    ::testing::Values(
        StmtCase{"Assign", "x = 1 + 2", {st::Assign{"x", N(3)}}},
        StmtCase{"AssignUndeclared",
                 "zz = 1",
                 {st::Assign{"zz", N(1)}},
                 {"line 1: variable 'zz' is not declared (use 'var zz' first)"}},
        StmtCase{"TwoOnOneLine", "a = 1 : b = 2", {st::Assign{"a", N(1)}, st::Assign{"b", N(2)}}},
        StmtCase{
            "CompoundOperators",
            "x += 1\nx -= 2\nx *= 3\nx /= 4",
            {st::Assign{"x", Bin(V("x"), B::Add, N(1))}, st::Assign{"x", Bin(V("x"), B::Sub, N(2))},
             st::Assign{"x", Bin(V("x"), B::Mul, N(3))},
             st::Assign{"x", Bin(V("x"), B::Div, N(4))}}},
        StmtCase{
            "WordCompoundOperators",
            "x and = 3\nx or= 1\nx xor = 2\nx shl = 1\nx shr = 1",
            {st::Assign{"x", Bin(V("x"), B::And, N(3))}, st::Assign{"x", Bin(V("x"), B::Or, N(1))},
             st::Assign{"x", Bin(V("x"), B::Xor, N(2))}, st::Assign{"x", Bin(V("x"), B::Shl, N(1))},
             st::Assign{"x", Bin(V("x"), B::Shr, N(1))}}},
        StmtCase{"WordWithoutEqualsIsCall",
                 "x and 3",
                 {st::Call{"x", {}, 1}},
                 {"line 1: unexpected 'and'"}},
        StmtCase{"ArraySet", "arr[2] = 5", {st::ArraySet{"arr", N(2), N(5)}}},
        StmtCase{"ArraySetWithoutEquals", "arr[3] 7", {st::ArraySet{"arr", N(3), N(7)}}},
        StmtCase{"ArraySetTwoDims",
                 "var g = array(4, 5)\ng[i, 2] = 1",
                 {st::VarDecl{"g", T(VarType::Kind::Array), N(20)},
                  st::ArraySet{"g", Bin(Bin(V("i"), B::Mul, N(5)), B::Add, N(2)), N(1)}}},
        StmtCase{"CallWithArgs", "foo(1, 2)", {st::Call{"foo", {N(1), N(2)}, 1}}},
        StmtCase{"CallAloneReportsName",
                 "foo",
                 {st::Call{"foo", {}, 1}},
                 {"line 1: variable 'foo' is not declared (use 'var foo' first)"}},
        StmtCase{"VarPlain", "var q", {st::VarDecl{"q", std::nullopt, N(0)}}},
        StmtCase{"VarTypes",
                 "var p: int = 5\nvar q: string = \"hi\"\nvar r: float = 1.5\nvar t: word",
                 {st::VarDecl{"p", T(VarType::Kind::Int), N(5)},
                  st::VarDecl{"q", T(VarType::Kind::Str), S("hi")},
                  st::VarDecl{"r", T(VarType::Kind::Float), Fx(384)},
                  st::VarDecl{"t", T(VarType::Kind::Word), N(0)}}},
        StmtCase{"VarUnknownTypeLeavesToken",
                 "var p: byte",
                 {st::VarDecl{"p", std::nullopt, V("byte")}},
                 {"line 1: variable 'byte' is not declared (use 'var byte' first)"}},
        StmtCase{"VarArrays",
                 "var a1 = array(3, 4)\nvar a2 = array(300, 300)\nvar a3 = array_word(10)\nvar a4: "
                 "int = array 5",
                 {st::VarDecl{"a1", T(VarType::Kind::Array), N(12)},
                  st::VarDecl{"a2", T(VarType::Kind::Array), N(24464)},
                  st::VarDecl{"a3", T(VarType::Kind::WordArray), N(10)},
                  st::VarDecl{"a4", T(VarType::Kind::Array), N(5)}}},
        StmtCase{"VarArrayDimNotConstant",
                 "var a1 = array(x)",
                 {st::VarDecl{"a1", T(VarType::Kind::Array), N(0)}},
                 {"line 1: array dimension must be a compile-time constant"}},
        StmtCase{"VarWithoutName", "var 5", {}, {"line 1: unexpected 5"}},
        StmtCase{
            "StructArray",
            "type point\nvar x: word\nvar hp: int\nendtype\nvar p: point = array(10)\np[2].hp = 5",
            {st::TypeDef{"point", {{"x", T(VarType::Kind::Word)}, {"hp", T(VarType::Kind::Int)}}},
             st::VarDecl{"p", T(VarType::Kind::Array), N(30)},
             st::StructSet{"p", N(2), 2, FieldKind::Int, 3, N(5)}}},
        StmtCase{"StructVarWithoutArrayIsRejected",
                 "type t\nvar v: int\nendtype\nvar p: t = 5\nx = 1",
                 {st::TypeDef{"t", {{"v", T(VarType::Kind::Int)}}}, st::Assign{"x", N(1)}},
                 {"line 4: struct-typed var 'p' must be initialized with 'array(N)'"}},
        StmtCase{"StructSetUnknownField",
                 "type t\nvar v: int\nendtype\nvar p: t = array(2)\np[0].w = 1",
                 {st::TypeDef{"t", {{"v", T(VarType::Kind::Int)}}},
                  st::VarDecl{"p", T(VarType::Kind::Array), N(2)}},
                 {"line 5: unknown field 'w' on struct-array 'p'", "line 5: unexpected '='"}},
        StmtCase{"StructSetNoFieldName",
                 "type t\nvar v: int\nendtype\nvar p: t = array(2)\np[0].5 = 1",
                 {st::TypeDef{"t", {{"v", T(VarType::Kind::Int)}}},
                  st::VarDecl{"p", T(VarType::Kind::Array), N(2)}},
                 {"line 5: expected field name after '.'"}},
        StmtCase{"TypeWithoutVarLines", "type t\nx: int\nendtype", {st::TypeDef{"t", {}}}},
        StmtCase{"TypeFieldErrors",
                 "type t\nvar 5\nvar a\nvar b: string\nvar c: float = 1.5\nendtype",
                 {st::TypeDef{"t", {{"c", T(VarType::Kind::Float)}}}},
                 {"line 2: type 't': expected field name after 'var'",
                  "line 3: type 't': field 'a' must have ':int' or ':word' annotation",
                  "line 4: type 't': field 'b' has unsupported type Str \u2014 supported: int, "
                  "word, float"}},
        StmtCase{"TypeWithoutName",
                 "type 5\nx = 1",
                 {st::Assign{"x", N(1)}},
                 {"line 1: expected type name after 'type'"}},
        StmtCase{
            "Const", "const k = 2 * 8\nx = k", {st::Const{"k", N(16)}, st::Assign{"x", N(16)}}},
        StmtCase{"ConstNotConstant",
                 "const k = x\ny = k",
                 {st::Const{"k", V("x")}, st::Assign{"y", V("k")}},
                 {"line 2: variable 'k' is not declared (use 'var k' first)"}},
        StmtCase{"IncDec", "inc x\ndec y", {st::Inc{"x"}, st::Dec{"y"}}},
        StmtCase{"IncUndeclared",
                 "inc zz",
                 {st::Inc{"zz"}},
                 {"line 1: variable 'zz' is not declared (use 'var zz' first)"}},
        StmtCase{"IncDecWithoutName",
                 "inc 5\ndec \"s\"",
                 {},
                 {"line 1: expected variable name after 'inc'",
                  "line 2: expected variable name after 'dec'"}},
        StmtCase{
            "MisplacedWords",
            "else\nend\nnext\nuntil\ncase\n5\n\"s\"\n+",
            {},
            {"line 1: unexpected 'else'", "line 2: unexpected 'end'", "line 3: unexpected 'next'",
             "line 4: unexpected 'until'", "line 5: unexpected 'case'", "line 6: unexpected 5",
             "line 7: unexpected \"s\"", "line 8: unexpected '+'"}}),
    test::case_name<StmtCase>);

INSTANTIATE_TEST_SUITE_P(
    ControlFlow, StatementCases,
    ::testing::Values(
        StmtCase{"IfThenOnSameLine",
                 "if a == 1 then print \"x\"\nend",
                 {st::If{Bin(V("a"), B::Eq, N(1)), {st::Print{{S("x")}, false}}, std::nullopt}},
                 {}},
        StmtCase{"IfElseEmpty", "if c\nelse\nend", {st::If{V("c"), {}, Body{}}}},
        StmtCase{"IfElse",
                 "if c then\nx = 1\nelse\nx = 2\nend",
                 {st::If{V("c"), {st::Assign{"x", N(1)}}, Body{st::Assign{"x", N(2)}}}}},
        StmtCase{
            "EndIfStartsNewIf",
            "if c\nend if\nx = 1",
            {st::If{V("c"), {}, std::nullopt}, st::If{N(0), {st::Assign{"x", N(1)}}, std::nullopt}},
            {"line 2: 'end if' closes the block and then opens a new 'if' that is never "
             "closed: write 'end' alone"}},
        StmtCase{"While",
                 "while i < 10\ni += 1\nend",
                 {st::WhileLoop{Bin(V("i"), B::Lt, N(10)),
                                {st::Assign{"i", Bin(V("i"), B::Add, N(1))}}}}},
        StmtCase{"Repeat",
                 "repeat\ninc i\nuntil i == 5",
                 {st::RepeatLoop{{st::Inc{"i"}}, Bin(V("i"), B::Eq, N(5))}}},
        StmtCase{"RepeatToEnd",
                 "repeat\ninc i",
                 {st::RepeatLoop{{st::Inc{"i"}}, N(0)}},
                 {"line 1: 'repeat' is never closed: finish its block with 'until'"}},
        StmtCase{"LoopCounts",
                 "loop 255\nend\nloop\nend\ntimes 3\nend\nloop 0\nend",
                 {st::Loop{255, {}}, st::Loop{0, {}}, st::Loop{3, {}}, st::Loop{0, {}}}},
        // A count that is not a number from 1 to 255 is told, not made an endless loop.
        StmtCase{"LoopCountsOutOfRange",
                 "loop 300\nend\ntimes 0\nend\ntimes\nend\nloop -5\nend",
                 {st::Loop{1, {}}, st::Loop{1, {}}, st::Loop{1, {}}, st::Loop{1, {}}},
                 {"line 1: loop: the count must be a number from 1 to 255",
                  "line 3: times: the count must be a number from 1 to 255",
                  "line 5: times: the count must be a number from 1 to 255",
                  "line 7: loop: the count must be a number from 1 to 255"}},
        StmtCase{"LoopVariableCountIsTold",
                 "loop n\nend",
                 {st::Loop{1, {}}},
                 {"line 1: loop: the count must be a number from 1 to 255"}},
        StmtCase{"LoopCounted",
                 "loop i = 1 to 10\nend",
                 {st::ForLoop{"i", N(1), N(10), std::nullopt, {}}}},
        StmtCase{"LoopCountedUndeclared",
                 "loop k = 1 to 2\nend",
                 {st::ForLoop{"k", N(1), N(2), std::nullopt, {}}},
                 {"line 1: loop variable 'k' is not declared (use 'var k' first)"}},
        StmtCase{"For",
                 "for i = 1 to 10 step -2\nprint i\nnext i",
                 {st::ForLoop{"i", N(1), N(10), N(-2), {st::Print{{V("i")}, false}}}}},
        StmtCase{
            "ForBare", "for i 1 10\nnext j", {st::ForLoop{"i", N(1), N(10), std::nullopt, {}}}},
        StmtCase{"ForEnd", "for i = 1 to 2\nend", {st::ForLoop{"i", N(1), N(2), std::nullopt, {}}}},
        StmtCase{"ForUndeclared",
                 "for k = 1 to 2\nnext",
                 {st::ForLoop{"k", N(1), N(2), std::nullopt, {}}},
                 {"line 1: for-loop variable 'k' is not declared (use 'var k' first)"}},
        StmtCase{"ForWithoutName", "for 5\nx = 1", {st::Assign{"x", N(1)}}},
        StmtCase{"Select",
                 "select x\ncase 1: print 1\ncase 2\nprint 2\nelse\nprint 3\nelse\nprint 4\nend",
                 {st::Select{V("x"),
                             {Case{N(1), {st::Print{{N(1)}, false}}},
                              Case{N(2), {st::Print{{N(2)}, false}}}},
                             Body{st::Print{{N(4)}, false}}}}},
        StmtCase{"SelectEndsAtOtherToken",
                 "select x\nprint 1",
                 {st::Select{V("x"), {}, std::nullopt}, st::Print{{N(1)}, false}}},
        StmtCase{
            "Jumps",
            "label top\ngoto top\ngosub top\nonerr goto top\nonerr top\nbreak\ncontinue\nbye\nexit",
            {st::Label{"top"}, st::Goto{"top", 2}, st::Gosub{"top", 3}, st::OnErrGoto{"top", 4},
             st::OnErrGoto{"top", 5}, st::Break{}, st::Continue{}, st::Bye{}, st::Bye{}}},
        StmtCase{"JumpsWithoutName", "goto 5\nlabel\nx = 1", {st::Assign{"x", N(1)}}},
        StmtCase{"Return",
                 "return\nreturn x + 1\nif c then return else\nend",
                 {st::Return{std::nullopt}, st::Return{Bin(V("x"), B::Add, N(1))},
                  st::If{V("c"), {st::Return{std::nullopt}}, Body{}}}},
        StmtCase{"CallKeyword",
                 "call foo\n\ncall bar(1, x)",
                 {st::Call{"foo", {}, 1}, st::Call{"bar", {N(1), V("x")}, 3}}},
        StmtCase{"Sub",
                 "sub draw(p: int, q)\nplot p q\nend",
                 {st::SubDef{"draw",
                             {{"p", T(VarType::Kind::Int)}, {"q", std::nullopt}},
                             {st::Plot{V("p"), V("q")}}}}},
        StmtCase{
            "FnWithType",
            "fn f(v): word\nreturn v\nend",
            {st::FnDef{"f", {{"v", std::nullopt}}, T(VarType::Kind::Word), {st::Return{V("v")}}}}},
        StmtCase{"FnUnknownTypeStartsBody",
                 "fn f(v): byte\nend",
                 {st::FnDef{"f", {{"v", std::nullopt}}, std::nullopt, {st::Call{"byte", {}, 1}}}},
                 {"line 1: variable 'byte' is not declared (use 'var byte' first)"}},
        StmtCase{"SubWithoutName", "sub 5\nend", {}, {"line 2: unexpected 'end'"}}),
    test::case_name<StmtCase>);

INSTANTIATE_TEST_SUITE_P(
    ScreenGraphicsSound, StatementCases,
    ::testing::Values(
        StmtCase{
            "Print",
            "print \"a\", \"b\";\nprint\nprint x,",
            {st::Print{{S("a"), S("b")}, true}, st::Print{{}, false}, st::Print{{V("x")}, false}}},
        StmtCase{"PrintSemicolonEnds",
                 "print \"a\"; \"b\"",
                 {st::Print{{S("a")}, true}},
                 {"line 1: unexpected \"b\""}},
        StmtCase{"PrintAt",
                 "print at 5, 10\nprint at 5 10, \"hi\", x",
                 {st::PrintAt{N(5), N(10), {}}, st::PrintAt{N(5), N(10), {S("hi"), V("x")}}}},
        StmtCase{"Cls", "cls\ncls fast", {st::Cls{false}, st::Cls{true}}},
        StmtCase{"Colors",
                 "color 1\ncolor text 2\ncolor border 3\ncolor bg 4\ncolor screen 1, 2, 3",
                 {st::Color{ColorTarget::Text, N(1)}, st::Color{ColorTarget::Text, N(2)},
                  st::Color{ColorTarget::Border, N(3)}, st::Color{ColorTarget::Bg, N(4)},
                  st::ColorScreen{N(1), N(2), N(3)}}},
        StmtCase{"ScreenCursorCase",
                 "screen 1 2 65\nscreen 1, 2, 65, 7\ncursor 3 4\nlowercase\nuppercase",
                 {st::Screen{N(1), N(2), N(65), std::nullopt}, st::Screen{N(1), N(2), N(65), N(7)},
                  st::Cursor{N(3), N(4)}, st::Lowercase{}, st::Uppercase{}}},
        StmtCase{"Fills",
                 "fill screen 32\nfill color 1\nfill 1024, 1000, 32",
                 {st::FillScreen{N(32)}, st::FillColor{N(1)}, st::Fill{N(1024), N(1000), N(32)}}},
        StmtCase{
            "Graphics",
            "graphics\ngraphics multi\ngraphics on multi\ngraphics block\ngraphics "
            "double\ngraphics off",
            {st::Graphics{true, false, false, false}, st::Graphics{true, true, false, false},
             st::Graphics{true, true, false, false}, st::Graphics{true, false, true, false},
             st::Graphics{true, false, false, true}, st::Graphics{false, false, false, false}}},
        StmtCase{"GraphicsOffMulti",
                 "graphics off multi",
                 {st::Graphics{false, false, false, false}},
                 {"line 1: unexpected 'multi'"}},
        StmtCase{"DisplayEtc",
                 "gcls\nflip\ndisplay\ndisplay off\nbadlines off\nbadlines on",
                 {st::Gcls{}, st::Flip{}, st::Display{true}, st::Display{false},
                  st::Badlines{false}, st::Badlines{true}}},
        StmtCase{"Speed",
                 "speed off\nspeed max\nspeed 2",
                 {st::Speed{N(0)}, st::Speed{N(48)}, st::Speed{N(2)}}},
        StmtCase{"Plots",
                 "plot 1 2\nplot erase 1, 2\nplot xor 1 2\nplot4 1 2\nplot4 erase 1 2\nmplot 1 2 "
                 "3\npaint 4 5",
                 {st::Plot{N(1), N(2)}, st::PlotErase{N(1), N(2)}, st::PlotXor{N(1), N(2)},
                  st::Plot4{N(1), N(2)}, st::Plot4Erase{N(1), N(2)}, st::Mplot{N(1), N(2), N(3)},
                  st::Paint{N(4), N(5)}}},
        StmtCase{"LinesRects",
                 "line 1 2 3 4\nline erase 1 2 3 4\nline xor 1 2 3 4\nrect 1,2,3,4\nrect erase 1 2 "
                 "3 4\nrect xor 1 2 3 4",
                 {st::Line{N(1), N(2), N(3), N(4)}, st::LineErase{N(1), N(2), N(3), N(4)},
                  st::LineXor{N(1), N(2), N(3), N(4)}, st::Rect{N(1), N(2), N(3), N(4)},
                  st::RectErase{N(1), N(2), N(3), N(4)}, st::RectXor{N(1), N(2), N(3), N(4)}}},
        StmtCase{"Circles",
                 "circle 160, 100, 50\ncircle4 40 25 10",
                 {st::Circle{N(160), N(100), N(50)}, st::Circle4{N(40), N(25), N(10)}}},
        StmtCase{
            "Sprites",
            "sprite 1 100 50\nsprite 1, 100, 50, 832\nsprite i, 10, 20\nsprite on 1\nsprite off "
            "i\nsprite color 1 2",
            {st::Sprite{N(1), N(100), N(50), std::nullopt}, st::Sprite{N(1), N(100), N(50), N(832)},
             st::Sprite{V("i"), N(10), N(20), std::nullopt}, st::SpriteOn{N(1)},
             st::SpriteOff{V("i")}, st::SpriteColor{N(1), N(2)}}},
        StmtCase{"SpriteFlags",
                 "sprite expand y 3 on\nsprite expand x 3 off\nsprite expand 5 3 on\nsprite multi "
                 "3 1\nsprite priority 2 on",
                 {st::SpriteExpandY{N(3), true}, st::SpriteExpandX{N(3), false},
                  st::SpriteExpandX{N(3), true}, st::SpriteMulticolor{N(3), false},
                  st::SpritePriority{N(2), true}}},
        StmtCase{"SpriteFrame",
                 "sprite_frame 0 $2000\nsprite_frame 0, $2000, 3",
                 {st::SpriteFrame{N(0), N(0x2000), std::nullopt},
                  st::SpriteFrame{N(0), N(0x2000), N(3)}}},
        StmtCase{"Sprdef",
                 "sprdef 0\n1, 2, 3\n4 5 $FF\nend\nchardef 65 + 1\n255\nend",
                 {st::SpriteDef{0, {1, 2, 3, 4, 5, 255}}, st::Chardef{66, {255}}}},
        StmtCase{"SprdefToEndOfProgram", "sprdef 2\n1\n2", {st::SpriteDef{2, {1, 2}}}},
        StmtCase{"SprdefErrors",
                 "sprdef x\n1\nend\nchardef 1\ny, z\nend\nx = 1",
                 {st::Assign{"x", N(1)}},
                 {"line 1: sprdef: id must be a constant",
                  "line 5: chardef: byte values must be constants",
                  "line 5: variable 'z' is not declared (use 'var z' first)"}},
        StmtCase{"Charset",
                 "charset $3000\ncharset x",
                 {st::CharsetBase{0x3000}},
                 {"line 2: charset: address must be a constant"}},
        StmtCase{"Sound",
                 "sound v, 440, 10",
                 {st::Sound{V("v"), N(440), N(10)}},
                 {"line 1: variable 'v' is not declared (use 'var v' first)"}},
        StmtCase{"Music",
                 "music play\nmusic play 2\nmusic stop\nmusic pause\nmusic resume\nmusic foo",
                 {st::MusicPlay{N(0)}, st::MusicPlay{N(2)}, st::MusicStop{}, st::MusicPause{},
                  st::MusicResume{}, st::Call{"foo", {}, 6}},
                 {"line 6: variable 'foo' is not declared (use 'var foo' first)"}},
        StmtCase{"Sid",
                 "sid volume 15\nsid stop\nsid 5",
                 {st::SidVolume{N(15)}, st::SidStop{}},
                 {"sid: expected 'volume N' or 'stop'", "line 3: unexpected 5"}},
        StmtCase{"Waits",
                 "wait key\nwait raster 250\nwait 50\nwaitkey\nwaitkey()\ndelay 10",
                 {st::WaitGetch{}, st::Wait{true, N(250)}, st::Wait{false, N(50)}, st::WaitKey{},
                  st::WaitKey{}, st::Delay{N(10)}}},
        StmtCase{"Scroll",
                 "scroll 3\nscroll y 3 wide\nscroll x 3 narrow\nscroll 2 wide\nscroll row "
                 "5\nscroll row 5 left\nscroll row 5 right\nx = 1",
                 {st::ScrollX{N(3)}, st::ScrollY{N(3)}, st::ScrollXMode{N(3), false},
                  st::ScrollXMode{N(2), true}, st::ScrollRowLeft{N(5)}, st::ScrollRowLeft{N(5)},
                  st::Assign{"x", N(1)}},
                 {"line 7: scroll row currently supports only 'left'"}},
        StmtCase{"MapDisplay",
                 "map draw 0 0\nmap set 1, 2, 3\nmap color 1 2 3\nmap foo\nmap load 5",
                 {st::MapDraw{N(0), N(0)}, st::MapSet{N(1), N(2), N(3)},
                  st::MapSetColor{N(1), N(2), N(3)}, st::Call{"foo", {}, 4}},
                 {"line 4: expected map load/draw/set/color, got foo",
                  "line 4: variable 'foo' is not declared (use 'var foo' first)",
                  "line 5: map load expects a filename, got 5"}},
        StmtCase{"KoalaDisplay",
                 "koala show\nkoala hide\nkoala 7\nkoala load",
                 {st::KoalaShow{}, st::KoalaHide{}},
                 {"line 3: expected koala load/show/hide, got 7", "line 3: unexpected 7",
                  "line 4: koala load expects a filename, got <end of file>"}}),
    test::case_name<StmtCase>);

INSTANTIATE_TEST_SUITE_P(
    FilesMemoryInterrupts, StatementCases,
    ::testing::Values(
        StmtCase{"Load",
                 "load \"GAME\", $0801\nload \"X\"",
                 {st::Load{"GAME", N(0x0801)}, st::Load{"X", std::nullopt}}},
        StmtCase{"LoadWithoutQuotes",
                 "load game",
                 {st::Load{"", std::nullopt}, st::Call{"game", {}, 1}},
                 {"line 1: variable 'game' is not declared (use 'var game' first)"}},
        StmtCase{"Save",
                 "save \"OUT\", $C000, 256\nsave \"OUT\"",
                 {st::Save{"OUT", N(-16384), N(256)}, st::Save{"OUT", std::nullopt, std::nullopt}}},
        StmtCase{"Open",
                 "open 1, 8, 2, \"FILE\"\nopen 1 8 15\nclose 1",
                 {st::Open{N(1), N(8), N(2), "FILE"}, st::Open{N(1), N(8), N(15), std::nullopt},
                  st::Close{N(1)}}},
        StmtCase{"PrintHash",
                 "print#1, \"a\", x\nprint# 2\nprint#3 \"b\",",
                 {st::PrintHash{N(1), {S("a"), V("x")}}, st::PrintHash{N(2), {}},
                  st::PrintHash{N(3), {S("b")}}}},
        StmtCase{"Input",
                 "input \"AGE\", age\ninput \"AGE\"\ninput x",
                 {st::Input{"AGE", "age"}, st::Input{"AGE", ""}, st::Input{std::nullopt, "x"}}},
        StmtCase{"Data",
                 "data 1, 2, $FFFF\ndata 1 2 3",
                 {st::Data{{N(1), N(2), N(-1)}}, st::Data{{N(1), N(2), N(3)}}}},
        StmtCase{"DataItemWithASign",
                 "data -1",
                 {st::Data{{N(0)}}},
                 {"line 1: data: item 1 is not a number from 0 to 255"}},
        StmtCase{"Read", "read x\nread 5", {st::Read{"x"}}, {"line 2: unexpected 5"}},
        StmtCase{"Memory",
                 "poke 53280, 1\npoke16 251 $C000\nmemcopy 1 2 3\ndrawmem 1, 2, 3, 4, 5",
                 {st::Poke{N(-12256), N(1)}, st::Poke16{N(251), N(-16384)},
                  st::Memcopy{N(1), N(2), N(3)}, st::DrawMem{N(1), N(2), N(3), N(4), N(5)}}},
        StmtCase{
            "Sys",
            "sys $C000, 5\nsys 49152\nconst start = $C000\nsys start\nsys x + 3",
            {st::Sys{0xC000, N(5)}, st::Sys{0xC000, std::nullopt}, st::Const{"start", N(-16384)},
             st::Sys{0xC000, std::nullopt}, st::Sys{0, std::nullopt}, st::Call{"x", {}, 5}},
            {"line 5: unexpected '+'"}},
        StmtCase{"Numstr",
                 "numstr n, $0400\nnumstr 5",
                 {st::IntToStr{"n", 0x0400}},
                 {"line 2: unexpected 5"}},
        StmtCase{"Interrupts",
                 "irq handler, 250\nirq handler\nirq_exit\nnmi h2\nnmi_exit\ncia_timer 20000, tick",
                 {st::Irq{V("handler"), N(250)}, st::Irq{V("handler"), std::nullopt}, st::IrqExit{},
                  st::Nmi{V("h2")}, st::NmiExit{}, st::CiaTimer{N(20000), V("tick")}}},
        StmtCase{"Reu",
                 "reu stash 0, 0, 0, 100\nreu fetch 1 2 3 4\nreu swap 0, 0, 0, 100",
                 {st::Reu{ReuOp::Stash, N(0), N(0), N(0), N(100)},
                  st::Reu{ReuOp::Fetch, N(1), N(2), N(3), N(4)},
                  st::Reu{ReuOp::Swap, N(0), N(0), N(0), N(100)}}},
        StmtCase{"AsmBytes",
                 "asm $A9, $00, $8D, $D020\nasm 169 1 141 32 208\nasm $0400\nasm",
                 {st::AsmBytes{{0xA9, 0x00, 0x8D, 0x20, 0xD0}},
                  st::AsmBytes{{169, 1, 141, 32, 208}}, st::AsmBytes{{0x00}}, st::AsmBytes{{}}}},
        StmtCase{"AsmLineStopsAtOtherToken",
                 "asm lda #1",
                 {st::AsmBytes{{}}, st::Call{"lda", {}, 1}},
                 {"line 1: variable 'lda' is not declared (use 'var lda' first)"}},
        StmtCase{"AsmTokenBlock",
                 "asm\r{ 1, 2\n$D020 x }\nx = 1",
                 {st::AsmBytes{{1, 2, 0x20, 0xD0}}, st::Assign{"x", N(1)}}},
        StmtCase{"AsmSource",
                 "asm { lda #1\n rts }x = 2",
                 {st::AsmSource{" lda #1\n rts "}, st::Assign{"x", N(2)}}},
        StmtCase{"IncbinWithoutName",
                 "incbin 5",
                 {},
                 {"incbin expects a quoted filename", "line 1: unexpected 5"}},
        StmtCase{"LoadSidWithoutName",
                 "load sid x",
                 {st::Call{"x", {}, 1}},
                 {"load sid: expected a filename string"}}),
    test::case_name<StmtCase>);

TEST(Statements, LinesFollowNestedBlocks) {
    const auto r = parse_declared(
        "x = 1\n"               // 1
        "if x\n"                // 2
        "  while y\n"           // 3
        "    asm {\n\n\n\n}\n"  // 4-8
        "    a = 2 : b = 3\n"   // 9
        "  end\n"               // 10
        "else\n"                // 11
        "  for i = 1 to 2\n"    // 12
        "\n"                    // 13
        "    inc i\n"           // 14
        "  next\n"              // 15
        "end\n"                 // 16
        "c = 4\n");             // 17
    EXPECT_EQ(r.lines, (std::vector<Line>{1, 2, 3, 4, 9, 9, 12, 14, 17}));
    // Each statement carries the same line itself.
    EXPECT_EQ(statement_lines(r.stmts), r.lines);
    EXPECT_TRUE(r.messages.empty());
}

TEST(Statements, ReplacedElseBranchTakesItsLinesAlong) {
    const auto r = parse_declared(
        "select x\ncase 1: print 1\ncase 2\nprint 2\nelse\nprint 3\nelse\nprint 4\nend");
    EXPECT_EQ(r.lines, (std::vector<Line>{1, 2, 4, 8}));
}

TEST(Statements, ExplicitModeWantsTypes) {
    const auto r =
        parse_declared("var q\nvar p: int\nvar a3 = array(3)\nsub draw(u: int, w)\nend", true);
    EXPECT_EQ(r.messages, (std::vector<std::string>{"line 1: 'explicit' mode: 'var q' has no type "
                                                    "\u2014 use 'var q: int|word|float|string'",
                                                    "line 4: 'explicit' mode: parameter 'w' has no "
                                                    "type \u2014 use 'w: int|word|float|string'"}));
    EXPECT_EQ(r.stmts.size(), 4u);
}

TEST(Statements, DeclarationsCountAnywhereInProgram) {
    const auto r = parse("sub show\nprint later\nend\nvar later = 1\n");
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
}

TEST(Statements, HandlersAreNotVariables) {
    const auto r = parse("irq on_raster, 250\nsub on_raster\nirq_exit\nend\n");
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
}

TEST(Statements, CommentsOnlyGiveNothing) {
    const auto r = parse("# hello\n\nrem more\n   \n");
    EXPECT_TRUE(r.stmts.empty());
    EXPECT_TRUE(r.lines.empty());
}

}  // namespace statements_test
}  // namespace orvane::test
