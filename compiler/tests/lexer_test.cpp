#include "test_support.hpp"

namespace orvane::test {
namespace lexer_test {

using K = TokenKind;
Token T(K k) {
    return Token::simple(k);
}
Token Num(int v) {
    return Token::num(static_cast<std::int16_t>(v));
}
Token Ad(int v) {
    return Token::addr(static_cast<std::uint16_t>(v));
}
Token Id(std::string s) {
    return Token::ident(std::move(s));
}
Token Str(std::string s) {
    return Token::str(std::move(s));
}
Token Fix(int v) {
    return Token::fixed(static_cast<std::uint16_t>(v));
}

struct LexCase {
    const char* name;
    std::string source;
    std::vector<Token> tokens;  // without the final Eof
    std::vector<std::string> messages = {};
};
void PrintTo(const LexCase& c, std::ostream* os) {
    *os << c.name;
}

class LexerCases : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerCases, GivesTokensAndMessages) {
    const LexCase& c = GetParam();
    std::vector<std::string> errors;
    auto tokens = lex(c.source, &errors);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back(), T(K::Eof));
    tokens.pop_back();
    EXPECT_EQ(tokens, c.tokens);
    EXPECT_EQ(errors, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Lexer, LexerCases,
    ::testing::Values(
        LexCase{"Empty", "", {}},
        LexCase{"KeywordsAreCaseBlind",
                "PRINT Print print Score",
                {T(K::Print), T(K::Print), T(K::Print), Id("score")}},
        LexCase{"WholeWordsOnly",
                "printer remark endtype_x",
                {Id("printer"), Id("remark"), Id("endtype_x")}},
        LexCase{"RenamedKeywords",
                "len type string exit sprhit sprite_x map_color mouse_x_hi array_word",
                {T(K::StrLen), T(K::TypeKw), T(K::Str), T(K::Bye), T(K::SpriteHit), T(K::SpriteX),
                 T(K::MapColor), T(K::MouseXHi), T(K::ArrayWord)}},
        LexCase{"PrintHashNeedsNoSpace", "print#2", {T(K::PrintHash), Num(2)}},
        LexCase{"PrintSpaceHashIsComment", "print #2\nx", {T(K::Print), T(K::Newline), Id("x")}},
        LexCase{"DollarWithoutDigits", "a$", {Id("a"), Num(0)}},
        LexCase{"StrDollar",
                "str$(x) chr$ str",
                {T(K::StrN), T(K::LParen), Id("x"), T(K::RParen), T(K::Chr), Id("str")}},
        LexCase{"DecimalRanges",
                "32767 32768 65535 70000 4294967296 4294967295",
                {Num(32767), Ad(32768), Ad(0xFFFF), Ad(4464), Num(0), Ad(0xFFFF)},
                {"line 1: number 70000 is larger than 65535",
                 "line 1: number 4294967296 is larger than 65535",
                 "line 1: number 4294967295 is larger than 65535"}},
        LexCase{"HexRanges",
                "$7FFF $8000 $10000 $00FF0 $ffff $0000000000FF $123456789",
                {Num(32767), Ad(32768), Num(0), Num(4080), Ad(0xFFFF), Num(255), Num(0)},
                {"line 1: number $10000 is larger than 65535",
                 "line 1: number $123456789 is larger than 65535"}},
        LexCase{"FixedPoint",
                "1.5 0.25 1.05 300.5 1.999 255.998 255.999",
                {Fix(384), Fix(64), Fix(269), Fix(0), Fix(512), Fix(0xFFFF), Fix(0)},
                {"line 1: float value 300.5 is outside 0-255.99",
                 "line 1: float value 255.999 is outside 0-255.99"}},
        LexCase{"DotsAroundNumbers",
                "3. .5 10print",
                {Num(3), T(K::Dot), T(K::Dot), Num(5), Num(10), T(K::Print)}},
        LexCase{
            "Ampersands",
            "a & b && c | d || e !f",
            {Id("a"), Id("b"), T(K::And), Id("c"), Id("d"), T(K::Or), Id("e"), T(K::Not), Id("f")}},
        LexCase{"Operators",
                "== = != < <= > >= += -= *= /= + - * / <>",
                {T(K::Eq), T(K::Assign), T(K::NotEq), T(K::Lt), T(K::LtEq), T(K::Gt), T(K::GtEq),
                 T(K::PlusEq), T(K::MinusEq), T(K::MulEq), T(K::DivEq), T(K::Plus), T(K::Minus),
                 T(K::Star), T(K::Slash), T(K::Lt), T(K::Gt)}},
        LexCase{"Punctuation",
                ";:,()[]{}.",
                {T(K::Semicolon), T(K::Colon), T(K::Comma), T(K::LParen), T(K::RParen),
                 T(K::LBracket), T(K::RBracket), T(K::LBrace), T(K::RBrace), T(K::Dot)}},
        LexCase{"StringEndsAtItsLineAndHasNoEscapes",
                "\"a\\n\"\n\"b\nc ?",
                {Str("a\\n"), T(K::Newline), Str("b"), T(K::Newline), Id("c")},
                {"line 2: the string \"b\" is not closed: end it with '\"' on the same line",
                 "line 3: unknown character '?'"}},
        LexCase{"UnterminatedString",
                "\"abc",
                {Str("abc")},
                {"line 1: the string \"abc\" is not closed: end it with '\"' on the same line"}},
        LexCase{
            "UnterminatedAsmBlock", "asm { lda #1\nrts", {Token::asm_source(" lda #1\nrts", 1)}},
        LexCase{"AsmBlockCountsLines",
                "asm\t{ a\nb\nc }\n?",
                {Token::asm_source(" a\nb\nc ", 2), T(K::Newline)},
                {"line 4: unknown character '?'"}},
        LexCase{"AsmWithoutBrace", "asm  lda", {T(K::Asm), Id("lda")}},
        LexCase{"AsmCarriageReturnBeforeBrace", "asm\r{", {T(K::Asm), T(K::LBrace)}},
        LexCase{"UnknownCharacters",
                "x\n\n?%'@\\^`~",
                {Id("x"), T(K::Newline), T(K::Newline)},
                {"line 3: unknown character '?'", "line 3: unknown character '%'",
                 "line 3: unknown character '''", "line 3: unknown character '@'",
                 "line 3: unknown character '\\'", "line 3: unknown character '^'",
                 "line 3: unknown character '`'", "line 3: unknown character '~'"}},
        LexCase{"CommentToLineEnd", "x # y z\ny", {Id("x"), T(K::Newline), Id("y")}},
        LexCase{"RemAtEndGivesNewline", "x rem", {Id("x"), T(K::Newline)}},
        LexCase{"RemConsumesItsLineFeed",
                "rem hi\n?",
                {T(K::Newline)},
                {"line 2: unknown character '?'"}},
        LexCase{"UnicodeLetters", "Größe ÄB π", {Id("größe"), Id("Äb"), Id("π")}},
        LexCase{"UnicodeDigitsContinueWords", "x² x٣", {Id("x²"), Id("x٣")}},
        LexCase{"NonAlphabeticUnicode", "€", {}, {"line 1: unknown character '€'"}},
        LexCase{"InvalidUtf8",
                std::string("a\xff"),
                {Id("a")},
                {"line 1: unknown character '\xEF\xBF\xBD'"}},
        LexCase{"KeywordsAtLengthLimits",
                "bg lowercase uppercase sprite_frame",
                {T(K::Bg), T(K::Lowercase), T(K::Uppercase), T(K::SpriteFrame)}}),
    test::case_name<LexCase>);

TEST(Lexer, TokenKindsAreComplete) {
    EXPECT_EQ(kTokenKindCount, 194);
}

}  // namespace lexer_test
}  // namespace orvane::test
