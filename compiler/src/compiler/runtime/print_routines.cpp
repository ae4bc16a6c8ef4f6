// The shared printing routines the compile driver appends once after the program: hexadecimal
// and binary output of A, and the three-digit text of str$.
#include <vector>

#include "codegen/c64.hpp"
#include "codegen/opcodes.hpp"
#include "codegen/routines.hpp"

namespace orvane::codegen {

using c64::kChrout;

// A as two upper-case hexadecimal digits; the high nibble goes through the digit code as a
// subroutine, the low one falls into it, and CHROUT's return ends the routine.
void emit_print_hex_routine(Emitter& em) {
    em.ins(PHA);
    for (int i = 0; i < 4; ++i) em.ins(LSR_A);
    const std::size_t digit_call = em.ins16_fixup(JSR);
    em.ins(PLA);
    em.ins(AND_IMM, 0x0F);
    em.patch_abs(digit_call, em.here());
    const int decimal = em.new_label();
    em.ins(CMP_IMM, 0x0A);
    em.branch(BCC, decimal);
    em.ins(ADC_IMM, 0x06);  // with the carry set: +7, from ":" to "A"
    em.bind(decimal);
    em.ins(ADC_IMM, 0x30);
    em.ins16(JMP, kChrout);
}

// A as eight digits 0 and 1, most significant first.
void emit_print_bin_routine(Emitter& em) {
    em.ins(LDX_IMM, 8);
    const int loop = em.new_label();
    em.bind(loop);
    em.ins(ASL_A);
    em.ins(PHA);
    em.ins(LDA_IMM, 0);
    em.ins(ROL_A);
    em.ins(ORA_IMM, 0x30);
    em.ins16(JSR, kChrout);
    em.ins(PLA);
    em.ins(DEX);
    em.branch(BNE, loop);
    em.ins(RTS);
}

// A as three PETSCII digits with leading zeros and a $00 in the routine's own four-byte
// buffer; the buffer's address is left in the str$ pointer slot. One buffer serves the whole
// program, so each call overwrites the text of the previous one.
void emit_str_string_routine(Emitter& em, ZeroPage& zp, Placement& placed) {
    const std::uint8_t s = *zp.slots.strn_tmp_zp, p = *zp.slots.strn_zp;
    std::vector<std::pair<std::size_t, int>> buf_refs;  // operand position, byte of the buffer
    auto store_buf = [&](std::uint8_t opcode, int index) {
        buf_refs.emplace_back(em.ins16_fixup(opcode), index);
    };
    em.ins(STA_ZP, s);
    for (const auto& [divisor, index] : {std::pair{0x64, 0}, std::pair{0x0A, 1}}) {
        em.ins(LDA_IMM, 0x30);
        store_buf(STA_ABS, index);
        const int loop = em.new_label(), done = em.new_label();
        em.bind(loop);
        em.ins(LDA_ZP, s);
        em.ins(CMP_IMM, static_cast<std::uint8_t>(divisor));
        em.branch(BCC, done);
        em.ins(SEC);
        em.ins(SBC_IMM, static_cast<std::uint8_t>(divisor));
        em.ins(STA_ZP, s);
        store_buf(INC_ABS, index);
        em.jmp(loop);
        em.bind(done);
    }
    em.ins(LDA_ZP, s);
    em.ins(ORA_IMM, 0x30);
    store_buf(STA_ABS, 2);
    em.ins(LDA_IMM, 0);
    store_buf(STA_ABS, 3);
    em.ins(LDA_IMM, 0);
    const std::size_t lo_at = em.code.size() - 1;
    em.ins(STA_ZP, p);
    em.ins(LDA_IMM, 0);
    const std::size_t hi_at = em.code.size() - 1;
    em.ins(STA_ZP, static_cast<std::uint8_t>(p + 1));
    em.ins(RTS);
    const std::uint16_t buf = em.here();
    const std::size_t start = em.code.size();
    for (std::uint8_t b : {0x30, 0x30, 0x30, 0x00}) em.emit(b);
    placed.listing_data(em, start, "nq_str_string_buffer");
    for (const auto& [at, index] : buf_refs)
        em.patch_abs(at, static_cast<std::uint16_t>(buf + index));
    em.code[lo_at] = static_cast<std::uint8_t>(buf & 0xFF);
    em.code[hi_at] = static_cast<std::uint8_t>(buf >> 8);
}

}  // namespace orvane::codegen
