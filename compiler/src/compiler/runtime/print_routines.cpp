// The shared printing routines the compile driver appends once after the program: hexadecimal
// and binary output of A, and the three-digit text of str$.
#include <vector>

#include "codegen/c64.hpp"
#include "codegen/codegen.hpp"

namespace orvane::codegen {

using c64::kChrout;

// A as two upper-case hexadecimal digits; the high nibble goes through the digit code as a
// subroutine, the low one falls into it, and CHROUT's return ends the routine.
void Codegen::emit_print_hex_routine() {
    ins(op("PHA", Mode::Imp));
    for (int i = 0; i < 4; ++i) ins(op("LSR", Mode::Acc));
    const std::size_t digit_call = ins16_fixup(op("JSR", Mode::Abs));
    ins(op("PLA", Mode::Imp));
    ins(op("AND", Mode::Imm), 0x0F);
    patch_abs(digit_call, here());
    const int decimal = new_label();
    ins(op("CMP", Mode::Imm), 0x0A);
    branch(op("BCC", Mode::Rel), decimal);
    ins(op("ADC", Mode::Imm), 0x06);  // with the carry set: +7, from ":" to "A"
    bind(decimal);
    ins(op("ADC", Mode::Imm), 0x30);
    ins16(op("JMP", Mode::Abs), kChrout);
}

// A as eight digits 0 and 1, most significant first.
void Codegen::emit_print_bin_routine() {
    ins(op("LDX", Mode::Imm), 8);
    const int loop = new_label();
    bind(loop);
    ins(op("ASL", Mode::Acc));
    ins(op("PHA", Mode::Imp));
    ins(op("LDA", Mode::Imm), 0);
    ins(op("ROL", Mode::Acc));
    ins(op("ORA", Mode::Imm), 0x30);
    ins16(op("JSR", Mode::Abs), kChrout);
    ins(op("PLA", Mode::Imp));
    ins(op("DEX", Mode::Imp));
    branch(op("BNE", Mode::Rel), loop);
    ins(op("RTS", Mode::Imp));
}

// A as three PETSCII digits with leading zeros and a $00 in the routine's own four-byte
// buffer; the buffer's address is left in the str$ pointer slot. One buffer serves the whole
// program, so each call overwrites the text of the previous one.
void Codegen::emit_str_string_routine() {
    const std::uint8_t s = *slots.strn_tmp_zp, p = *slots.strn_zp;
    std::vector<std::pair<std::size_t, int>> buf_refs;  // operand position, byte of the buffer
    auto store_buf = [&](std::uint8_t opcode, int index) {
        buf_refs.emplace_back(ins16_fixup(opcode), index);
    };
    ins(op("STA", Mode::Zp), s);
    for (const auto& [divisor, index] : {std::pair{0x64, 0}, std::pair{0x0A, 1}}) {
        ins(op("LDA", Mode::Imm), 0x30);
        store_buf(op("STA", Mode::Abs), index);
        const int loop = new_label(), done = new_label();
        bind(loop);
        ins(op("LDA", Mode::Zp), s);
        ins(op("CMP", Mode::Imm), static_cast<std::uint8_t>(divisor));
        branch(op("BCC", Mode::Rel), done);
        ins(op("SEC", Mode::Imp));
        ins(op("SBC", Mode::Imm), static_cast<std::uint8_t>(divisor));
        ins(op("STA", Mode::Zp), s);
        store_buf(op("INC", Mode::Abs), index);
        jmp(loop);
        bind(done);
    }
    ins(op("LDA", Mode::Zp), s);
    ins(op("ORA", Mode::Imm), 0x30);
    store_buf(op("STA", Mode::Abs), 2);
    ins(op("LDA", Mode::Imm), 0);
    store_buf(op("STA", Mode::Abs), 3);
    ins(op("LDA", Mode::Imm), 0);
    const std::size_t lo_at = code.size() - 1;
    ins(op("STA", Mode::Zp), p);
    ins(op("LDA", Mode::Imm), 0);
    const std::size_t hi_at = code.size() - 1;
    ins(op("STA", Mode::Zp), static_cast<std::uint8_t>(p + 1));
    ins(op("RTS", Mode::Imp));
    const std::uint16_t buf = here();
    const std::size_t start = code.size();
    for (std::uint8_t b : {0x30, 0x30, 0x30, 0x00}) emit(b);
    listing_data(start, "nq_str_string_buffer");
    for (const auto& [at, index] : buf_refs) patch_abs(at, static_cast<std::uint16_t>(buf + index));
    code[lo_at] = static_cast<std::uint8_t>(buf & 0xFF);
    code[hi_at] = static_cast<std::uint8_t>(buf >> 8);
}

}  // namespace orvane::codegen
