// The shared printing routines the compile driver appends once after the program: hexadecimal
// and binary output of A, and the three-digit text of str$.
#include <vector>

#include "codegen/c64.hpp"
#include "codegen/codegen.hpp"
#include "codegen/routines.hpp"

namespace orvane::codegen {

using c64::kChrout;

// A as two upper-case hexadecimal digits; the high nibble goes through the digit code as a
// subroutine, the low one falls into it, and CHROUT's return ends the routine.
void emit_print_hex_routine(Codegen& g) {
    g.ins(op("PHA", Mode::Imp));
    for (int i = 0; i < 4; ++i) g.ins(op("LSR", Mode::Acc));
    const std::size_t digit_call = g.ins16_fixup(op("JSR", Mode::Abs));
    g.ins(op("PLA", Mode::Imp));
    g.ins(op("AND", Mode::Imm), 0x0F);
    g.patch_abs(digit_call, g.here());
    const int decimal = g.new_label();
    g.ins(op("CMP", Mode::Imm), 0x0A);
    g.branch(op("BCC", Mode::Rel), decimal);
    g.ins(op("ADC", Mode::Imm), 0x06);  // with the carry set: +7, from ":" to "A"
    g.bind(decimal);
    g.ins(op("ADC", Mode::Imm), 0x30);
    g.ins16(op("JMP", Mode::Abs), kChrout);
}

// A as eight digits 0 and 1, most significant first.
void emit_print_bin_routine(Codegen& g) {
    g.ins(op("LDX", Mode::Imm), 8);
    const int loop = g.new_label();
    g.bind(loop);
    g.ins(op("ASL", Mode::Acc));
    g.ins(op("PHA", Mode::Imp));
    g.ins(op("LDA", Mode::Imm), 0);
    g.ins(op("ROL", Mode::Acc));
    g.ins(op("ORA", Mode::Imm), 0x30);
    g.ins16(op("JSR", Mode::Abs), kChrout);
    g.ins(op("PLA", Mode::Imp));
    g.ins(op("DEX", Mode::Imp));
    g.branch(op("BNE", Mode::Rel), loop);
    g.ins(op("RTS", Mode::Imp));
}

// A as three PETSCII digits with leading zeros and a $00 in the routine's own four-byte
// buffer; the buffer's address is left in the str$ pointer slot. One buffer serves the whole
// program, so each call overwrites the text of the previous one.
void emit_str_string_routine(Codegen& g) {
    const std::uint8_t s = *g.slots.strn_tmp_zp, p = *g.slots.strn_zp;
    std::vector<std::pair<std::size_t, int>> buf_refs;  // operand position, byte of the buffer
    auto store_buf = [&](std::uint8_t opcode, int index) {
        buf_refs.emplace_back(g.ins16_fixup(opcode), index);
    };
    g.ins(op("STA", Mode::Zp), s);
    for (const auto& [divisor, index] : {std::pair{0x64, 0}, std::pair{0x0A, 1}}) {
        g.ins(op("LDA", Mode::Imm), 0x30);
        store_buf(op("STA", Mode::Abs), index);
        const int loop = g.new_label(), done = g.new_label();
        g.bind(loop);
        g.ins(op("LDA", Mode::Zp), s);
        g.ins(op("CMP", Mode::Imm), static_cast<std::uint8_t>(divisor));
        g.branch(op("BCC", Mode::Rel), done);
        g.ins(op("SEC", Mode::Imp));
        g.ins(op("SBC", Mode::Imm), static_cast<std::uint8_t>(divisor));
        g.ins(op("STA", Mode::Zp), s);
        store_buf(op("INC", Mode::Abs), index);
        g.jmp(loop);
        g.bind(done);
    }
    g.ins(op("LDA", Mode::Zp), s);
    g.ins(op("ORA", Mode::Imm), 0x30);
    store_buf(op("STA", Mode::Abs), 2);
    g.ins(op("LDA", Mode::Imm), 0);
    store_buf(op("STA", Mode::Abs), 3);
    g.ins(op("LDA", Mode::Imm), 0);
    const std::size_t lo_at = g.code.size() - 1;
    g.ins(op("STA", Mode::Zp), p);
    g.ins(op("LDA", Mode::Imm), 0);
    const std::size_t hi_at = g.code.size() - 1;
    g.ins(op("STA", Mode::Zp), static_cast<std::uint8_t>(p + 1));
    g.ins(op("RTS", Mode::Imp));
    const std::uint16_t buf = g.here();
    const std::size_t start = g.code.size();
    for (std::uint8_t b : {0x30, 0x30, 0x30, 0x00}) g.emit(b);
    g.listing_data(start, "nq_str_string_buffer");
    for (const auto& [at, index] : buf_refs)
        g.patch_abs(at, static_cast<std::uint16_t>(buf + index));
    g.code[lo_at] = static_cast<std::uint8_t>(buf & 0xFF);
    g.code[hi_at] = static_cast<std::uint8_t>(buf >> 8);
}

}  // namespace orvane::codegen
