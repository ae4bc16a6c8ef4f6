// Inline assembly: asm { ... } source blocks and raw bytes written after "asm".
#include "parser.hpp"

namespace orvane {

namespace {
using K = TokenKind;

// A number literal is one byte; an address literal (32768 and up) two, low byte first.
bool take_literal(const Token& t, Bytes& out) {
    if (t.kind == K::Number) {
        out.push_back(static_cast<std::uint8_t>(t.number & 0xFF));
        return true;
    }
    if (t.kind == K::Addr) {
        out.push_back(static_cast<std::uint8_t>(t.word & 0xFF));
        out.push_back(static_cast<std::uint8_t>(t.word >> 8));
        return true;
    }
    return false;
}
}  // namespace

std::optional<Stmt> Parser::parse_asm_token() {
    // The text goes to the code generator's assembler; what follows the closing brace on the
    // same line is the next statement.
    std::string text = advance().text;
    return st::AsmSource{std::move(text)};
}

std::optional<Stmt> Parser::parse_asm_keyword() {
    advance();
    if (accept(K::LBrace)) return st::AsmBytes{parse_asm_block()};
    return st::AsmBytes{parse_asm_line()};
}

Bytes Parser::parse_asm_block() {
    Bytes bytes;
    for (;;) {
        if (at(K::RBrace) || at(K::Eof)) {
            advance();
            return bytes;
        }
        const Token t = advance();
        take_literal(t, bytes);  // commas, line breaks and anything else are passed over
    }
}

Bytes Parser::parse_asm_line() {
    Bytes bytes;
    for (;;) {
        if (at(K::Newline) || at(K::Eof)) {
            advance();
            return bytes;
        }
        if (take_literal(current(), bytes) || at(K::Comma)) {
            advance();
            continue;
        }
        return bytes;  // the first other token ends the line and starts the next statement
    }
}

}  // namespace orvane
