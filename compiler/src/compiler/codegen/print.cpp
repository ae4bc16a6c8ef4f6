// Printing: the code that prints one argument of a print statement through CHROUT, the
// decimal, fixed-point and padded conversions, numstr and the fast screen clear. Numbers are
// converted at run time by repeated subtraction; the value is always copied into a temporary
// first, so printing never changes a variable.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "codegen/c64.hpp"
#include "codegen/codegen.hpp"
#include "codegen/idioms.hpp"
#include "lexer.hpp"

namespace orvane::codegen {

using c64::kChrout;
using c64::kPlot;

void Codegen::print_newline() {
    em.ins(LDA_IMM, 0x0D);
    em.ins16(JSR, kChrout);
}

void Codegen::print_str_inline(std::string_view text) {
    for (char32_t c : decode_utf8(text)) {
        em.ins(LDA_IMM, ascii_to_petscii(c, lowercase));
        em.ins16(JSR, kChrout);
    }
}

namespace {

// Prints the text the pointer at `ptr` points at, up to its 0. With `pages` the pointer is moved
// on a page whenever the index wraps, so a text longer than one index byte reaches prints whole.
void print_str_via_ptr(Emitter& em, std::uint8_t ptr, bool pages = false) {
    const int loop = em.new_label(), done = em.new_label();
    em.ins(LDY_IMM, 0);
    em.bind(loop);
    em.ins(LDA_INDY, ptr);
    em.branch(BEQ, done);
    em.ins16(JSR, kChrout);
    em.ins(INY);
    if (pages) {
        em.branch(BNE, loop);
        em.ins(INC_ZP, zp_plus(ptr, 1));
    }
    em.jmp(loop);
    em.bind(done);
}

// A string variable's text may be longer than one index byte reaches (a literal used as a
// table): it prints through a copy of its pointer.
void print_string_variable(Emitter& em, ZeroPage& zp, std::uint8_t var) {
    const std::uint8_t p = zp.temp(2);
    em.ins(LDA_ZP, var);
    em.ins(STA_ZP, p);
    em.ins(LDA_ZP, zp_plus(var, 1));
    em.ins(STA_ZP, zp_plus(p, 1));
    print_str_via_ptr(em, p, true);
}

// Prints the digit in `digit` unless it is a zero while `leading` still says that no digit
// has been printed; once one is printed, `leading` is cleared.
void emit_digit_out(Emitter& em, std::uint8_t digit, std::uint8_t leading) {
    const int print = em.new_label(), skip = em.new_label(), next = em.new_label();
    em.ins(LDA_ZP, digit);
    em.branch(BNE, print);
    em.ins(LDA_ZP, leading);
    em.branch(BNE, skip);
    em.bind(print);
    em.ins(LDA_ZP, digit);
    em.ins(ORA_IMM, 0x30);
    em.ins16(JSR, kChrout);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, leading);
    em.jmp(next);
    em.bind(next);
    em.bind(skip);
}

// The digit of `value` for `divisor` counted into `digit`; `value` keeps the remainder.
void count_digit(Emitter& em, std::uint8_t value, std::uint8_t divisor, std::uint8_t digit) {
    const int loop = em.new_label(), done = em.new_label();
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, digit);
    em.bind(loop);
    em.ins(LDA_ZP, value);
    em.ins(CMP_IMM, divisor);
    em.branch(BCC, done);
    em.ins(SEC);
    em.ins(SBC_IMM, divisor);
    em.ins(STA_ZP, value);
    em.ins(INC_ZP, digit);
    em.jmp(loop);
    em.bind(done);
}
void print_digit_loop(Emitter& em, ZeroPage& zp, std::uint8_t value, std::uint8_t divisor,
                      std::uint8_t leading) {
    const std::uint8_t d = zp.temp();
    count_digit(em, value, divisor, d);
    emit_digit_out(em, d, leading);
}

void store_digit(Emitter& em, ZeroPage& zp, std::uint8_t value, std::uint8_t divisor,
                 std::uint16_t dest) {
    const std::uint8_t d = zp.temp();
    count_digit(em, value, divisor, d);
    em.ins(LDA_ZP, d);
    em.ins(ORA_IMM, 0x30);
    em.ins16(STA_ABS, dest);
}

void print_decimal(Emitter& em, ZeroPage& zp, std::uint8_t value) {
    const std::uint8_t t = zp.temp(2);
    em.ins(LDA_ZP, value);
    em.ins(STA_ZP, t);
    em.ins(LDA_IMM, 1);
    em.ins(STA_ZP, zp_plus(t, 1));
    print_digit_loop(em, zp, t, 100, zp_plus(t, 1));
    print_digit_loop(em, zp, t, 10, zp_plus(t, 1));
    em.ins(LDA_ZP, t);
    em.ins(ORA_IMM, 0x30);
    em.ins16(JSR, kChrout);
}

// With `zeros` all five digits print, leading zeros included (str$ of a word).
void print_decimal_word(Emitter& em, ZeroPage& zp, std::uint8_t value, bool zeros = false) {
    const std::uint8_t t = zp.temp(3);
    const std::uint8_t t_hi = zp_plus(t, 1), leading = zp_plus(t, 2);
    em.ins(LDA_ZP, value);
    em.ins(STA_ZP, t);
    em.ins(LDA_ZP, zp_plus(value, 1));
    em.ins(STA_ZP, t_hi);
    em.ins(LDA_IMM, zeros ? 0 : 1);
    em.ins(STA_ZP, leading);
    for (const std::uint16_t divisor : {10000, 1000, 100, 10}) {
        const std::uint8_t d = zp.temp();
        const int loop = em.new_label(), out = em.new_label();
        em.ins(LDA_IMM, 0);
        em.ins(STA_ZP, d);
        em.bind(loop);
        branch_if_word_below(em, t, divisor, out);
        subtract_word_const(em, t, divisor);
        em.ins(INC_ZP, d);
        em.jmp(loop);
        em.bind(out);
        emit_digit_out(em, d, leading);
    }
    em.ins(LDA_ZP, t);
    em.ins(ORA_IMM, 0x30);
    em.ins16(JSR, kChrout);
}

void print_fixed(Emitter& em, ZeroPage& zp, std::uint8_t value) {
    const std::uint8_t i = zp.temp();
    em.ins(LDA_ZP, zp_plus(value, 1));
    em.ins(STA_ZP, i);
    print_decimal(em, zp, i);
    em.ins(LDA_IMM, 0x2E);
    em.ins16(JSR, kChrout);
    // Fraction times 100 by shift and add: m+1/m+2 collect the product of m and m+3/m+4.
    const std::uint8_t m = zp.temp(5);
    em.ins(LDA_ZP, value);
    em.ins(STA_ZP, m);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, zp_plus(m, 1));
    em.ins(STA_ZP, zp_plus(m, 2));
    em.ins(LDA_IMM, 100);
    em.ins(STA_ZP, zp_plus(m, 3));
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, zp_plus(m, 4));
    em.ins(LDX_IMM, 8);
    const int loop = em.new_label(), shift = em.new_label();
    em.bind(loop);
    em.ins(LSR_ZP, m);
    em.branch(BCC, shift);
    em.ins(CLC);
    em.ins(LDA_ZP, zp_plus(m, 1));
    em.ins(ADC_ZP, zp_plus(m, 3));
    em.ins(STA_ZP, zp_plus(m, 1));
    em.ins(LDA_ZP, zp_plus(m, 2));
    em.ins(ADC_ZP, zp_plus(m, 4));
    em.ins(STA_ZP, zp_plus(m, 2));
    em.bind(shift);
    em.ins(ASL_ZP, zp_plus(m, 3));
    em.ins(ROL_ZP, zp_plus(m, 4));
    em.ins(DEX);
    em.branch(BNE, loop);
    // Both decimals of the hundredths in m+2, always printed.
    const std::uint8_t d = zp.temp();
    count_digit(em, zp_plus(m, 2), 10, d);
    em.ins(LDA_ZP, d);
    em.ins(ORA_IMM, 0x30);
    em.ins16(JSR, kChrout);
    em.ins(LDA_ZP, zp_plus(m, 2));
    em.ins(ORA_IMM, 0x30);
    em.ins16(JSR, kChrout);
}

}  // namespace

void Codegen::emit_int_to_str(std::uint8_t value, std::uint16_t dest) {
    const std::uint8_t t = zp.temp();
    em.ins(LDA_ZP, value);
    em.ins(STA_ZP, t);
    store_digit(em, zp, t, 100, dest);
    store_digit(em, zp, t, 10, static_cast<std::uint16_t>(dest + 1));
    em.ins(LDA_ZP, t);
    em.ins(ORA_IMM, 0x30);
    em.ins16(STA_ABS, static_cast<std::uint16_t>(dest + 2));
    em.ins(LDA_IMM, 0);
    em.ins16(STA_ABS, static_cast<std::uint16_t>(dest + 3));
}

namespace {

// Prints A spaces (none for 0); `done` is bound after the loop.
void emit_spaces(Emitter& em, int done) {
    em.branch(BEQ, done);
    em.ins(TAX);
    em.ins(LDA_IMM, 0x20);
    const int loop = em.new_label();
    em.bind(loop);
    em.ins16(JSR, kChrout);
    em.ins(DEX);
    em.branch(BNE, loop);
    em.bind(done);
}

}  // namespace

void Codegen::print_single_arg(const Expr& expr) {
    // A number that may need 16 bits: a word, not an 8.8 value.
    auto is_word_number = [&](const Expr& e) { return can_be_word_result(e) && !is_float_like(e); };
    auto general = [&] {
        if (is_float_like(expr)) {
            const std::uint8_t t = zp.temp(2);
            eval_expr_word(expr, t, zp_plus(t, 1));
            print_fixed(em, zp, t);
        } else if (can_be_word_result(expr)) {
            const std::uint8_t t = zp.temp(2);
            eval_expr_word(expr, t, zp_plus(t, 1));
            print_decimal_word(em, zp, t);
        } else {
            const std::uint8_t t = zp.temp();
            eval_expr(expr);
            em.ins(STA_ZP, t);
            print_decimal(em, zp, t);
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
            const auto slot = names.var_addr(e.name);
            if (!slot) return;
            switch (names.var_kind(e.name)) {
                case VarType::Kind::Str:
                    return print_string_variable(em, zp, *slot);
                case VarType::Kind::Float:
                    return print_fixed(em, zp, *slot);
                case VarType::Kind::Word:
                    return print_decimal_word(em, zp, *slot);
                default:
                    return print_decimal(em, zp, *slot);
            }
        } else if constexpr (std::is_same_v<T, ex::BinOp>) {
            if (e.op == BinOp::Add && (is_string_expr(*e.lhs) || is_string_expr(*e.rhs))) {
                print_single_arg(*e.lhs);
                print_single_arg(*e.rhs);
            } else {
                general();
            }
        } else if constexpr (std::is_same_v<T, ex::HexFmt> || std::is_same_v<T, ex::BinFmt>) {
            // A word prints all its digits, the high byte's first.
            const Routine routine = std::is_same_v<T, ex::HexFmt> ? Routine::Hex : Routine::Bin;
            if (is_word_number(*e.arg)) {
                const std::uint8_t t = zp.temp(2);
                emit_store_expr_u16(*e.arg, t);
                em.ins(LDA_ZP, zp_plus(t, 1));
                placed.call_routine(em, routine);
                em.ins(LDA_ZP, t);
            } else {
                eval_expr(*e.arg);
            }
            placed.call_routine(em, routine);
        } else if constexpr (std::is_same_v<T, ex::DecFmt>) {
            // The value (a byte, or a word with all its digits), the width, then as many
            // spaces as the width has places beyond the value's digits.
            const bool word = is_word_number(*e.value);
            const std::uint8_t t = zp.temp(3), width = zp_plus(t, 2);
            if (word) {
                emit_store_expr_u16(*e.value, t);
            } else {
                eval_expr(*e.value);
                em.ins(STA_ZP, t);
            }
            eval_expr(*e.width);
            em.ins(STA_ZP, width);
            const int pad = em.new_label();
            auto spaces_beyond = [&](int digits) {
                em.ins(LDA_ZP, width);
                em.ins(SEC);
                em.ins(SBC_IMM, static_cast<std::uint8_t>(digits));
            };
            const std::vector<std::pair<int, int>> steps =
                word ? std::vector<std::pair<int, int>>{{10000, 5}, {1000, 4}, {100, 3}, {10, 2}}
                     : std::vector<std::pair<int, int>>{{100, 3}, {10, 2}};
            if (!word) em.ins(LDA_ZP, t);
            for (const auto& [limit, digits] : steps) {
                const int below = em.new_label();
                if (word) {
                    branch_if_word_below(em, t, static_cast<std::uint16_t>(limit), below);
                } else {
                    em.ins(CMP_IMM, static_cast<std::uint8_t>(limit));
                    em.branch(BCC, below);
                }
                spaces_beyond(digits);
                em.jmp(pad);
                em.bind(below);
            }
            spaces_beyond(1);
            em.bind(pad);
            const int done = em.new_label();
            em.branch(BCC, done);
            emit_spaces(em, done);
            if (word)
                print_decimal_word(em, zp, t);
            else
                print_decimal(em, zp, t);
        } else if constexpr (std::is_same_v<T, ex::ChrStr>) {
            eval_expr(*e.arg);
            em.ins16(JSR, kChrout);
        } else if constexpr (std::is_same_v<T, ex::StrN>) {
            // A byte's text has three digits ("007"), a word's five ("01000").
            if (is_word_number(*e.arg)) {
                const std::uint8_t t = zp.temp(2);
                emit_store_expr_u16(*e.arg, t);
                return print_decimal_word(em, zp, t, true);
            }
            eval_expr(expr);
            if (zp.slots.strn_zp) print_str_via_ptr(em, *zp.slots.strn_zp);
        } else if constexpr (std::is_same_v<T, ex::Spc>) {
            eval_expr(*e.arg);
            emit_spaces(em, em.new_label());
        } else if constexpr (std::is_same_v<T, ex::Tab>) {
            const std::uint8_t t = zp.temp();
            em.ins(SEC);
            em.ins16(JSR, kPlot);
            em.ins(STX_ZP, t);
            eval_expr(*e.arg);
            em.ins(TAY);
            em.ins(LDX_ZP, t);
            em.ins(CLC);
            em.ins16(JSR, kPlot);
        } else {
            general();
        }
    });
}

void Codegen::emit_cls_fast() {
    for (const auto& [fill, base] :
         {std::pair{0x20, c64::kScreenRam}, std::pair{0x01, c64::kColorRam}}) {
        em.ins(LDA_IMM, static_cast<std::uint8_t>(fill));
        em.ins(LDX_IMM, 0);
        const int loop = em.new_label();
        em.bind(loop);
        for (const std::uint16_t offset : c64::kScreenLoopOffsets)
            em.ins16(STA_ABSX, static_cast<std::uint16_t>(base + offset));
        em.ins(INX);
        em.branch(BNE, loop);
    }
    em.ins16(JSR, c64::kHomeCursor);
}

}  // namespace orvane::codegen
