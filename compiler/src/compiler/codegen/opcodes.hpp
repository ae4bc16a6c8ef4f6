// The documented NMOS 6502 instruction set as the compiler writes it: one table shared by the
// code generator's emitter, the inline assembler and the listing's disassembler.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::codegen {

enum class Mode : std::uint8_t {
    Imp,
    Acc,
    Imm,
    Zp,
    ZpX,
    ZpY,
    Abs,
    AbsX,
    AbsY,
    IndX,
    IndY,
    Ind,
    Rel
};

struct OpRow {
    std::string_view mnemonic;
    Mode mode;
    std::uint8_t opcode;
};

// Sorted by mnemonic, then mode, for the reader. Lookups scan the rows in order: op() does so
// at compile time, and opcode_of() is called once per assembled instruction.
constexpr std::array<OpRow, 151> kOpRows{{
    {"ADC", Mode::Imm, 0x69},  {"ADC", Mode::Zp, 0x65},   {"ADC", Mode::ZpX, 0x75},
    {"ADC", Mode::Abs, 0x6D},  {"ADC", Mode::AbsX, 0x7D}, {"ADC", Mode::AbsY, 0x79},
    {"ADC", Mode::IndX, 0x61}, {"ADC", Mode::IndY, 0x71}, {"AND", Mode::Imm, 0x29},
    {"AND", Mode::Zp, 0x25},   {"AND", Mode::ZpX, 0x35},  {"AND", Mode::Abs, 0x2D},
    {"AND", Mode::AbsX, 0x3D}, {"AND", Mode::AbsY, 0x39}, {"AND", Mode::IndX, 0x21},
    {"AND", Mode::IndY, 0x31}, {"ASL", Mode::Acc, 0x0A},  {"ASL", Mode::Zp, 0x06},
    {"ASL", Mode::ZpX, 0x16},  {"ASL", Mode::Abs, 0x0E},  {"ASL", Mode::AbsX, 0x1E},
    {"BCC", Mode::Rel, 0x90},  {"BCS", Mode::Rel, 0xB0},  {"BEQ", Mode::Rel, 0xF0},
    {"BIT", Mode::Zp, 0x24},   {"BIT", Mode::Abs, 0x2C},  {"BMI", Mode::Rel, 0x30},
    {"BNE", Mode::Rel, 0xD0},  {"BPL", Mode::Rel, 0x10},  {"BRK", Mode::Imp, 0x00},
    {"BVC", Mode::Rel, 0x50},  {"BVS", Mode::Rel, 0x70},  {"CLC", Mode::Imp, 0x18},
    {"CLD", Mode::Imp, 0xD8},  {"CLI", Mode::Imp, 0x58},  {"CLV", Mode::Imp, 0xB8},
    {"CMP", Mode::Imm, 0xC9},  {"CMP", Mode::Zp, 0xC5},   {"CMP", Mode::ZpX, 0xD5},
    {"CMP", Mode::Abs, 0xCD},  {"CMP", Mode::AbsX, 0xDD}, {"CMP", Mode::AbsY, 0xD9},
    {"CMP", Mode::IndX, 0xC1}, {"CMP", Mode::IndY, 0xD1}, {"CPX", Mode::Imm, 0xE0},
    {"CPX", Mode::Zp, 0xE4},   {"CPX", Mode::Abs, 0xEC},  {"CPY", Mode::Imm, 0xC0},
    {"CPY", Mode::Zp, 0xC4},   {"CPY", Mode::Abs, 0xCC},  {"DEC", Mode::Zp, 0xC6},
    {"DEC", Mode::ZpX, 0xD6},  {"DEC", Mode::Abs, 0xCE},  {"DEC", Mode::AbsX, 0xDE},
    {"DEX", Mode::Imp, 0xCA},  {"DEY", Mode::Imp, 0x88},  {"EOR", Mode::Imm, 0x49},
    {"EOR", Mode::Zp, 0x45},   {"EOR", Mode::ZpX, 0x55},  {"EOR", Mode::Abs, 0x4D},
    {"EOR", Mode::AbsX, 0x5D}, {"EOR", Mode::AbsY, 0x59}, {"EOR", Mode::IndX, 0x41},
    {"EOR", Mode::IndY, 0x51}, {"INC", Mode::Zp, 0xE6},   {"INC", Mode::ZpX, 0xF6},
    {"INC", Mode::Abs, 0xEE},  {"INC", Mode::AbsX, 0xFE}, {"INX", Mode::Imp, 0xE8},
    {"INY", Mode::Imp, 0xC8},  {"JMP", Mode::Abs, 0x4C},  {"JMP", Mode::Ind, 0x6C},
    {"JSR", Mode::Abs, 0x20},  {"LDA", Mode::Imm, 0xA9},  {"LDA", Mode::Zp, 0xA5},
    {"LDA", Mode::ZpX, 0xB5},  {"LDA", Mode::Abs, 0xAD},  {"LDA", Mode::AbsX, 0xBD},
    {"LDA", Mode::AbsY, 0xB9}, {"LDA", Mode::IndX, 0xA1}, {"LDA", Mode::IndY, 0xB1},
    {"LDX", Mode::Imm, 0xA2},  {"LDX", Mode::Zp, 0xA6},   {"LDX", Mode::ZpY, 0xB6},
    {"LDX", Mode::Abs, 0xAE},  {"LDX", Mode::AbsY, 0xBE}, {"LDY", Mode::Imm, 0xA0},
    {"LDY", Mode::Zp, 0xA4},   {"LDY", Mode::ZpX, 0xB4},  {"LDY", Mode::Abs, 0xAC},
    {"LDY", Mode::AbsX, 0xBC}, {"LSR", Mode::Acc, 0x4A},  {"LSR", Mode::Zp, 0x46},
    {"LSR", Mode::ZpX, 0x56},  {"LSR", Mode::Abs, 0x4E},  {"LSR", Mode::AbsX, 0x5E},
    {"NOP", Mode::Imp, 0xEA},  {"ORA", Mode::Imm, 0x09},  {"ORA", Mode::Zp, 0x05},
    {"ORA", Mode::ZpX, 0x15},  {"ORA", Mode::Abs, 0x0D},  {"ORA", Mode::AbsX, 0x1D},
    {"ORA", Mode::AbsY, 0x19}, {"ORA", Mode::IndX, 0x01}, {"ORA", Mode::IndY, 0x11},
    {"PHA", Mode::Imp, 0x48},  {"PHP", Mode::Imp, 0x08},  {"PLA", Mode::Imp, 0x68},
    {"PLP", Mode::Imp, 0x28},  {"ROL", Mode::Acc, 0x2A},  {"ROL", Mode::Zp, 0x26},
    {"ROL", Mode::ZpX, 0x36},  {"ROL", Mode::Abs, 0x2E},  {"ROL", Mode::AbsX, 0x3E},
    {"ROR", Mode::Acc, 0x6A},  {"ROR", Mode::Zp, 0x66},   {"ROR", Mode::ZpX, 0x76},
    {"ROR", Mode::Abs, 0x6E},  {"ROR", Mode::AbsX, 0x7E}, {"RTI", Mode::Imp, 0x40},
    {"RTS", Mode::Imp, 0x60},  {"SBC", Mode::Imm, 0xE9},  {"SBC", Mode::Zp, 0xE5},
    {"SBC", Mode::ZpX, 0xF5},  {"SBC", Mode::Abs, 0xED},  {"SBC", Mode::AbsX, 0xFD},
    {"SBC", Mode::AbsY, 0xF9}, {"SBC", Mode::IndX, 0xE1}, {"SBC", Mode::IndY, 0xF1},
    {"SEC", Mode::Imp, 0x38},  {"SED", Mode::Imp, 0xF8},  {"SEI", Mode::Imp, 0x78},
    {"STA", Mode::Zp, 0x85},   {"STA", Mode::ZpX, 0x95},  {"STA", Mode::Abs, 0x8D},
    {"STA", Mode::AbsX, 0x9D}, {"STA", Mode::AbsY, 0x99}, {"STA", Mode::IndX, 0x81},
    {"STA", Mode::IndY, 0x91}, {"STX", Mode::Zp, 0x86},   {"STX", Mode::ZpY, 0x96},
    {"STX", Mode::Abs, 0x8E},  {"STY", Mode::Zp, 0x84},   {"STY", Mode::ZpX, 0x94},
    {"STY", Mode::Abs, 0x8C},  {"TAX", Mode::Imp, 0xAA},  {"TAY", Mode::Imp, 0xA8},
    {"TSX", Mode::Imp, 0xBA},  {"TXA", Mode::Imp, 0x8A},  {"TXS", Mode::Imp, 0x9A},
    {"TYA", Mode::Imp, 0x98},
}};
constexpr std::array<std::string_view, 56> kOpMnemonics{
    {"ADC", "AND", "ASL", "BCC", "BCS", "BEQ", "BIT", "BMI", "BNE", "BPL", "BRK", "BVC",
     "BVS", "CLC", "CLD", "CLI", "CLV", "CMP", "CPX", "CPY", "DEC", "DEX", "DEY", "EOR",
     "INC", "INX", "INY", "JMP", "JSR", "LDA", "LDX", "LDY", "LSR", "NOP", "ORA", "PHA",
     "PHP", "PLA", "PLP", "ROL", "ROR", "RTI", "RTS", "SBC", "SEC", "SED", "SEI", "STA",
     "STX", "STY", "TAX", "TAY", "TSX", "TXA", "TXS", "TYA"}};

// The opcode of a mnemonic in a mode, at compile time: a form the 6502 lacks does not compile.
consteval std::uint8_t op(std::string_view mnemonic, Mode mode) {
    for (const OpRow& row : kOpRows) {
        if (row.mnemonic == mnemonic && row.mode == mode) return row.opcode;
    }
    throw "no such 6502 instruction";
}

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
inline constexpr std::uint8_t CLD = op("CLD", Mode::Imp);
inline constexpr std::uint8_t INC_ABS = op("INC", Mode::Abs);
inline constexpr std::uint8_t LDA_ABSY = op("LDA", Mode::AbsY);
inline constexpr std::uint8_t STA_ABSY = op("STA", Mode::AbsY);
inline constexpr std::uint8_t STX_ZP = op("STX", Mode::Zp);

// Bytes after the opcode for an addressing mode (0, 1 or 2).
int operand_size(Mode mode);

// The opcode of a mnemonic (upper case) in a mode, or none when the 6502 has no such form.
std::optional<std::uint8_t> opcode_of(std::string_view mnemonic, Mode mode);

struct OpInfo {
    std::string_view mnemonic;  // empty: not a documented opcode
    Mode mode = Mode::Imp;
};
// What an opcode byte means; undocumented opcodes give an empty mnemonic.
const OpInfo& op_info(std::uint8_t opcode);

// Every mnemonic of the documented set, in alphabetical order.
const std::string_view* mnemonics(std::size_t& count);

}  // namespace orvane::codegen
