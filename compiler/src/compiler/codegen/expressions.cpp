// Byte expressions: every expression compiles into inline code that leaves one unsigned byte
// in A; comparisons with a 16-bit operand and fixed-point integer parts go through the word
// evaluator. Branch displacements are computed from labels, never copied. eval_expr is one
// visit over the expression kinds, grouped by file (expr_kinds.hpp); this file has the
// values, arithmetic and comparisons.
#include <type_traits>

#include "codegen/expr_kinds.hpp"
#include "codegen/idioms.hpp"

namespace orvane::codegen {

namespace {

void eval_binop(Codegen& g, const ex::BinOp& bin);
void eval_compare(Codegen& g, const ex::BinOp& bin);

}  // namespace

bool Codegen::is_string_expr(const Expr& expr) const {
    if (expr.is<ex::StringLit>() || expr.is<ex::ChrStr>() || expr.is<ex::StrN>()) return true;
    if (const auto* v = expr.as<ex::Var>()) return var_kind(v->name) == VarType::Kind::Str;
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
    eval_binop(g, e);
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
        em.bind(loop);
        em.ins(SEC);
        em.ins(SBC_ZP, t2);
        em.branch(BCS, loop);
        em.ins(CLC);
        em.ins(ADC_ZP, t2);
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

void eval_binop(Codegen& g, const ex::BinOp& bin) {
    const bool compare = bin.op >= BinOp::Eq && bin.op <= BinOp::GtEq;
    if (!compare && (g.can_be_word_result(*bin.lhs) || g.can_be_word_result(*bin.rhs))) {
        // A 16-bit operand: the low byte of the 16-bit result.
        const std::uint8_t t = g.temp(2);
        g.eval_word_binop(bin, t, next(t));
        g.ins(LDA_ZP, t);
        return;
    }
    switch (bin.op) {
        case BinOp::Eq:
        case BinOp::NotEq:
        case BinOp::Lt:
        case BinOp::Gt:
        case BinOp::LtEq:
        case BinOp::GtEq:
            return eval_compare(g, bin);
        case BinOp::Shl:
        case BinOp::Shr: {
            const std::uint8_t t = g.temp(2);
            g.eval_expr(*bin.lhs);
            g.ins(STA_ZP, t);
            g.eval_expr(*bin.rhs);
            const int loop = g.new_label(), done = g.new_label();
            g.ins(CMP_IMM, 0);  // the count's own flags decide, not its last computation step
            g.branch(BEQ, done);
            g.ins(STA_ZP, next(t));
            g.bind(loop);
            g.ins(bin.op == BinOp::Shl ? ASL_ZP : LSR_ZP, t);
            g.ins(DEC_ZP, next(t));
            g.branch(BNE, loop);
            g.bind(done);
            g.ins(LDA_ZP, t);
            return;
        }
        default:
            break;
    }
    const std::uint8_t t = g.temp();
    g.eval_expr(*bin.lhs);
    g.ins(STA_ZP, t);
    g.eval_expr(*bin.rhs);
    switch (bin.op) {
        case BinOp::Add:
            g.ins(CLC);
            g.ins(ADC_ZP, t);
            break;
        case BinOp::Sub: {
            const std::uint8_t t2 = g.temp();
            g.ins(STA_ZP, t2);
            g.ins(LDA_ZP, t);
            g.ins(SEC);
            g.ins(SBC_ZP, t2);
            break;
        }
        case BinOp::Mul: {
            const std::uint8_t t2 = g.temp(2);
            g.ins(STA_ZP, t2);
            g.ins(LDA_IMM, 0);
            g.ins(STA_ZP, next(t2));
            const int loop = g.new_label();
            g.bind(loop);
            g.ins(LDA_ZP, next(t2));
            g.ins(CLC);
            g.ins(ADC_ZP, t);
            g.ins(STA_ZP, next(t2));
            g.ins(DEC_ZP, t2);
            g.branch(BNE, loop);
            g.ins(LDA_ZP, next(t2));
            break;
        }
        case BinOp::Div: {
            // A zero divisor gives 255 instead of subtracting for ever.
            const std::uint8_t t2 = g.temp(2);
            const int go = g.new_label(), loop = g.new_label(), step = g.new_label(),
                      end = g.new_label(), out = g.new_label();
            g.ins(STA_ZP, t2);
            g.ins(CMP_IMM, 0);
            g.branch(BNE, go);
            g.ins(LDA_IMM, 0xFF);
            g.jmp(out);
            g.bind(go);
            g.ins(LDA_IMM, 0);
            g.ins(STA_ZP, next(t2));
            g.bind(loop);
            g.ins(LDA_ZP, t);
            g.ins(SEC);
            g.ins(SBC_ZP, t2);
            g.ins(STA_ZP, t);
            g.branch(BCS, step);
            g.jmp(end);
            g.bind(step);
            g.ins(INC_ZP, next(t2));
            g.jmp(loop);
            g.bind(end);
            g.ins(LDA_ZP, next(t2));
            g.bind(out);
            break;
        }
        case BinOp::Mod: {
            // A zero divisor leaves the dividend, as if nothing could be taken away.
            const std::uint8_t t2 = g.temp();
            const int loop = g.new_label(), end = g.new_label();
            g.ins(STA_ZP, t2);
            g.ins(LDA_ZP, t);
            g.ins(LDX_ZP, t2);
            g.branch(BEQ, end);
            g.bind(loop);
            g.ins(SEC);
            g.ins(SBC_ZP, t2);
            g.branch(BCS, loop);
            g.ins(CLC);
            g.ins(ADC_ZP, t2);
            g.bind(end);
            break;
        }
        case BinOp::And:
            g.ins(AND_ZP, t);
            break;
        case BinOp::Or:
            g.ins(ORA_ZP, t);
            break;
        case BinOp::Xor:
            g.ins(EOR_ZP, t);
            break;
        default:
            break;
    }
}

void eval_compare(Codegen& g, const ex::BinOp& bin) {
    const BinOp o = bin.op;
    if (g.can_be_word_result(*bin.lhs) || g.can_be_word_result(*bin.rhs)) {
        const std::uint8_t t = g.temp(4);
        g.eval_expr_word(*bin.lhs, t, next(t));
        g.eval_expr_word(*bin.rhs, next(t, 2), next(t, 3));
        if (o == BinOp::Eq || o == BinOp::NotEq) {
            const int ne = g.new_label(), end = g.new_label();
            branch_if_words_differ(g, t, next(t, 2), ne);
            g.ins(LDA_IMM, o == BinOp::Eq ? 1 : 0);
            g.jmp(end);
            g.bind(ne);
            g.ins(LDA_IMM, o == BinOp::Eq ? 0 : 1);
            g.bind(end);
            return;
        }
        const bool swapped = o == BinOp::Gt || o == BinOp::LtEq;
        const std::uint8_t a = swapped ? next(t, 2) : t, b = swapped ? t : next(t, 2);
        compare_words(g, a, b);
        g.ins(LDA_IMM, 0);
        g.ins(ROL_A);
        if (o == BinOp::Lt || o == BinOp::Gt) g.ins(EOR_IMM, 1);
        return;
    }
    const std::uint8_t t = g.temp();
    g.eval_expr(*bin.lhs);
    g.ins(STA_ZP, t);
    g.eval_expr(*bin.rhs);
    const std::uint8_t t2 = g.temp();
    g.ins(STA_ZP, t2);
    g.ins(LDA_ZP, t);
    g.ins(CMP_ZP, t2);
    if (o == BinOp::Gt || o == BinOp::LtEq) {
        g.ins(LDA_ZP, t2);
        g.ins(CMP_ZP, t);
    }
    std::uint8_t test = BEQ;
    if (o == BinOp::NotEq)
        test = BNE;
    else if (o == BinOp::Lt || o == BinOp::Gt)
        test = BCC;
    else if (o == BinOp::GtEq || o == BinOp::LtEq)
        test = BCS;
    const int yes = g.new_label(), end = g.new_label();
    g.branch(test, yes);
    g.ins(LDA_IMM, 0);
    g.jmp(end);
    g.bind(yes);
    g.ins(LDA_IMM, 1);
    g.bind(end);
}

}  // namespace

}  // namespace orvane::codegen
