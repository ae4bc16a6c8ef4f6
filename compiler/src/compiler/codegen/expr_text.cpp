// String functions and print formatters as values: len, asc and val of literals and string
// variables, and the argument's own value for the formatters outside print.
#include <cctype>
#include <string>

#include "codegen/expr_kinds.hpp"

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
        g.ins(LDA_IMM, lo(static_cast<int>(s->value.size())));
    } else if (const auto* v = e.arg->as<ex::Var>();
               v && g.var_kind(v->name) == VarType::Kind::Str) {
        const auto addr = g.var_addr(v->name);
        if (!addr) return g.ins(LDA_IMM, 0);
        g.ins(LDY_IMM, 0xFF);
        const int loop = g.new_label();
        g.bind(loop);
        g.ins(INY);
        g.ins(LDA_INDY, *addr);
        g.branch(BNE, loop);
        g.ins(TYA);
    } else {
        g.eval_expr(*e.arg);
    }
}

void TextExprs::operator()(const ex::Asc& e) const {
    if (const auto* s = e.arg->as<ex::StringLit>()) {
        g.ins(LDA_IMM, s->value.empty() ? 0 : ascii_to_petscii(first_char(s->value), g.lowercase));
    } else if (const auto* v = e.arg->as<ex::Var>();
               v && g.var_kind(v->name) == VarType::Kind::Str) {
        const auto addr = g.var_addr(v->name);
        if (!addr) return g.ins(LDA_IMM, 0);
        g.ins(LDY_IMM, 0);
        g.ins(LDA_INDY, *addr);
    } else {
        g.eval_expr(*e.arg);
    }
}

void TextExprs::operator()(const ex::Val& e) const {
    if (const auto* s = e.arg->as<ex::StringLit>()) {
        g.ins(LDA_IMM, literal_value(s->value));
    } else if (const auto* v = e.arg->as<ex::Var>();
               v && g.var_kind(v->name) == VarType::Kind::Str) {
        const auto addr = g.var_addr(v->name);
        if (!addr) return g.ins(LDA_IMM, 0);
        const std::uint8_t t = g.temp(2);
        const int loop = g.new_label(), done = g.new_label();
        g.ins(LDA_IMM, 0);
        g.ins(STA_ZP, t);
        g.ins(LDY_IMM, 0);
        g.bind(loop);
        g.ins(LDA_INDY, *addr);
        g.branch(BEQ, done);
        g.ins(CMP_IMM, 0x30);
        g.branch(BCC, done);
        g.ins(CMP_IMM, 0x3A);
        g.branch(BCS, done);
        g.ins(SEC);
        g.ins(SBC_IMM, 0x30);
        g.ins(STA_ZP, next(t));
        g.ins(LDA_ZP, t);
        g.ins(ASL_A);
        g.ins(STA_ZP, t);
        g.ins(ASL_A);
        g.ins(ASL_A);
        g.ins(CLC);
        g.ins(ADC_ZP, t);
        g.ins(CLC);
        g.ins(ADC_ZP, next(t));
        g.ins(STA_ZP, t);
        g.ins(INY);
        g.branch(BNE, loop);
        g.bind(done);
        g.ins(LDA_ZP, t);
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
    if (!g.slots.strn_zp || !g.slots.strn_tmp_zp) {
        // The routine's slots were not reserved: the program scan found no str$ in
        // an assignment, print or condition (or zero page is full, said already).
        if (!g.zp_full_reported()) g.add_line_message(msg::kStrNNotScanned);
        g.ins(LDA_IMM, 0);
        return;
    }
    g.call_routine(Routine::StrN);
}

}  // namespace orvane::codegen
