/*
 * Maps each opcode byte to its mnemonic, addressing mode, cycle count and page-crossing behaviour,
 * and gives the operand length of a mode. The data starts as two lists of rows plus a short list
 * of families, which buildTable expands into one array indexed by opcode. That array is built on
 * the first lookup and shared by all later ones. Bytes that no row names keep the entry an empty
 * OpcodeInfo has.
 */
#include "c64sim/opcodes.h"

#include <array>
#include <cstring>

namespace c64sim {
namespace {

using M = Mode;

// One table entry before expansion. The cycle count is the base cost: a taken branch or a read
// that crosses a page costs more than is listed here. The order of rows doesn't matter, but an
// opcode must not appear twice, because the later row would silently replace the earlier one.
struct Row {
    const char* mn;
    M mode;
    uint8_t op;
    uint8_t cycles;
};

// The NMOS 6502 instruction set, then the undocumented opcodes the product's catalogue offers.
constexpr Row kDocumented[] = {
    {"ADC", M::Immediate, 0x69, 2},   {"ADC", M::ZeroPage, 0x65, 3},
    {"ADC", M::ZeroPageX, 0x75, 4},   {"ADC", M::Absolute, 0x6D, 4},
    {"ADC", M::AbsoluteX, 0x7D, 4},   {"ADC", M::AbsoluteY, 0x79, 4},
    {"ADC", M::IndirectX, 0x61, 6},   {"ADC", M::IndirectY, 0x71, 5},
    {"AND", M::Immediate, 0x29, 2},   {"AND", M::ZeroPage, 0x25, 3},
    {"AND", M::ZeroPageX, 0x35, 4},   {"AND", M::Absolute, 0x2D, 4},
    {"AND", M::AbsoluteX, 0x3D, 4},   {"AND", M::AbsoluteY, 0x39, 4},
    {"AND", M::IndirectX, 0x21, 6},   {"AND", M::IndirectY, 0x31, 5},
    {"ASL", M::Accumulator, 0x0A, 2}, {"ASL", M::ZeroPage, 0x06, 5},
    {"ASL", M::ZeroPageX, 0x16, 6},   {"ASL", M::Absolute, 0x0E, 6},
    {"ASL", M::AbsoluteX, 0x1E, 7},   {"BCC", M::Relative, 0x90, 2},
    {"BCS", M::Relative, 0xB0, 2},    {"BEQ", M::Relative, 0xF0, 2},
    {"BMI", M::Relative, 0x30, 2},    {"BNE", M::Relative, 0xD0, 2},
    {"BPL", M::Relative, 0x10, 2},    {"BVC", M::Relative, 0x50, 2},
    {"BVS", M::Relative, 0x70, 2},    {"BIT", M::ZeroPage, 0x24, 3},
    {"BIT", M::Absolute, 0x2C, 4},    {"BRK", M::Implied, 0x00, 7},
    {"CLC", M::Implied, 0x18, 2},     {"CLD", M::Implied, 0xD8, 2},
    {"CLI", M::Implied, 0x58, 2},     {"CLV", M::Implied, 0xB8, 2},
    {"CMP", M::Immediate, 0xC9, 2},   {"CMP", M::ZeroPage, 0xC5, 3},
    {"CMP", M::ZeroPageX, 0xD5, 4},   {"CMP", M::Absolute, 0xCD, 4},
    {"CMP", M::AbsoluteX, 0xDD, 4},   {"CMP", M::AbsoluteY, 0xD9, 4},
    {"CMP", M::IndirectX, 0xC1, 6},   {"CMP", M::IndirectY, 0xD1, 5},
    {"CPX", M::Immediate, 0xE0, 2},   {"CPX", M::ZeroPage, 0xE4, 3},
    {"CPX", M::Absolute, 0xEC, 4},    {"CPY", M::Immediate, 0xC0, 2},
    {"CPY", M::ZeroPage, 0xC4, 3},    {"CPY", M::Absolute, 0xCC, 4},
    {"DEC", M::ZeroPage, 0xC6, 5},    {"DEC", M::ZeroPageX, 0xD6, 6},
    {"DEC", M::Absolute, 0xCE, 6},    {"DEC", M::AbsoluteX, 0xDE, 7},
    {"DEX", M::Implied, 0xCA, 2},     {"DEY", M::Implied, 0x88, 2},
    {"EOR", M::Immediate, 0x49, 2},   {"EOR", M::ZeroPage, 0x45, 3},
    {"EOR", M::ZeroPageX, 0x55, 4},   {"EOR", M::Absolute, 0x4D, 4},
    {"EOR", M::AbsoluteX, 0x5D, 4},   {"EOR", M::AbsoluteY, 0x59, 4},
    {"EOR", M::IndirectX, 0x41, 6},   {"EOR", M::IndirectY, 0x51, 5},
    {"INC", M::ZeroPage, 0xE6, 5},    {"INC", M::ZeroPageX, 0xF6, 6},
    {"INC", M::Absolute, 0xEE, 6},    {"INC", M::AbsoluteX, 0xFE, 7},
    {"INX", M::Implied, 0xE8, 2},     {"INY", M::Implied, 0xC8, 2},
    {"JMP", M::Absolute, 0x4C, 3},    {"JMP", M::Indirect, 0x6C, 5},
    {"JSR", M::Absolute, 0x20, 6},    {"LDA", M::Immediate, 0xA9, 2},
    {"LDA", M::ZeroPage, 0xA5, 3},    {"LDA", M::ZeroPageX, 0xB5, 4},
    {"LDA", M::Absolute, 0xAD, 4},    {"LDA", M::AbsoluteX, 0xBD, 4},
    {"LDA", M::AbsoluteY, 0xB9, 4},   {"LDA", M::IndirectX, 0xA1, 6},
    {"LDA", M::IndirectY, 0xB1, 5},   {"LDX", M::Immediate, 0xA2, 2},
    {"LDX", M::ZeroPage, 0xA6, 3},    {"LDX", M::ZeroPageY, 0xB6, 4},
    {"LDX", M::Absolute, 0xAE, 4},    {"LDX", M::AbsoluteY, 0xBE, 4},
    {"LDY", M::Immediate, 0xA0, 2},   {"LDY", M::ZeroPage, 0xA4, 3},
    {"LDY", M::ZeroPageX, 0xB4, 4},   {"LDY", M::Absolute, 0xAC, 4},
    {"LDY", M::AbsoluteX, 0xBC, 4},   {"LSR", M::Accumulator, 0x4A, 2},
    {"LSR", M::ZeroPage, 0x46, 5},    {"LSR", M::ZeroPageX, 0x56, 6},
    {"LSR", M::Absolute, 0x4E, 6},    {"LSR", M::AbsoluteX, 0x5E, 7},
    {"NOP", M::Implied, 0xEA, 2},     {"ORA", M::Immediate, 0x09, 2},
    {"ORA", M::ZeroPage, 0x05, 3},    {"ORA", M::ZeroPageX, 0x15, 4},
    {"ORA", M::Absolute, 0x0D, 4},    {"ORA", M::AbsoluteX, 0x1D, 4},
    {"ORA", M::AbsoluteY, 0x19, 4},   {"ORA", M::IndirectX, 0x01, 6},
    {"ORA", M::IndirectY, 0x11, 5},   {"PHA", M::Implied, 0x48, 3},
    {"PHP", M::Implied, 0x08, 3},     {"PLA", M::Implied, 0x68, 4},
    {"PLP", M::Implied, 0x28, 4},     {"ROL", M::Accumulator, 0x2A, 2},
    {"ROL", M::ZeroPage, 0x26, 5},    {"ROL", M::ZeroPageX, 0x36, 6},
    {"ROL", M::Absolute, 0x2E, 6},    {"ROL", M::AbsoluteX, 0x3E, 7},
    {"ROR", M::Accumulator, 0x6A, 2}, {"ROR", M::ZeroPage, 0x66, 5},
    {"ROR", M::ZeroPageX, 0x76, 6},   {"ROR", M::Absolute, 0x6E, 6},
    {"ROR", M::AbsoluteX, 0x7E, 7},   {"RTI", M::Implied, 0x40, 6},
    {"RTS", M::Implied, 0x60, 6},     {"SBC", M::Immediate, 0xE9, 2},
    {"SBC", M::ZeroPage, 0xE5, 3},    {"SBC", M::ZeroPageX, 0xF5, 4},
    {"SBC", M::Absolute, 0xED, 4},    {"SBC", M::AbsoluteX, 0xFD, 4},
    {"SBC", M::AbsoluteY, 0xF9, 4},   {"SBC", M::IndirectX, 0xE1, 6},
    {"SBC", M::IndirectY, 0xF1, 5},   {"SEC", M::Implied, 0x38, 2},
    {"SED", M::Implied, 0xF8, 2},     {"SEI", M::Implied, 0x78, 2},
    {"STA", M::ZeroPage, 0x85, 3},    {"STA", M::ZeroPageX, 0x95, 4},
    {"STA", M::Absolute, 0x8D, 4},    {"STA", M::AbsoluteX, 0x9D, 5},
    {"STA", M::AbsoluteY, 0x99, 5},   {"STA", M::IndirectX, 0x81, 6},
    {"STA", M::IndirectY, 0x91, 6},   {"STX", M::ZeroPage, 0x86, 3},
    {"STX", M::ZeroPageY, 0x96, 4},   {"STX", M::Absolute, 0x8E, 4},
    {"STY", M::ZeroPage, 0x84, 3},    {"STY", M::ZeroPageX, 0x94, 4},
    {"STY", M::Absolute, 0x8C, 4},    {"TAX", M::Implied, 0xAA, 2},
    {"TAY", M::Implied, 0xA8, 2},     {"TSX", M::Implied, 0xBA, 2},
    {"TXA", M::Implied, 0x8A, 2},     {"TXS", M::Implied, 0x9A, 2},
    {"TYA", M::Implied, 0x98, 2},
};

// Read-modify-write families share one layout: zp, zp,X, abs, abs,X, abs,Y, (zp,X), (zp),Y.
struct RmwFamily {
    const char* mn;
    uint8_t base;  // the (zp,X) opcode; the others follow the NMOS column layout
};
// Six families with seven modes each give 42 opcodes. A family needs only its base, since the
// distances between modes and the cycle counts are the same for all six.
constexpr RmwFamily kRmw[] = {{"SLO", 0x03}, {"RLA", 0x23}, {"SRE", 0x43},
                              {"RRA", 0x63}, {"DCP", 0xC3}, {"ISC", 0xE3}};

// These are written out one by one because they don't fill the family layout: LAX and SAX index
// zero page by Y instead of X, SAX has no (zp),Y form, and the last four exist here only as
// immediates.
constexpr Row kUndocumented[] = {
    {"LAX", M::Immediate, 0xAB, 2}, {"LAX", M::ZeroPage, 0xA7, 3},  {"LAX", M::ZeroPageY, 0xB7, 4},
    {"LAX", M::Absolute, 0xAF, 4},  {"LAX", M::AbsoluteY, 0xBF, 4}, {"LAX", M::IndirectX, 0xA3, 6},
    {"LAX", M::IndirectY, 0xB3, 5}, {"SAX", M::ZeroPage, 0x87, 3},  {"SAX", M::ZeroPageY, 0x97, 4},
    {"SAX", M::Absolute, 0x8F, 4},  {"SAX", M::IndirectX, 0x83, 6}, {"ANC", M::Immediate, 0x0B, 2},
    {"ALR", M::Immediate, 0x4B, 2}, {"ARR", M::Immediate, 0x6B, 2}, {"AXS", M::Immediate, 0xCB, 2},
};

// Tells which instructions only read memory, and so pay for a page crossing only when it happens.
// Stores and read-modify-write instructions take the extra cycle every time, and their rows
// already include it: STA abs,X is listed with 5 cycles, LDA abs,X with 4. A new reading
// instruction with an indexed mode has to be added here, or its crossing cycle is lost.
bool readsOperand(const char* mn) {
    // The names are compared as text, since equal string literals need not share an address.
    for (const char* r : {"ADC", "AND", "CMP", "EOR", "LDA", "LDX", "LDY", "ORA", "SBC", "LAX"})
        if (std::strcmp(mn, r) == 0) return true;
    return false;
}

std::array<OpcodeInfo, 256> buildTable() {
    std::array<OpcodeInfo, 256> t{};
    auto put = [&](const Row& r, bool documented) {
        // Only these modes add an index to a 16-bit address and can cross into the next page. Zero
        // page indexing wraps within page 0, and (zp,X) indexes before it fetches the address.
        bool indexed = r.mode == M::AbsoluteX || r.mode == M::AbsoluteY || r.mode == M::IndirectY;
        // The values fill OpcodeInfo by position, so they must follow the order of its members.
        // The fourth is true for LDA abs,X but false for STA abs,X and for LDA zp,X. Storing the
        // bare mnemonic pointer works with the temporary rows below, because it points to a string
        // literal that outlives them.
        t[r.op] = {r.mn, r.mode, r.cycles, indexed && readsOperand(r.mn), documented};
    };
    for (const Row& r : kDocumented) put(r, true);
    for (const Row& r : kUndocumented) put(r, false);
    for (const RmwFamily& f : kRmw) {
        // For SLO, base 0x03, the seven rows land on 0x03, 0x07, 0x0F, 0x13, 0x17, 0x1B and 0x1F.
        // The highest base, 0xE3, reaches exactly 0xFF with the last offset, so the casts never
        // cut anything off. None of these names is in readsOperand, so their indexed forms keep
        // fixed cycle counts.
        put({f.mn, M::IndirectX, f.base, 8}, false);
        put({f.mn, M::ZeroPage, uint8_t(f.base + 0x04), 5}, false);
        put({f.mn, M::Absolute, uint8_t(f.base + 0x0C), 6}, false);
        put({f.mn, M::IndirectY, uint8_t(f.base + 0x10), 8}, false);
        put({f.mn, M::ZeroPageX, uint8_t(f.base + 0x14), 6}, false);
        put({f.mn, M::AbsoluteY, uint8_t(f.base + 0x18), 7}, false);
        put({f.mn, M::AbsoluteX, uint8_t(f.base + 0x1C), 7}, false);
    }
    return t;
}

}  // namespace

const OpcodeInfo& opcodeInfo(uint8_t opcode) {
    // Initialisation happens once, on the first call, and is thread-safe by the language rules.
    // The returned reference stays valid until the program ends, and a uint8_t index can't leave
    // the 256 entries.
    static const std::array<OpcodeInfo, 256> table = buildTable();
    return table[opcode];
}

// Counts the bytes after the opcode, so a whole instruction is one byte longer: LDA abs,X has 2
// operand bytes and takes 3 in memory.
int operandSize(Mode mode) {
    switch (mode) {
        case M::Implied:
        case M::Accumulator:
            return 0;
        case M::Absolute:
        case M::AbsoluteX:
        case M::AbsoluteY:
        case M::Indirect:
            return 2;
        // Immediate, relative, the zero page modes and both indexed indirect modes end up here. A
        // mode added later would also count as one byte unless it gets its own case.
        default:
            return 1;
    }
}

}  // namespace c64sim
