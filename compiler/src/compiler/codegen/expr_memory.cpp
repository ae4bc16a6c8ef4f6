// Memory reads as bytes: peek, array elements and structure fields (a word element or field
// gives its low byte here; word context reads all 16 bits through emit_word_read).
#include "codegen/expr_kinds.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

template <OneOf<ex::Peek, ex::Peek16> T>
void MemoryExprs::operator()(const T& e) const {
    if (const auto* n = e.addr->template as<ex::Number>()) {
        em.ins16(LDA_ABS, static_cast<std::uint16_t>(n->value));
        return;
    }
    if (const auto* v = e.addr->template as<ex::Var>();
        v && names.var_kind(v->name) == VarType::Kind::Word) {
        const auto addr = names.var_addr(v->name);
        if (!addr) return;
        em.ins(LDY_IMM, 0);
        em.ins(LDA_INDY, *addr);
        return;
    }
    const std::uint8_t t = zp.temp(2);
    g.eval_expr_word(*e.addr, t, next(t));
    em.ins(LDY_IMM, 0);
    em.ins(LDA_INDY, t);
}
template void MemoryExprs::operator()(const ex::Peek&) const;
template void MemoryExprs::operator()(const ex::Peek16&) const;

void MemoryExprs::operator()(const ex::ArrayGet& e) const {
    if (names.var_kind(e.name) == VarType::Kind::Str) {
        const auto v = names.var_addr(e.name);
        if (!v) return;
        em.ins(LDA_INDY, g.emit_string_index(*v, *e.index));
        return;
    }
    if (!names.array_map.contains(e.name)) {
        g.add_line_message(fmt(msg::kNotAnArray, e.name));
        em.ins(LDA_IMM, 0);
        return;
    }
    const std::uint16_t base = names.array_base(e.name);
    const int scale = names.word_arrays.contains(e.name) ? 2 : 1;
    if (const auto* n = e.index->as<ex::Number>()) {
        em.ins16(LDA_ABS, static_cast<std::uint16_t>(base + scale * n->value));
        return;
    }
    const std::uint8_t p = zp.temp(2);
    g.emit_element_ptr(base, names.array_size(e.name), *e.index, scale, p);
    em.ins(LDA_INDY, p);
}

void MemoryExprs::operator()(const ex::StructGet& e) const {
    if (const auto* n = e.idx->as<ex::Number>()) {
        em.ins16(LDA_ABS, static_cast<std::uint16_t>(names.array_base(e.arr) + e.field_offset +
                                                     n->value * e.elem_size));
        return;
    }
    const std::uint8_t p = zp.temp(2);
    g.emit_struct_ptr(e.arr, *e.idx, e.field_offset, e.elem_size, p);
    em.ins(LDA_INDY, p);
}

}  // namespace orvane::codegen
