// Byte expressions: every expression compiles into inline code that leaves one unsigned byte
// in A; comparisons with a 16-bit operand and fixed-point integer parts go through the word
// evaluator. Branch displacements are computed from labels, never copied.
#include <cctype>
#include <string>
#include <type_traits>

#include "codegen/codegen.hpp"

namespace orvane::codegen {

namespace {

constexpr std::uint8_t ADC_IMM = op("ADC", Mode::Imm), ADC_ZP = op("ADC", Mode::Zp);
constexpr std::uint8_t AND_IMM = op("AND", Mode::Imm), AND_ZP = op("AND", Mode::Zp);
constexpr std::uint8_t ASL_A = op("ASL", Mode::Acc), ASL_ZP = op("ASL", Mode::Zp);
constexpr std::uint8_t BCC = op("BCC", Mode::Rel), BCS = op("BCS", Mode::Rel);
constexpr std::uint8_t BEQ = op("BEQ", Mode::Rel), BNE = op("BNE", Mode::Rel);
constexpr std::uint8_t BPL = op("BPL", Mode::Rel);
constexpr std::uint8_t CLC = op("CLC", Mode::Imp), SEC = op("SEC", Mode::Imp);
constexpr std::uint8_t CMP_IMM = op("CMP", Mode::Imm), CMP_ZP = op("CMP", Mode::Zp);
constexpr std::uint8_t DEC_ZP = op("DEC", Mode::Zp), INC_ZP = op("INC", Mode::Zp);
constexpr std::uint8_t EOR_IMM = op("EOR", Mode::Imm), EOR_ZP = op("EOR", Mode::Zp);
constexpr std::uint8_t EOR_ABS = op("EOR", Mode::Abs);
constexpr std::uint8_t INY = op("INY", Mode::Imp);
constexpr std::uint8_t JSR = op("JSR", Mode::Abs);
constexpr std::uint8_t LDA_IMM = op("LDA", Mode::Imm), LDA_ZP = op("LDA", Mode::Zp);
constexpr std::uint8_t LDA_ABS = op("LDA", Mode::Abs), LDA_ABSX = op("LDA", Mode::AbsX);
constexpr std::uint8_t LDA_INDY = op("LDA", Mode::IndY);
constexpr std::uint8_t LDY_IMM = op("LDY", Mode::Imm);
constexpr std::uint8_t LSR_A = op("LSR", Mode::Acc), LSR_ZP = op("LSR", Mode::Zp);
constexpr std::uint8_t ORA_ZP = op("ORA", Mode::Zp);
constexpr std::uint8_t ROL_A = op("ROL", Mode::Acc);
constexpr std::uint8_t SBC_ZP = op("SBC", Mode::Zp);
constexpr std::uint8_t STA_ZP = op("STA", Mode::Zp), STA_ABS = op("STA", Mode::Abs);
constexpr std::uint8_t TAX = op("TAX", Mode::Imp), TAY = op("TAY", Mode::Imp);
constexpr std::uint8_t TXA = op("TXA", Mode::Imp), TYA = op("TYA", Mode::Imp);

std::uint8_t lo(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
std::uint8_t hi(int v) {
    return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
std::uint8_t next(std::uint8_t zp, int n = 1) {
    return static_cast<std::uint8_t>(zp + n);
}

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

bool Codegen::is_string_expr(const Expr& expr) const {
    if (expr.is<ex::StringLit>() || expr.is<ex::ChrStr>() || expr.is<ex::StrN>()) return true;
    if (const auto* v = expr.as<ex::Var>()) return var_kind(v->name) == VarType::Kind::Str;
    if (const auto* b = expr.as<ex::BinOp>())
        return b->op == BinOp::Add && (is_string_expr(*b->lhs) || is_string_expr(*b->rhs));
    return false;
}

bool Codegen::can_be_word_result(const Expr& expr) const {
    if (const auto* n = expr.as<ex::Number>()) return static_cast<std::uint16_t>(n->value) >= 0x100;
    if (expr.is<ex::FixedLit>()) return true;
    if (const auto* v = expr.as<ex::Var>()) {
        const auto kind = var_kind(v->name);
        return kind == VarType::Kind::Word || kind == VarType::Kind::Float;
    }
    if (const auto* a = expr.as<ex::ArrayGet>()) return word_arrays.contains(a->name);
    if (const auto* b = expr.as<ex::BinOp>())
        return can_be_word_result(*b->lhs) || can_be_word_result(*b->rhs);
    return false;
}

bool Codegen::is_float_like(const Expr& expr) const {
    if (expr.is<ex::FixedLit>()) return true;
    if (const auto* v = expr.as<ex::Var>()) return var_kind(v->name) == VarType::Kind::Float;
    if (const auto* b = expr.as<ex::BinOp>())
        return is_float_like(*b->lhs) || is_float_like(*b->rhs);
    return false;
}

namespace {

// Calls f on the sub-expressions the str$ and mouse predicates look into.
template <class F>
bool any_operand(const Expr& expr, F&& f) {
    return std::visit(
        [&](const auto& e) -> bool {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ex::BinOp>)
                return f(*e.lhs) || f(*e.rhs);
            else if constexpr (std::is_same_v<T, ex::DecFmt>)
                return f(*e.value) || f(*e.width);
            else if constexpr (std::is_same_v<T, ex::Min> || std::is_same_v<T, ex::Max>)
                return f(*e.first) || f(*e.second);
            else if constexpr (std::is_same_v<T, ex::MapTile> || std::is_same_v<T, ex::MapColor>)
                return f(*e.x) || f(*e.y);
            else if constexpr (std::is_same_v<T, ex::Not>)
                return f(*e.operand);
            else if constexpr (std::is_same_v<T, ex::Peek> || std::is_same_v<T, ex::Peek16>)
                return f(*e.addr);
            else if constexpr (std::is_same_v<T, ex::RndN>)
                return f(*e.n);
            else if constexpr (std::is_same_v<T, ex::SpriteX> || std::is_same_v<T, ex::SpriteY>)
                return f(*e.sprite);
            else if constexpr (std::is_same_v<T, ex::Clamp>)
                return f(*e.value) || f(*e.low) || f(*e.high);
            else if constexpr (std::is_same_v<T, ex::BoxHit>)
                return f(*e.left1) || f(*e.top1) || f(*e.right1) || f(*e.bottom1) || f(*e.left2) ||
                       f(*e.top2) || f(*e.right2) || f(*e.bottom2);
            else if constexpr (requires { e.arg; })
                return f(*e.arg);
            else
                return false;
        },
        expr.node);
}

}  // namespace

bool Codegen::expr_has_strn(const Expr& expr) {
    return expr.is<ex::StrN>() || any_operand(expr, expr_has_strn);
}

bool Codegen::expr_has_mouse(const Expr& expr) {
    return expr.is<ex::MouseX>() || expr.is<ex::MouseY>() || any_operand(expr, expr_has_mouse);
}

void Codegen::eval_expr_word(const Expr& expr, std::uint8_t dlo, std::uint8_t dhi) {
    auto constant = [&](int value) {
        ins(LDA_IMM, lo(value));
        ins(STA_ZP, dlo);
        ins(LDA_IMM, hi(value));
        ins(STA_ZP, dhi);
    };
    if (const auto* n = expr.as<ex::Number>()) return constant(n->value);
    if (const auto* f = expr.as<ex::FixedLit>()) return constant(f->value);
    if (const auto* v = expr.as<ex::Var>()) {
        const auto addr = var_addr(v->name);
        if (!addr) return constant(0);
        const auto kind = var_kind(v->name);
        ins(LDA_ZP, *addr);
        ins(STA_ZP, dlo);
        if (kind == VarType::Kind::Word || kind == VarType::Kind::Float) {
            ins(LDA_ZP, next(*addr));
        } else {
            ins(LDA_IMM, 0);
        }
        ins(STA_ZP, dhi);
        return;
    }
    if (const auto* b = expr.as<ex::BinOp>()) {
        std::uint8_t opcode = 0;
        bool carry = false, set_carry = false;
        switch (b->op) {
            case BinOp::Add:
                opcode = ADC_ZP;
                carry = true;
                break;
            case BinOp::Sub:
                opcode = SBC_ZP;
                carry = set_carry = true;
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
            default:
                break;
        }
        if (opcode) {
            const std::uint8_t t = temp(2);
            eval_expr_word(*b->lhs, dlo, dhi);
            eval_expr_word(*b->rhs, t, next(t));
            ins(LDA_ZP, dlo);
            if (carry) ins(set_carry ? SEC : CLC);
            ins(opcode, t);
            ins(STA_ZP, dlo);
            ins(LDA_ZP, dhi);
            ins(opcode, next(t));
            ins(STA_ZP, dhi);
            return;
        }
    }
    eval_expr(expr);
    ins(STA_ZP, dlo);
    ins(LDA_IMM, 0);
    ins(STA_ZP, dhi);
}

void Codegen::eval_expr(const Expr& expr) {
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ex::Number>) {
                ins(LDA_IMM, lo(e.value));
            } else if constexpr (std::is_same_v<T, ex::FixedLit>) {
                ins(LDA_IMM, hi(e.value));
            } else if constexpr (std::is_same_v<T, ex::StringLit>) {
                ins(LDA_IMM, 0);
            } else if constexpr (std::is_same_v<T, ex::Var>) {
                const auto v = var_addr(e.name);
                if (v)
                    ins(LDA_ZP, *v);
                else
                    ins(LDA_IMM, 0);
            } else if constexpr (std::is_same_v<T, ex::FixedToInt>) {
                const auto* var = e.arg->template as<ex::Var>();
                if (var && var_kind(var->name) == VarType::Kind::Float) {
                    const auto v = var_addr(var->name);
                    if (v)
                        ins(LDA_ZP, next(*v));
                    else
                        ins(LDA_IMM, 0);
                    return;
                }
                const std::uint8_t t = temp(2);
                eval_expr_word(*e.arg, t, next(t));
                ins(LDA_ZP, next(t));
            } else if constexpr (std::is_same_v<T, ex::BinOp>) {
                eval_binop(e);
            } else if constexpr (std::is_same_v<T, ex::Not>) {
                eval_expr(*e.operand);
                const int one = new_label(), end = new_label();
                ins(CMP_IMM, 1);
                branch(BCS, one);
                ins(LDA_IMM, 1);
                jmp(end);
                bind(one);
                ins(LDA_IMM, 0);
                bind(end);
            } else if constexpr (std::is_same_v<T, ex::Getch>) {
                const int loop = new_label();
                bind(loop);
                ins(LDA_IMM, 0xFF);
                ins(STA_ZP, 0x91);
                ins16(JSR, 0xFFE4);
                ins(CMP_IMM, 0);
                branch(BEQ, loop);
                ins(CMP_IMM, 3);
                branch(BEQ, loop);
                ins(TAX);
                ins(LDA_IMM, 0xFF);
                ins(STA_ZP, 0x91);
                ins(TXA);
            } else if constexpr (std::is_same_v<T, ex::Inkey>) {
                ins16(JSR, 0xFFE4);
            } else if constexpr (std::is_same_v<T, ex::Waitkey>) {
                ins(LDA_IMM, 0);
                ins16(STA_ABS, 0xDC00);
                const int loop = new_label();
                bind(loop);
                ins16(LDA_ABS, 0xDC01);
                ins(CMP_IMM, 0xFF);
                branch(BEQ, loop);
            } else if constexpr (std::is_same_v<T, ex::Joy>) {
                ins16(LDA_ABS, e.port == 1 ? 0xDC01 : 0xDC00);
                ins(AND_IMM, 0x1F);
                ins(EOR_IMM, 0x1F);
            } else if constexpr (std::is_same_v<T, ex::MouseX> || std::is_same_v<T, ex::MouseY> ||
                                 std::is_same_v<T, ex::MouseXHi>) {
                if (!mouse_zp) {
                    // The mouse routine's slots were not reserved (the read stands where the
                    // program scan does not look): say so rather than read stray bytes.
                    add_line_message(
                        "mouse position read here needs mouse_x in an assignment, "
                        "print or condition of the program");
                    ins(LDA_IMM, 0);
                    return;
                }
                if constexpr (std::is_same_v<T, ex::MouseX>) {
                    call_routine(Routine::Mouse);
                    ins(LDA_ZP, *mouse_zp);
                } else if constexpr (std::is_same_v<T, ex::MouseY>) {
                    ins(LDA_ZP, next(*mouse_zp));
                } else {
                    ins(LDA_ZP, next(*mouse_zp, 6));
                }
            } else if constexpr (std::is_same_v<T, ex::MouseBtn>) {
                const std::uint8_t t = temp();
                ins16(LDA_ABS, 0xDC01);
                ins(EOR_IMM, 0xFF);
                ins(AND_IMM, 0x10);
                ins(LSR_A);
                ins(LSR_A);
                ins(LSR_A);
                ins(LSR_A);
                ins(STA_ZP, t);
                ins16(LDA_ABS, 0xDC01);
                ins(EOR_IMM, 0xFF);
                ins(AND_IMM, 0x01);
                ins(ASL_A);
                ins(ORA_ZP, t);
            } else if constexpr (std::is_same_v<T, ex::Turbo>) {
                const int end = new_label();
                ins16(LDA_ABS, 0xD031);
                ins(AND_IMM, 0x0F);
                branch(BEQ, end);
                ins(LDA_IMM, 1);
                bind(end);
            } else if constexpr (std::is_same_v<T, ex::ReuPresent>) {
                const int absent = new_label(), present = new_label(), end = new_label();
                for (std::uint8_t pattern : {std::uint8_t{0x55}, std::uint8_t{0xAA}}) {
                    ins(LDA_IMM, pattern);
                    ins16(STA_ABS, 0xDF04);
                    ins16(LDA_ABS, 0xDF04);
                    ins(CMP_IMM, pattern);
                    if (pattern == 0x55)
                        branch(BNE, absent);
                    else
                        branch(BEQ, present);
                }
                bind(absent);
                ins(LDA_IMM, 0);
                jmp(end);
                bind(present);
                ins(LDA_IMM, 1);
                bind(end);
            } else if constexpr (std::is_same_v<T, ex::SpriteHit>) {
                ins16(LDA_ABS, 0xD01E);
            } else if constexpr (std::is_same_v<T, ex::SpriteBgHit>) {
                ins16(LDA_ABS, 0xD01F);
            } else if constexpr (std::is_same_v<T, ex::SpriteX> || std::is_same_v<T, ex::SpriteY>) {
                constexpr int reg = std::is_same_v<T, ex::SpriteX> ? 0 : 1;
                if (const auto* n = e.sprite->template as<ex::Number>()) {
                    ins16(LDA_ABS, static_cast<std::uint16_t>(0xD000 + reg + 2 * n->value));
                    return;
                }
                const std::uint8_t t = temp(2);
                ins(LDA_IMM, 0);
                ins(STA_ZP, t);
                ins(LDA_IMM, 0xD0);
                ins(STA_ZP, next(t));
                eval_expr(*e.sprite);
                ins(ASL_A);
                ins(TAY);
                if (reg) ins(INY);
                ins(LDA_INDY, t);
            } else if constexpr (std::is_same_v<T, ex::Rnd> || std::is_same_v<T, ex::RndN>) {
                if (!rnd_seeded) {
                    ins16(LDA_ABS, 0xD012);
                    ins(STA_ZP, 0xFE);
                    rnd_seeded = true;
                }
                ins(LDA_ZP, 0xFE);
                ins(ASL_A);
                ins(ASL_A);
                ins(CLC);
                ins(ADC_ZP, 0xFE);
                ins(CLC);
                ins(ADC_IMM, 1);
                ins(STA_ZP, 0xFE);
                ins16(EOR_ABS, 0xD012);
                if constexpr (std::is_same_v<T, ex::RndN>) {
                    const std::uint8_t t1 = temp();
                    ins(STA_ZP, t1);
                    const std::uint8_t t2 = temp();
                    eval_expr(*e.n);
                    ins(STA_ZP, t2);
                    // rnd(0) gives the plain random byte instead of looping for ever.
                    const int loop = new_label(), zero = new_label(), end = new_label();
                    ins(CMP_IMM, 0);
                    branch(BEQ, zero);
                    ins(LDA_ZP, t1);
                    bind(loop);
                    ins(SEC);
                    ins(op("SBC", Mode::Zp), t2);
                    branch(BCS, loop);
                    ins(CLC);
                    ins(ADC_ZP, t2);
                    jmp(end);
                    bind(zero);
                    ins(LDA_ZP, t1);
                    bind(end);
                }
            } else if constexpr (std::is_same_v<T, ex::Abs>) {
                eval_expr(*e.arg);
                const int end = new_label();
                ins(CMP_IMM, 0);  // flags from the value, not from the operand's last step
                branch(BPL, end);
                ins(EOR_IMM, 0xFF);
                ins(CLC);
                ins(ADC_IMM, 1);
                bind(end);
            } else if constexpr (std::is_same_v<T, ex::Sgn>) {
                eval_expr(*e.arg);
                const int zero = new_label(), pos = new_label(), end = new_label();
                ins(CMP_IMM, 0);  // N and Z of the value itself: 128-255 are negative
                branch(BEQ, zero);
                branch(BPL, pos);
                ins(LDA_IMM, 0xFF);
                jmp(end);
                bind(pos);
                ins(LDA_IMM, 1);
                jmp(end);
                bind(zero);
                ins(LDA_IMM, 0);
                bind(end);
            } else if constexpr (std::is_same_v<T, ex::Min> || std::is_same_v<T, ex::Max>) {
                const std::uint8_t t = temp();
                eval_expr(*e.second);
                ins(STA_ZP, t);
                eval_expr(*e.first);
                const int keep = new_label(), end = new_label();
                ins(CMP_ZP, t);
                branch(std::is_same_v<T, ex::Min> ? BCC : BCS, keep);
                ins(LDA_ZP, t);
                jmp(end);
                bind(keep);
                bind(end);
            } else if constexpr (std::is_same_v<T, ex::Clamp>) {
                const std::uint8_t t = temp(2);
                eval_expr(*e.low);
                ins(STA_ZP, t);
                eval_expr(*e.high);
                ins(STA_ZP, next(t));
                eval_expr(*e.value);
                const int above = new_label(), below = new_label();
                ins(CMP_ZP, t);
                branch(BCS, above);
                ins(LDA_ZP, t);
                bind(above);
                ins(CMP_ZP, next(t));
                branch(BCC, below);
                ins(LDA_ZP, next(t));
                bind(below);
            } else if constexpr (std::is_same_v<T, ex::Sin> || std::is_same_v<T, ex::Cos>) {
                eval_expr(*e.arg);
                if constexpr (std::is_same_v<T, ex::Cos>) {
                    ins(CLC);
                    ins(ADC_IMM, 0x40);
                }
                ins(TAX);
                sin_refs.push_back(ins16_fixup(LDA_ABSX));
            } else if constexpr (std::is_same_v<T, ex::StrLen>) {
                if (const auto* s = e.arg->template as<ex::StringLit>()) {
                    ins(LDA_IMM, lo(static_cast<int>(s->value.size())));
                } else if (const auto* v = e.arg->template as<ex::Var>();
                           v && var_kind(v->name) == VarType::Kind::Str) {
                    const auto addr = var_addr(v->name);
                    if (!addr) return ins(LDA_IMM, 0);
                    ins(LDY_IMM, 0xFF);
                    const int loop = new_label();
                    bind(loop);
                    ins(INY);
                    ins(LDA_INDY, *addr);
                    branch(BNE, loop);
                    ins(TYA);
                } else {
                    eval_expr(*e.arg);
                }
            } else if constexpr (std::is_same_v<T, ex::Asc>) {
                if (const auto* s = e.arg->template as<ex::StringLit>()) {
                    ins(LDA_IMM,
                        s->value.empty() ? 0 : ascii_to_petscii(first_char(s->value), lowercase));
                } else if (const auto* v = e.arg->template as<ex::Var>();
                           v && var_kind(v->name) == VarType::Kind::Str) {
                    const auto addr = var_addr(v->name);
                    if (!addr) return ins(LDA_IMM, 0);
                    ins(LDY_IMM, 0);
                    ins(LDA_INDY, *addr);
                } else {
                    eval_expr(*e.arg);
                }
            } else if constexpr (std::is_same_v<T, ex::Val>) {
                if (const auto* s = e.arg->template as<ex::StringLit>()) {
                    ins(LDA_IMM, literal_value(s->value));
                } else if (const auto* v = e.arg->template as<ex::Var>();
                           v && var_kind(v->name) == VarType::Kind::Str) {
                    const auto addr = var_addr(v->name);
                    if (!addr) return ins(LDA_IMM, 0);
                    const std::uint8_t t = temp(2);
                    const int loop = new_label(), done = new_label();
                    ins(LDA_IMM, 0);
                    ins(STA_ZP, t);
                    ins(LDY_IMM, 0);
                    bind(loop);
                    ins(LDA_INDY, *addr);
                    branch(BEQ, done);
                    ins(CMP_IMM, 0x30);
                    branch(BCC, done);
                    ins(CMP_IMM, 0x3A);
                    branch(BCS, done);
                    ins(SEC);
                    ins(op("SBC", Mode::Imm), 0x30);
                    ins(STA_ZP, next(t));
                    ins(LDA_ZP, t);
                    ins(ASL_A);
                    ins(STA_ZP, t);
                    ins(ASL_A);
                    ins(ASL_A);
                    ins(CLC);
                    ins(ADC_ZP, t);
                    ins(CLC);
                    ins(ADC_ZP, next(t));
                    ins(STA_ZP, t);
                    ins(INY);
                    branch(BNE, loop);
                    bind(done);
                    ins(LDA_ZP, t);
                } else {
                    eval_expr(*e.arg);
                }
            } else if constexpr (std::is_same_v<T, ex::ChrStr> || std::is_same_v<T, ex::HexFmt> ||
                                 std::is_same_v<T, ex::BinFmt> || std::is_same_v<T, ex::Spc> ||
                                 std::is_same_v<T, ex::Tab>) {
                eval_expr(*e.arg);
            } else if constexpr (std::is_same_v<T, ex::DecFmt>) {
                eval_expr(*e.value);
            } else if constexpr (std::is_same_v<T, ex::StrN>) {
                eval_expr(*e.arg);
                if (!strn_zp || !strn_tmp_zp) {
                    // The routine's slots were not reserved: the program scan found no str$ in
                    // an assignment, print or condition (or zero page is full, said already).
                    if (!zp_full_reported_)
                        add_line_message(
                            "str$ here needs str$ in an assignment, print or "
                            "condition of the program");
                    ins(LDA_IMM, 0);
                    return;
                }
                call_routine(Routine::StrN);
            } else if constexpr (std::is_same_v<T, ex::Peek> || std::is_same_v<T, ex::Peek16>) {
                if (const auto* n = e.addr->template as<ex::Number>()) {
                    ins16(LDA_ABS, static_cast<std::uint16_t>(n->value));
                    return;
                }
                if (const auto* v = e.addr->template as<ex::Var>();
                    v && var_kind(v->name) == VarType::Kind::Word) {
                    const auto addr = var_addr(v->name);
                    if (!addr) return;
                    ins(LDY_IMM, 0);
                    ins(LDA_INDY, *addr);
                    return;
                }
                const std::uint8_t t = temp(2);
                eval_expr(*e.addr);
                ins(STA_ZP, t);
                ins(LDA_IMM, 0);
                ins(STA_ZP, next(t));
                ins(LDY_IMM, 0);
                ins(LDA_INDY, t);
            } else if constexpr (std::is_same_v<T, ex::ArrayGet>) {
                if (var_kind(e.name) == VarType::Kind::Str) {
                    const auto v = var_addr(e.name);
                    if (!v) return;
                    if (const auto* n = e.index->template as<ex::Number>()) {
                        ins(LDY_IMM, lo(n->value));
                    } else {
                        eval_expr(*e.index);
                        ins(TAY);
                    }
                    ins(LDA_INDY, *v);
                    return;
                }
                const auto it = array_map.find(e.name);
                const std::uint16_t base = it == array_map.end() ? 0xC000 : it->second;
                if (const auto* n = e.index->template as<ex::Number>()) {
                    ins16(LDA_ABS, static_cast<std::uint16_t>(base + n->value));
                    return;
                }
                const std::uint8_t t = temp(2);
                ins(LDA_IMM, lo(base));
                ins(STA_ZP, t);
                ins(LDA_IMM, hi(base));
                ins(STA_ZP, next(t));
                eval_expr(*e.index);
                ins(TAY);
                ins(LDA_INDY, t);
            } else if constexpr (std::is_same_v<T, ex::StructGet>) {
                const auto it = array_map.find(e.arr);
                const std::uint16_t base = it == array_map.end() ? 0xC000 : it->second;
                const std::uint16_t field = static_cast<std::uint16_t>(base + e.field_offset);
                if (const auto* n = e.idx->template as<ex::Number>()) {
                    ins16(LDA_ABS, static_cast<std::uint16_t>(field + n->value * e.elem_size));
                    return;
                }
                // Element pointer: base + field offset, plus the element size once per index.
                const std::uint8_t t = temp(2);
                const std::uint8_t count = temp();
                ins(LDA_IMM, lo(field));
                ins(STA_ZP, t);
                ins(LDA_IMM, hi(field));
                ins(STA_ZP, next(t));
                eval_expr(*e.idx);
                ins(STA_ZP, count);
                const int loop = new_label(), done = new_label();
                bind(loop);
                ins(LDA_ZP, count);
                branch(BEQ, done);
                ins(DEC_ZP, count);
                ins(LDA_ZP, t);
                ins(CLC);
                ins(ADC_IMM, lo(e.elem_size));
                ins(STA_ZP, t);
                ins(LDA_ZP, next(t));
                ins(ADC_IMM, hi(e.elem_size));
                ins(STA_ZP, next(t));
                jmp(loop);
                bind(done);
                ins(LDY_IMM, 0);
                ins(LDA_INDY, t);
            } else if constexpr (std::is_same_v<T, ex::MapTile> ||
                                 std::is_same_v<T, ex::MapColor>) {
                ins(LDA_IMM, 0);  // no map is loaded in a program this compiler can build yet
            } else if constexpr (std::is_same_v<T, ex::BoxHit>) {
                const std::uint8_t t = temp(8);
                const Expr* args[] = {&*e.left1, &*e.top1, &*e.right1, &*e.bottom1,
                                      &*e.left2, &*e.top2, &*e.right2, &*e.bottom2};
                for (int i = 0; i < 8; ++i) {
                    eval_expr(*args[i]);
                    ins(STA_ZP, next(t, i));
                }
                const int miss = new_label(), end = new_label();
                const int pairs[4][2] = {{2, 4}, {6, 0}, {3, 5}, {7, 1}};
                for (const auto& p : pairs) {
                    ins(LDA_ZP, next(t, p[0]));
                    ins(CMP_ZP, next(t, p[1]));
                    branch(BCC, miss);
                }
                ins(LDA_IMM, 1);
                jmp(end);
                bind(miss);
                ins(LDA_IMM, 0);
                bind(end);
            } else if constexpr (std::is_same_v<T, ex::FnCall>) {
                const auto it = params.find(e.name);
                if (it != params.end()) {
                    const auto& slots = it->second;
                    for (std::size_t k = 0; k < e.args.size() && k < slots.size(); ++k) {
                        const ParamSlot& p = slots[k];
                        const auto* v = e.args[k].template as<ex::Var>();
                        if (p.type && p.type->kind == VarType::Kind::Str && v &&
                            var_addr(v->name)) {
                            const std::uint8_t a = *var_addr(v->name);
                            ins(LDA_ZP, a);
                            ins(STA_ZP, p.zp);
                            ins(LDA_ZP, next(a));
                            ins(STA_ZP, next(p.zp));
                        } else {
                            eval_expr(e.args[k]);
                            ins(STA_ZP, p.zp);
                        }
                    }
                }
                if (const auto sub = sub_map.find(e.name); sub != sub_map.end()) {
                    ins16(JSR, sub->second);
                } else {
                    call_refs.push_back({ins16_fixup(JSR), e.name, 0});
                }
                if (fn_types.contains(e.name) && word_return_zp) ins(LDA_ZP, *word_return_zp);
            }
        },
        expr.node);
}

void Codegen::eval_binop(const ex::BinOp& bin) {
    switch (bin.op) {
        case BinOp::Eq:
        case BinOp::NotEq:
        case BinOp::Lt:
        case BinOp::Gt:
        case BinOp::LtEq:
        case BinOp::GtEq:
            return eval_compare(bin);
        case BinOp::Shl:
        case BinOp::Shr: {
            const std::uint8_t t = temp(2);
            eval_expr(*bin.lhs);
            ins(STA_ZP, t);
            eval_expr(*bin.rhs);
            const int loop = new_label(), done = new_label();
            ins(CMP_IMM, 0);  // the count's own flags decide, not its last computation step
            branch(BEQ, done);
            ins(STA_ZP, next(t));
            bind(loop);
            ins(bin.op == BinOp::Shl ? ASL_ZP : LSR_ZP, t);
            ins(DEC_ZP, next(t));
            branch(BNE, loop);
            bind(done);
            ins(LDA_ZP, t);
            return;
        }
        default:
            break;
    }
    const std::uint8_t t = temp();
    eval_expr(*bin.lhs);
    ins(STA_ZP, t);
    eval_expr(*bin.rhs);
    switch (bin.op) {
        case BinOp::Add:
            ins(CLC);
            ins(ADC_ZP, t);
            break;
        case BinOp::Sub: {
            const std::uint8_t t2 = temp();
            ins(STA_ZP, t2);
            ins(LDA_ZP, t);
            ins(SEC);
            ins(SBC_ZP, t2);
            break;
        }
        case BinOp::Mul: {
            const std::uint8_t t2 = temp(2);
            ins(STA_ZP, t2);
            ins(LDA_IMM, 0);
            ins(STA_ZP, next(t2));
            const int loop = new_label();
            bind(loop);
            ins(LDA_ZP, next(t2));
            ins(CLC);
            ins(ADC_ZP, t);
            ins(STA_ZP, next(t2));
            ins(DEC_ZP, t2);
            branch(BNE, loop);
            ins(LDA_ZP, next(t2));
            break;
        }
        case BinOp::Div: {
            // A zero divisor gives 255 instead of subtracting for ever.
            const std::uint8_t t2 = temp(2);
            const int go = new_label(), loop = new_label(), step = new_label(), end = new_label(),
                      out = new_label();
            ins(STA_ZP, t2);
            ins(CMP_IMM, 0);
            branch(BNE, go);
            ins(LDA_IMM, 0xFF);
            jmp(out);
            bind(go);
            ins(LDA_IMM, 0);
            ins(STA_ZP, next(t2));
            bind(loop);
            ins(LDA_ZP, t);
            ins(SEC);
            ins(SBC_ZP, t2);
            ins(STA_ZP, t);
            branch(BCS, step);
            jmp(end);
            bind(step);
            ins(INC_ZP, next(t2));
            jmp(loop);
            bind(end);
            ins(LDA_ZP, next(t2));
            bind(out);
            break;
        }
        case BinOp::Mod: {
            // A zero divisor leaves the dividend, as if nothing could be taken away.
            const std::uint8_t t2 = temp();
            const int loop = new_label(), end = new_label();
            ins(STA_ZP, t2);
            ins(LDA_ZP, t);
            ins(op("LDX", Mode::Zp), t2);
            branch(BEQ, end);
            bind(loop);
            ins(SEC);
            ins(SBC_ZP, t2);
            branch(BCS, loop);
            ins(CLC);
            ins(ADC_ZP, t2);
            bind(end);
            break;
        }
        case BinOp::And:
            ins(AND_ZP, t);
            break;
        case BinOp::Or:
            ins(ORA_ZP, t);
            break;
        case BinOp::Xor:
            ins(EOR_ZP, t);
            break;
        default:
            break;
    }
}

void Codegen::eval_compare(const ex::BinOp& bin) {
    const BinOp o = bin.op;
    if (can_be_word_result(*bin.lhs) || can_be_word_result(*bin.rhs)) {
        const std::uint8_t t = temp(4);
        eval_expr_word(*bin.lhs, t, next(t));
        eval_expr_word(*bin.rhs, next(t, 2), next(t, 3));
        if (o == BinOp::Eq || o == BinOp::NotEq) {
            const int ne = new_label(), end = new_label();
            ins(LDA_ZP, t);
            ins(CMP_ZP, next(t, 2));
            branch(BNE, ne);
            ins(LDA_ZP, next(t));
            ins(CMP_ZP, next(t, 3));
            branch(BNE, ne);
            ins(LDA_IMM, o == BinOp::Eq ? 1 : 0);
            jmp(end);
            bind(ne);
            ins(LDA_IMM, o == BinOp::Eq ? 0 : 1);
            bind(end);
            return;
        }
        const bool swapped = o == BinOp::Gt || o == BinOp::LtEq;
        const std::uint8_t a = swapped ? next(t, 2) : t, b = swapped ? t : next(t, 2);
        ins(LDA_ZP, a);
        ins(CMP_ZP, b);
        ins(LDA_ZP, next(a));
        ins(SBC_ZP, next(b));
        ins(LDA_IMM, 0);
        ins(ROL_A);
        if (o == BinOp::Lt || o == BinOp::Gt) ins(EOR_IMM, 1);
        return;
    }
    const std::uint8_t t = temp();
    eval_expr(*bin.lhs);
    ins(STA_ZP, t);
    eval_expr(*bin.rhs);
    const std::uint8_t t2 = temp();
    ins(STA_ZP, t2);
    ins(LDA_ZP, t);
    ins(CMP_ZP, t2);
    if (o == BinOp::Gt || o == BinOp::LtEq) {
        ins(LDA_ZP, t2);
        ins(CMP_ZP, t);
    }
    std::uint8_t test = BEQ;
    if (o == BinOp::NotEq)
        test = BNE;
    else if (o == BinOp::Lt || o == BinOp::Gt)
        test = BCC;
    else if (o == BinOp::GtEq || o == BinOp::LtEq)
        test = BCS;
    const int yes = new_label(), end = new_label();
    branch(test, yes);
    ins(LDA_IMM, 0);
    jmp(end);
    bind(yes);
    ins(LDA_IMM, 1);
    bind(end);
}

}  // namespace orvane::codegen
