// Transfers between C64 memory and a RAM expansion unit through its DMA controller: the
// statement fills the address, bank and length registers, then the command register starts
// the transfer, which is complete when the next instruction runs.
#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

// Execute, autoload the registers afterwards, start at once; the low bits are the transfer
// type (0 stash, 1 fetch, 2 swap).
constexpr std::uint8_t kReuExecute = 0xB0;

// A 16-bit value into the register pair at `low`.
void word_to_registers(Codegen& g, Emitter& em, ZeroPage& zp, Symbols& names, const Expr& expr,
                       std::uint16_t low) {
    const auto high = static_cast<std::uint16_t>(low + 1);
    if (const auto* n = expr.as<ex::Number>()) {
        em.ins(LDA_IMM, lo(n->value));
        em.ins16(STA_ABS, low);
        em.ins(LDA_IMM, hi(n->value));
        em.ins16(STA_ABS, high);
        return;
    }
    const auto* v = expr.as<ex::Var>();
    if (const auto slot = v ? names.var_addr(v->name) : std::nullopt) {
        em.ins(LDA_ZP, *slot);
        em.ins16(STA_ABS, low);
        if (names.var_kind(v->name) == VarType::Kind::Word)
            em.ins(LDA_ZP, next(*slot));
        else
            em.ins(LDA_IMM, 0);
        em.ins16(STA_ABS, high);
        return;
    }
    if (g.can_be_word_result(expr)) {
        // A computed address or length that can pass 255 keeps its high byte.
        const std::uint8_t t = zp.temp(2);
        g.eval_expr_word(expr, t, next(t));
        em.ins(LDA_ZP, t);
        em.ins16(STA_ABS, low);
        em.ins(LDA_ZP, next(t));
        em.ins16(STA_ABS, high);
        return;
    }
    g.eval_expr(expr);
    em.ins16(STA_ABS, low);
    em.ins(LDA_IMM, 0);
    em.ins16(STA_ABS, high);
}

}  // namespace

void ExpansionMemoryStatements::operator()(const st::Reu& s) const {
    word_to_registers(g, em, zp, names, s.c64_addr, c64::kReuC64Address);
    word_to_registers(g, em, zp, names, s.reu_addr, c64::kReuAddress);
    g.eval_expr(s.reu_bank);
    em.ins16(STA_ABS, c64::kReuBank);
    word_to_registers(g, em, zp, names, s.length, c64::kReuLength);
    em.ins(LDA_IMM, static_cast<std::uint8_t>(kReuExecute | static_cast<std::uint8_t>(s.op)));
    em.ins16(STA_ABS, c64::kReuCommand);
}

}  // namespace orvane::codegen
