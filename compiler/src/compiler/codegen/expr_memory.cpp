// Memory reads: peek of a byte, array elements and structure fields. Arrays without storage
// read from $C000, where arrays begin.
#include "codegen/expr_kinds.hpp"

namespace orvane::codegen {

template <OneOf<ex::Peek, ex::Peek16> T>
void MemoryExprs::operator()(const T& e) const {
    if (const auto* n = e.addr->template as<ex::Number>()) {
        g.ins16(LDA_ABS, static_cast<std::uint16_t>(n->value));
        return;
    }
    if (const auto* v = e.addr->template as<ex::Var>();
        v && g.var_kind(v->name) == VarType::Kind::Word) {
        const auto addr = g.var_addr(v->name);
        if (!addr) return;
        g.ins(LDY_IMM, 0);
        g.ins(LDA_INDY, *addr);
        return;
    }
    const std::uint8_t t = g.temp(2);
    g.eval_expr(*e.addr);
    g.ins(STA_ZP, t);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, next(t));
    g.ins(LDY_IMM, 0);
    g.ins(LDA_INDY, t);
}
template void MemoryExprs::operator()(const ex::Peek&) const;
template void MemoryExprs::operator()(const ex::Peek16&) const;

void MemoryExprs::operator()(const ex::ArrayGet& e) const {
    if (g.var_kind(e.name) == VarType::Kind::Str) {
        const auto v = g.var_addr(e.name);
        if (!v) return;
        if (const auto* n = e.index->as<ex::Number>()) {
            g.ins(LDY_IMM, lo(n->value));
        } else {
            g.eval_expr(*e.index);
            g.ins(TAY);
        }
        g.ins(LDA_INDY, *v);
        return;
    }
    const auto it = g.array_map.find(e.name);
    const std::uint16_t base = it == g.array_map.end() ? 0xC000 : it->second;
    if (const auto* n = e.index->as<ex::Number>()) {
        g.ins16(LDA_ABS, static_cast<std::uint16_t>(base + n->value));
        return;
    }
    const std::uint8_t t = g.temp(2);
    g.ins(LDA_IMM, lo(base));
    g.ins(STA_ZP, t);
    g.ins(LDA_IMM, hi(base));
    g.ins(STA_ZP, next(t));
    g.eval_expr(*e.index);
    g.ins(TAY);
    g.ins(LDA_INDY, t);
}

void MemoryExprs::operator()(const ex::StructGet& e) const {
    const auto it = g.array_map.find(e.arr);
    const std::uint16_t base = it == g.array_map.end() ? 0xC000 : it->second;
    const std::uint16_t field = static_cast<std::uint16_t>(base + e.field_offset);
    if (const auto* n = e.idx->as<ex::Number>()) {
        g.ins16(LDA_ABS, static_cast<std::uint16_t>(field + n->value * e.elem_size));
        return;
    }
    // Element pointer: base + field offset, plus the element size once per index.
    const std::uint8_t t = g.temp(2);
    const std::uint8_t count = g.temp();
    g.ins(LDA_IMM, lo(field));
    g.ins(STA_ZP, t);
    g.ins(LDA_IMM, hi(field));
    g.ins(STA_ZP, next(t));
    g.eval_expr(*e.idx);
    g.ins(STA_ZP, count);
    const int loop = g.new_label(), done = g.new_label();
    g.bind(loop);
    g.ins(LDA_ZP, count);
    g.branch(BEQ, done);
    g.ins(DEC_ZP, count);
    g.ins(LDA_ZP, t);
    g.ins(CLC);
    g.ins(ADC_IMM, lo(e.elem_size));
    g.ins(STA_ZP, t);
    g.ins(LDA_ZP, next(t));
    g.ins(ADC_IMM, hi(e.elem_size));
    g.ins(STA_ZP, next(t));
    g.jmp(loop);
    g.bind(done);
    g.ins(LDY_IMM, 0);
    g.ins(LDA_INDY, t);
}

}  // namespace orvane::codegen
