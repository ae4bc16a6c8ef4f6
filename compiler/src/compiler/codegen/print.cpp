// Printing: the code that prints one argument of a print statement through CHROUT, the
// decimal, fixed-point and padded conversions, numstr and the fast screen clear. Numbers are
// converted at run time by repeated subtraction; the value is always copied into a temporary
// first, so printing never changes a variable.
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "codegen/c64.hpp"
#include "codegen/codegen.hpp"
#include "lexer.hpp"

namespace orvane::codegen {

using c64::kChrout;
using c64::kPlot;

void Codegen::print_newline() {
    ins(LDA_IMM, 0x0D);
    ins16(JSR, kChrout);
}

void Codegen::print_str_inline(std::string_view text) {
    for (char32_t c : decode_utf8(text)) {
        ins(LDA_IMM, ascii_to_petscii(c, lowercase));
        ins16(JSR, kChrout);
    }
}

namespace {

void print_str_via_ptr(Codegen& g, std::uint8_t ptr) {
    const int loop = g.new_label(), done = g.new_label();
    g.ins(LDY_IMM, 0);
    g.bind(loop);
    g.ins(LDA_INDY, ptr);
    g.branch(BEQ, done);
    g.ins16(JSR, kChrout);
    g.ins(INY);
    g.jmp(loop);
    g.bind(done);
}

// Prints the digit in `digit` unless it is a zero while `leading` still says that no digit
// has been printed; once one is printed, `leading` is cleared.
void emit_digit_out(Codegen& g, std::uint8_t digit, std::uint8_t leading) {
    const int print = g.new_label(), skip = g.new_label(), next = g.new_label();
    g.ins(LDA_ZP, digit);
    g.branch(BNE, print);
    g.ins(LDA_ZP, leading);
    g.branch(BNE, skip);
    g.bind(print);
    g.ins(LDA_ZP, digit);
    g.ins(ORA_IMM, 0x30);
    g.ins16(JSR, kChrout);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, leading);
    g.jmp(next);
    g.bind(next);
    g.bind(skip);
}

// The digit of `value` for `divisor` counted into `digit`; `value` keeps the remainder.
void count_digit(Emitter& g, std::uint8_t value, std::uint8_t divisor, std::uint8_t digit) {
    const int loop = g.new_label(), done = g.new_label();
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, digit);
    g.bind(loop);
    g.ins(LDA_ZP, value);
    g.ins(CMP_IMM, divisor);
    g.branch(BCC, done);
    g.ins(SEC);
    g.ins(SBC_IMM, divisor);
    g.ins(STA_ZP, value);
    g.ins(INC_ZP, digit);
    g.jmp(loop);
    g.bind(done);
}
void print_digit_loop(Codegen& g, std::uint8_t value, std::uint8_t divisor, std::uint8_t leading) {
    const std::uint8_t d = g.temp();
    count_digit(g, value, divisor, d);
    emit_digit_out(g, d, leading);
}

void store_digit(Codegen& g, std::uint8_t value, std::uint8_t divisor, std::uint16_t dest) {
    const std::uint8_t d = g.temp();
    count_digit(g, value, divisor, d);
    g.ins(LDA_ZP, d);
    g.ins(ORA_IMM, 0x30);
    g.ins16(STA_ABS, dest);
}

void print_decimal(Codegen& g, std::uint8_t zp) {
    const std::uint8_t t = g.temp(2);
    g.ins(LDA_ZP, zp);
    g.ins(STA_ZP, t);
    g.ins(LDA_IMM, 1);
    g.ins(STA_ZP, zp_plus(t, 1));
    print_digit_loop(g, t, 100, zp_plus(t, 1));
    print_digit_loop(g, t, 10, zp_plus(t, 1));
    g.ins(LDA_ZP, t);
    g.ins(ORA_IMM, 0x30);
    g.ins16(JSR, kChrout);
}

void print_decimal_word(Codegen& g, std::uint8_t zp) {
    const std::uint8_t t = g.temp(3);
    const std::uint8_t t_hi = zp_plus(t, 1), leading = zp_plus(t, 2);
    g.ins(LDA_ZP, zp);
    g.ins(STA_ZP, t);
    g.ins(LDA_ZP, zp_plus(zp, 1));
    g.ins(STA_ZP, t_hi);
    g.ins(LDA_IMM, 1);
    g.ins(STA_ZP, leading);
    for (const int divisor : {10000, 1000, 100, 10}) {
        const auto lo = static_cast<std::uint8_t>(divisor & 0xFF);
        const auto hi = static_cast<std::uint8_t>(divisor >> 8);
        const std::uint8_t d = g.temp();
        const int loop = g.new_label(), sub = g.new_label(), out = g.new_label();
        g.ins(LDA_IMM, 0);
        g.ins(STA_ZP, d);
        g.bind(loop);
        g.ins(LDA_ZP, t_hi);
        g.ins(CMP_IMM, hi);
        g.branch(BCC, out);
        g.branch(BNE, sub);
        g.ins(LDA_ZP, t);
        g.ins(CMP_IMM, lo);
        g.branch(BCC, out);
        g.bind(sub);
        g.ins(SEC);
        g.ins(LDA_ZP, t);
        g.ins(SBC_IMM, lo);
        g.ins(STA_ZP, t);
        g.ins(LDA_ZP, t_hi);
        g.ins(SBC_IMM, hi);
        g.ins(STA_ZP, t_hi);
        g.ins(INC_ZP, d);
        g.jmp(loop);
        g.bind(out);
        emit_digit_out(g, d, leading);
    }
    g.ins(LDA_ZP, t);
    g.ins(ORA_IMM, 0x30);
    g.ins16(JSR, kChrout);
}

void print_fixed(Codegen& g, std::uint8_t zp) {
    const std::uint8_t i = g.temp();
    g.ins(LDA_ZP, zp_plus(zp, 1));
    g.ins(STA_ZP, i);
    print_decimal(g, i);
    g.ins(LDA_IMM, 0x2E);
    g.ins16(JSR, kChrout);
    // Fraction times 100 by shift and add: m+1/m+2 collect the product of m and m+3/m+4.
    const std::uint8_t m = g.temp(5);
    g.ins(LDA_ZP, zp);
    g.ins(STA_ZP, m);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, zp_plus(m, 1));
    g.ins(STA_ZP, zp_plus(m, 2));
    g.ins(LDA_IMM, 100);
    g.ins(STA_ZP, zp_plus(m, 3));
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, zp_plus(m, 4));
    g.ins(LDX_IMM, 8);
    const int loop = g.new_label(), shift = g.new_label();
    g.bind(loop);
    g.ins(LSR_ZP, m);
    g.branch(BCC, shift);
    g.ins(CLC);
    g.ins(LDA_ZP, zp_plus(m, 1));
    g.ins(ADC_ZP, zp_plus(m, 3));
    g.ins(STA_ZP, zp_plus(m, 1));
    g.ins(LDA_ZP, zp_plus(m, 2));
    g.ins(ADC_ZP, zp_plus(m, 4));
    g.ins(STA_ZP, zp_plus(m, 2));
    g.bind(shift);
    g.ins(ASL_ZP, zp_plus(m, 3));
    g.ins(ROL_ZP, zp_plus(m, 4));
    g.ins(DEX);
    g.branch(BNE, loop);
    // Both decimals of the hundredths in m+2, always printed.
    const std::uint8_t d = g.temp();
    count_digit(g, zp_plus(m, 2), 10, d);
    g.ins(LDA_ZP, d);
    g.ins(ORA_IMM, 0x30);
    g.ins16(JSR, kChrout);
    g.ins(LDA_ZP, zp_plus(m, 2));
    g.ins(ORA_IMM, 0x30);
    g.ins16(JSR, kChrout);
}

}  // namespace

void Codegen::emit_int_to_str(std::uint8_t zp, std::uint16_t dest) {
    const std::uint8_t t = temp();
    ins(LDA_ZP, zp);
    ins(STA_ZP, t);
    store_digit(*this, t, 100, dest);
    store_digit(*this, t, 10, static_cast<std::uint16_t>(dest + 1));
    ins(LDA_ZP, t);
    ins(ORA_IMM, 0x30);
    ins16(STA_ABS, static_cast<std::uint16_t>(dest + 2));
    ins(LDA_IMM, 0);
    ins16(STA_ABS, static_cast<std::uint16_t>(dest + 3));
}

namespace {

// Prints A spaces (none for 0); `done` is bound after the loop.
void emit_spaces(Codegen& g, int done) {
    g.branch(BEQ, done);
    g.ins(TAX);
    g.ins(LDA_IMM, 0x20);
    const int loop = g.new_label();
    g.bind(loop);
    g.ins16(JSR, kChrout);
    g.ins(DEX);
    g.branch(BNE, loop);
    g.bind(done);
}

}  // namespace

void Codegen::print_single_arg(const Expr& expr) {
    auto general = [&] {
        if (is_float_like(expr)) {
            const std::uint8_t t = temp(2);
            eval_expr_word(expr, t, zp_plus(t, 1));
            print_fixed(*this, t);
        } else if (can_be_word_result(expr)) {
            const std::uint8_t t = temp(2);
            eval_expr_word(expr, t, zp_plus(t, 1));
            print_decimal_word(*this, t);
        } else {
            const std::uint8_t t = temp();
            eval_expr(expr);
            ins(STA_ZP, t);
            print_decimal(*this, t);
        }
    };
    expr.visit([&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ex::Number>) {
            if (static_cast<std::uint16_t>(e.value) < 0x100) return general();
            print_str_inline(std::to_string(e.value));
        } else if constexpr (std::is_same_v<T, ex::StringLit>) {
            print_str_inline(e.value);
        } else if constexpr (std::is_same_v<T, ex::Var>) {
            const auto zp = var_addr(e.name);
            if (!zp) return;
            switch (var_kind(e.name)) {
                case VarType::Kind::Str:
                    return print_str_via_ptr(*this, *zp);
                case VarType::Kind::Float:
                    return print_fixed(*this, *zp);
                case VarType::Kind::Word:
                    return print_decimal_word(*this, *zp);
                default:
                    return print_decimal(*this, *zp);
            }
        } else if constexpr (std::is_same_v<T, ex::BinOp>) {
            if (e.op == BinOp::Add && (is_string_expr(*e.lhs) || is_string_expr(*e.rhs))) {
                print_single_arg(*e.lhs);
                print_single_arg(*e.rhs);
            } else {
                general();
            }
        } else if constexpr (std::is_same_v<T, ex::HexFmt> || std::is_same_v<T, ex::BinFmt>) {
            eval_expr(*e.arg);
            call_routine(std::is_same_v<T, ex::HexFmt> ? Routine::Hex : Routine::Bin);
        } else if constexpr (std::is_same_v<T, ex::DecFmt>) {
            const std::uint8_t t = temp(2);
            eval_expr(*e.value);
            ins(STA_ZP, t);
            eval_expr(*e.width);
            ins(STA_ZP, zp_plus(t, 1));
            // A = width minus the number of digits; no space when that is not positive.
            const int pad = new_label(), two = new_label(), one = new_label();
            ins(LDA_ZP, t);
            for (const auto& [limit, digits, below] :
                 {std::tuple{100, 3, two}, std::tuple{10, 2, one}}) {
                ins(CMP_IMM, static_cast<std::uint8_t>(limit));
                branch(BCC, below);
                ins(LDA_ZP, zp_plus(t, 1));
                ins(SEC);
                ins(SBC_IMM, static_cast<std::uint8_t>(digits));
                jmp(pad);
                bind(below);
            }
            ins(LDA_ZP, zp_plus(t, 1));
            ins(SEC);
            ins(SBC_IMM, 1);
            bind(pad);
            const int done = new_label();
            branch(BCC, done);
            emit_spaces(*this, done);
            print_decimal(*this, t);
        } else if constexpr (std::is_same_v<T, ex::ChrStr>) {
            eval_expr(*e.arg);
            ins16(JSR, kChrout);
        } else if constexpr (std::is_same_v<T, ex::StrN>) {
            eval_expr(expr);
            if (slots.strn_zp) print_str_via_ptr(*this, *slots.strn_zp);
        } else if constexpr (std::is_same_v<T, ex::Spc>) {
            eval_expr(*e.arg);
            emit_spaces(*this, new_label());
        } else if constexpr (std::is_same_v<T, ex::Tab>) {
            const std::uint8_t t = temp();
            ins(SEC);
            ins16(JSR, kPlot);
            ins(STX_ZP, t);
            eval_expr(*e.arg);
            ins(TAY);
            ins(LDX_ZP, t);
            ins(CLC);
            ins16(JSR, kPlot);
        } else {
            general();
        }
    });
}

void Codegen::emit_cls_fast() {
    for (const auto& [fill, page] :
         {std::pair{0x20, c64::kScreenRam >> 8}, std::pair{0x01, c64::kColorRam >> 8}}) {
        ins(LDA_IMM, static_cast<std::uint8_t>(fill));
        ins(LDX_IMM, 0);
        const int loop = new_label();
        bind(loop);
        for (int p = 0; p < 4; ++p) ins16(STA_ABSX, static_cast<std::uint16_t>((page + p) << 8));
        ins(INX);
        branch(BNE, loop);
    }
    ins16(JSR, c64::kHomeCursor);
}

}  // namespace orvane::codegen
