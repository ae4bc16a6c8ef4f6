// Tokens of Orvane source text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// Every token kind, in the order of the language reference. The second column is the
// keyword text for the keywords that are spelt like their kind (lower-cased), or "" when the
// kind is reached another way (payload kinds, renamed keywords, operators, layout).
// The formatter does not settle on one layout of this list.
// clang-format off
#define ORVANE_TOKEN_KINDS(X)                                                                      \
    X(Number)                                                                                      \
    X(StringLit) X(Ident) X(FixedLit) X(Addr) X(AsmSource) X(Var) X(Sub) X(Fn) X(TypeKw) X(        \
        EndType) X(End) X(If) X(Then) X(Else) X(Loop) X(While) X(To) X(Step) X(Break) X(Print)     \
        X(Return) X(Call) X(Cls) X(Graphics) X(Display) X(On) X(Off) X(Fast) X(Sys) X(Asm)         \
            X(StrToInt) X(NumStr) X(Color) X(Text) X(Border) X(Bg) X(Getch) X(Inkey) X(Waitkey) X( \
                StrLen) X(Asc) X(ReuDet) X(And) X(Or) X(Not) X(Bnot) X(Clamp) X(Xor) X(Shl) X(Shr) \
                X(Wait) X(Delay) X(Raster) X(Sound) X(Sprite) X(SpriteHit) X(SpriteBgHit)          \
                    X(SpriteX) X(SpriteY) X(BoxHit) X(SpriteFrame) X(Map) X(                       \
                        MapTile) X(MapColor) X(Koala) X(Times) X(Sprdef) X(Gosub)                  \
                        X(Chardef) X(Charset) X(Mplot) X(Music) X(Play) X(Stop) X(Pause) X(        \
                            Resume) X(OnErr) X(StrN) X(Int) X(Str) X(Float)                        \
                            X(Const) X(Label) X(Goto) X(Poke) X(Peek) X(Rnd) X(Abs) X(             \
                                Min) X(Max) X(Sgn) X(Word) X(Array) X(ArrayWord) X(For) X(Next)    \
                                X(Chr) X(Plot) X(Circle) X(                                        \
                                    Circle4) X(Gcls) X(Bye) X(Joy) X(MouseX) X(MouseXHi)           \
                                    X(MouseY) X(MouseBtn) X(Paint) X(Line) X(Sin) X(Cos) X(        \
                                        Hex) X(Bin) X(Reu) X(Stash) X(Fetch) X(Multi) X(Flip)      \
                                        X(Block) X(Plot4) X(Sid) X(Volume) X(At) X(Incbin) X(      \
                                            Include) X(Data) X(Read) X(Load) X(Input) X(Fill)      \
                                            X(Memcopy) X(DrawMem) X(Irq) X(                        \
                                                IrqExit) X(Save) X(Cursor) X(Repeat) X(Until)      \
                                                X(Erase) X(Expand) X(Priority) X(Mod) X(Peek16) X( \
                                                    Poke16) X(Open) X(Close) X(PrintHash) X(Inc)   \
                                                    X(Dec) X(Screen) X(                            \
                                                        Spc) X(Tab) X(Continue) X(Select) X(Case)  \
                                                        X(Val) X(Nmi) X(NmiExit) X(CiaTimer) X(    \
                                                            Scroll) X(Speed) X(Badlines) X(Turbo)  \
                                                            X(Lowercase) X(Uppercase) X(Rect) X(   \
                                                                Dot) X(Plus) X(Minus) X(Star)      \
                                                                X(Slash) X(PlusEq) X(MinusEq) X(   \
                                                                    MulEq) X(DivEq) X(Eq)          \
                                                                    X(NotEq) X(Lt) X(Gt) X(        \
                                                                        LtEq) X(GtEq)              \
                                                                        X(Assign) X(Colon) X(      \
                                                                            Semicolon) X(LParen)   \
                                                                            X(RParen) X(LBracket)  \
                                                                                X(RBracket) X(     \
                                                                                    Comma)         \
                                                                                    X(LBrace) X(   \
                                                                                        RBrace)    \
                                                                                        X(Newline) \
                                                                                            X(Eof)
// clang-format on

enum class TokenKind : std::uint8_t {
#define ORVANE_ENUM_ENTRY(name) name,
    ORVANE_TOKEN_KINDS(ORVANE_ENUM_ENTRY)
#undef ORVANE_ENUM_ENTRY
};

inline constexpr int kTokenKindCount = 0
#define ORVANE_COUNT_ENTRY(name) +1
    ORVANE_TOKEN_KINDS(ORVANE_COUNT_ENTRY)
#undef ORVANE_COUNT_ENTRY
    ;

// The kind's name as written above ("PlusEq", "TypeKw").
std::string_view token_kind_name(TokenKind kind);

// One token. Only Number, StringLit, Ident, FixedLit, Addr and AsmSource carry a payload:
// Number keeps its value in `number`, FixedLit and Addr in `word`, StringLit, Ident and
// AsmSource their text in `text`, AsmSource its line-feed count in `lines`.
struct Token {
    TokenKind kind = TokenKind::Eof;
    std::int16_t number = 0;
    std::uint16_t word = 0;
    std::string text;
    std::uint32_t lines = 0;

    static Token simple(TokenKind k) { return Token{k, 0, 0, {}, 0}; }
    static Token num(std::int16_t v) { return Token{TokenKind::Number, v, 0, {}, 0}; }
    static Token addr(std::uint16_t v) { return Token{TokenKind::Addr, 0, v, {}, 0}; }
    static Token fixed(std::uint16_t v) { return Token{TokenKind::FixedLit, 0, v, {}, 0}; }
    static Token str(std::string s) { return Token{TokenKind::StringLit, 0, 0, std::move(s), 0}; }
    static Token ident(std::string s) { return Token{TokenKind::Ident, 0, 0, std::move(s), 0}; }
    static Token asm_source(std::string s, std::uint32_t n) {
        return Token{TokenKind::AsmSource, 0, 0, std::move(s), n};
    }

    bool is(TokenKind k) const { return kind == k; }
    bool operator==(const Token&) const = default;
};

// Debug rendering of a token: the kind's name, with the payload in parentheses when it has one
// (strings in double quotes), e.g. Number(5), Ident("score"), AsmSource("lda #1", 0).
std::string token_debug(const Token& token);

}  // namespace orvane
