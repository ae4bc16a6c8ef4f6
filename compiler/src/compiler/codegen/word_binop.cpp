// Word and 8.8 operators: 16-bit sums, products, exact quotients and remainders, shifts; and
// gen_word_assign, the short direct forms for a word destination (constants, word variables,
// a word variable with a constant, word or byte operand). gen_word_assign first matches the
// whole shape and only then emits, so a false answer appends nothing.
#include "codegen/expr_kinds.hpp"

namespace orvane::codegen {

namespace {}  // namespace

// dest = l * r with 16 bits (mod 65536): r is shifted right, l left, until r has no bit left
// (16 rounds at most); 8 rounds when r is one byte.
void Codegen::emit_mul16(const ex::BinOp& b, std::uint8_t dlo, std::uint8_t dhi) {
    const bool both_fixed = is_float_like(*b.lhs) && is_float_like(*b.rhs);
    // A byte factor only where its byte value is its whole value: a variable or a constant.
    const bool byte_r =
        !can_be_word_result(*b.rhs) && (b.rhs->is<ex::Var>() || b.rhs->is<ex::Number>());
    if (both_fixed) {
        // 8.8 x 8.8: a 24-bit multiplicand and product; bytes 1 and 2 are the 8.8 result.
        const std::uint8_t t = temp(8);
        eval_expr_word(*b.lhs, t, next(t));
        eval_expr_word(*b.rhs, next(t, 3), next(t, 4));
        ins(LDA_IMM, 0);
        for (int k : {2, 5, 6, 7}) ins(STA_ZP, next(t, k));
        ins(LDX_IMM, 16);
        const int loop = new_label(), skip = new_label();
        bind(loop);
        ins(LSR_ZP, next(t, 4));
        ins(ROR_ZP, next(t, 3));
        branch(BCC, skip);
        ins(CLC);
        for (int k = 0; k < 3; ++k) {
            ins(LDA_ZP, next(t, 5 + k));
            ins(ADC_ZP, next(t, k));
            ins(STA_ZP, next(t, 5 + k));
        }
        bind(skip);
        ins(ASL_ZP, t);
        ins(ROL_ZP, next(t));
        ins(ROL_ZP, next(t, 2));
        ins(DEX);
        branch(BNE, loop);
        ins(LDA_ZP, next(t, 6));
        ins(STA_ZP, dlo);
        ins(LDA_ZP, next(t, 7));
        ins(STA_ZP, dhi);
        return;
    }
    if ((is_float_like(*b.lhs) && can_be_word_result(*b.rhs) && !is_float_like(*b.rhs)) ||
        (is_float_like(*b.rhs) && can_be_word_result(*b.lhs) && !is_float_like(*b.lhs)))
        add_line_message(msg::kFixedTimesWord);
    const std::uint8_t t = temp(4);
    eval_expr_word(*b.lhs, t, next(t));
    if (byte_r) {
        eval_expr(*b.rhs);
        ins(STA_ZP, next(t, 2));
    } else {
        eval_expr_word(*b.rhs, next(t, 2), next(t, 3));
    }
    ins(LDA_IMM, 0);
    ins(STA_ZP, dlo);
    ins(STA_ZP, dhi);
    // The byte factor runs its eight rounds; the 16-bit one ends as soon as no bit of it is
    // left, so a factor below 256 takes at most eight rounds too.
    if (byte_r) ins(LDX_IMM, 8);
    const int loop = new_label(), skip = new_label();
    bind(loop);
    if (byte_r) {
        ins(LSR_ZP, next(t, 2));
    } else {
        ins(LSR_ZP, next(t, 3));
        ins(ROR_ZP, next(t, 2));
    }
    branch(BCC, skip);
    ins(CLC);
    ins(LDA_ZP, dlo);
    ins(ADC_ZP, t);
    ins(STA_ZP, dlo);
    ins(LDA_ZP, dhi);
    ins(ADC_ZP, next(t));
    ins(STA_ZP, dhi);
    bind(skip);
    ins(ASL_ZP, t);
    ins(ROL_ZP, next(t));
    if (byte_r) {
        ins(DEX);
    } else {
        ins(LDA_ZP, next(t, 2));
        ins(ORA_ZP, next(t, 3));
    }
    branch(BNE, loop);
}

// dest = l / r or l mod r, 16 by 16 bits, restoring: exact for every divisor; a divisor of 0
// gives the quotient $FFFF and the remainder l.
void Codegen::emit_divmod16(const ex::BinOp& b, std::uint8_t dlo, std::uint8_t dhi) {
    if (is_float_like(*b.rhs) || (b.op == BinOp::Mod && is_float_like(*b.lhs)))
        add_line_message(msg::kFixedDivision);
    const std::uint8_t t = temp(6);
    eval_expr_word(*b.lhs, t, next(t));
    eval_expr_word(*b.rhs, next(t, 4), next(t, 5));
    ins(LDA_IMM, 0);
    ins(STA_ZP, next(t, 2));
    ins(STA_ZP, next(t, 3));
    ins(LDX_IMM, 16);
    const int loop = new_label(), skip = new_label();
    bind(loop);
    ins(ASL_ZP, t);
    ins(ROL_ZP, next(t));
    ins(ROL_ZP, next(t, 2));
    ins(ROL_ZP, next(t, 3));
    ins(SEC);
    ins(LDA_ZP, next(t, 2));
    ins(SBC_ZP, next(t, 4));
    ins(TAY);
    ins(LDA_ZP, next(t, 3));
    ins(SBC_ZP, next(t, 5));
    branch(BCC, skip);
    ins(STA_ZP, next(t, 3));
    ins(op("STY", Mode::Zp), next(t, 2));
    ins(INC_ZP, t);
    bind(skip);
    ins(DEX);
    branch(BNE, loop);
    const int from = b.op == BinOp::Div ? 0 : 2;
    ins(LDA_ZP, next(t, from));
    ins(STA_ZP, dlo);
    ins(LDA_ZP, next(t, from + 1));
    ins(STA_ZP, dhi);
}

// A constant count shifts min(n, 15) times; a variable count is a byte, 0 shifts nothing.
void Codegen::emit_shift16(bool left, const Expr& count, std::uint8_t dlo, std::uint8_t dhi) {
    auto one = [&] {
        if (left) {
            ins(ASL_ZP, dlo);
            ins(ROL_ZP, dhi);
        } else {
            ins(LSR_ZP, dhi);
            ins(ROR_ZP, dlo);
        }
    };
    if (const auto* n = count.as<ex::Number>()) {
        const int times = std::min(static_cast<int>(static_cast<std::uint16_t>(n->value)), 15);
        for (int i = 0; i < times; ++i) one();
        return;
    }
    const std::uint8_t t = temp();
    eval_expr(count);
    const int loop = new_label(), done = new_label();
    ins(CMP_IMM, 0);
    branch(BEQ, done);
    ins(STA_ZP, t);
    bind(loop);
    one();
    ins(DEC_ZP, t);
    branch(BNE, loop);
    bind(done);
}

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
            emit_mul16(b, dlo, dhi);
            return true;
        case BinOp::Div:
        case BinOp::Mod:
            emit_divmod16(b, dlo, dhi);
            return true;
        case BinOp::Shl:
        case BinOp::Shr:
            eval_expr_word(*b.lhs, dlo, dhi);
            emit_shift16(b.op == BinOp::Shl, *b.rhs, dlo, dhi);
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
            opcode_imm = op("SBC", Mode::Imm);
            break;
        case BinOp::And:
            opcode_zp = AND_ZP;
            opcode_imm = AND_IMM;
            break;
        case BinOp::Or:
            opcode_zp = ORA_ZP;
            opcode_imm = op("ORA", Mode::Imm);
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
