// The 6502 opcode table of the test machine: what each opcode byte means and costs.
#pragma once

#include <cstdint>
#include <string_view>

namespace c64sim {

enum class Mode : uint8_t {
    Implied,
    Accumulator,
    Immediate,
    ZeroPage,
    ZeroPageX,
    ZeroPageY,
    Absolute,
    AbsoluteX,
    AbsoluteY,
    IndirectX,
    IndirectY,
    Indirect,
    Relative,
};

struct OpcodeInfo {
    const char* mnemonic = nullptr;  // upper case; nullptr = not implemented
    Mode mode = Mode::Implied;
    uint8_t cycles = 0;        // base cycle count
    bool pagePenalty = false;  // +1 cycle when the indexed address crosses a page
    bool documented = false;
};

const OpcodeInfo& opcodeInfo(uint8_t opcode);

// Operand bytes after the opcode (0, 1 or 2).
int operandSize(Mode mode);

}  // namespace c64sim
