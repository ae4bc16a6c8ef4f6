// The pixel routines of compiled programs: set, clear and invert one hires pixel, set and
// clear one block pixel, write one multicolour pixel. Each is emitted once, after the
// program, when some statement calls it. A pixel off the screen is not drawn, so nothing past
// the bitmap or the screen is ever written.
#include "codegen/c64.hpp"
#include "codegen/graphics.hpp"
#include "codegen/idioms.hpp"
#include "codegen/opcodes.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

enum class PixelOp { Set, Clear, Invert };

// addr = base * 256 + (y >> 3) * 320: row * 64 is the low byte, row + row / 4 + base the high
// byte (row + row / 4 stays below 256, so the carry into the base is clear). The base is $20
// or the draw base slot's. `row` is a work byte.
void row_address(Emitter& em, ZeroPage& zp, std::uint8_t y, std::uint8_t row, std::uint8_t addr,
                 bool fixed_base) {
    em.ins(LDA_ZP, y);
    for (int i = 0; i < 3; ++i) em.ins(LSR_A);
    em.ins(STA_ZP, row);
    for (int i = 0; i < 6; ++i) em.ins(ASL_A);
    em.ins(STA_ZP, addr);
    em.ins(LDA_ZP, row);
    em.ins(LSR_A);
    em.ins(LSR_A);
    em.ins(CLC);
    em.ins(ADC_ZP, row);
    if (fixed_base)
        em.ins(ADC_IMM, c64::kBitmap >> 8);
    else
        emit_adc_bmp_base(em, zp);
    em.ins(STA_ZP, next(addr));
}

}  // namespace

// Off the screen (y 200-255, x 320 and more, a negative x): to `out`.
void emit_pixel_clip(Emitter& em, ZeroPage& zp, int out) {
    const std::uint8_t p = *zp.slots.plot_zp, x = p, x_hi = next(p), y = next(p, 2);
    const int on = em.new_label();
    em.ins(LDA_ZP, y);
    em.ins(CMP_IMM, 200);
    em.branch(BCS, out);
    em.ins(LDA_ZP, x_hi);
    em.branch(BEQ, on);
    em.ins(CMP_IMM, 1);
    em.branch(BNE, out);
    em.ins(LDA_ZP, x);
    em.ins(CMP_IMM, 320 - 256);
    em.branch(BCS, out);
    em.bind(on);
}

// The byte address (P+4, P+5) and bit mask (P+3) of the hires pixel at (P, P+1; P+2), in the
// bitmap of the draw base slot. X ends 0.
void emit_pixel_address(Emitter& em, ZeroPage& zp) {
    const std::uint8_t p = *zp.slots.plot_zp, x = p, x_hi = next(p), y = next(p, 2),
                       mask = next(p, 3), addr = next(p, 4), addr_hi = next(p, 5);
    row_address(em, zp, y, mask, addr, false);
    // + the cell column * 8, + 256 when x is 256 or more, + the row inside the cell.
    em.ins(LDA_ZP, x);
    em.ins(AND_IMM, 0xF8);
    add_a_to_pointer(em, addr);
    const int low_x = em.new_label();
    em.ins(LDA_ZP, x_hi);
    em.branch(BEQ, low_x);
    em.ins(INC_ZP, addr_hi);
    em.bind(low_x);
    em.ins(LDA_ZP, y);
    em.ins(AND_IMM, 0x07);
    add_a_to_pointer(em, addr);
    // mask = $80 >> (x AND 7)
    const int shift = em.new_label(), shifted = em.new_label();
    em.ins(LDA_ZP, x);
    em.ins(AND_IMM, 0x07);
    em.ins(TAX);
    em.ins(LDA_IMM, 0x80);
    em.ins(CPX_IMM, 0);
    em.branch(BEQ, shifted);
    em.bind(shift);
    em.ins(LSR_A);
    em.ins(DEX);
    em.branch(BNE, shift);
    em.bind(shifted);
    em.ins(STA_ZP, mask);
}

namespace {

// The hires pixel at (P, P+1; P+2) with the bitmap base of the draw base slot.
void emit_hires_plot(Emitter& em, ZeroPage& zp, PixelOp what) {
    const std::uint8_t p = *zp.slots.plot_zp, mask = next(p, 3), addr = next(p, 4);
    const int out = em.new_label();
    emit_pixel_clip(em, zp, out);
    emit_pixel_address(em, zp);
    if (what == PixelOp::Clear) {
        em.ins(EOR_IMM, 0xFF);
        em.ins(STA_ZP, mask);
    }
    em.ins(LDY_IMM, 0);
    em.ins(LDA_INDY, addr);
    em.ins(what == PixelOp::Set ? ORA_ZP : what == PixelOp::Clear ? AND_ZP : EOR_ZP, mask);
    em.ins(STA_INDY, addr);
    em.bind(out);
    em.ins(RTS);
}

// The block pixel at x in Y, y in X: a quadrant bit of the screen code at $0400.
void emit_block_plot(Emitter& em, bool set) {
    constexpr std::uint8_t quadrant = c64::kFreeZp, ptr = quadrant + 1;
    const int out = em.new_label(), on = em.new_label();
    em.ins(CPY_IMM, 80);
    em.branch(BCS, out);
    em.ins(CPX_IMM, 50);
    em.branch(BCC, on);
    em.bind(out);
    em.ins(RTS);
    em.bind(on);
    em.ins(LDA_IMM, 0x08);
    em.ins(STA_ZP, quadrant);
    for (const auto& [from_x, shifts] : {std::pair{true, 1}, {false, 2}}) {
        const int even = em.new_label();
        em.ins(from_x ? TYA : TXA);
        em.ins(LSR_A);
        em.branch(BCC, even);
        for (int i = 0; i < shifts; ++i) em.ins(LSR_ZP, quadrant);
        em.bind(even);
        em.ins(from_x ? TAY : TAX);
    }
    em.ins(LDA_IMM, c64::kScreenRam & 0xFF);
    em.ins(STA_ZP, ptr);
    em.ins(LDA_IMM, c64::kScreenRam >> 8);
    em.ins(STA_ZP, next(ptr));
    const int rows = em.new_label(), done = em.new_label();
    em.bind(rows);
    em.ins(TXA);
    em.ins(CMP_IMM, 0);
    em.branch(BEQ, done);
    em.ins(LDA_IMM, 40);
    add_a_to_pointer(em, ptr);
    em.ins(DEX);
    em.jmp(rows);
    em.bind(done);
    em.ins(LDA_INDY, ptr);
    if (set) {
        em.ins(ORA_ZP, quadrant);
    } else {
        em.ins(EOR_IMM, 0xFF);
        em.ins(ORA_ZP, quadrant);
        em.ins(EOR_IMM, 0xFF);
    }
    em.ins(STA_INDY, ptr);
    em.ins(RTS);
}

// The multicolour pixel (M, M+1) of the bitmap at $2000 gets the colour M+2 AND 3.
void emit_multicolor_plot(Emitter& em, ZeroPage& zp) {
    const std::uint8_t m = *zp.slots.mplot_zp, x = m, y = next(m), colour = next(m, 2),
                       work = next(m, 3), addr = next(m, 4), addr_hi = next(m, 5),
                       extra = next(m, 6);
    const int out = em.new_label(), on = em.new_label();
    em.ins(LDA_ZP, x);
    em.ins(CMP_IMM, 160);
    em.branch(BCS, out);
    em.ins(LDA_ZP, y);
    em.ins(CMP_IMM, 200);
    em.branch(BCC, on);
    em.bind(out);
    em.ins(RTS);
    em.bind(on);
    row_address(em, zp, y, work, addr, true);
    // The column offset (x >> 2) * 8 has 9 bits: the last shift's carry is its high byte.
    em.ins(LDA_ZP, x);
    em.ins(LSR_A);
    em.ins(LSR_A);
    for (int i = 0; i < 3; ++i) em.ins(ASL_A);
    em.ins(STA_ZP, work);
    em.ins(LDA_IMM, 0);
    em.ins(ADC_IMM, 0);
    em.ins(STA_ZP, extra);
    em.ins(LDA_ZP, addr);
    em.ins(CLC);
    em.ins(ADC_ZP, work);
    em.ins(STA_ZP, addr);
    em.ins(LDA_ZP, addr_hi);
    em.ins(ADC_ZP, extra);
    em.ins(STA_ZP, addr_hi);
    em.ins(LDA_ZP, y);
    em.ins(AND_IMM, 0x07);
    add_a_to_pointer(em, addr);
    // s = (3 - (x AND 3)) * 2; keep = NOT (3 << s); bits = (colour AND 3) << s.
    em.ins(LDA_ZP, x);
    em.ins(AND_IMM, 0x03);
    em.ins(STA_ZP, work);
    em.ins(LDA_IMM, 0x03);
    em.ins(SEC);
    em.ins(SBC_ZP, work);
    em.ins(ASL_A);
    em.ins(STA_ZP, extra);
    const auto shift_by_s = [&] {
        const int loop = em.new_label(), done = em.new_label();
        em.ins(LDX_ZP, extra);
        em.branch(BEQ, done);
        em.bind(loop);
        em.ins(ASL_A);
        em.ins(DEX);
        em.branch(BNE, loop);
        em.bind(done);
    };
    em.ins(LDA_IMM, 0x03);
    shift_by_s();
    em.ins(EOR_IMM, 0xFF);
    em.ins(STA_ZP, work);
    em.ins(LDA_ZP, colour);
    em.ins(AND_IMM, 0x03);
    shift_by_s();
    em.ins(STA_ZP, extra);
    em.ins(LDY_IMM, 0);
    em.ins(LDA_INDY, addr);
    em.ins(AND_ZP, work);
    em.ins(ORA_ZP, extra);
    em.ins(STA_INDY, addr);
    em.ins(RTS);
}

}  // namespace

void emit_plot_routine(Emitter& em, ZeroPage& zp, Routine routine) {
    switch (routine) {
        case Routine::Plot:
            return emit_hires_plot(em, zp, PixelOp::Set);
        case Routine::PlotErase:
            return emit_hires_plot(em, zp, PixelOp::Clear);
        case Routine::PlotXor:
            return emit_hires_plot(em, zp, PixelOp::Invert);
        case Routine::Plot4:
            return emit_block_plot(em, true);
        case Routine::Plot4Erase:
            return emit_block_plot(em, false);
        case Routine::Mplot:
            return emit_multicolor_plot(em, zp);
        default:
            return;
    }
}

}  // namespace orvane::codegen
