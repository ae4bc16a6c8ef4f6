/*
 * Splits source text into tokens for the parser. tokenize walks the decoded characters once,
 * handles operators itself and passes strings, numbers and words to the lex_ methods, which share
 * the position, the line count and the error list with it. Errors do not stop the walk: each is
 * recorded with its line and the scan goes on, so the list of tokens still ends with Eof. The
 * UTF-8 helpers and the keyword look-ups can be used without a Lexer.
 */
#include "lexer.hpp"

#include <unicode/uchar.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "messages.hpp"

namespace orvane {

namespace {

// Indexed by the value of a TokenKind, so its order has to be that of the enum.
constexpr std::array<std::string_view, kTokenKindCount> kKindNames = {
#define ORVANE_NAME_ENTRY(name) #name,
    ORVANE_TOKEN_KINDS(ORVANE_NAME_ENTRY)
#undef ORVANE_NAME_ENTRY
};

// Words that are spelt like their kind's name in lower case.
constexpr std::string_view kPlainKeywords[] = {
    "at",       "bg",      "fn",      "if",       "on",       "or",       "to",       "abs",
    "and",      "asc",     "bin",     "bye",      "cls",      "cos",      "dec",      "end",
    "for",      "hex",     "inc",     "int",      "irq",      "joy",      "map",      "max",
    "min",      "mod",     "nmi",     "not",      "off",      "reu",      "rnd",      "sgn",
    "shl",      "shr",     "sid",     "sin",      "spc",      "sub",      "sys",      "tab",
    "val",      "var",     "xor",     "bnot",     "call",     "case",     "data",     "else",
    "fast",     "fill",    "flip",    "gcls",     "goto",     "line",     "load",     "loop",
    "next",     "open",    "peek",    "play",     "plot",     "poke",     "read",     "rect",
    "save",     "step",    "stop",    "text",     "then",     "wait",     "word",     "array",
    "block",    "break",   "clamp",   "close",    "color",    "const",    "delay",    "erase",
    "fetch",    "float",   "getch",   "gosub",    "inkey",    "input",    "koala",    "label",
    "mplot",    "multi",   "music",   "onerr",    "paint",    "pause",    "plot4",    "print",
    "sound",    "speed",   "stash",   "times",    "turbo",    "until",    "while",    "border",
    "circle",   "cursor",  "expand",  "incbin",   "numstr",   "peek16",   "poke16",   "raster",
    "repeat",   "resume",  "return",  "reudet",   "screen",   "scroll",   "select",   "sprdef",
    "sprite",   "volume",  "chardef", "charset",  "circle4",  "display",  "drawmem",  "endtype",
    "include",  "memcopy", "waitkey", "badlines", "continue", "graphics", "priority", "lowercase",
    "uppercase"};
// Adding or removing a word breaks the build until this count is changed with it.
static_assert(std::size(kPlainKeywords) == 137);

// Built once, on first use. The keys are views of string literals, which live as long as the
// program; the lower-case names made on the way are temporary and must not be used as keys of the
// result.
const std::unordered_map<std::string_view, TokenKind>& keyword_table() {
    static const auto table = [] {
        std::unordered_map<std::string, TokenKind> by_lower_name;
        for (int i = 0; i < kTokenKindCount; ++i) {
            std::string lower(kKindNames[static_cast<std::size_t>(i)]);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            by_lower_name.emplace(std::move(lower), static_cast<TokenKind>(i));
        }
        std::unordered_map<std::string_view, TokenKind> t;
        // A listed word without a kind of the same name makes at() throw on the first look-up, so
        // a word spelt differently from its kind belongs in `renamed`.
        for (std::string_view w : kPlainKeywords) t.emplace(w, by_lower_name.at(std::string(w)));
        using K = TokenKind;
        const std::pair<std::string_view, TokenKind> renamed[] = {
            {"len", K::StrLen},          {"type", K::TypeKw},
            {"string", K::Str},          {"exit", K::Bye},
            {"sprhit", K::SpriteHit},    {"sprbghit", K::SpriteBgHit},
            {"sprite_x", K::SpriteX},    {"sprite_y", K::SpriteY},
            {"box_hit", K::BoxHit},      {"sprite_frame", K::SpriteFrame},
            {"map_tile", K::MapTile},    {"map_color", K::MapColor},
            {"mouse_x", K::MouseX},      {"mouse_x_hi", K::MouseXHi},
            {"mouse_y", K::MouseY},      {"mouse_btn", K::MouseBtn},
            {"irq_exit", K::IrqExit},    {"nmi_exit", K::NmiExit},
            {"cia_timer", K::CiaTimer},  {"str_to_int", K::StrToInt},
            {"array_word", K::ArrayWord}};
        for (const auto& [w, k] : renamed) t.emplace(w, k);
        return t;
    }();
    return table;
}

bool is_word_start(char32_t c) {
    // ASCII is decided without ICU; other characters start a word when Unicode calls them
    // alphabetic.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_word_char(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    }
    if (u_isUAlphabetic(static_cast<UChar32>(c))) return true;
    // Numbers outside ASCII may continue a word but not start one, and is_digit does not accept
    // them as the start of a number either.
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool is_hex_digit(char32_t c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Digits as an unsigned 32-bit number; 0 when the value does not fit.
std::uint32_t parse_u32(std::string_view digits, int base) {
    std::uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // An empty text or a stray character also gives 0, so a caller that must tell a real zero from
    // a failure has to look at the digits, as fits_u32 does.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
    return value;
}

// Whether decimal digits fit an unsigned 32-bit number (parse_u32 gives 0 for those that do not).
bool fits_u32(std::string_view digits) {
    // "000" parses to 0 and fits, because it holds only zeros; "4294967296" also parses to 0 but
    // has other digits, so it does not.
    return parse_u32(digits, 10) != 0 || digits.find_first_not_of('0') == std::string_view::npos;
}

// The start of a string's text as a message quotes it.
std::string text_start(const std::string& text) {
    // Counted in code points rather than bytes, so the cut never falls inside a character.
    constexpr std::size_t kShown = 20;
    const std::u32string chars = decode_utf8(text);
    if (chars.size() <= kShown) return text;
    std::string shown;
    for (std::size_t i = 0; i < kShown; ++i) append_utf8(shown, chars[i]);
    return shown + "...";
}

}  // namespace

std::string_view token_kind_name(TokenKind kind) {
    return kKindNames[static_cast<std::size_t>(kind)];
}

// Gives the kind's name, followed by the value in brackets for kinds that carry one: a Number
// token of 5 becomes Number(5). Quotes inside the text are not escaped.
std::string token_debug(const Token& token) {
    std::string out(token_kind_name(token.kind));
    switch (token.kind) {
        case TokenKind::Number:
            out += "(" + std::to_string(token.number) + ")";
            break;
        case TokenKind::FixedLit:
        case TokenKind::Addr:
            out += "(" + std::to_string(token.word) + ")";
            break;
        case TokenKind::StringLit:
        case TokenKind::Ident:
            out += "(\"" + token.text + "\")";
            break;
        case TokenKind::AsmSource:
            out += "(\"" + token.text + "\", " + std::to_string(token.lines) + ")";
            break;
        default:
            break;
    }
    return out;
}

std::string_view keyword_word(TokenKind kind) {
    std::string_view word;
    for (const auto& [w, k] : keyword_table()) {
        // Several words can share a kind, and the order of a hash map is not fixed, so the
        // alphabetically first is chosen: Bye gives "bye", not "exit". A kind without a keyword
        // gives an empty view.
        if (k == kind && (word.empty() || w < word)) word = w;
    }
    return word;
}

// The word must already be in lower case, as lex_word makes it. The upper length is that of
// "sprite_frame", so a longer keyword needs a higher bound here.
TokenKind keyword_kind(std::string_view word) {
    // Keywords are 2 to 12 characters long; other lengths never need a look-up.
    if (word.size() < 2 || word.size() > 12) return TokenKind::Ident;
    const auto& table = keyword_table();
    auto it = table.find(word);
    return it == table.end() ? TokenKind::Ident : it->second;
}

// Decoding does not fail: malformed input turns into U+FFFD and the scan moves on. The bytes E2 82
// AC start with 2 from the first byte, become 0x82 after the second and 0x20AC after the third.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char b = byte(i);
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this many bytes; a lower result means an overlong
        // form, such as C0 80 for zero.
        char32_t min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t k = 1;
        for (; k <= static_cast<std::size_t>(extra); ++k) {
            // Stops at the end of the text or at a byte that does not continue the sequence. That
            // byte is not consumed, so E2 82 41 gives U+FFFD followed by "A".
            if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) break;
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        if (k <= static_cast<std::size_t>(extra)) {
            out.push_back(0xFFFD);  // truncated sequence: replace what was read
            i += k;
            continue;
        }
        // A complete sequence can still be overlong, above the Unicode range or a surrogate; the
        // whole of it is then replaced by one U+FFFD.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        out.push_back(cp);
        i += k;
    }
    return out;
}

// The reverse of decode_utf8: 0xE9 becomes C3 A9. The code point is not checked, so it has to be a
// valid one, as those from decode_utf8 are.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::vector<Token> Lexer::tokenize() {
    std::vector<Token> out;
    // Programs run at about one token per two characters. Reserving that up front spares the
    // copies of a growing list; the pages of room never used are never touched.
    out.reserve(chars_.size() / 2 + 16);
    using K = TokenKind;
    const auto one = [&](K k) {
        out.push_back(Token::simple(k));
        ++pos_;
    };
    // A one- or two-character operator decided by the character after it.
    const auto pair = [&](char32_t second, K both, K single) {
        if (peek(1) == second) {
            out.push_back(Token::simple(both));
            pos_ += 2;
        } else {
            one(single);
        }
    };
    // Each pass must move pos_ forward or the loop would not end; the lex_ methods consume at
    // least the character that selected them.
    while (!at_end()) {
        const char32_t c = peek();
        switch (c) {
            case ' ':
            case '\t':
            case '\r':
                ++pos_;
                continue;
            // The line is counted after the token is added, so whatever comes next is reported on
            // the new line.
            case '\n':
                one(K::Newline);
                ++line_;
                continue;
            // The comment stops before the line feed, which then gives its own Newline token. The
            // "#" of PRINT# does not arrive here, because lex_word has taken it with the word.
            case '#':
                while (!at_end() && peek() != '\n') ++pos_;
                continue;
            case ';':
                one(K::Semicolon);
                continue;
            case ':':
                one(K::Colon);
                continue;
            case ',':
                one(K::Comma);
                continue;
            case '(':
                one(K::LParen);
                continue;
            case ')':
                one(K::RParen);
                continue;
            case '[':
                one(K::LBracket);
                continue;
            case ']':
                one(K::RBracket);
                continue;
            case '{':
                one(K::LBrace);
                continue;
            case '}':
                one(K::RBrace);
                continue;
            case '.':
                one(K::Dot);
                continue;
            case '=':
                pair('=', K::Eq, K::Assign);
                continue;
            // A lone "!" gives the same token as the word NOT.
            case '!':
                pair('=', K::NotEq, K::Not);
                continue;
            case '<':
                pair('=', K::LtEq, K::Lt);
                continue;
            case '>':
                pair('=', K::GtEq, K::Gt);
                continue;
            case '+':
                pair('=', K::PlusEq, K::Plus);
                continue;
            case '-':
                pair('=', K::MinusEq, K::Minus);
                continue;
            case '*':
                pair('=', K::MulEq, K::Star);
                continue;
            case '/':
                pair('=', K::DivEq, K::Slash);
                continue;
            case '&':
            case '|':
                // Doubled they are the logical words; a single one is dropped without a word.
                if (peek(1) == c) {
                    out.push_back(Token::simple(c == '&' ? K::And : K::Or));
                    pos_ += 2;
                } else {
                    ++pos_;
                }
                continue;
            case '"':
                lex_string(out);
                continue;
            case '$':
                lex_hex(out);
                continue;
            default:
                break;
        }
        if (is_digit(c)) {
            lex_decimal(out);
        } else if (is_word_start(c)) {
            lex_word(out);
        } else {
            // The character is written back as UTF-8 for the message and then skipped, without
            // leaving a token.
            std::string ch;
            append_utf8(ch, c);
            errors.push_back({line_, msg::format(msg::kUnknownCharacter, {ch})});
            ++pos_;
        }
    }
    out.push_back(Token::simple(K::Eof));
    return out;
}

// A string ends at its closing quote, or at the end of its line when the quote is missing: a
// line feed has no PETSCII form, and a forgotten quote would otherwise take the lines below
// into the text until the next quote, so that the program built would print its own source.
void Lexer::lex_string(std::vector<Token>& out) {
    ++pos_;  // opening quote
    std::string text;
    while (!at_end() && peek() != '"' && peek() != '\n') append_utf8(text, chars_[pos_++]);
    // A missing quote leaves the line feed unread, so tokenize still emits the Newline and counts
    // the line.
    if (!at_end() && peek() == '"') {
        ++pos_;  // closing quote
    } else {
        errors.push_back({line_, msg::format(msg::kStringNotClosed, {text_start(text)})});
    }
    // The token is added even after an error, so the parser sees a string in its place.
    out.push_back(Token::str(std::move(text)));
}

void Lexer::lex_hex(std::vector<Token>& out) {
    ++pos_;  // the dollar sign
    std::string digits;
    while (!at_end() && is_hex_digit(peek())) digits.push_back(static_cast<char>(chars_[pos_++]));
    std::uint32_t value = digits.empty() ? 0 : parse_u32(digits, 16);
    // parse_u32 gives 0 for digits beyond 32 bits, such as $100000000; a zero result with a digit
    // other than 0 reveals that case.
    if (value > 0xFFFF || (value == 0 && digits.find_first_not_of('0') != std::string::npos)) {
        errors.push_back({line_, msg::format(msg::kNumberRange, {"$" + digits})});
        value = 0;
    }
    // Values up to $7FFF fit the signed number token. From $8000 on the value travels as an
    // address, which is unsigned.
    if (value < 0x8000) {
        out.push_back(Token::num(static_cast<std::int16_t>(value)));
    } else {
        out.push_back(Token::addr(static_cast<std::uint16_t>(value)));
    }
}

void Lexer::lex_decimal(std::vector<Token>& out) {
    std::string digits;
    while (!at_end() && is_digit(peek())) digits.push_back(static_cast<char>(chars_[pos_++]));
    // The dot belongs to the number only when a digit follows; otherwise it is left for tokenize,
    // which makes it a Dot token.
    if (peek() == '.' && is_digit(peek(1))) {
        ++pos_;
        std::string fraction = "0.";
        while (!at_end() && is_digit(peek())) fraction.push_back(static_cast<char>(chars_[pos_++]));
        double frac = 0.0;
        std::from_chars(fraction.data(), fraction.data() + fraction.size(), frac);
        // A fraction that rounds up to a whole 1/256 past .99609375 carries into the integer
        // part: 1.999 is 2.0. An integer part that does not fit (or a carry that makes 256.0)
        // has no 8.8 form.
        const auto low = static_cast<std::uint32_t>(std::round(frac * 256.0));
        // The token holds the value times 256: 1.5 has a high part of 1 and a low part of 128,
        // giving 384.
        const std::uint32_t high = parse_u32(digits, 10);
        // The sum is made in 64 bits because a large integer part times 256 would wrap in 32 and
        // could seem to fit. The largest value accepted is 65535, that is 255.99609375; 255.999
        // rounds up to 65536 and is refused.
        const bool fits = fits_u32(digits) && std::uint64_t{high} * 256 + low <= 0xFFFF;
        if (!fits)
            errors.push_back(
                {line_, msg::format(msg::kFloatConstantRange, {digits + fraction.substr(1)})});
        out.push_back(Token::fixed(fits ? static_cast<std::uint16_t>(high * 256 + low) : 0));
        return;
    }
    const std::uint32_t value = parse_u32(digits, 10);
    if (value > 0xFFFF || !fits_u32(digits))
        errors.push_back({line_, msg::format(msg::kNumberRange, {digits})});
    // The same split as for hexadecimal: 32767 is a number, 32768 an address.
    if (value < 32768) {
        out.push_back(Token::num(static_cast<std::int16_t>(value)));
    } else {
        out.push_back(Token::addr(static_cast<std::uint16_t>(value & 0xFFFF)));
    }
}

void Lexer::lex_word(std::vector<Token>& out) {
    std::string word;
    while (!at_end() && is_word_char(peek())) {
        char32_t c = chars_[pos_++];
        // Only ASCII letters are folded, so "Score" and "SCORE" are one name, while accented
        // capitals stay distinct from their small forms.
        if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        append_utf8(word, c);
    }
    using K = TokenKind;
    // Has to be settled before tokenize sees the "#", which would start a comment there. A space
    // between the two leaves an ordinary PRINT and a comment.
    if (word == "print" && peek() == '#') {
        ++pos_;
        out.push_back(Token::simple(K::PrintHash));
        return;
    }
    // Taken here because tokenize would read the "$" as the start of a hexadecimal number. Without
    // it, both words are plain identifiers.
    if ((word == "str" || word == "chr") && peek() == '$') {
        ++pos_;
        out.push_back(Token::simple(word == "str" ? K::StrN : K::Chr));
        return;
    }
    // Compared with the whole word, so "remark" stays an identifier. The line feed is consumed and
    // counted here, and one Newline token stands for the comment and the end of its line.
    if (word == "rem") {
        while (!at_end() && peek() != '\n') ++pos_;
        if (!at_end()) {
            ++pos_;
            ++line_;
        }
        out.push_back(Token::simple(K::Newline));
        return;
    }
    if (word == "asm") {
        while (peek() == ' ' || peek() == '\t') ++pos_;
        // The text is kept raw up to the first closing brace, with no nesting. When no opening
        // brace follows, the word becomes a plain Asm token and the blanks after it are gone.
        if (!at_end() && peek() == '{') {
            ++pos_;
            std::string text;
            std::uint32_t lines = 0;
            while (!at_end() && peek() != '}') {
                if (peek() == '\n') ++lines;
                append_utf8(text, chars_[pos_++]);
            }
            if (!at_end()) ++pos_;  // closing brace
            // No Newline tokens are emitted for the lines inside the block, so the line count is
            // moved on here and the token carries the number too.
            line_ += lines;
            out.push_back(Token::asm_source(std::move(text), lines));
            return;
        }
        out.push_back(Token::simple(K::Asm));
        return;
    }
    const TokenKind kind = keyword_kind(word);
    // An identifier keeps its folded spelling as its text; a keyword token carries only its kind.
    out.push_back(kind == K::Ident ? Token::ident(std::move(word)) : Token::simple(kind));
}

}  // namespace orvane
