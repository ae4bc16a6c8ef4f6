// Printing: the code that prints one argument of a print statement through CHROUT, the
// decimal, fixed-point and padded conversions, numstr and the fast screen clear. Numbers are
// converted at run time by repeated subtraction; the value is always copied into a temporary
// first, so printing never changes a variable.
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "codegen/codegen.hpp"
#include "lexer.hpp"

namespace orvane::codegen {

namespace {

constexpr std::uint16_t kChrout = 0xFFD2;
constexpr std::uint16_t kPlot = 0xFFF0;

constexpr std::uint8_t LDA_IMM = op("LDA", Mode::Imm), LDA_ZP = op("LDA", Mode::Zp);
constexpr std::uint8_t STA_ZP = op("STA", Mode::Zp), STA_ABS = op("STA", Mode::Abs);
constexpr std::uint8_t CMP_IMM = op("CMP", Mode::Imm), SBC_IMM = op("SBC", Mode::Imm);
constexpr std::uint8_t ORA_IMM = op("ORA", Mode::Imm), ADC_ZP = op("ADC", Mode::Zp);
constexpr std::uint8_t INC_ZP = op("INC", Mode::Zp), JSR_ABS = op("JSR", Mode::Abs);
constexpr std::uint8_t BRANCH_CC = op("BCC", Mode::Rel), BRANCH_EQ = op("BEQ", Mode::Rel);
constexpr std::uint8_t BRANCH_NE = op("BNE", Mode::Rel);

std::uint8_t plus(std::uint8_t zp, int n) {
    return static_cast<std::uint8_t>(zp + n);
}

}  // namespace

void Codegen::print_newline() {
    ins(LDA_IMM, 0x0D);
    ins16(JSR_ABS, kChrout);
}

void Codegen::print_str_inline(std::string_view text) {
    for (char32_t c : decode_utf8(text)) {
        ins(LDA_IMM, ascii_to_petscii(c, lowercase));
        ins16(JSR_ABS, kChrout);
    }
}

void Codegen::print_str_via_ptr(std::uint8_t ptr) {
    const int loop = new_label(), done = new_label();
    ins(op("LDY", Mode::Imm), 0);
    bind(loop);
    ins(op("LDA", Mode::IndY), ptr);
    branch(BRANCH_EQ, done);
    ins16(JSR_ABS, kChrout);
    ins(op("INY", Mode::Imp));
    jmp(loop);
    bind(done);
}

// Prints the digit in `digit` unless it is a zero while `leading` still says that no digit
// has been printed; once one is printed, `leading` is cleared.
void Codegen::emit_digit_out(std::uint8_t digit, std::uint8_t leading) {
    const int print = new_label(), skip = new_label(), next = new_label();
    ins(LDA_ZP, digit);
    branch(BRANCH_NE, print);
    ins(LDA_ZP, leading);
    branch(BRANCH_NE, skip);
    bind(print);
    ins(LDA_ZP, digit);
    ins(ORA_IMM, 0x30);
    ins16(JSR_ABS, kChrout);
    ins(LDA_IMM, 0);
    ins(STA_ZP, leading);
    jmp(next);
    bind(next);
    bind(skip);
}

// The digit of `value` for `divisor` counted into `digit`; `value` keeps the remainder.
namespace {
template <class Emitter>
void count_digit(Emitter& g, std::uint8_t value, std::uint8_t divisor, std::uint8_t digit) {
    const int loop = g.new_label(), done = g.new_label();
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, digit);
    g.bind(loop);
    g.ins(LDA_ZP, value);
    g.ins(CMP_IMM, divisor);
    g.branch(BRANCH_CC, done);
    g.ins(op("SEC", Mode::Imp));
    g.ins(SBC_IMM, divisor);
    g.ins(STA_ZP, value);
    g.ins(INC_ZP, digit);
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
    ins(LDA_ZP, d);
    ins(ORA_IMM, 0x30);
    ins16(STA_ABS, dest);
}

void Codegen::print_decimal(std::uint8_t zp) {
    const std::uint8_t t = temp(2);
    ins(LDA_ZP, zp);
    ins(STA_ZP, t);
    ins(LDA_IMM, 1);
    ins(STA_ZP, plus(t, 1));
    print_digit_loop(t, 100, plus(t, 1));
    print_digit_loop(t, 10, plus(t, 1));
    ins(LDA_ZP, t);
    ins(ORA_IMM, 0x30);
    ins16(JSR_ABS, kChrout);
}

void Codegen::print_decimal_word(std::uint8_t zp) {
    const std::uint8_t t = temp(3);
    const std::uint8_t t_hi = plus(t, 1), leading = plus(t, 2);
    ins(LDA_ZP, zp);
    ins(STA_ZP, t);
    ins(LDA_ZP, plus(zp, 1));
    ins(STA_ZP, t_hi);
    ins(LDA_IMM, 1);
    ins(STA_ZP, leading);
    for (const int divisor : {10000, 1000, 100, 10}) {
        const auto lo = static_cast<std::uint8_t>(divisor & 0xFF);
        const auto hi = static_cast<std::uint8_t>(divisor >> 8);
        const std::uint8_t d = temp();
        const int loop = new_label(), sub = new_label(), out = new_label();
        ins(LDA_IMM, 0);
        ins(STA_ZP, d);
        bind(loop);
        ins(LDA_ZP, t_hi);
        ins(CMP_IMM, hi);
        branch(BRANCH_CC, out);
        branch(BRANCH_NE, sub);
        ins(LDA_ZP, t);
        ins(CMP_IMM, lo);
        branch(BRANCH_CC, out);
        bind(sub);
        ins(op("SEC", Mode::Imp));
        ins(LDA_ZP, t);
        ins(SBC_IMM, lo);
        ins(STA_ZP, t);
        ins(LDA_ZP, t_hi);
        ins(SBC_IMM, hi);
        ins(STA_ZP, t_hi);
        ins(INC_ZP, d);
        jmp(loop);
        bind(out);
        emit_digit_out(d, leading);
    }
    ins(LDA_ZP, t);
    ins(ORA_IMM, 0x30);
    ins16(JSR_ABS, kChrout);
}

void Codegen::print_fixed(std::uint8_t zp) {
    const std::uint8_t i = temp();
    ins(LDA_ZP, plus(zp, 1));
    ins(STA_ZP, i);
    print_decimal(i);
    ins(LDA_IMM, 0x2E);
    ins16(JSR_ABS, kChrout);
    // Fraction times 100 by shift and add: m+1/m+2 collect the product of m and m+3/m+4.
    const std::uint8_t m = temp(5);
    ins(LDA_ZP, zp);
    ins(STA_ZP, m);
    ins(LDA_IMM, 0);
    ins(STA_ZP, plus(m, 1));
    ins(STA_ZP, plus(m, 2));
    ins(LDA_IMM, 100);
    ins(STA_ZP, plus(m, 3));
    ins(LDA_IMM, 0);
    ins(STA_ZP, plus(m, 4));
    ins(op("LDX", Mode::Imm), 8);
    const int loop = new_label(), shift = new_label();
    bind(loop);
    ins(op("LSR", Mode::Zp), m);
    branch(BRANCH_CC, shift);
    ins(op("CLC", Mode::Imp));
    ins(LDA_ZP, plus(m, 1));
    ins(ADC_ZP, plus(m, 3));
    ins(STA_ZP, plus(m, 1));
    ins(LDA_ZP, plus(m, 2));
    ins(ADC_ZP, plus(m, 4));
    ins(STA_ZP, plus(m, 2));
    bind(shift);
    ins(op("ASL", Mode::Zp), plus(m, 3));
    ins(op("ROL", Mode::Zp), plus(m, 4));
    ins(op("DEX", Mode::Imp));
    branch(BRANCH_NE, loop);
    // Both decimals of the hundredths in m+2, always printed.
    const std::uint8_t d = temp();
    count_digit(*this, plus(m, 2), 10, d);
    ins(LDA_ZP, d);
    ins(ORA_IMM, 0x30);
    ins16(JSR_ABS, kChrout);
    ins(LDA_ZP, plus(m, 2));
    ins(ORA_IMM, 0x30);
    ins16(JSR_ABS, kChrout);
}

void Codegen::emit_int_to_str(std::uint8_t zp, std::uint16_t dest) {
    const std::uint8_t t = temp();
    ins(LDA_ZP, zp);
    ins(STA_ZP, t);
    store_digit(t, 100, dest);
    store_digit(t, 10, static_cast<std::uint16_t>(dest + 1));
    ins(LDA_ZP, t);
    ins(ORA_IMM, 0x30);
    ins16(STA_ABS, static_cast<std::uint16_t>(dest + 2));
    ins(LDA_IMM, 0);
    ins16(STA_ABS, static_cast<std::uint16_t>(dest + 3));
}

// Prints A spaces (none for 0); `done` is bound after the loop.
void Codegen::emit_spaces(int done) {
    branch(BRANCH_EQ, done);
    ins(op("TAX", Mode::Imp));
    ins(LDA_IMM, 0x20);
    const int loop = new_label();
    bind(loop);
    ins16(JSR_ABS, kChrout);
    ins(op("DEX", Mode::Imp));
    branch(BRANCH_NE, loop);
    bind(done);
}

void Codegen::print_single_arg(const Expr& expr) {
    auto general = [&] {
        if (can_be_word_result(expr)) {
            const std::uint8_t t = temp(2);
            eval_expr_word(expr, t, plus(t, 1));
            print_decimal_word(t);
        } else {
            const std::uint8_t t = temp();
            eval_expr(expr);
            ins(STA_ZP, t);
            print_decimal(t);
        }
    };
    std::visit(
        [&](const auto& e) {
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
                ins(STA_ZP, t);
                eval_expr(*e.width);
                ins(STA_ZP, plus(t, 1));
                // A = width minus the number of digits; no space when that is not positive.
                const int pad = new_label(), two = new_label(), one = new_label();
                ins(LDA_ZP, t);
                for (const auto& [limit, digits, below] :
                     {std::tuple{100, 3, two}, std::tuple{10, 2, one}}) {
                    ins(CMP_IMM, static_cast<std::uint8_t>(limit));
                    branch(BRANCH_CC, below);
                    ins(LDA_ZP, plus(t, 1));
                    ins(op("SEC", Mode::Imp));
                    ins(SBC_IMM, static_cast<std::uint8_t>(digits));
                    jmp(pad);
                    bind(below);
                }
                ins(LDA_ZP, plus(t, 1));
                ins(op("SEC", Mode::Imp));
                ins(SBC_IMM, 1);
                bind(pad);
                const int done = new_label();
                branch(BRANCH_CC, done);
                emit_spaces(done);
                print_decimal(t);
            } else if constexpr (std::is_same_v<T, ex::StructGet>) {
                if (e.field_kind == FieldKind::Int) return general();
                add_line_message("printing a word or float structure field is not compiled yet");
            } else if constexpr (std::is_same_v<T, ex::ChrStr>) {
                eval_expr(*e.arg);
                ins16(JSR_ABS, kChrout);
            } else if constexpr (std::is_same_v<T, ex::StrN>) {
                eval_expr(expr);
                if (strn_zp) print_str_via_ptr(*strn_zp);
            } else if constexpr (std::is_same_v<T, ex::Spc>) {
                eval_expr(*e.arg);
                emit_spaces(new_label());
            } else if constexpr (std::is_same_v<T, ex::Tab>) {
                const std::uint8_t t = temp();
                ins(op("SEC", Mode::Imp));
                ins16(JSR_ABS, kPlot);
                ins(op("STX", Mode::Zp), t);
                eval_expr(*e.arg);
                ins(op("TAY", Mode::Imp));
                ins(op("LDX", Mode::Zp), t);
                ins(op("CLC", Mode::Imp));
                ins16(JSR_ABS, kPlot);
            } else {
                general();
            }
        },
        expr.node);
}

void Codegen::emit_cls_fast() {
    for (const auto& [fill, page] : {std::pair{0x20, 0x04}, std::pair{0x01, 0xD8}}) {
        ins(LDA_IMM, static_cast<std::uint8_t>(fill));
        ins(op("LDX", Mode::Imm), 0);
        const int loop = new_label();
        bind(loop);
        for (int p = 0; p < 4; ++p)
            ins16(op("STA", Mode::AbsX), static_cast<std::uint16_t>((page + p) << 8));
        ins(op("INX", Mode::Imp));
        branch(BRANCH_NE, loop);
    }
    ins16(JSR_ABS, 0xE566);
}

}  // namespace orvane::codegen
