// Word and 8.8 operators: 16-bit sums, products, exact quotients and remainders, shifts; and
// gen_word_assign, the short direct forms for a word destination (constants, word variables,
// a word variable with a constant, word or byte operand). gen_word_assign first matches the
// whole shape and only then emits, so a false answer appends nothing.
#include "codegen/codegen.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

// dest = l * r with 16 bits (mod 65536): r is shifted right, l left, until r has no bit left
// (16 rounds at most); 8 rounds when r is one byte.
void emit_mul16(Codegen& g, Emitter& em, ZeroPage& zp, const ex::BinOp& b, std::uint8_t dlo,
                std::uint8_t dhi) {
    const bool both_fixed = g.is_float_like(*b.lhs) && g.is_float_like(*b.rhs);
    // A byte factor only where its byte value is its whole value: a variable or a constant.
    const bool byte_r =
        !g.can_be_word_result(*b.rhs) && (b.rhs->is<ex::Var>() || b.rhs->is<ex::Number>());
    if (both_fixed) {
        // 8.8 x 8.8: a 24-bit multiplicand and product; bytes 1 and 2 are the 8.8 result.
        const std::uint8_t t = zp.temp(8);
        g.eval_expr_word(*b.lhs, t, next(t));
        g.eval_expr_word(*b.rhs, next(t, 3), next(t, 4));
        em.ins(LDA_IMM, 0);
        for (int k : {2, 5, 6, 7}) em.ins(STA_ZP, next(t, k));
        em.ins(LDX_IMM, 16);
        const int loop = em.new_label(), skip = em.new_label();
        em.bind(loop);
        em.ins(LSR_ZP, next(t, 4));
        em.ins(ROR_ZP, next(t, 3));
        em.branch(BCC, skip);
        em.ins(CLC);
        for (int k = 0; k < 3; ++k) {
            em.ins(LDA_ZP, next(t, 5 + k));
            em.ins(ADC_ZP, next(t, k));
            em.ins(STA_ZP, next(t, 5 + k));
        }
        em.bind(skip);
        em.ins(ASL_ZP, t);
        em.ins(ROL_ZP, next(t));
        em.ins(ROL_ZP, next(t, 2));
        em.ins(DEX);
        em.branch(BNE, loop);
        em.ins(LDA_ZP, next(t, 6));
        em.ins(STA_ZP, dlo);
        em.ins(LDA_ZP, next(t, 7));
        em.ins(STA_ZP, dhi);
        return;
    }
    if ((g.is_float_like(*b.lhs) && g.can_be_word_result(*b.rhs) && !g.is_float_like(*b.rhs)) ||
        (g.is_float_like(*b.rhs) && g.can_be_word_result(*b.lhs) && !g.is_float_like(*b.lhs)))
        g.add_line_message(msg::kFixedTimesWord);
    const std::uint8_t t = zp.temp(4);
    g.eval_expr_word(*b.lhs, t, next(t));
    if (byte_r) {
        g.eval_expr(*b.rhs);
        em.ins(STA_ZP, next(t, 2));
    } else {
        g.eval_expr_word(*b.rhs, next(t, 2), next(t, 3));
    }
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, dlo);
    em.ins(STA_ZP, dhi);
    // The byte factor runs its eight rounds; the 16-bit one ends as soon as no bit of it is
    // left, so a factor below 256 takes at most eight rounds too.
    if (byte_r) em.ins(LDX_IMM, 8);
    const int loop = em.new_label(), skip = em.new_label();
    em.bind(loop);
    if (byte_r) {
        em.ins(LSR_ZP, next(t, 2));
    } else {
        em.ins(LSR_ZP, next(t, 3));
        em.ins(ROR_ZP, next(t, 2));
    }
    em.branch(BCC, skip);
    em.ins(CLC);
    em.ins(LDA_ZP, dlo);
    em.ins(ADC_ZP, t);
    em.ins(STA_ZP, dlo);
    em.ins(LDA_ZP, dhi);
    em.ins(ADC_ZP, next(t));
    em.ins(STA_ZP, dhi);
    em.bind(skip);
    em.ins(ASL_ZP, t);
    em.ins(ROL_ZP, next(t));
    if (byte_r) {
        em.ins(DEX);
    } else {
        em.ins(LDA_ZP, next(t, 2));
        em.ins(ORA_ZP, next(t, 3));
    }
    em.branch(BNE, loop);
}

// dest = l / r or l mod r, 16 by 16 bits, restoring: exact for every divisor; a divisor of 0
// gives the quotient $FFFF and the remainder l.
void emit_divmod16(Codegen& g, Emitter& em, ZeroPage& zp, const ex::BinOp& b, std::uint8_t dlo,
                   std::uint8_t dhi) {
    if (g.is_float_like(*b.rhs) || (b.op == BinOp::Mod && g.is_float_like(*b.lhs)))
        g.add_line_message(msg::kFixedDivision);
    const std::uint8_t t = zp.temp(6);
    g.eval_expr_word(*b.lhs, t, next(t));
    g.eval_expr_word(*b.rhs, next(t, 4), next(t, 5));
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, next(t, 2));
    em.ins(STA_ZP, next(t, 3));
    em.ins(LDX_IMM, 16);
    const int loop = em.new_label(), skip = em.new_label();
    em.bind(loop);
    em.ins(ASL_ZP, t);
    em.ins(ROL_ZP, next(t));
    em.ins(ROL_ZP, next(t, 2));
    em.ins(ROL_ZP, next(t, 3));
    em.ins(SEC);
    em.ins(LDA_ZP, next(t, 2));
    em.ins(SBC_ZP, next(t, 4));
    em.ins(TAY);
    em.ins(LDA_ZP, next(t, 3));
    em.ins(SBC_ZP, next(t, 5));
    em.branch(BCC, skip);
    em.ins(STA_ZP, next(t, 3));
    em.ins(STY_ZP, next(t, 2));
    em.ins(INC_ZP, t);
    em.bind(skip);
    em.ins(DEX);
    em.branch(BNE, loop);
    const int from = b.op == BinOp::Div ? 0 : 2;
    em.ins(LDA_ZP, next(t, from));
    em.ins(STA_ZP, dlo);
    em.ins(LDA_ZP, next(t, from + 1));
    em.ins(STA_ZP, dhi);
}

// A constant count shifts min(n, 15) times; a variable count is a byte, 0 shifts nothing.
void emit_shift16(Codegen& g, Emitter& em, ZeroPage& zp, bool left, const Expr& count,
                  std::uint8_t dlo, std::uint8_t dhi) {
    auto one = [&] {
        if (left) {
            em.ins(ASL_ZP, dlo);
            em.ins(ROL_ZP, dhi);
        } else {
            em.ins(LSR_ZP, dhi);
            em.ins(ROR_ZP, dlo);
        }
    };
    if (const auto* n = count.as<ex::Number>()) {
        const int times = std::min(static_cast<int>(static_cast<std::uint16_t>(n->value)), 15);
        for (int i = 0; i < times; ++i) one();
        return;
    }
    const std::uint8_t t = zp.temp();
    g.eval_expr(count);
    const int loop = em.new_label(), done = em.new_label();
    em.ins(CMP_IMM, 0);
    em.branch(BEQ, done);
    em.ins(STA_ZP, t);
    em.bind(loop);
    one();
    em.ins(DEC_ZP, t);
    em.branch(BNE, loop);
    em.bind(done);
}

}  // namespace

bool Codegen::eval_word_binop(const ex::BinOp& b, std::uint8_t dlo, std::uint8_t dhi) {
    std::uint8_t opcode = 0;
    switch (b.op) {
        case BinOp::Add:
            opcode = ADC_ZP;
            break;
        case BinOp::Sub:
            opcode = SBC_ZP;
            break;
        case BinOp::And:
            opcode = AND_ZP;
            break;
        case BinOp::Or:
            opcode = ORA_ZP;
            break;
        case BinOp::Xor:
            opcode = EOR_ZP;
            break;
        case BinOp::Mul:
            emit_mul16(*this, em, zp, b, dlo, dhi);
            return true;
        case BinOp::Div:
        case BinOp::Mod:
            emit_divmod16(*this, em, zp, b, dlo, dhi);
            return true;
        case BinOp::Shl:
        case BinOp::Shr:
            eval_expr_word(*b.lhs, dlo, dhi);
            emit_shift16(*this, em, zp, b.op == BinOp::Shl, *b.rhs, dlo, dhi);
            return true;
        default:
            return false;
    }
    // The left operand goes to temporaries first, so the right one may read the destination.
    const std::uint8_t t = zp.temp(2);
    eval_expr_word(*b.lhs, t, next(t));
    eval_expr_word(*b.rhs, dlo, dhi);
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t d = k ? dhi : dlo;
        if (k == 0 && b.op == BinOp::Add) em.ins(CLC);
        if (k == 0 && b.op == BinOp::Sub) em.ins(SEC);
        em.ins(LDA_ZP, next(t, k));
        em.ins(opcode, d);
        em.ins(STA_ZP, d);
    }
    return true;
}

namespace {

enum class Operand : std::uint8_t { None, Constant, WordVar, Byte };

}  // namespace

bool Codegen::gen_word_assign(std::uint8_t d, const Expr& expr) {
    auto word_var = [&](const Expr& e) -> std::optional<std::uint8_t> {
        const auto* v = e.as<ex::Var>();
        if (!v || names.var_kind(v->name) != VarType::Kind::Word) return std::nullopt;
        return names.var_addr(v->name);
    };
    if (const auto* n = expr.as<ex::Number>()) {
        emit_word_const(n->value, d, next(d));
        return true;
    }
    if (const auto* f = expr.as<ex::FixedLit>()) {
        emit_word_const(f->value, d, next(d));
        return true;
    }
    if (const auto* v = expr.as<ex::Var>()) {
        const auto kind = names.var_kind(v->name);
        const auto a = names.var_addr(v->name);
        if ((kind != VarType::Kind::Word && kind != VarType::Kind::Float) || !a) return false;
        eval_expr_word(expr, d, next(d));
        return true;
    }
    const auto* b = expr.as<ex::BinOp>();
    if (!b) return emit_word_read(expr, d, next(d));
    const bool commutes =
        b->op == BinOp::Add || b->op == BinOp::And || b->op == BinOp::Or || b->op == BinOp::Xor;
    if (!commutes && b->op != BinOp::Sub) return false;
    const Expr* left = &*b->lhs;
    const Expr* right = &*b->rhs;
    if (!word_var(*left)) {
        if (!commutes || !word_var(*right)) return false;
        std::swap(left, right);
    }
    const std::uint8_t l = *word_var(*left);
    Operand kind = Operand::Byte;
    if (right->is<ex::Number>()) {
        kind = Operand::Constant;
    } else if (word_var(*right)) {
        kind = Operand::WordVar;
    } else if (can_be_word_result(*right) || is_float_like(*right) || right->is<ex::BinOp>()) {
        return false;  // an operand that may need 16 bits: the word evaluator's business
    }
    std::uint8_t r = 0;
    int n = 0;
    if (kind == Operand::Byte) {
        eval_expr(*right);
        r = zp.temp();
        em.ins(STA_ZP, r);
    } else if (kind == Operand::WordVar) {
        r = *word_var(*right);
    } else {
        n = right->as<ex::Number>()->value;
    }
    std::uint8_t opcode_zp = ADC_ZP, opcode_imm = ADC_IMM;
    switch (b->op) {
        case BinOp::Sub:
            opcode_zp = SBC_ZP;
            opcode_imm = SBC_IMM;
            break;
        case BinOp::And:
            opcode_zp = AND_ZP;
            opcode_imm = AND_IMM;
            break;
        case BinOp::Or:
            opcode_zp = ORA_ZP;
            opcode_imm = ORA_IMM;
            break;
        case BinOp::Xor:
            opcode_zp = EOR_ZP;
            opcode_imm = EOR_IMM;
            break;
        default:
            break;
    }
    if (b->op == BinOp::Add) em.ins(CLC);
    if (b->op == BinOp::Sub) em.ins(SEC);
    // Low byte, then high byte; a byte operand's high byte is 0.
    em.ins(LDA_ZP, l);
    if (kind == Operand::Constant)
        em.ins(opcode_imm, lo(n));
    else
        em.ins(opcode_zp, r);
    em.ins(STA_ZP, d);
    if (kind == Operand::Byte && b->op == BinOp::And) {
        em.ins(LDA_IMM, 0);
    } else {
        em.ins(LDA_ZP, next(l));
        if (kind == Operand::Constant)
            em.ins(opcode_imm, hi(n));
        else if (kind == Operand::WordVar)
            em.ins(opcode_zp, next(r));
        else if (b->op == BinOp::Add || b->op == BinOp::Sub)
            em.ins(opcode_imm, 0);
    }
    em.ins(STA_ZP, next(d));
    return true;
}

void Codegen::emit_store_expr_u16(const Expr& expr, std::uint8_t z) {
    if (!gen_word_assign(z, expr)) eval_expr_word(expr, z, next(z));
}

void Codegen::emit_store_expr_u8(const Expr& expr, std::uint8_t z) {
    eval_expr(expr);
    em.ins(STA_ZP, z);
}

}  // namespace orvane::codegen
