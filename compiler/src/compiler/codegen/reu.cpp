// Transfers between C64 memory and a RAM expansion unit through its DMA controller: the
// statement fills the address, bank and length registers, then the command register starts
// the transfer, which is complete when the next instruction runs.
#include "codegen/expr_kinds.hpp"
#include "codegen/families.hpp"

namespace orvane::codegen {

namespace {

constexpr std::uint16_t kReuCommand = 0xDF01;
constexpr std::uint16_t kReuC64Address = 0xDF02;
constexpr std::uint16_t kReuAddress = 0xDF04;
constexpr std::uint16_t kReuBank = 0xDF06;
constexpr std::uint16_t kReuLength = 0xDF07;
// Execute, autoload the registers afterwards, start at once; the low bits are the transfer
// type (0 stash, 1 fetch, 2 swap).
constexpr std::uint8_t kReuExecute = 0xB0;

std::uint16_t reu_register(std::uint16_t reg) {
    return static_cast<std::uint16_t>(0xDF00 | (reg & 0xFF));
}

}  // namespace

void Codegen::emit_addr_to_reu_reg(const Expr& expr, std::uint16_t lo_reg, std::uint16_t hi_reg) {
    const std::uint16_t low = reu_register(lo_reg), high = reu_register(hi_reg);
    if (const auto* n = expr.as<ex::Number>()) {
        ins(LDA_IMM, lo(n->value));
        ins16(STA_ABS, low);
        ins(LDA_IMM, hi(n->value));
        ins16(STA_ABS, high);
        return;
    }
    const auto* v = expr.as<ex::Var>();
    if (const auto slot = v ? var_addr(v->name) : std::nullopt) {
        ins(LDA_ZP, *slot);
        ins16(STA_ABS, low);
        if (var_kind(v->name) == VarType::Kind::Word)
            ins(LDA_ZP, next(*slot));
        else
            ins(LDA_IMM, 0);
        ins16(STA_ABS, high);
        return;
    }
    if (can_be_word_result(expr)) {
        // A computed address or length that can pass 255 keeps its high byte.
        const std::uint8_t t = temp(2);
        eval_expr_word(expr, t, next(t));
        ins(LDA_ZP, t);
        ins16(STA_ABS, low);
        ins(LDA_ZP, next(t));
        ins16(STA_ABS, high);
        return;
    }
    eval_expr(expr);
    ins16(STA_ABS, low);
    ins(LDA_IMM, 0);
    ins16(STA_ABS, high);
}

void ExpansionMemoryStatements::operator()(const st::Reu& s) const {
    g.emit_addr_to_reu_reg(s.c64_addr, kReuC64Address, kReuC64Address + 1);
    g.emit_addr_to_reu_reg(s.reu_addr, kReuAddress, kReuAddress + 1);
    g.eval_expr(s.reu_bank);
    g.ins16(STA_ABS, kReuBank);
    g.emit_addr_to_reu_reg(s.length, kReuLength, kReuLength + 1);
    g.ins(LDA_IMM, static_cast<std::uint8_t>(kReuExecute | static_cast<std::uint8_t>(s.op)));
    g.ins16(STA_ABS, kReuCommand);
}

}  // namespace orvane::codegen
