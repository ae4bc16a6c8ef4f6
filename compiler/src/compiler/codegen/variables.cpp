// Variables: declarations and assignments of every type (the types were fixed before code
// generation), element stores into byte, word and string arrays, structure fields, inc and dec.
#include "codegen/families.hpp"
#include "codegen/idioms.hpp"
#include "codegen/word_bytes.hpp"
#include "lexer.hpp"

namespace orvane::codegen {

namespace {

// s, s+1 point at a string literal placed inline behind a JMP, one PETSCII byte a character.
void store_inline_string(Codegen& g, Emitter& em, Placement& placed, const std::string& text,
                         std::uint8_t v) {
    const std::u32string chars = decode_utf8(text);
    const int end = em.new_label();
    em.jmp(end);
    const std::uint16_t at = em.here();
    const std::size_t start = em.code.size();
    for (const char32_t c : chars) em.emit(ascii_to_petscii(c, g.lowercase));
    em.emit(0);
    placed.listing_data(em, start, "string");
    em.bind(end);
    g.emit_word_const(at, v, next(v));
}

void store_string(Codegen& g, Emitter& em, Symbols& names, Placement& placed, const Expr& expr,
                  std::uint8_t v) {
    if (const auto* s = expr.as<ex::StringLit>())
        return store_inline_string(g, em, placed, s->value, v);
    if (const auto* other = expr.as<ex::Var>();
        other && names.var_kind(other->name) == VarType::Kind::Str) {
        if (const auto a = names.var_addr(other->name)) {
            em.ins(LDA_ZP, *a);
            em.ins(STA_ZP, v);
            em.ins(LDA_ZP, next(*a));
            em.ins(STA_ZP, next(v));
            return;
        }
    }
    g.add_line_message(msg::kStringValue);
}

// An 8.8 value: fixed-point expressions as they are, an integer n as n.0.
void store_float(Codegen& g, Emitter& em, const Expr& expr, std::uint8_t v) {
    if (const auto* n = expr.as<ex::Number>()) {
        if (n->value < 0 || n->value > 255) {
            g.add_line_message(fmt(msg::kFloatConstantRange, n->value));
            return;
        }
        g.emit_word_const(n->value << 8, v, next(v));
        return;
    }
    if (g.is_float_like(expr)) {
        if (!g.gen_word_assign(v, expr)) g.eval_expr_word(expr, v, next(v));
        return;
    }
    if (g.can_be_word_result(expr)) {
        g.add_line_message(msg::kWordIntoFloat);
        return;
    }
    g.eval_expr(expr);
    em.ins(STA_ZP, next(v));
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, v);
}

bool is_array_kind(VarType::Kind kind) {
    return kind == VarType::Kind::Array || kind == VarType::Kind::WordArray ||
           kind == VarType::Kind::StructArray;
}

// A 16-bit value into t, t+1 for a word element or field; an 8.8 field takes store_float.
void value_into(Codegen& g, Emitter& em, const Expr& expr, bool fixed, std::uint8_t t) {
    if (fixed)
        store_float(g, em, expr, t);
    else
        g.emit_store_expr_u16(expr, t);
}

}  // namespace

void Codegen::store_typed(VarType::Kind kind, const Expr& expr, std::uint8_t slot) {
    switch (kind) {
        case VarType::Kind::Word:
            return emit_store_expr_u16(expr, slot);
        case VarType::Kind::Float:
            return store_float(*this, em, expr, slot);
        case VarType::Kind::Str:
            return store_string(*this, em, names, placed, expr, slot);
        default:
            emit_store_expr_u8(expr, slot);
    }
}

void MemoryStatements::operator()(const st::VarDecl& s) const {
    const VarType::Kind kind = names.var_kind(s.name);
    if (is_array_kind(kind)) return;  // storage placed by the driver
    if (const auto v = alloc_var(s.name)) g.store_typed(kind, s.expr, *v);
}

void MemoryStatements::operator()(const st::Assign& s) const {
    const VarType::Kind kind = names.var_kind(s.name);
    if (is_array_kind(kind)) return g.add_line_message(fmt(msg::kAssignToArray, s.name, s.name));
    if (const auto v = alloc_var(s.name)) g.store_typed(kind, s.expr, *v);
}

void MemoryStatements::operator()(const st::ArraySet& s) const {
    if (names.var_kind(s.name) == VarType::Kind::Str) {
        const auto v = names.var_addr(s.name);
        if (!v) return;
        const std::uint8_t t = zp.temp();
        g.eval_expr(s.value);
        em.ins(STA_ZP, t);
        const std::uint8_t p = g.emit_string_index(*v, s.index);
        em.ins(LDA_ZP, t);
        em.ins(STA_INDY, p);
        return;
    }
    if (!names.array_map.contains(s.name)) return g.add_line_message(fmt(msg::kNotAnArray, s.name));
    const std::uint16_t base = names.array_base(s.name);
    const bool word = names.word_arrays.contains(s.name);
    const std::uint8_t t = zp.temp(2);
    if (word) {
        g.emit_store_expr_u16(s.value, t);
    } else {
        g.eval_expr(s.value);
        em.ins(STA_ZP, t);
    }
    if (const auto* n = s.index.as<ex::Number>()) {
        const int a = base + (word ? 2 : 1) * n->value;
        em.ins(LDA_ZP, t);
        em.ins16(STA_ABS, static_cast<std::uint16_t>(a));
        if (word) {
            em.ins(LDA_ZP, next(t));
            em.ins16(STA_ABS, static_cast<std::uint16_t>(a + 1));
        }
        return;
    }
    const std::uint8_t p = zp.temp(2);
    g.emit_element_ptr(base, names.array_size(s.name), s.index, word ? 2 : 1, p);
    em.ins(LDA_ZP, t);
    em.ins(STA_INDY, p);
    if (word) {
        em.ins(INY);
        em.ins(LDA_ZP, next(t));
        em.ins(STA_INDY, p);
    }
}

namespace {

void gen_struct_set(Codegen& g, Emitter& em, ZeroPage& zp, Symbols& names, const st::StructSet& s) {
    const bool wide = s.field_kind != FieldKind::Int;
    const std::uint8_t t = zp.temp(2);
    if (wide) {
        value_into(g, em, s.expr, s.field_kind == FieldKind::Float, t);
    } else {
        g.eval_expr(s.expr);
        em.ins(STA_ZP, t);
    }
    if (const auto* n = s.idx.as<ex::Number>()) {
        const int a = names.array_base(s.arr) + s.field_offset + n->value * s.elem_size;
        em.ins(LDA_ZP, t);
        em.ins16(STA_ABS, static_cast<std::uint16_t>(a));
        if (wide) {
            em.ins(LDA_ZP, next(t));
            em.ins16(STA_ABS, static_cast<std::uint16_t>(a + 1));
        }
        return;
    }
    const std::uint8_t p = zp.temp(2);
    g.emit_struct_ptr(s.arr, s.idx, s.field_offset, s.elem_size, p);
    em.ins(LDA_ZP, t);
    em.ins(STA_INDY, p);
    if (wide) {
        em.ins(INY);
        em.ins(LDA_ZP, next(t));
        em.ins(STA_INDY, p);
    }
}

}  // namespace

void MemoryStatements::operator()(const st::StructSet& s) const {
    gen_struct_set(g, em, zp, names, s);
}

// A word steps across $00FF/$0100; a float steps by 1.0 (its integer byte); an int by one.
void MemoryStatements::operator()(const st::Inc& s) const {
    const auto v = names.var_addr(s.name);
    if (!v) return;
    const auto kind = names.var_kind(s.name);
    if (kind == VarType::Kind::Float) return em.ins(INC_ZP, next(*v));
    if (kind == VarType::Kind::Word) return increment_word(em, *v);
    em.ins(INC_ZP, *v);
}

void MemoryStatements::operator()(const st::Dec& s) const {
    const auto v = names.var_addr(s.name);
    if (!v) return;
    const auto kind = names.var_kind(s.name);
    if (kind == VarType::Kind::Float) return em.ins(DEC_ZP, next(*v));
    if (kind == VarType::Kind::Word) {
        const int low = em.new_label();
        em.ins(LDA_ZP, *v);
        em.branch(BNE, low);
        em.ins(DEC_ZP, next(*v));
        em.bind(low);
    }
    em.ins(DEC_ZP, *v);
}

}  // namespace orvane::codegen
