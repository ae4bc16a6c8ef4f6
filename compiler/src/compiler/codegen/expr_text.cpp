// String functions and print formatters as values: len, asc and val of literals and string
// variables, and the argument's own value for the formatters outside print.
#include <cctype>
#include <string>

#include "codegen/expr_kinds.hpp"
#include "codegen/word_bytes.hpp"
#include "lexer.hpp"

namespace orvane::codegen {

namespace {

// The decimal value of a literal for val(): 0-255 with an optional "+", blanks around it.
std::uint8_t literal_value(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b < e && text[b] == '+') ++b;
    if (b == e || e - b > 3) return 0;
    int value = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
    }
    return value <= 255 ? static_cast<std::uint8_t>(value) : 0;
}

// The first character of a UTF-8 literal, for asc().
char32_t first_char(const std::string& text) {
    const auto c = static_cast<unsigned char>(text[0]);
    return c < 0x80 ? c : 0xFFFD;  // anything beyond ASCII converts to "?"
}

}  // namespace

void TextExprs::operator()(const ex::StrLen& e) const {
    if (const auto* s = e.arg->as<ex::StringLit>()) {
        em.ins(LDA_IMM, lo(static_cast<int>(decode_utf8(s->value).size())));
    } else if (const auto* v = e.arg->as<ex::Var>();
               v && names.var_kind(v->name) == VarType::Kind::Str) {
        const auto addr = names.var_addr(v->name);
        if (!addr) return em.ins(LDA_IMM, 0);
        // The length is a byte: a longer text (a table indexed with a word) gives 255 instead
        // of a count that wraps round and never meets its end.
        em.ins(LDY_IMM, 0xFF);
        const int loop = em.new_label(), done = em.new_label();
        em.bind(loop);
        em.ins(INY);
        em.ins(CPY_IMM, 0xFF);
        em.branch(BEQ, done);
        em.ins(LDA_INDY, *addr);
        em.branch(BNE, loop);
        em.bind(done);
        em.ins(TYA);
    } else {
        g.eval_expr(*e.arg);
    }
}

void TextExprs::operator()(const ex::Asc& e) const {
    if (const auto* s = e.arg->as<ex::StringLit>()) {
        em.ins(LDA_IMM, s->value.empty() ? 0 : ascii_to_petscii(first_char(s->value), g.lowercase));
    } else if (const auto* v = e.arg->as<ex::Var>();
               v && names.var_kind(v->name) == VarType::Kind::Str) {
        const auto addr = names.var_addr(v->name);
        if (!addr) return em.ins(LDA_IMM, 0);
        em.ins(LDY_IMM, 0);
        em.ins(LDA_INDY, *addr);
    } else {
        g.eval_expr(*e.arg);
    }
}

void TextExprs::operator()(const ex::Val& e) const {
    if (const auto* s = e.arg->as<ex::StringLit>()) {
        em.ins(LDA_IMM, literal_value(s->value));
    } else if (const auto* v = e.arg->as<ex::Var>();
               v && names.var_kind(v->name) == VarType::Kind::Str) {
        const auto addr = names.var_addr(v->name);
        if (!addr) return em.ins(LDA_IMM, 0);
        const std::uint8_t t = zp.temp(2);
        const int loop = em.new_label(), done = em.new_label();
        em.ins(LDA_IMM, 0);
        em.ins(STA_ZP, t);
        em.ins(LDY_IMM, 0);
        em.bind(loop);
        em.ins(LDA_INDY, *addr);
        em.branch(BEQ, done);
        em.ins(CMP_IMM, 0x30);
        em.branch(BCC, done);
        em.ins(CMP_IMM, 0x3A);
        em.branch(BCS, done);
        em.ins(SEC);
        em.ins(SBC_IMM, 0x30);
        em.ins(STA_ZP, next(t));
        em.ins(LDA_ZP, t);
        em.ins(ASL_A);
        em.ins(STA_ZP, t);
        em.ins(ASL_A);
        em.ins(ASL_A);
        em.ins(CLC);
        em.ins(ADC_ZP, t);
        em.ins(CLC);
        em.ins(ADC_ZP, next(t));
        em.ins(STA_ZP, t);
        em.ins(INY);
        em.branch(BNE, loop);
        em.bind(done);
        em.ins(LDA_ZP, t);
    } else {
        g.eval_expr(*e.arg);
    }
}

// Outside print, the formatting functions give their argument's value.
template <OneOf<ex::ChrStr, ex::HexFmt, ex::BinFmt, ex::Spc, ex::Tab> T>
void TextExprs::operator()(const T& e) const {
    g.eval_expr(*e.arg);
}
template void TextExprs::operator()(const ex::ChrStr&) const;
template void TextExprs::operator()(const ex::HexFmt&) const;
template void TextExprs::operator()(const ex::BinFmt&) const;
template void TextExprs::operator()(const ex::Spc&) const;
template void TextExprs::operator()(const ex::Tab&) const;

void TextExprs::operator()(const ex::DecFmt& e) const {
    g.eval_expr(*e.value);
}

void TextExprs::operator()(const ex::StrN& e) const {
    g.eval_expr(*e.arg);
    if (!zp.slots.strn_zp || !zp.slots.strn_tmp_zp) {
        // The routine's slots were not reserved: the program scan found no str$ in
        // an assignment, print or condition (or zero page is full, said already).
        if (!zp.zp_full_reported()) g.add_line_message(msg::kStrNNotScanned);
        em.ins(LDA_IMM, 0);
        return;
    }
    placed.call_routine(em, Routine::StrN);
}

}  // namespace orvane::codegen
