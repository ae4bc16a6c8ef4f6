// Byte expressions by kind: eval_expr is one visit over these groups, each in its own file.
// Every operator leaves the expression's value as one unsigned byte in A.
#pragma once

#include "codegen/c64.hpp"
#include "codegen/codegen.hpp"

namespace orvane::codegen {

// Numbers, variables, arithmetic, comparisons, the numeric functions and calls (expressions.cpp).
struct ValueExprs {
    Codegen& g;
    void operator()(const ex::Number& e) const;
    void operator()(const ex::FixedLit& e) const;
    void operator()(const ex::StringLit& e) const;
    void operator()(const ex::Var& e) const;
    void operator()(const ex::FixedToInt& e) const;
    void operator()(const ex::BinOp& e) const;
    void operator()(const ex::Not& e) const;
    template <OneOf<ex::Rnd, ex::RndN> T>
    void operator()(const T& e) const;
    void operator()(const ex::Abs& e) const;
    void operator()(const ex::Sgn& e) const;
    template <OneOf<ex::Min, ex::Max> T>
    void operator()(const T& e) const;
    void operator()(const ex::Clamp& e) const;
    template <OneOf<ex::Sin, ex::Cos> T>
    void operator()(const T& e) const;
    void operator()(const ex::FnCall& e) const;
};

// String functions and print formatters used as values (expr_text.cpp).
struct TextExprs {
    Codegen& g;
    void operator()(const ex::StrLen& e) const;
    void operator()(const ex::Asc& e) const;
    void operator()(const ex::Val& e) const;
    template <OneOf<ex::ChrStr, ex::HexFmt, ex::BinFmt, ex::Spc, ex::Tab> T>
    void operator()(const T& e) const;
    void operator()(const ex::DecFmt& e) const;
    void operator()(const ex::StrN& e) const;
};

// Memory reads: peek, arrays and structure fields (expr_memory.cpp).
struct MemoryExprs {
    Codegen& g;
    template <OneOf<ex::Peek, ex::Peek16> T>
    void operator()(const T& e) const;
    void operator()(const ex::ArrayGet& e) const;
    void operator()(const ex::StructGet& e) const;
};

// The machine: keyboard, joysticks, mouse, sprites' registers, expansions, maps
// (expr_machine.cpp).
struct MachineExprs {
    Codegen& g;
    void operator()(const ex::Getch& e) const;
    void operator()(const ex::Inkey& e) const;
    void operator()(const ex::Waitkey& e) const;
    void operator()(const ex::Joy& e) const;
    template <OneOf<ex::MouseX, ex::MouseY, ex::MouseXHi> T>
    void operator()(const T& e) const;
    void operator()(const ex::MouseBtn& e) const;
    void operator()(const ex::Turbo& e) const;
    void operator()(const ex::ReuPresent& e) const;
    void operator()(const ex::SpriteHit& e) const;
    void operator()(const ex::SpriteBgHit& e) const;
    template <OneOf<ex::SpriteX, ex::SpriteY> T>
    void operator()(const T& e) const;
    void operator()(const ex::BoxHit& e) const;
    template <OneOf<ex::MapTile, ex::MapColor> T>
    void operator()(const T& e) const;
};

struct ExprKinds : ValueExprs, TextExprs, MemoryExprs, MachineExprs {
    explicit ExprKinds(Codegen& gen)
        : ValueExprs{gen}, TextExprs{gen}, MemoryExprs{gen}, MachineExprs{gen} {}
    using ValueExprs::operator(), TextExprs::operator(), MemoryExprs::operator(),
        MachineExprs::operator();
};

// The opcodes the code generators emit, named by mnemonic and addressing mode.
inline constexpr std::uint8_t ADC_IMM = op("ADC", Mode::Imm), ADC_ZP = op("ADC", Mode::Zp);
inline constexpr std::uint8_t AND_IMM = op("AND", Mode::Imm), AND_ZP = op("AND", Mode::Zp);
inline constexpr std::uint8_t ASL_A = op("ASL", Mode::Acc), ASL_ZP = op("ASL", Mode::Zp);
inline constexpr std::uint8_t BCC = op("BCC", Mode::Rel), BCS = op("BCS", Mode::Rel);
inline constexpr std::uint8_t BEQ = op("BEQ", Mode::Rel), BNE = op("BNE", Mode::Rel);
inline constexpr std::uint8_t BPL = op("BPL", Mode::Rel);
inline constexpr std::uint8_t CLC = op("CLC", Mode::Imp), SEC = op("SEC", Mode::Imp);
inline constexpr std::uint8_t CMP_IMM = op("CMP", Mode::Imm), CMP_ZP = op("CMP", Mode::Zp);
inline constexpr std::uint8_t DEC_ZP = op("DEC", Mode::Zp), INC_ZP = op("INC", Mode::Zp);
inline constexpr std::uint8_t EOR_IMM = op("EOR", Mode::Imm), EOR_ZP = op("EOR", Mode::Zp);
inline constexpr std::uint8_t EOR_ABS = op("EOR", Mode::Abs);
inline constexpr std::uint8_t INY = op("INY", Mode::Imp);
inline constexpr std::uint8_t JSR = op("JSR", Mode::Abs);
inline constexpr std::uint8_t LDA_IMM = op("LDA", Mode::Imm), LDA_ZP = op("LDA", Mode::Zp);
inline constexpr std::uint8_t LDA_ABS = op("LDA", Mode::Abs), LDA_ABSX = op("LDA", Mode::AbsX);
inline constexpr std::uint8_t LDA_INDY = op("LDA", Mode::IndY);
inline constexpr std::uint8_t LDY_IMM = op("LDY", Mode::Imm);
inline constexpr std::uint8_t LSR_A = op("LSR", Mode::Acc), LSR_ZP = op("LSR", Mode::Zp);
inline constexpr std::uint8_t ORA_ZP = op("ORA", Mode::Zp);
inline constexpr std::uint8_t ROL_A = op("ROL", Mode::Acc);
inline constexpr std::uint8_t SBC_ZP = op("SBC", Mode::Zp);
inline constexpr std::uint8_t STA_ZP = op("STA", Mode::Zp), STA_ABS = op("STA", Mode::Abs);
inline constexpr std::uint8_t TAX = op("TAX", Mode::Imp), TAY = op("TAY", Mode::Imp);
inline constexpr std::uint8_t TXA = op("TXA", Mode::Imp), TYA = op("TYA", Mode::Imp);
inline constexpr std::uint8_t AND_INDY = op("AND", Mode::IndY);
inline constexpr std::uint8_t BMI = op("BMI", Mode::Rel);
inline constexpr std::uint8_t BVC = op("BVC", Mode::Rel);
inline constexpr std::uint8_t CPX_IMM = op("CPX", Mode::Imm);
inline constexpr std::uint8_t CPY_IMM = op("CPY", Mode::Imm);
inline constexpr std::uint8_t CPY_ZP = op("CPY", Mode::Zp);
inline constexpr std::uint8_t DEX = op("DEX", Mode::Imp);
inline constexpr std::uint8_t INX = op("INX", Mode::Imp);
inline constexpr std::uint8_t JMP_IND = op("JMP", Mode::Ind);
inline constexpr std::uint8_t LDX_IMM = op("LDX", Mode::Imm);
inline constexpr std::uint8_t LDX_ZP = op("LDX", Mode::Zp);
inline constexpr std::uint8_t LDY_ZP = op("LDY", Mode::Zp);
inline constexpr std::uint8_t ORA_IMM = op("ORA", Mode::Imm);
inline constexpr std::uint8_t ORA_INDY = op("ORA", Mode::IndY);
inline constexpr std::uint8_t ROL_ZP = op("ROL", Mode::Zp);
inline constexpr std::uint8_t ROR_A = op("ROR", Mode::Acc);
inline constexpr std::uint8_t ROR_ZP = op("ROR", Mode::Zp);
inline constexpr std::uint8_t RTS = op("RTS", Mode::Imp);
inline constexpr std::uint8_t SBC_IMM = op("SBC", Mode::Imm);
inline constexpr std::uint8_t STA_ABSX = op("STA", Mode::AbsX);
inline constexpr std::uint8_t STA_INDY = op("STA", Mode::IndY);
inline constexpr std::uint8_t CLI = op("CLI", Mode::Imp);
inline constexpr std::uint8_t DEY = op("DEY", Mode::Imp);
inline constexpr std::uint8_t JMP = op("JMP", Mode::Abs);
inline constexpr std::uint8_t PHA = op("PHA", Mode::Imp);
inline constexpr std::uint8_t PLA = op("PLA", Mode::Imp);
inline constexpr std::uint8_t RTI = op("RTI", Mode::Imp);
inline constexpr std::uint8_t SEI = op("SEI", Mode::Imp);
inline constexpr std::uint8_t STY_ZP = op("STY", Mode::Zp);

inline std::uint8_t lo(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
inline std::uint8_t hi(int v) {
    return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
inline std::uint8_t next(std::uint8_t zp, int n = 1) {
    return zp_plus(zp, n);
}

}  // namespace orvane::codegen
