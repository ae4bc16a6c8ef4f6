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
    ins(op("LDA", Mode::Imm), 0x0D);
    ins16(op("JSR", Mode::Abs), kChrout);
}

void Codegen::print_str_inline(std::string_view text) {
    for (char32_t c : decode_utf8(text)) {
        ins(op("LDA", Mode::Imm), ascii_to_petscii(c, lowercase));
        ins16(op("JSR", Mode::Abs), kChrout);
    }
}

void Codegen::print_str_via_ptr(std::uint8_t ptr) {
    const int loop = new_label(), done = new_label();
    ins(op("LDY", Mode::Imm), 0);
    bind(loop);
    ins(op("LDA", Mode::IndY), ptr);
    branch(op("BEQ", Mode::Rel), done);
    ins16(op("JSR", Mode::Abs), kChrout);
    ins(op("INY", Mode::Imp));
    jmp(loop);
    bind(done);
}

// Prints the digit in `digit` unless it is a zero while `leading` still says that no digit
// has been printed; once one is printed, `leading` is cleared.
void Codegen::emit_digit_out(std::uint8_t digit, std::uint8_t leading) {
    const int print = new_label(), skip = new_label(), next = new_label();
    ins(op("LDA", Mode::Zp), digit);
    branch(op("BNE", Mode::Rel), print);
    ins(op("LDA", Mode::Zp), leading);
    branch(op("BNE", Mode::Rel), skip);
    bind(print);
    ins(op("LDA", Mode::Zp), digit);
    ins(op("ORA", Mode::Imm), 0x30);
    ins16(op("JSR", Mode::Abs), kChrout);
    ins(op("LDA", Mode::Imm), 0);
    ins(op("STA", Mode::Zp), leading);
    jmp(next);
    bind(next);
    bind(skip);
}

// The digit of `value` for `divisor` counted into `digit`; `value` keeps the remainder.
namespace {
template <class Emitter>
void count_digit(Emitter& g, std::uint8_t value, std::uint8_t divisor, std::uint8_t digit) {
    const int loop = g.new_label(), done = g.new_label();
    g.ins(op("LDA", Mode::Imm), 0);
    g.ins(op("STA", Mode::Zp), digit);
    g.bind(loop);
    g.ins(op("LDA", Mode::Zp), value);
    g.ins(op("CMP", Mode::Imm), divisor);
    g.branch(op("BCC", Mode::Rel), done);
    g.ins(op("SEC", Mode::Imp));
    g.ins(op("SBC", Mode::Imm), divisor);
    g.ins(op("STA", Mode::Zp), value);
    g.ins(op("INC", Mode::Zp), digit);
    g.jmp(loop);
    g.bind(done);
}
}  // namespace

void Codegen::print_digit_loop(std::uint8_t value, std::uint8_t divisor, std::uint8_t leading) {
    const std::uint8_t d = temp();
    count_digit(*this, value, divisor, d);
    emit_digit_out(d, leading);
}

void Codegen::store_digit(std::uint8_t value, std::uint8_t divisor, std::uint16_t dest) {
    const std::uint8_t d = temp();
    count_digit(*this, value, divisor, d);
    ins(op("LDA", Mode::Zp), d);
    ins(op("ORA", Mode::Imm), 0x30);
    ins16(op("STA", Mode::Abs), dest);
}

void Codegen::print_decimal(std::uint8_t zp) {
    const std::uint8_t t = temp(2);
    ins(op("LDA", Mode::Zp), zp);
    ins(op("STA", Mode::Zp), t);
    ins(op("LDA", Mode::Imm), 1);
    ins(op("STA", Mode::Zp), zp_plus(t, 1));
    print_digit_loop(t, 100, zp_plus(t, 1));
    print_digit_loop(t, 10, zp_plus(t, 1));
    ins(op("LDA", Mode::Zp), t);
    ins(op("ORA", Mode::Imm), 0x30);
    ins16(op("JSR", Mode::Abs), kChrout);
}

void Codegen::print_decimal_word(std::uint8_t zp) {
    const std::uint8_t t = temp(3);
    const std::uint8_t t_hi = zp_plus(t, 1), leading = zp_plus(t, 2);
    ins(op("LDA", Mode::Zp), zp);
    ins(op("STA", Mode::Zp), t);
    ins(op("LDA", Mode::Zp), zp_plus(zp, 1));
    ins(op("STA", Mode::Zp), t_hi);
    ins(op("LDA", Mode::Imm), 1);
    ins(op("STA", Mode::Zp), leading);
    for (const int divisor : {10000, 1000, 100, 10}) {
        const auto lo = static_cast<std::uint8_t>(divisor & 0xFF);
        const auto hi = static_cast<std::uint8_t>(divisor >> 8);
        const std::uint8_t d = temp();
        const int loop = new_label(), sub = new_label(), out = new_label();
        ins(op("LDA", Mode::Imm), 0);
        ins(op("STA", Mode::Zp), d);
        bind(loop);
        ins(op("LDA", Mode::Zp), t_hi);
        ins(op("CMP", Mode::Imm), hi);
        branch(op("BCC", Mode::Rel), out);
        branch(op("BNE", Mode::Rel), sub);
        ins(op("LDA", Mode::Zp), t);
        ins(op("CMP", Mode::Imm), lo);
        branch(op("BCC", Mode::Rel), out);
        bind(sub);
        ins(op("SEC", Mode::Imp));
        ins(op("LDA", Mode::Zp), t);
        ins(op("SBC", Mode::Imm), lo);
        ins(op("STA", Mode::Zp), t);
        ins(op("LDA", Mode::Zp), t_hi);
        ins(op("SBC", Mode::Imm), hi);
        ins(op("STA", Mode::Zp), t_hi);
        ins(op("INC", Mode::Zp), d);
        jmp(loop);
        bind(out);
        emit_digit_out(d, leading);
    }
    ins(op("LDA", Mode::Zp), t);
    ins(op("ORA", Mode::Imm), 0x30);
    ins16(op("JSR", Mode::Abs), kChrout);
}

void Codegen::print_fixed(std::uint8_t zp) {
    const std::uint8_t i = temp();
    ins(op("LDA", Mode::Zp), zp_plus(zp, 1));
    ins(op("STA", Mode::Zp), i);
    print_decimal(i);
    ins(op("LDA", Mode::Imm), 0x2E);
    ins16(op("JSR", Mode::Abs), kChrout);
    // Fraction times 100 by shift and add: m+1/m+2 collect the product of m and m+3/m+4.
    const std::uint8_t m = temp(5);
    ins(op("LDA", Mode::Zp), zp);
    ins(op("STA", Mode::Zp), m);
    ins(op("LDA", Mode::Imm), 0);
    ins(op("STA", Mode::Zp), zp_plus(m, 1));
    ins(op("STA", Mode::Zp), zp_plus(m, 2));
    ins(op("LDA", Mode::Imm), 100);
    ins(op("STA", Mode::Zp), zp_plus(m, 3));
    ins(op("LDA", Mode::Imm), 0);
    ins(op("STA", Mode::Zp), zp_plus(m, 4));
    ins(op("LDX", Mode::Imm), 8);
    const int loop = new_label(), shift = new_label();
    bind(loop);
    ins(op("LSR", Mode::Zp), m);
    branch(op("BCC", Mode::Rel), shift);
    ins(op("CLC", Mode::Imp));
    ins(op("LDA", Mode::Zp), zp_plus(m, 1));
    ins(op("ADC", Mode::Zp), zp_plus(m, 3));
    ins(op("STA", Mode::Zp), zp_plus(m, 1));
    ins(op("LDA", Mode::Zp), zp_plus(m, 2));
    ins(op("ADC", Mode::Zp), zp_plus(m, 4));
    ins(op("STA", Mode::Zp), zp_plus(m, 2));
    bind(shift);
    ins(op("ASL", Mode::Zp), zp_plus(m, 3));
    ins(op("ROL", Mode::Zp), zp_plus(m, 4));
    ins(op("DEX", Mode::Imp));
    branch(op("BNE", Mode::Rel), loop);
    // Both decimals of the hundredths in m+2, always printed.
    const std::uint8_t d = temp();
    count_digit(*this, zp_plus(m, 2), 10, d);
    ins(op("LDA", Mode::Zp), d);
    ins(op("ORA", Mode::Imm), 0x30);
    ins16(op("JSR", Mode::Abs), kChrout);
    ins(op("LDA", Mode::Zp), zp_plus(m, 2));
    ins(op("ORA", Mode::Imm), 0x30);
    ins16(op("JSR", Mode::Abs), kChrout);
}

void Codegen::emit_int_to_str(std::uint8_t zp, std::uint16_t dest) {
    const std::uint8_t t = temp();
    ins(op("LDA", Mode::Zp), zp);
    ins(op("STA", Mode::Zp), t);
    store_digit(t, 100, dest);
    store_digit(t, 10, static_cast<std::uint16_t>(dest + 1));
    ins(op("LDA", Mode::Zp), t);
    ins(op("ORA", Mode::Imm), 0x30);
    ins16(op("STA", Mode::Abs), static_cast<std::uint16_t>(dest + 2));
    ins(op("LDA", Mode::Imm), 0);
    ins16(op("STA", Mode::Abs), static_cast<std::uint16_t>(dest + 3));
}

// Prints A spaces (none for 0); `done` is bound after the loop.
void Codegen::emit_spaces(int done) {
    branch(op("BEQ", Mode::Rel), done);
    ins(op("TAX", Mode::Imp));
    ins(op("LDA", Mode::Imm), 0x20);
    const int loop = new_label();
    bind(loop);
    ins16(op("JSR", Mode::Abs), kChrout);
    ins(op("DEX", Mode::Imp));
    branch(op("BNE", Mode::Rel), loop);
    bind(done);
}

void Codegen::print_single_arg(const Expr& expr) {
    auto general = [&] {
        if (is_float_like(expr)) {
            const std::uint8_t t = temp(2);
            eval_expr_word(expr, t, zp_plus(t, 1));
            print_fixed(t);
        } else if (can_be_word_result(expr)) {
            const std::uint8_t t = temp(2);
            eval_expr_word(expr, t, zp_plus(t, 1));
            print_decimal_word(t);
        } else {
            const std::uint8_t t = temp();
            eval_expr(expr);
            ins(op("STA", Mode::Zp), t);
            print_decimal(t);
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
                    return print_str_via_ptr(*zp);
                case VarType::Kind::Float:
                    return print_fixed(*zp);
                case VarType::Kind::Word:
                    return print_decimal_word(*zp);
                default:
                    return print_decimal(*zp);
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
            ins(op("STA", Mode::Zp), t);
            eval_expr(*e.width);
            ins(op("STA", Mode::Zp), zp_plus(t, 1));
            // A = width minus the number of digits; no space when that is not positive.
            const int pad = new_label(), two = new_label(), one = new_label();
            ins(op("LDA", Mode::Zp), t);
            for (const auto& [limit, digits, below] :
                 {std::tuple{100, 3, two}, std::tuple{10, 2, one}}) {
                ins(op("CMP", Mode::Imm), static_cast<std::uint8_t>(limit));
                branch(op("BCC", Mode::Rel), below);
                ins(op("LDA", Mode::Zp), zp_plus(t, 1));
                ins(op("SEC", Mode::Imp));
                ins(op("SBC", Mode::Imm), static_cast<std::uint8_t>(digits));
                jmp(pad);
                bind(below);
            }
            ins(op("LDA", Mode::Zp), zp_plus(t, 1));
            ins(op("SEC", Mode::Imp));
            ins(op("SBC", Mode::Imm), 1);
            bind(pad);
            const int done = new_label();
            branch(op("BCC", Mode::Rel), done);
            emit_spaces(done);
            print_decimal(t);
        } else if constexpr (std::is_same_v<T, ex::ChrStr>) {
            eval_expr(*e.arg);
            ins16(op("JSR", Mode::Abs), kChrout);
        } else if constexpr (std::is_same_v<T, ex::StrN>) {
            eval_expr(expr);
            if (slots.strn_zp) print_str_via_ptr(*slots.strn_zp);
        } else if constexpr (std::is_same_v<T, ex::Spc>) {
            eval_expr(*e.arg);
            emit_spaces(new_label());
        } else if constexpr (std::is_same_v<T, ex::Tab>) {
            const std::uint8_t t = temp();
            ins(op("SEC", Mode::Imp));
            ins16(op("JSR", Mode::Abs), kPlot);
            ins(op("STX", Mode::Zp), t);
            eval_expr(*e.arg);
            ins(op("TAY", Mode::Imp));
            ins(op("LDX", Mode::Zp), t);
            ins(op("CLC", Mode::Imp));
            ins16(op("JSR", Mode::Abs), kPlot);
        } else {
            general();
        }
    });
}

void Codegen::emit_cls_fast() {
    for (const auto& [fill, page] :
         {std::pair{0x20, c64::kScreenRam >> 8}, std::pair{0x01, c64::kColorRam >> 8}}) {
        ins(op("LDA", Mode::Imm), static_cast<std::uint8_t>(fill));
        ins(op("LDX", Mode::Imm), 0);
        const int loop = new_label();
        bind(loop);
        for (int p = 0; p < 4; ++p)
            ins16(op("STA", Mode::AbsX), static_cast<std::uint16_t>((page + p) << 8));
        ins(op("INX", Mode::Imp));
        branch(op("BNE", Mode::Rel), loop);
    }
    ins16(op("JSR", Mode::Abs), c64::kHomeCursor);
}

}  // namespace orvane::codegen
