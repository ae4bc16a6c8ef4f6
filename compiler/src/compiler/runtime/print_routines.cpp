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
    g.ins(PHA);
    for (int i = 0; i < 4; ++i) g.ins(LSR_A);
    const std::size_t digit_call = g.ins16_fixup(JSR);
    g.ins(PLA);
    g.ins(AND_IMM, 0x0F);
    g.patch_abs(digit_call, g.here());
    const int decimal = g.new_label();
    g.ins(CMP_IMM, 0x0A);
    g.branch(BCC, decimal);
    g.ins(ADC_IMM, 0x06);  // with the carry set: +7, from ":" to "A"
    g.bind(decimal);
    g.ins(ADC_IMM, 0x30);
    g.ins16(JMP, kChrout);
}

// A as eight digits 0 and 1, most significant first.
void emit_print_bin_routine(Codegen& g) {
    g.ins(LDX_IMM, 8);
    const int loop = g.new_label();
    g.bind(loop);
    g.ins(ASL_A);
    g.ins(PHA);
    g.ins(LDA_IMM, 0);
    g.ins(ROL_A);
    g.ins(ORA_IMM, 0x30);
    g.ins16(JSR, kChrout);
    g.ins(PLA);
    g.ins(DEX);
    g.branch(BNE, loop);
    g.ins(RTS);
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
    g.ins(STA_ZP, s);
    for (const auto& [divisor, index] : {std::pair{0x64, 0}, std::pair{0x0A, 1}}) {
        g.ins(LDA_IMM, 0x30);
        store_buf(STA_ABS, index);
        const int loop = g.new_label(), done = g.new_label();
        g.bind(loop);
        g.ins(LDA_ZP, s);
        g.ins(CMP_IMM, static_cast<std::uint8_t>(divisor));
        g.branch(BCC, done);
        g.ins(SEC);
        g.ins(SBC_IMM, static_cast<std::uint8_t>(divisor));
        g.ins(STA_ZP, s);
        store_buf(INC_ABS, index);
        g.jmp(loop);
        g.bind(done);
    }
    g.ins(LDA_ZP, s);
    g.ins(ORA_IMM, 0x30);
    store_buf(STA_ABS, 2);
    g.ins(LDA_IMM, 0);
    store_buf(STA_ABS, 3);
    g.ins(LDA_IMM, 0);
    const std::size_t lo_at = g.code.size() - 1;
    g.ins(STA_ZP, p);
    g.ins(LDA_IMM, 0);
    const std::size_t hi_at = g.code.size() - 1;
    g.ins(STA_ZP, static_cast<std::uint8_t>(p + 1));
    g.ins(RTS);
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
