// Orvane lexer: one source text in, a token list ending in Eof out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvane/message.hpp"
#include "orvane/token.hpp"

namespace orvane {

// UTF-8 text to Unicode scalar values; invalid sequences become U+FFFD.
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);

class Lexer {
  public:
    explicit Lexer(std::u32string chars) : chars_(std::move(chars)) {}
    static Lexer from_utf8(std::string_view text) { return Lexer(decode_utf8(text)); }

    // Never fails: a character that starts no token gives one message and is skipped.
    std::vector<Token> tokenize();

    std::vector<Message> errors;

  private:
    char32_t peek(std::size_t ahead = 0) const {
        return pos_ + ahead < chars_.size() ? chars_[pos_ + ahead] : U'\0';
    }
    bool at_end() const { return pos_ >= chars_.size(); }
    void lex_word(std::vector<Token>& out);
    void lex_decimal(std::vector<Token>& out);
    void lex_hex(std::vector<Token>& out);
    void lex_string(std::vector<Token>& out);

    std::u32string chars_;
    std::size_t pos_ = 0;
    unsigned line_ = 1;
};

// The keyword kind for a lower-cased word, or Ident when it is none.
TokenKind keyword_kind(std::string_view word);

// The word that gives a keyword kind (the first in alphabetical order of those that do), or ""
// when no word of the keyword table gives it.
std::string_view keyword_word(TokenKind kind);

}  // namespace orvane
