// Word and 8.8 operators: 16-bit sums, products, exact quotients and remainders, shifts; and
// gen_word_assign, the short direct forms for a word destination (constants, word variables,
// a word variable with a constant, word or byte operand). gen_word_assign first matches the
// whole shape and only then emits, so a false answer appends nothing.
#include "codegen/expr_kinds.hpp"

namespace orvane::codegen {

namespace {

// dest = l * r with 16 bits (mod 65536): r is shifted right, l left, until r has no bit left
// (16 rounds at most); 8 rounds when r is one byte.
void emit_mul16(Codegen& g, const ex::BinOp& b, std::uint8_t dlo, std::uint8_t dhi) {
    const bool both_fixed = g.is_float_like(*b.lhs) && g.is_float_like(*b.rhs);
    // A byte factor only where its byte value is its whole value: a variable or a constant.
    const bool byte_r =
        !g.can_be_word_result(*b.rhs) && (b.rhs->is<ex::Var>() || b.rhs->is<ex::Number>());
    if (both_fixed) {
        // 8.8 x 8.8: a 24-bit multiplicand and product; bytes 1 and 2 are the 8.8 result.
        const std::uint8_t t = g.temp(8);
        g.eval_expr_word(*b.lhs, t, next(t));
        g.eval_expr_word(*b.rhs, next(t, 3), next(t, 4));
        g.ins(LDA_IMM, 0);
        for (int k : {2, 5, 6, 7}) g.ins(STA_ZP, next(t, k));
        g.ins(LDX_IMM, 16);
        const int loop = g.new_label(), skip = g.new_label();
        g.bind(loop);
        g.ins(LSR_ZP, next(t, 4));
        g.ins(ROR_ZP, next(t, 3));
        g.branch(BCC, skip);
        g.ins(CLC);
        for (int k = 0; k < 3; ++k) {
            g.ins(LDA_ZP, next(t, 5 + k));
            g.ins(ADC_ZP, next(t, k));
            g.ins(STA_ZP, next(t, 5 + k));
        }
        g.bind(skip);
        g.ins(ASL_ZP, t);
        g.ins(ROL_ZP, next(t));
        g.ins(ROL_ZP, next(t, 2));
        g.ins(DEX);
        g.branch(BNE, loop);
        g.ins(LDA_ZP, next(t, 6));
        g.ins(STA_ZP, dlo);
        g.ins(LDA_ZP, next(t, 7));
        g.ins(STA_ZP, dhi);
        return;
    }
    if ((g.is_float_like(*b.lhs) && g.can_be_word_result(*b.rhs) && !g.is_float_like(*b.rhs)) ||
        (g.is_float_like(*b.rhs) && g.can_be_word_result(*b.lhs) && !g.is_float_like(*b.lhs)))
        g.add_line_message(msg::kFixedTimesWord);
    const std::uint8_t t = g.temp(4);
    g.eval_expr_word(*b.lhs, t, next(t));
    if (byte_r) {
        g.eval_expr(*b.rhs);
        g.ins(STA_ZP, next(t, 2));
    } else {
        g.eval_expr_word(*b.rhs, next(t, 2), next(t, 3));
    }
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, dlo);
    g.ins(STA_ZP, dhi);
    // The byte factor runs its eight rounds; the 16-bit one ends as soon as no bit of it is
    // left, so a factor below 256 takes at most eight rounds too.
    if (byte_r) g.ins(LDX_IMM, 8);
    const int loop = g.new_label(), skip = g.new_label();
    g.bind(loop);
    if (byte_r) {
        g.ins(LSR_ZP, next(t, 2));
    } else {
        g.ins(LSR_ZP, next(t, 3));
        g.ins(ROR_ZP, next(t, 2));
    }
    g.branch(BCC, skip);
    g.ins(CLC);
    g.ins(LDA_ZP, dlo);
    g.ins(ADC_ZP, t);
    g.ins(STA_ZP, dlo);
    g.ins(LDA_ZP, dhi);
    g.ins(ADC_ZP, next(t));
    g.ins(STA_ZP, dhi);
    g.bind(skip);
    g.ins(ASL_ZP, t);
    g.ins(ROL_ZP, next(t));
    if (byte_r) {
        g.ins(DEX);
    } else {
        g.ins(LDA_ZP, next(t, 2));
        g.ins(ORA_ZP, next(t, 3));
    }
    g.branch(BNE, loop);
}

// dest = l / r or l mod r, 16 by 16 bits, restoring: exact for every divisor; a divisor of 0
// gives the quotient $FFFF and the remainder l.
void emit_divmod16(Codegen& g, const ex::BinOp& b, std::uint8_t dlo, std::uint8_t dhi) {
    if (g.is_float_like(*b.rhs) || (b.op == BinOp::Mod && g.is_float_like(*b.lhs)))
        g.add_line_message(msg::kFixedDivision);
    const std::uint8_t t = g.temp(6);
    g.eval_expr_word(*b.lhs, t, next(t));
    g.eval_expr_word(*b.rhs, next(t, 4), next(t, 5));
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, next(t, 2));
    g.ins(STA_ZP, next(t, 3));
    g.ins(LDX_IMM, 16);
    const int loop = g.new_label(), skip = g.new_label();
    g.bind(loop);
    g.ins(ASL_ZP, t);
    g.ins(ROL_ZP, next(t));
    g.ins(ROL_ZP, next(t, 2));
    g.ins(ROL_ZP, next(t, 3));
    g.ins(SEC);
    g.ins(LDA_ZP, next(t, 2));
    g.ins(SBC_ZP, next(t, 4));
    g.ins(TAY);
    g.ins(LDA_ZP, next(t, 3));
    g.ins(SBC_ZP, next(t, 5));
    g.branch(BCC, skip);
    g.ins(STA_ZP, next(t, 3));
    g.ins(STY_ZP, next(t, 2));
    g.ins(INC_ZP, t);
    g.bind(skip);
    g.ins(DEX);
    g.branch(BNE, loop);
    const int from = b.op == BinOp::Div ? 0 : 2;
    g.ins(LDA_ZP, next(t, from));
    g.ins(STA_ZP, dlo);
    g.ins(LDA_ZP, next(t, from + 1));
    g.ins(STA_ZP, dhi);
}

// A constant count shifts min(n, 15) times; a variable count is a byte, 0 shifts nothing.
void emit_shift16(Codegen& g, bool left, const Expr& count, std::uint8_t dlo, std::uint8_t dhi) {
    auto one = [&] {
        if (left) {
            g.ins(ASL_ZP, dlo);
            g.ins(ROL_ZP, dhi);
        } else {
            g.ins(LSR_ZP, dhi);
            g.ins(ROR_ZP, dlo);
        }
    };
    if (const auto* n = count.as<ex::Number>()) {
        const int times = std::min(static_cast<int>(static_cast<std::uint16_t>(n->value)), 15);
        for (int i = 0; i < times; ++i) one();
        return;
    }
    const std::uint8_t t = g.temp();
    g.eval_expr(count);
    const int loop = g.new_label(), done = g.new_label();
    g.ins(CMP_IMM, 0);
    g.branch(BEQ, done);
    g.ins(STA_ZP, t);
    g.bind(loop);
    one();
    g.ins(DEC_ZP, t);
    g.branch(BNE, loop);
    g.bind(done);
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
            emit_mul16(*this, b, dlo, dhi);
            return true;
        case BinOp::Div:
        case BinOp::Mod:
            emit_divmod16(*this, b, dlo, dhi);
            return true;
        case BinOp::Shl:
        case BinOp::Shr:
            eval_expr_word(*b.lhs, dlo, dhi);
            emit_shift16(*this, b.op == BinOp::Shl, *b.rhs, dlo, dhi);
            return true;
        default:
            return false;
    }
    // The left operand goes to temporaries first, so the right one may read the destination.
    const std::uint8_t t = temp(2);
    eval_expr_word(*b.lhs, t, next(t));
    eval_expr_word(*b.rhs, dlo, dhi);
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t d = k ? dhi : dlo;
        if (k == 0 && b.op == BinOp::Add) ins(CLC);
        if (k == 0 && b.op == BinOp::Sub) ins(SEC);
        ins(LDA_ZP, next(t, k));
        ins(opcode, d);
        ins(STA_ZP, d);
    }
    return true;
}

namespace {

enum class Operand : std::uint8_t { None, Constant, WordVar, Byte };

}  // namespace

bool Codegen::gen_word_assign(std::uint8_t d, const Expr& expr) {
    auto word_var = [&](const Expr& e) -> std::optional<std::uint8_t> {
        const auto* v = e.as<ex::Var>();
        if (!v || var_kind(v->name) != VarType::Kind::Word) return std::nullopt;
        return var_addr(v->name);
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
        const auto kind = var_kind(v->name);
        const auto a = var_addr(v->name);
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
        r = temp();
        ins(STA_ZP, r);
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
    if (b->op == BinOp::Add) ins(CLC);
    if (b->op == BinOp::Sub) ins(SEC);
    // Low byte, then high byte; a byte operand's high byte is 0.
    ins(LDA_ZP, l);
    if (kind == Operand::Constant)
        ins(opcode_imm, lo(n));
    else
        ins(opcode_zp, r);
    ins(STA_ZP, d);
    if (kind == Operand::Byte && b->op == BinOp::And) {
        ins(LDA_IMM, 0);
    } else {
        ins(LDA_ZP, next(l));
        if (kind == Operand::Constant)
            ins(opcode_imm, hi(n));
        else if (kind == Operand::WordVar)
            ins(opcode_zp, next(r));
        else if (b->op == BinOp::Add || b->op == BinOp::Sub)
            ins(opcode_imm, 0);
    }
    ins(STA_ZP, next(d));
    return true;
}

void Codegen::emit_store_expr_u16(const Expr& expr, std::uint8_t z) {
    if (!gen_word_assign(z, expr)) eval_expr_word(expr, z, next(z));
}

void Codegen::emit_store_expr_u8(const Expr& expr, std::uint8_t z) {
    eval_expr(expr);
    ins(STA_ZP, z);
}

}  // namespace orvane::codegen
