// Memory: poke, poke16, fill, memcopy, read of DATA bytes, and the bytes a program places at
// the statement (asm bytes, asm blocks, incbin without address).
#include "codegen/families.hpp"
#include "codegen/idioms.hpp"
#include "codegen/inline_asm.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

// An address or length with 16 bits into p, p+1.
void word_into(Codegen& g, const Expr& expr, std::uint8_t p) {
    g.emit_store_expr_u16(expr, p);
}

// The word variable whose two bytes are the address, when the address is one.
std::optional<std::uint8_t> word_pointer(const Symbols& names, const Expr& addr) {
    const auto* v = addr.as<ex::Var>();
    if (!v || names.var_kind(v->name) != VarType::Kind::Word) return std::nullopt;
    return names.var_addr(v->name);
}

// The pointer a store through (p),Y uses: a word variable's own slot, or temporaries holding
// any other address with 16 bits. None for a word variable without a slot.
std::optional<std::uint8_t> address_pointer(Codegen& g, ZeroPage& zp, Symbols& names,
                                            const Expr& addr) {
    const auto* v = addr.as<ex::Var>();
    if (v && names.var_kind(v->name) == VarType::Kind::Word) return names.var_addr(v->name);
    const std::uint8_t p = zp.temp(2);
    word_into(g, addr, p);
    return p;
}

// An address that is a word variable plus a byte variable or constant (`screen + x`,
// `x + screen`): the word's slot and the byte, which a store through (slot),Y adds without a
// 16-bit sum. Nothing that could run a function between the two reads takes this form.
struct PointerPlusByte {
    std::uint8_t pointer;
    const Expr* offset;
};
std::optional<PointerPlusByte> pointer_plus_byte(const Codegen& g, const Symbols& names,
                                                 const Expr& addr) {
    const auto* sum = addr.as<ex::BinOp>();
    if (!sum || sum->op != BinOp::Add) return std::nullopt;
    for (const auto& [base, offset] :
         {std::pair{&*sum->lhs, &*sum->rhs}, {&*sum->rhs, &*sum->lhs}}) {
        const auto p = word_pointer(names, *base);
        const bool plain = offset->is<ex::Var>() || offset->is<ex::Number>();
        if (p && plain && !g.can_be_word_result(*offset)) return PointerPlusByte{*p, offset};
    }
    return std::nullopt;
}

}  // namespace

// The value first, into t; then a constant address, a word variable as the pointer (plus a
// byte in Y), or any other address computed with 16 bits.
void MemoryStatements::operator()(const st::Poke& s) const {
    g.eval_expr(s.value);
    const std::uint8_t t = zp.temp();
    em.ins(STA_ZP, t);
    if (const auto* n = s.addr.as<ex::Number>()) {
        em.ins(LDA_ZP, t);
        em.ins16(STA_ABS, static_cast<std::uint16_t>(n->value));
        return;
    }
    if (const auto indexed = pointer_plus_byte(g, names, s.addr)) {
        g.eval_expr(*indexed->offset);
        em.ins(TAY);
        em.ins(LDA_ZP, t);
        em.ins(STA_INDY, indexed->pointer);
        return;
    }
    const auto p = address_pointer(g, zp, names, s.addr);
    if (!p) return;
    em.ins(LDY_IMM, 0);
    em.ins(LDA_ZP, t);
    em.ins(STA_INDY, *p);
}

void MemoryStatements::operator()(const st::Poke16& s) const {
    const std::uint8_t t = zp.temp(2);
    g.emit_store_expr_u16(s.value, t);
    if (const auto* n = s.addr.as<ex::Number>()) {
        const auto a = static_cast<std::uint16_t>(n->value);
        em.ins(LDA_ZP, t);
        em.ins16(STA_ABS, a);
        em.ins(LDA_ZP, next(t));
        em.ins16(STA_ABS, static_cast<std::uint16_t>(a + 1));
        return;
    }
    const auto p = address_pointer(g, zp, names, s.addr);
    if (!p) return;
    em.ins(LDY_IMM, 0);
    em.ins(LDA_ZP, t);
    em.ins(STA_INDY, *p);
    em.ins(LDY_IMM, 1);
    em.ins(LDA_ZP, next(t));
    em.ins(STA_INDY, *p);
}

// T, T+1 the pointer; T+2 the whole pages; T+3 the remaining bytes; T+4 the value.
void MemoryStatements::operator()(const st::Fill& s) const {
    const std::uint8_t t = zp.temp(5);
    word_into(g, s.addr, t);
    if (const auto* n = s.len.as<ex::Number>()) {
        em.ins(LDA_IMM, hi(n->value));
        em.ins(STA_ZP, next(t, 2));
        em.ins(LDA_IMM, lo(n->value));
        em.ins(STA_ZP, next(t, 3));
    } else if (const auto v = word_pointer(names, s.len)) {
        em.ins(LDA_ZP, next(*v));
        em.ins(STA_ZP, next(t, 2));
        em.ins(LDA_ZP, *v);
        em.ins(STA_ZP, next(t, 3));
    } else {
        g.eval_expr_word(s.len, next(t, 3), next(t, 2));
    }
    g.eval_expr(s.val);
    em.ins(STA_ZP, next(t, 4));
    const int part = em.new_label(), rest = em.new_label(), done = em.new_label();
    em.ins(LDA_ZP, next(t, 4));
    em.ins(LDX_ZP, next(t, 2));
    em.branch(BEQ, part);
    page_loop(em, {t}, std::nullopt, [&] { em.ins(STA_INDY, t); });
    em.bind(part);
    em.ins(LDX_ZP, next(t, 3));
    em.branch(BEQ, done);
    em.ins(LDY_IMM, 0);
    em.bind(rest);
    em.ins(STA_INDY, t);
    em.ins(INY);
    em.ins(DEX);
    em.branch(BNE, rest);
    em.bind(done);
}

// T, T+1 the source; T+2, T+3 the destination; T+4, T+5 the length (low, high). A destination
// inside the source range above its start is copied from the end down, so overlapping ranges
// move intact.
void MemoryStatements::operator()(const st::Memcopy& s) const {
    const std::uint8_t t = zp.temp(6);
    word_into(g, s.src, t);
    word_into(g, s.dst, next(t, 2));
    word_into(g, s.len, next(t, 4));
    const std::uint8_t src = t, dst = next(t, 2), len = next(t, 4), len_hi = next(t, 5);
    const int forward = em.new_label(), backward = em.new_label(), done = em.new_label();
    // dst - src below the length (unsigned): the ranges overlap with dst above src.
    em.ins(SEC);
    em.ins(LDA_ZP, dst);
    em.ins(SBC_ZP, src);
    em.ins(TAY);
    em.ins(LDA_ZP, next(dst));
    em.ins(SBC_ZP, next(src));
    em.branch(BCC, forward);
    em.ins(CMP_ZP, len_hi);
    em.branch(BCC, backward);
    em.branch(BNE, forward);
    em.ins(TYA);
    em.ins(CMP_ZP, len);
    em.branch(BCC, backward);
    em.bind(forward);
    const int part = em.new_label(), rest = em.new_label();
    em.ins(LDX_ZP, len_hi);
    em.branch(BEQ, part);
    page_loop(em, {src, dst}, std::nullopt, [&] {
        em.ins(LDA_INDY, src);
        em.ins(STA_INDY, dst);
    });
    em.bind(part);
    em.ins(LDX_ZP, len);
    em.branch(BEQ, done);
    em.ins(LDY_IMM, 0);
    em.bind(rest);
    em.ins(LDA_INDY, src);
    em.ins(STA_INDY, dst);
    em.ins(INY);
    em.ins(DEX);
    em.branch(BNE, rest);
    em.jmp(done);
    em.bind(backward);
    for (const std::uint8_t p : {src, dst}) add_word(em, p, len);
    const int loop = em.new_label();
    em.bind(loop);
    em.ins(LDA_ZP, len);
    em.ins(ORA_ZP, len_hi);
    em.branch(BEQ, done);
    decrement_word(em, src);
    decrement_word(em, dst);
    decrement_word(em, len);
    em.ins(LDY_IMM, 0);
    em.ins(LDA_INDY, src);
    em.ins(STA_INDY, dst);
    em.jmp(loop);
    em.bind(done);
}

// The next DATA byte becomes the variable's whole value (n.0 for a float).
void MemoryStatements::operator()(const st::Read& s) const {
    const auto v = alloc_var(s.name);
    if (!v || !zp.slots.data_zp) return;
    const std::uint8_t d = *zp.slots.data_zp;
    em.ins(LDY_IMM, 0);
    em.ins(LDA_INDY, d);
    switch (names.var_kind(s.name)) {
        case VarType::Kind::Word:
            em.ins(STA_ZP, *v);
            em.ins(LDA_IMM, 0);
            em.ins(STA_ZP, next(*v));
            break;
        case VarType::Kind::Float:
            em.ins(STA_ZP, next(*v));
            em.ins(LDA_IMM, 0);
            em.ins(STA_ZP, *v);
            break;
        default:
            em.ins(STA_ZP, *v);
    }
    increment_word(em, d);
}

void MemoryStatements::operator()(const st::AsmBytes& s) const {
    em.code.insert(em.code.end(), s.bytes.begin(), s.bytes.end());
}

void MemoryStatements::operator()(const st::AsmSource& s) const {
    std::vector<Message> messages;
    const Bytes bytes = assemble_inline(s.text, em.here(), g.current_line(), messages);
    for (Message& m : messages) g.add_message(std::move(m));
    em.code.insert(em.code.end(), bytes.begin(), bytes.end());
}

void MemoryStatements::operator()(const st::Incbin& s) const {
    if (s.address) return;  // placed at its address behind the code
    if (!g.room_for(s.data.size())) return;
    const std::size_t start = em.code.size();
    em.code.insert(em.code.end(), s.data.begin(), s.data.end());
    placed.listing_data(em, start, "incbin_" + s.path);
}

}  // namespace orvane::codegen
