// Word and 8.8 fixed-point expressions: eval_expr_word leaves an expression's 16-bit value in
// two zero-page bytes. Sums, products, quotients, remainders and shifts are computed with all
// 16 bits; word-array elements, word and float fields, peek16 and word function results are
// read with 16 bits through one read path that the assignments share.
#include "codegen/codegen.hpp"
#include "codegen/idioms.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

bool is_fixed_field(const ex::StructGet& s) {
    return s.field_kind == FieldKind::Float;
}

}  // namespace

bool Codegen::can_be_word_result(const Expr& expr) const {
    if (const auto* n = expr.as<ex::Number>()) return static_cast<std::uint16_t>(n->value) >= 0x100;
    if (expr.is<ex::FixedLit>() || expr.is<ex::Peek16>() || expr.is<ex::MouseX>()) return true;
    if (const auto* v = expr.as<ex::Var>()) {
        const auto kind = names.var_kind(v->name);
        return kind == VarType::Kind::Word || kind == VarType::Kind::Float;
    }
    if (const auto* a = expr.as<ex::ArrayGet>()) return names.word_arrays.contains(a->name);
    if (const auto* s = expr.as<ex::StructGet>()) return s->field_kind != FieldKind::Int;
    if (const auto* f = expr.as<ex::FnCall>()) return names.fn_types.contains(f->name);
    if (const auto* b = expr.as<ex::BinOp>()) {
        if (b->op >= BinOp::Eq && b->op <= BinOp::GtEq) return false;  // 0 or 1
        return can_be_word_result(*b->lhs) || can_be_word_result(*b->rhs);
    }
    return false;
}

bool Codegen::is_float_like(const Expr& expr) const {
    if (expr.is<ex::FixedLit>()) return true;
    if (const auto* v = expr.as<ex::Var>()) return names.var_kind(v->name) == VarType::Kind::Float;
    if (const auto* s = expr.as<ex::StructGet>()) return is_fixed_field(*s);
    if (const auto* f = expr.as<ex::FnCall>()) {
        const auto it = names.fn_types.find(f->name);
        return it != names.fn_types.end() && it->second.kind == VarType::Kind::Float;
    }
    if (const auto* b = expr.as<ex::BinOp>()) {
        if (b->op >= BinOp::Eq && b->op <= BinOp::GtEq) return false;
        return is_float_like(*b->lhs) || is_float_like(*b->rhs);
    }
    return false;
}

bool Codegen::contains_fixed_lit(const Expr& expr) const {
    if (expr.is<ex::FixedLit>()) return true;
    if (const auto* b = expr.as<ex::BinOp>())
        return contains_fixed_lit(*b->lhs) || contains_fixed_lit(*b->rhs);
    return false;
}

void Codegen::emit_word_const(int value, std::uint8_t dlo, std::uint8_t dhi) {
    em.ins(LDA_IMM, lo(value));
    em.ins(STA_ZP, dlo);
    em.ins(LDA_IMM, hi(value));
    em.ins(STA_ZP, dhi);
}

// p, p+1 and Y address element `index` (scaled by 1 or 2) of the array at base. A variable
// index is taken with 16 bits when it can be a word or the array is larger than 256 bytes.
void Codegen::emit_element_ptr(std::uint16_t base, std::uint16_t size, const Expr& index, int scale,
                               std::uint8_t p) {
    if (can_be_word_result(index) || size > 0x100) {
        const auto* v = index.as<ex::Var>();
        if (const auto a = v ? names.var_addr(v->name) : std::nullopt; a && scale == 1) {
            // A variable index straight from its slot: its high byte moves the base's page,
            // its low byte goes into Y, and the store or load through (p),Y adds the two.
            const auto kind = names.var_kind(v->name);
            em.ins(LDA_IMM, lo(base));
            em.ins(STA_ZP, p);
            if (kind == VarType::Kind::Word || kind == VarType::Kind::Float) {
                em.ins(CLC);
                em.ins(LDA_ZP, next(*a));
                em.ins(ADC_IMM, hi(base));
            } else {
                em.ins(LDA_IMM, hi(base));
            }
            em.ins(STA_ZP, next(p));
            em.ins(LDY_ZP, *a);
            return;
        }
        eval_expr_word(index, p, next(p));
        if (scale == 2) {
            em.ins(ASL_ZP, p);
            em.ins(ROL_ZP, next(p));
        }
        add_word_const(em, p, base);
        em.ins(LDY_IMM, 0);
        return;
    }
    em.ins(LDA_IMM, lo(base));
    em.ins(STA_ZP, p);
    em.ins(LDA_IMM, hi(base));
    em.ins(STA_ZP, next(p));
    eval_expr(index);
    if (scale == 2) em.ins(ASL_A);
    em.ins(TAY);
}

std::uint8_t Codegen::emit_string_index(std::uint8_t v, const Expr& index) {
    const auto* n = index.as<ex::Number>();
    if (n && n->value >= 0 && n->value <= 0xFF) {
        em.ins(LDY_IMM, lo(n->value));
        return v;
    }
    if (!n && !can_be_word_result(index)) {
        eval_expr(index);
        em.ins(TAY);
        return v;
    }
    const std::uint8_t p = zp.temp(2);
    eval_expr_word(index, p, next(p));
    add_word(em, p, v);
    em.ins(LDY_IMM, 0);
    return p;
}

void Codegen::emit_struct_ptr(const std::string& arr, const Expr& idx, std::uint16_t off,
                              std::uint16_t size, std::uint8_t p) {
    const std::uint16_t base = names.array_base(arr);
    if (const auto* n = idx.as<ex::Number>()) {
        const int a = base + off + n->value * size;
        emit_word_const(a, p, next(p));
        em.ins(LDY_IMM, 0);
        return;
    }
    // p = index * size with 16 bits (shift and add over the size's bits), then + base + off.
    const std::uint8_t q = zp.temp(2);
    eval_expr_word(idx, q, next(q));
    emit_word_const(0, p, next(p));
    for (int bit = 0; (size >> bit) != 0; ++bit) {
        if ((size >> bit) & 1) add_word(em, p, q);
        if ((size >> (bit + 1)) != 0) {
            em.ins(ASL_ZP, q);
            em.ins(ROL_ZP, next(q));
        }
    }
    const int add = base + off;
    add_word_const(em, p, static_cast<std::uint16_t>(add));
    em.ins(LDY_IMM, 0);
}

bool Codegen::emit_word_read(const Expr& expr, std::uint8_t dlo, std::uint8_t dhi) {
    auto from_ptr = [&](std::uint8_t p) {
        em.ins(LDA_INDY, p);
        em.ins(STA_ZP, dlo);
        em.ins(INY);
        em.ins(LDA_INDY, p);
        em.ins(STA_ZP, dhi);
    };
    auto from_abs = [&](int a) {
        em.ins16(LDA_ABS, static_cast<std::uint16_t>(a));
        em.ins(STA_ZP, dlo);
        em.ins16(LDA_ABS, static_cast<std::uint16_t>(a + 1));
        em.ins(STA_ZP, dhi);
    };
    if (const auto* a = expr.as<ex::ArrayGet>()) {
        if (!names.word_arrays.contains(a->name)) return false;
        const std::uint16_t base = names.array_base(a->name);
        if (const auto* n = a->index->as<ex::Number>()) {
            from_abs(base + 2 * n->value);
            return true;
        }
        const std::uint8_t p = zp.temp(2);
        emit_element_ptr(base, names.array_size(a->name), *a->index, 2, p);
        from_ptr(p);
        return true;
    }
    if (const auto* s = expr.as<ex::StructGet>()) {
        if (s->field_kind == FieldKind::Int) return false;
        if (const auto* n = s->idx->as<ex::Number>()) {
            from_abs(names.array_base(s->arr) + s->field_offset + n->value * s->elem_size);
            return true;
        }
        const std::uint8_t p = zp.temp(2);
        emit_struct_ptr(s->arr, *s->idx, s->field_offset, s->elem_size, p);
        from_ptr(p);
        return true;
    }
    if (const auto* k = expr.as<ex::Peek16>()) {
        if (const auto* n = k->addr->as<ex::Number>()) {
            from_abs(static_cast<std::uint16_t>(n->value));
            return true;
        }
        const std::uint8_t p = zp.temp(2);
        eval_expr_word(*k->addr, p, next(p));
        em.ins(LDY_IMM, 0);
        from_ptr(p);
        return true;
    }
    if (const auto* f = expr.as<ex::FnCall>()) {
        if (!names.fn_types.contains(f->name)) return false;
        eval_expr(expr);  // the call; the result is in the word return slot
        if (zp.slots.word_return_zp) {
            em.ins(LDA_ZP, *zp.slots.word_return_zp);
            em.ins(STA_ZP, dlo);
            em.ins(LDA_ZP, next(*zp.slots.word_return_zp));
            em.ins(STA_ZP, dhi);
        }
        return true;
    }
    if (expr.is<ex::MouseX>()) {
        eval_expr(expr);
        em.ins(STA_ZP, dlo);
        if (zp.slots.mouse_zp) em.ins(LDA_ZP, next(*zp.slots.mouse_zp, 6));
        em.ins(STA_ZP, dhi);
        return true;
    }
    return false;
}

void Codegen::eval_expr_word(const Expr& expr, std::uint8_t dlo, std::uint8_t dhi) {
    if (const auto* n = expr.as<ex::Number>()) return emit_word_const(n->value, dlo, dhi);
    if (const auto* f = expr.as<ex::FixedLit>()) return emit_word_const(f->value, dlo, dhi);
    if (const auto* v = expr.as<ex::Var>()) {
        const auto addr = names.var_addr(v->name);
        if (!addr) return emit_word_const(0, dlo, dhi);
        const auto kind = names.var_kind(v->name);
        em.ins(LDA_ZP, *addr);
        em.ins(STA_ZP, dlo);
        if (kind == VarType::Kind::Word || kind == VarType::Kind::Float) {
            em.ins(LDA_ZP, next(*addr));
        } else {
            em.ins(LDA_IMM, 0);
        }
        em.ins(STA_ZP, dhi);
        return;
    }
    if (emit_word_read(expr, dlo, dhi)) return;
    if (const auto* b = expr.as<ex::BinOp>(); b && eval_word_binop(*b, dlo, dhi)) return;
    eval_expr(expr);
    em.ins(STA_ZP, dlo);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, dhi);
}

}  // namespace orvane::codegen
