/*
 * Checks how expression source becomes a syntax tree, what is folded to a constant on the way,
 * which messages appear and which token is left unread. Table rows pair a source text with the
 * exact tree wanted and share one parameterized body that also demands that no message appears.
 * The single tests cover what a row cannot express: leftover tokens, declarations put in front
 * through a prelude, and errors. Trees are compared whole, so a folded number and the same sum
 * kept as a BinOp count as different. The SyntaxTree tests at the end check copying, moving and
 * printing of nodes without the parser.
 */
#include "test_support.hpp"

namespace orvane::test {
namespace expressions_test {

struct ExprCase {
    const char* name;
    std::string source;
    // The whole tree, not its value: a row for something that must stay unfolded spells out the
    // BinOp, while a row for something folded holds the bare number.
    Expr expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExprCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const ExprCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries no state of its own; it ties both tables below to the same test body, so a new row needs
// no new test.
class ExpressionCases : public ::testing::TestWithParam<ExprCase> {};

TEST_P(ExpressionCases, BuildsFoldedTree) {
    const auto& c = GetParam();
    const auto r = parse_expression(c.source);
    EXPECT_EQ(r.expr, c.expected) << c.source;
    // front() is evaluated only when the expectation fails, and then the list has at least one
    // message, so the empty list is never read.
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
}

using B = BinOp;

INSTANTIATE_TEST_SUITE_P(
    PrecedenceAndFolding, ExpressionCases,
    ::testing::Values(
        ExprCase{"MulBeforeAdd", "2 + 3 * 4", N(14)}, ExprCase{"Parentheses", "(2 + 3) * 4", N(20)},
        ExprCase{"DivTruncates", "7 / 2", N(3)}, ExprCase{"DivTowardZero", "-7 / 2", N(-3)},
        ExprCase{"ModSignOfDividend", "-7 mod 2", N(-1)},
        ExprCase{"ModMinusOne", "5 mod (-1)", N(0)},
        ExprCase{"DivMinValueByMinusOne", "(-32768) / (-1)", N(-32768)},
        ExprCase{"DivByZeroNotFolded", "1 / 0", Bin(N(1), B::Div, N(0))},
        ExprCase{"ModByZeroNotFolded", "1 mod 0", Bin(N(1), B::Mod, N(0))},
        ExprCase{"AddWraps", "32767 + 1", N(-32768)}, ExprCase{"MulWraps", "300 * 300", N(24464)},
        ExprCase{"ShrIsLogical", "$FFFF shr 4", N(4095)},
        ExprCase{"ShiftCountLowFourBits", "1 shl 17", N(2)},
        ExprCase{"Bitwise", "12 and 10 or 1 xor 3", N(((12 & 10) | 1) ^ 3)},
        ExprCase{"DoubleAmpersandIsAnd", "6 && 3 || 8", N((6 & 3) | 8)},
        ExprCase{"ComparisonNotFolded", "3 < 5", Bin(N(3), B::Lt, N(5))},
        ExprCase{"ComparisonChain", "a < b < c", Bin(Bin(V("a"), B::Lt, V("b")), B::Lt, V("c"))},
        ExprCase{"AllComparisons", "a == 1 != 2 <= 3 >= 4 > 5",
                 Bin(Bin(Bin(Bin(Bin(V("a"), B::Eq, N(1)), B::NotEq, N(2)), B::LtEq, N(3)), B::GtEq,
                         N(4)),
                     B::Gt, N(5))},
        ExprCase{"NegativeLiteral", "-5", N(-5)}, ExprCase{"NegatedMinimum", "-32768", N(-32768)},
        ExprCase{"NegatedVariable", "- x", Bin(N(0), B::Sub, V("x"))},
        ExprCase{"NegatedFixed", "-1.5", Bin(N(0), B::Sub, Fx(384))},
        ExprCase{"MinusAppliesToComparison", "-1 < x", Bin(N(0), B::Sub, Bin(N(1), B::Lt, V("x")))},
        ExprCase{"NotAppliesToComparison", "not a == b", ex::Not{Bin(V("a"), B::Eq, V("b"))}},
        ExprCase{"NotBindsBeforeAnd", "not a and b", Bin(ex::Not{V("a")}, B::And, V("b"))},
        ExprCase{"NotAfterAnd", "a and not b", Bin(V("a"), B::And, ex::Not{V("b")})},
        ExprCase{"NotIsNeverFolded", "!0", ex::Not{N(0)}},
        ExprCase{"FixedNeverFolded", "1.5 + 1", Bin(Fx(384), B::Add, N(1))},
        ExprCase{"StringsJoin", "\"AB\" + \"CD\"", S("ABCD")},
        ExprCase{"StringPlusVariable", "\"AB\" + a", Bin(S("AB"), B::Add, V("a"))},
        ExprCase{"StringsMinusNotJoined", "\"AB\" - \"CD\"", Bin(S("AB"), B::Sub, S("CD"))},
        ExprCase{"AddressLiteralIsNegativeNumber", "$D020", N(-12256)},
        ExprCase{"AssignEndsExpression", "a = 1", V("a")},
        ExprCase{"FoldsInsideNonFoldable", "a + (2 * 3)", Bin(V("a"), B::Add, N(6))},
        ExprCase{"UnknownTokenIsZero", ")", N(0)},
        ExprCase{"FunctionCall", "f(1, a 2)", ex::FnCall{"f", {N(1), V("a"), N(2)}}}),
    test::case_name<ExprCase>);

// Parentheses and commas are mostly optional, yet they change how far an argument reaches: a bare
// len takes the whole of x + 1, while bnot takes one primary and leaves the + 1 outside. bnot
// becomes an xor with 255, which folds for constants: 1 xor 255 is 254. joy holds a plain number
// instead of an expression, so a variable or an empty argument ends as 2. str_to_int leaves no
// node behind, only the number.
INSTANTIATE_TEST_SUITE_P(
    BuiltIns, ExpressionCases,
    ::testing::Values(
        ExprCase{"Getch", "getch", ex::Getch{}}, ExprCase{"InkeyParens", "inkey()", ex::Inkey{}},
        ExprCase{"Waitkey", "waitkey", ex::Waitkey{}},
        ExprCase{"ReuDet", "reudet", ex::ReuPresent{}}, ExprCase{"Turbo", "turbo", ex::Turbo{}},
        ExprCase{"SprHit", "sprhit", ex::SpriteHit{}},
        ExprCase{"SprBgHit", "sprbghit", ex::SpriteBgHit{}},
        ExprCase{"Mouse", "mouse_x + mouse_x_hi + mouse_y + mouse_btn",
                 Bin(Bin(Bin(ex::MouseX{}, B::Add, ex::MouseXHi{}), B::Add, ex::MouseY{}), B::Add,
                     ex::MouseBtn{})},
        ExprCase{"Rnd", "rnd", ex::Rnd{}}, ExprCase{"RndEmpty", "rnd()", ex::Rnd{}},
        ExprCase{"RndN", "rnd(10)", ex::RndN{N(10)}},
        ExprCase{"LenBare", "len x", ex::StrLen{V("x")}},
        ExprCase{"LenParens", "len(x)", ex::StrLen{V("x")}},
        ExprCase{"LenUnclosed", "len(x", ex::StrLen{V("x")}},
        ExprCase{"LenBareTakesWholeExpression", "len x + 1", ex::StrLen{Bin(V("x"), B::Add, N(1))}},
        ExprCase{"Asc", "asc(a)", ex::Asc{V("a")}},
        ExprCase{"SpriteXY", "sprite_x(1) + sprite_y(2)",
                 Bin(ex::SpriteX{N(1)}, B::Add, ex::SpriteY{N(2)})},
        ExprCase{"StrN", "str$(5)", ex::StrN{N(5)}}, ExprCase{"Chr", "chr$(65)", ex::ChrStr{N(65)}},
        ExprCase{"Peek", "peek($D020)", ex::Peek{N(-12256)}},
        ExprCase{"Peek16", "peek16(1)", ex::Peek16{N(1)}},
        ExprCase{"Abs", "abs(x)", ex::Abs{V("x")}}, ExprCase{"Sgn", "sgn(x)", ex::Sgn{V("x")}},
        ExprCase{"Sin", "sin(x)", ex::Sin{V("x")}}, ExprCase{"Cos", "cos(x)", ex::Cos{V("x")}},
        ExprCase{"Hex", "hex(x)", ex::HexFmt{V("x")}},
        ExprCase{"Bin", "bin(x)", ex::BinFmt{V("x")}}, ExprCase{"Spc", "spc(3)", ex::Spc{N(3)}},
        ExprCase{"Tab", "tab(3)", ex::Tab{N(3)}}, ExprCase{"Val", "val(\"12\")", ex::Val{S("12")}},
        ExprCase{"Min", "min(a, b)", ex::Min{V("a"), V("b")}},
        ExprCase{"MaxNoCommas", "max a b", ex::Max{V("a"), V("b")}},
        ExprCase{"Dec", "dec(x, 5)", ex::DecFmt{V("x"), N(5)}},
        ExprCase{"MapTile", "map_tile(1, 2)", ex::MapTile{N(1), N(2)}},
        ExprCase{"MapColor", "map_color(1, 2)", ex::MapColor{N(1), N(2)}},
        ExprCase{"Clamp", "clamp(x, 0, 10)", ex::Clamp{V("x"), N(0), N(10)}},
        ExprCase{"BoxHit", "box_hit(1,2,3,4,5,6,7,8)",
                 ex::BoxHit{N(1), N(2), N(3), N(4), N(5), N(6), N(7), N(8)}},
        ExprCase{"IntNeedsParen", "int(1.5)", ex::FixedToInt{Fx(384)}},
        ExprCase{"BnotFolds", "bnot 1", N(254)},
        ExprCase{"BnotTakesOnePrimary", "bnot x + 1",
                 Bin(Bin(V("x"), B::Xor, N(255)), B::Add, N(1))},
        ExprCase{"JoyOne", "joy(1)", ex::Joy{1}}, ExprCase{"JoyTwo", "joy(2)", ex::Joy{2}},
        ExprCase{"JoyVariable", "joy(x)", ex::Joy{2}}, ExprCase{"JoyEmpty", "joy()", ex::Joy{2}},
        ExprCase{"StrToInt", "str_to_int(\" 42 \")", N(42)},
        ExprCase{"StrToIntNegative", "str_to_int(\"-7\")", N(-7)},
        ExprCase{"StrToIntBlanks", "str_to_int(\"+12\")", N(12)}),
    test::case_name<ExprCase>);

// str_to_int converts while compiling: what is not a number in quotes is told, not made 0.
TEST(ExpressionMessages, StrToIntOfAnythingButANumberInQuotesIsTold) {
    // One source for each way to fail: text that is no number, a number beyond 32767, a number
    // without quotes, and a string variable whose content happens to be a number.
    for (const char* source :
         {"str_to_int(\"x\")", "str_to_int(\"40000\")", "str_to_int(7)", "str_to_int(s)"}) {
        // s is declared in the prelude so that an undeclared-variable message cannot join the one
        // expected here.
        const auto r = parse_expression(source, "var s = \"42\"\n");
        EXPECT_EQ(r.expr, N(0)) << source;
        EXPECT_EQ(r.messages,
                  std::vector<std::string>{
                      "line 1: str_to_int takes a whole number from -32768 to 32767 written in "
                      "quotes; read a string variable with val()"})
            << source;
    }
}

TEST(Expressions, LeftoverTokensStayForTheStatement) {
    // A prefix operator in operand position is a zero primary, and the next token is left.
    auto r = parse_expression("a + -1");
    EXPECT_EQ(r.expr, Bin(V("a"), BinOp::Add, N(0)));
    EXPECT_EQ(r.next, Token::num(1));
    // Without its parenthesis int is no conversion; it gives 0 and does not consume the 5.
    r = parse_expression("int 5");
    EXPECT_EQ(r.expr, N(0));
    EXPECT_EQ(r.next, Token::num(5));
    r = parse_expression("joy\nx");
    EXPECT_EQ(r.expr, ex::Joy{2});
    EXPECT_EQ(r.next, Token::ident("x"));  // the line break went as joy's argument
}

TEST(Expressions, BoxHitAlwaysReadsEight) {
    // Eight operands are read whatever stands there. After 1 and 2, the closing parenthesis and
    // the line break each count as a zero operand, then come 5 and 6, and the end of the source
    // fills the last two with 0.
    const auto r = parse_expression("box_hit(1, 2)\n5 6");
    EXPECT_EQ(r.expr, (ex::BoxHit{N(1), N(2), N(0), N(0), N(5), N(6), N(0), N(0)}));
}

TEST(Expressions, NamedConstants) {
    const std::string prelude = "const n = 10\nvar a\n";
    EXPECT_EQ(parse_expression("n * 2", prelude).expr, N(20));
    // A constant is replaced by its value and cannot be indexed, so the bracket stays as the next
    // token.
    const auto r = parse_expression("n[1]", prelude);
    EXPECT_EQ(r.expr, N(10));
    EXPECT_EQ(r.next, Token::simple(TokenKind::LBracket));
}

TEST(Expressions, FlatIndexes) {
    const std::string prelude =
        "var m = array(4, 5)\nvar w = array(2, 3, 4)\nvar v = array(9)\nvar i\nvar j\n";
    // The index is flattened row by row: the first index times the size of the second dimension,
    // 5, plus the second index.
    EXPECT_EQ(parse_expression("m[i, j]", prelude).expr,
              (ex::ArrayGet{"m", Bin(Bin(V("i"), BinOp::Mul, N(5)), BinOp::Add, V("j"))}));
    EXPECT_EQ(parse_expression("m[2, 3]", prelude).expr, (ex::ArrayGet{"m", N(13)}));
    // With sizes 2, 3 and 4 one step of the first index skips 3 * 4 = 12 elements and one of the
    // second skips 4, so 1, 2, 3 gives 12 + 8 + 3 = 23.
    EXPECT_EQ(parse_expression("w[1, 2, 3]", prelude).expr, (ex::ArrayGet{"w", N(12 + 8 + 3)}));
    EXPECT_EQ(parse_expression("v[i + 1]", prelude).expr,
              (ex::ArrayGet{"v", Bin(V("i"), BinOp::Add, N(1))}));
    // With the wrong number of indexes the tree keeps only the first one, and the message reports
    // the mismatch.
    const auto bad = parse_expression("v[1, 2]", prelude);
    EXPECT_EQ(bad.expr, (ex::ArrayGet{"v", N(1)}));
    EXPECT_EQ(bad.messages, std::vector<std::string>{
                                "line 1: array 'v' indexed with 2 dimensions but declared with 1"});
}

TEST(Expressions, StructFields) {
    const std::string prelude =
        "type point\nvar x: word\nvar f: float\nvar hp: int\nendtype\nvar p: point = array(4)\nvar "
        "i\n";
    // The numbers are the field's byte offset and the size of one element. x and f take two bytes
    // each and hp one, so hp lies at 4 and an element is 5 long. The index stays unscaled in the
    // node.
    EXPECT_EQ(parse_expression("p[i].hp", prelude).expr,
              (ex::StructGet{"p", V("i"), 4, FieldKind::Int, 5}));
    EXPECT_EQ(parse_expression("p[2].f", prelude).expr,
              (ex::StructGet{"p", N(2), 2, FieldKind::Float, 5}));
    EXPECT_EQ(parse_expression("p[1].x", prelude).expr,
              (ex::StructGet{"p", N(1), 0, FieldKind::Word, 5}));
    // A bad field makes the whole access 0, not just the field, and a single message tells why.
    auto r = parse_expression("p[1].zz", prelude);
    EXPECT_EQ(r.expr, N(0));
    EXPECT_EQ(r.messages,
              std::vector<std::string>{"line 1: unknown field 'zz' on struct-array 'p'"});
    r = parse_expression("p[1].5", prelude);
    EXPECT_EQ(r.expr, N(0));
    EXPECT_EQ(r.messages, std::vector<std::string>{"line 1: expected field name after '.'"});
}

TEST(Expressions, UndeclaredNames) {
    auto r = parse_expression("zz + q[1]", "");
    // Undeclared names still yield their usual nodes, so parsing goes on and the second name is
    // reported too, in source order.
    EXPECT_EQ(r.expr, Bin(V("zz"), BinOp::Add, ex::ArrayGet{"q", N(1)}));
    EXPECT_EQ(r.messages, (std::vector<std::string>{
                              "line 1: variable 'zz' is not declared (use 'var zz' first)",
                              "line 1: variable 'q' is not declared (use 'var q' first)"}));
    // A call is no variable.
    EXPECT_TRUE(parse_expression("f(1)", "").messages.empty());
}

TEST(Expressions, FoldConstExprLeavesNonBinOpsAlone) {
    // Folding does not go into the argument of another node: the 1 + 2 inside Abs stays a BinOp.
    EXPECT_EQ(fold_const_expr(ex::Abs{Bin(N(1), BinOp::Add, N(2))}),
              Expr(ex::Abs{Bin(N(1), BinOp::Add, N(2))}));
    // Nested BinOps fold from the inside: 2 shl 3 is 16, less 1 is 15.
    EXPECT_EQ(fold_const_expr(Bin(Bin(N(2), BinOp::Shl, N(3)), BinOp::Sub, N(1))), N(15));
}

TEST(SyntaxTree, StatementCopiesAndMovesKeepKindFieldsAndLine) {
    Stmt s = st::If{Bin(V("a"), BinOp::Lt, N(3)), {st::Print{{S("x")}, true}}, Body{st::Break{}}};
    s.line = 42;
    Stmt copy = s;
    EXPECT_EQ(copy, s);
    // The line is checked beside the equality, so the test does not depend on whether == compares
    // it.
    EXPECT_EQ(copy.line, 42u);
    // An assertion that ends the test here, since as() gives a null pointer for another kind and
    // the next line dereferences it.
    ASSERT_TRUE(copy.is<st::If>());
    EXPECT_EQ(copy.as<st::If>()->then_body, s.as<st::If>()->then_body);
    EXPECT_EQ(copy.as<st::Print>(), nullptr);
    Stmt moved = std::move(copy);
    // Compared with s because copy has been moved from and its content can no longer be relied on.
    EXPECT_EQ(moved, s);
    EXPECT_EQ(moved.line, 42u);
    Stmt assigned = st::Break{};
    // The target holds another kind of statement before, so assignment must replace the kind as
    // well as the fields.
    assigned = moved;
    EXPECT_EQ(assigned, s);
    assigned = Stmt(st::Label{"here"});
    EXPECT_EQ(debug_string(assigned), "Label { name: \"here\" }");
    // a node given as an lvalue is copied, not moved from
    const st::Goto go{"here", 7};
    Stmt from_lvalue = go;
    EXPECT_EQ(go.name, "here");
    EXPECT_EQ(from_lvalue.as<st::Goto>()->line, 7u);
    // Not const on purpose: a constructor template can deduce a different type for a mutable
    // lvalue than for a const one, and must still copy.
    st::Label label{"there"};
    Stmt from_mutable_lvalue = label;
    EXPECT_EQ(label.name, "there");
    EXPECT_EQ(from_mutable_lvalue.as<st::Label>()->name, "there");
}

TEST(SyntaxTree, CopiesAreDeepAndEqual) {
    Expr e = Bin(V("a"), BinOp::Add, ex::FnCall{"f", {N(1), S("x")}});
    Expr copy = e;
    EXPECT_EQ(copy, e);
    // Changes the copy in place; if the two shared nodes, e would change as well and its text
    // below would say Sub.
    copy.as<ex::BinOp>()->op = BinOp::Sub;
    EXPECT_NE(copy, e);
    EXPECT_EQ(debug_string(e),
              "BinOp { lhs: Var { name: \"a\" }, op: Add, rhs: FnCall { name: \"f\", args: "
              "[Number { value: 1 }, StringLit { value: \"x\" }] } }");
}

}  // namespace expressions_test
}  // namespace orvane::test
