// Byte expressions: every expression compiles into inline code that leaves one unsigned byte
// in A; comparisons with a 16-bit operand and fixed-point integer parts go through the word
// evaluator. Branch displacements are computed from labels, never copied. eval_expr is one
// visit over the expression kinds, grouped by file (expr_kinds.hpp); this file has the
// values, arithmetic and comparisons.
#include <string_view>
#include <type_traits>

#include "codegen/expr_kinds.hpp"
#include "codegen/idioms.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

void eval_binop(Codegen& g, Emitter& em, ZeroPage& zp, const ex::BinOp& bin);
void eval_compare(Codegen& g, Emitter& em, ZeroPage& zp, const ex::BinOp& bin);

// A = A mod the nonzero byte at `divisor`: the divisor is taken away until the value goes below
// zero, then added back once. `loop` is the caller's own label, bound here at the loop's start.
void emit_byte_remainder(Emitter& em, int loop, std::uint8_t divisor) {
    em.bind(loop);
    em.ins(SEC);
    em.ins(SBC_ZP, divisor);
    em.branch(BCS, loop);
    em.ins(CLC);
    em.ins(ADC_ZP, divisor);
}

}  // namespace

bool Codegen::is_string_expr(const Expr& expr) const {
    if (expr.is<ex::StringLit>() || expr.is<ex::ChrStr>() || expr.is<ex::StrN>()) return true;
    if (const auto* v = expr.as<ex::Var>()) return names.var_kind(v->name) == VarType::Kind::Str;
    if (const auto* b = expr.as<ex::BinOp>())
        return b->op == BinOp::Add && (is_string_expr(*b->lhs) || is_string_expr(*b->rhs));
    return false;
}

void Codegen::eval_expr(const Expr& expr) {
    expr.visit(ExprKinds{*this});
}

void ValueExprs::operator()(const ex::Number& e) const {
    em.ins(LDA_IMM, lo(e.value));
}

void ValueExprs::operator()(const ex::FixedLit& e) const {
    em.ins(LDA_IMM, hi(e.value));
}

void ValueExprs::operator()(const ex::StringLit&) const {
    em.ins(LDA_IMM, 0);
}

void ValueExprs::operator()(const ex::Var& e) const {
    const auto v = names.var_addr(e.name);
    if (v)
        em.ins(LDA_ZP, *v);
    else
        em.ins(LDA_IMM, 0);
}

void ValueExprs::operator()(const ex::FixedToInt& e) const {
    const auto* var = e.arg->as<ex::Var>();
    if (var && names.var_kind(var->name) == VarType::Kind::Float) {
        const auto v = names.var_addr(var->name);
        if (v)
            em.ins(LDA_ZP, next(*v));
        else
            em.ins(LDA_IMM, 0);
        return;
    }
    const std::uint8_t t = zp.temp(2);
    g.eval_expr_word(*e.arg, t, next(t));
    em.ins(LDA_ZP, next(t));
}

void ValueExprs::operator()(const ex::BinOp& e) const {
    eval_binop(g, em, zp, e);
}

void ValueExprs::operator()(const ex::Not& e) const {
    g.eval_expr(*e.operand);
    const int one = em.new_label(), end = em.new_label();
    em.ins(CMP_IMM, 1);
    em.branch(BCS, one);
    em.ins(LDA_IMM, 1);
    em.jmp(end);
    em.bind(one);
    em.ins(LDA_IMM, 0);
    em.bind(end);
}

template <OneOf<ex::Rnd, ex::RndN> T>
void ValueExprs::operator()(const T& e) const {
    if (!g.rnd_seeded) {
        em.ins16(LDA_ABS, c64::kVicRaster);
        em.ins(STA_ZP, c64::kRandomSeed);
        g.rnd_seeded = true;
    }
    em.ins(LDA_ZP, c64::kRandomSeed);
    em.ins(ASL_A);
    em.ins(ASL_A);
    em.ins(CLC);
    em.ins(ADC_ZP, c64::kRandomSeed);
    em.ins(CLC);
    em.ins(ADC_IMM, 1);
    em.ins(STA_ZP, c64::kRandomSeed);
    em.ins16(EOR_ABS, c64::kVicRaster);
    if constexpr (std::is_same_v<T, ex::RndN>) {
        const std::uint8_t t1 = zp.temp();
        em.ins(STA_ZP, t1);
        const std::uint8_t t2 = zp.temp();
        g.eval_expr(*e.n);
        em.ins(STA_ZP, t2);
        // rnd(0) gives the plain random byte instead of looping for ever.
        const int loop = em.new_label(), zero = em.new_label(), end = em.new_label();
        em.ins(CMP_IMM, 0);
        em.branch(BEQ, zero);
        em.ins(LDA_ZP, t1);
        emit_byte_remainder(em, loop, t2);
        em.jmp(end);
        em.bind(zero);
        em.ins(LDA_ZP, t1);
        em.bind(end);
    }
}

void ValueExprs::operator()(const ex::Abs& e) const {
    g.eval_expr(*e.arg);
    const int end = em.new_label();
    em.ins(CMP_IMM, 0);  // flags from the value, not from the operand's last step
    em.branch(BPL, end);
    em.ins(EOR_IMM, 0xFF);
    em.ins(CLC);
    em.ins(ADC_IMM, 1);
    em.bind(end);
}

void ValueExprs::operator()(const ex::Sgn& e) const {
    g.eval_expr(*e.arg);
    const int zero = em.new_label(), pos = em.new_label(), end = em.new_label();
    em.ins(CMP_IMM, 0);  // N and Z of the value itself: 128-255 are negative
    em.branch(BEQ, zero);
    em.branch(BPL, pos);
    em.ins(LDA_IMM, 0xFF);
    em.jmp(end);
    em.bind(pos);
    em.ins(LDA_IMM, 1);
    em.jmp(end);
    em.bind(zero);
    em.ins(LDA_IMM, 0);
    em.bind(end);
}

template <OneOf<ex::Min, ex::Max> T>
void ValueExprs::operator()(const T& e) const {
    const std::uint8_t t = zp.temp();
    g.eval_expr(*e.second);
    em.ins(STA_ZP, t);
    g.eval_expr(*e.first);
    const int keep = em.new_label(), end = em.new_label();
    em.ins(CMP_ZP, t);
    em.branch(std::is_same_v<T, ex::Min> ? BCC : BCS, keep);
    em.ins(LDA_ZP, t);
    em.jmp(end);
    em.bind(keep);
    em.bind(end);
}

void ValueExprs::operator()(const ex::Clamp& e) const {
    const std::uint8_t t = zp.temp(2);
    g.eval_expr(*e.low);
    em.ins(STA_ZP, t);
    g.eval_expr(*e.high);
    em.ins(STA_ZP, next(t));
    g.eval_expr(*e.value);
    const int above = em.new_label(), below = em.new_label();
    em.ins(CMP_ZP, t);
    em.branch(BCS, above);
    em.ins(LDA_ZP, t);
    em.bind(above);
    em.ins(CMP_ZP, next(t));
    em.branch(BCC, below);
    em.ins(LDA_ZP, next(t));
    em.bind(below);
}

template <OneOf<ex::Sin, ex::Cos> T>
void ValueExprs::operator()(const T& e) const {
    g.eval_expr(*e.arg);
    if constexpr (std::is_same_v<T, ex::Cos>) {
        em.ins(CLC);
        em.ins(ADC_IMM, 0x40);
    }
    em.ins(TAX);
    placed.sin_refs.push_back(em.ins16_fixup(LDA_ABSX));
}

void ValueExprs::operator()(const ex::FnCall& e) const {
    g.emit_call(e.name, e.args, g.current_line(), true);
    if (names.fn_types.contains(e.name) && zp.slots.word_return_zp)
        em.ins(LDA_ZP, *zp.slots.word_return_zp);
}

namespace {

void eval_binop(Codegen& g, Emitter& em, ZeroPage& zp, const ex::BinOp& bin) {
    const bool compare = bin.op >= BinOp::Eq && bin.op <= BinOp::GtEq;
    if (!compare && (g.can_be_word_result(*bin.lhs) || g.can_be_word_result(*bin.rhs))) {
        // A 16-bit operand: the low byte of the 16-bit result.
        const std::uint8_t t = zp.temp(2);
        g.eval_word_binop(bin, t, next(t));
        em.ins(LDA_ZP, t);
        return;
    }
    switch (bin.op) {
        case BinOp::Eq:
        case BinOp::NotEq:
        case BinOp::Lt:
        case BinOp::Gt:
        case BinOp::LtEq:
        case BinOp::GtEq:
            return eval_compare(g, em, zp, bin);
        case BinOp::Shl:
        case BinOp::Shr: {
            const std::uint8_t t = zp.temp(2);
            g.eval_expr(*bin.lhs);
            em.ins(STA_ZP, t);
            g.eval_expr(*bin.rhs);
            const int loop = em.new_label(), done = em.new_label();
            em.ins(CMP_IMM, 0);  // the count's own flags decide, not its last computation step
            em.branch(BEQ, done);
            em.ins(STA_ZP, next(t));
            em.bind(loop);
            em.ins(bin.op == BinOp::Shl ? ASL_ZP : LSR_ZP, t);
            em.ins(DEC_ZP, next(t));
            em.branch(BNE, loop);
            em.bind(done);
            em.ins(LDA_ZP, t);
            return;
        }
        default:
            break;
    }
    const std::uint8_t t = zp.temp();
    g.eval_expr(*bin.lhs);
    em.ins(STA_ZP, t);
    g.eval_expr(*bin.rhs);
    switch (bin.op) {
        case BinOp::Add:
            em.ins(CLC);
            em.ins(ADC_ZP, t);
            break;
        case BinOp::Sub: {
            const std::uint8_t t2 = zp.temp();
            em.ins(STA_ZP, t2);
            em.ins(LDA_ZP, t);
            em.ins(SEC);
            em.ins(SBC_ZP, t2);
            break;
        }
        case BinOp::Mul: {
            const std::uint8_t t2 = zp.temp(2);
            em.ins(STA_ZP, t2);
            em.ins(LDA_IMM, 0);
            em.ins(STA_ZP, next(t2));
            const int loop = em.new_label();
            em.bind(loop);
            em.ins(LDA_ZP, next(t2));
            em.ins(CLC);
            em.ins(ADC_ZP, t);
            em.ins(STA_ZP, next(t2));
            em.ins(DEC_ZP, t2);
            em.branch(BNE, loop);
            em.ins(LDA_ZP, next(t2));
            break;
        }
        case BinOp::Div: {
            // A zero divisor gives 255 instead of subtracting for ever.
            const std::uint8_t t2 = zp.temp(2);
            const int go = em.new_label(), loop = em.new_label(), step = em.new_label(),
                      end = em.new_label(), out = em.new_label();
            em.ins(STA_ZP, t2);
            em.ins(CMP_IMM, 0);
            em.branch(BNE, go);
            em.ins(LDA_IMM, 0xFF);
            em.jmp(out);
            em.bind(go);
            em.ins(LDA_IMM, 0);
            em.ins(STA_ZP, next(t2));
            em.bind(loop);
            em.ins(LDA_ZP, t);
            em.ins(SEC);
            em.ins(SBC_ZP, t2);
            em.ins(STA_ZP, t);
            em.branch(BCS, step);
            em.jmp(end);
            em.bind(step);
            em.ins(INC_ZP, next(t2));
            em.jmp(loop);
            em.bind(end);
            em.ins(LDA_ZP, next(t2));
            em.bind(out);
            break;
        }
        case BinOp::Mod: {
            // A zero divisor leaves the dividend, as if nothing could be taken away.
            const std::uint8_t t2 = zp.temp();
            const int loop = em.new_label(), end = em.new_label();
            em.ins(STA_ZP, t2);
            em.ins(LDA_ZP, t);
            em.ins(LDX_ZP, t2);
            em.branch(BEQ, end);
            emit_byte_remainder(em, loop, t2);
            em.bind(end);
            break;
        }
        case BinOp::And:
            em.ins(AND_ZP, t);
            break;
        case BinOp::Or:
            em.ins(ORA_ZP, t);
            break;
        case BinOp::Xor:
            em.ins(EOR_ZP, t);
            break;
        default:
            break;
    }
}

// The comparison as it is written; the comparisons follow each other in BinOp from Eq on.
std::string_view comparison_text(BinOp o) {
    static constexpr std::string_view kTexts[] = {"==", "!=", "<", ">", "<=", ">="};
    return kTexts[static_cast<int>(o) - static_cast<int>(BinOp::Eq)];
}

void eval_compare(Codegen& g, Emitter& em, ZeroPage& zp, const ex::BinOp& bin) {
    const BinOp o = bin.op;
    // A string's value here would be its pointer's low byte, or 0 for a literal: the answer
    // would say nothing about the texts.
    if (g.is_string_expr(*bin.lhs) || g.is_string_expr(*bin.rhs))
        g.add_line_message(fmt(msg::kStringCompare, comparison_text(o)));
    if (g.can_be_word_result(*bin.lhs) || g.can_be_word_result(*bin.rhs)) {
        const std::uint8_t t = zp.temp(4);
        g.eval_expr_word(*bin.lhs, t, next(t));
        g.eval_expr_word(*bin.rhs, next(t, 2), next(t, 3));
        if (o == BinOp::Eq || o == BinOp::NotEq) {
            const int ne = em.new_label(), end = em.new_label();
            branch_if_words_differ(em, t, next(t, 2), ne);
            em.ins(LDA_IMM, o == BinOp::Eq ? 1 : 0);
            em.jmp(end);
            em.bind(ne);
            em.ins(LDA_IMM, o == BinOp::Eq ? 0 : 1);
            em.bind(end);
            return;
        }
        const bool swapped = o == BinOp::Gt || o == BinOp::LtEq;
        const std::uint8_t a = swapped ? next(t, 2) : t, b = swapped ? t : next(t, 2);
        compare_words(em, a, b);
        em.ins(LDA_IMM, 0);
        em.ins(ROL_A);
        if (o == BinOp::Lt || o == BinOp::Gt) em.ins(EOR_IMM, 1);
        return;
    }
    const std::uint8_t t = zp.temp();
    g.eval_expr(*bin.lhs);
    em.ins(STA_ZP, t);
    g.eval_expr(*bin.rhs);
    const std::uint8_t t2 = zp.temp();
    em.ins(STA_ZP, t2);
    em.ins(LDA_ZP, t);
    em.ins(CMP_ZP, t2);
    if (o == BinOp::Gt || o == BinOp::LtEq) {
        em.ins(LDA_ZP, t2);
        em.ins(CMP_ZP, t);
    }
    std::uint8_t test = BEQ;
    if (o == BinOp::NotEq)
        test = BNE;
    else if (o == BinOp::Lt || o == BinOp::Gt)
        test = BCC;
    else if (o == BinOp::GtEq || o == BinOp::LtEq)
        test = BCS;
    const int yes = em.new_label(), end = em.new_label();
    em.branch(test, yes);
    em.ins(LDA_IMM, 0);
    em.jmp(end);
    em.bind(yes);
    em.ins(LDA_IMM, 1);
    em.bind(end);
}

}  // namespace

}  // namespace orvane::codegen
