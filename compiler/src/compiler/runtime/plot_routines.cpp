// The pixel routines of compiled programs: set, clear and invert one hires pixel, set and
// clear one block pixel, write one multicolour pixel. Each is emitted once, after the
// program, when some statement calls it. A pixel off the screen is not drawn, so nothing past
// the bitmap or the screen is ever written.
#include "codegen/c64.hpp"
#include "codegen/expr_kinds.hpp"
#include "codegen/graphics.hpp"
#include "codegen/idioms.hpp"

namespace orvane::codegen {

namespace {

enum class PixelOp { Set, Clear, Invert };

// addr = base * 256 + (y >> 3) * 320: row * 64 is the low byte, row + row / 4 + base the high
// byte (row + row / 4 stays below 256, so the carry into the base is clear). The base is $20
// or the draw base slot's. `row` is a work byte.
void row_address(Codegen& g, std::uint8_t y, std::uint8_t row, std::uint8_t addr, bool fixed_base) {
    g.ins(LDA_ZP, y);
    for (int i = 0; i < 3; ++i) g.ins(LSR_A);
    g.ins(STA_ZP, row);
    for (int i = 0; i < 6; ++i) g.ins(ASL_A);
    g.ins(STA_ZP, addr);
    g.ins(LDA_ZP, row);
    g.ins(LSR_A);
    g.ins(LSR_A);
    g.ins(CLC);
    g.ins(ADC_ZP, row);
    if (fixed_base)
        g.ins(ADC_IMM, c64::kBitmap >> 8);
    else
        emit_adc_bmp_base(g);
    g.ins(STA_ZP, next(addr));
}

}  // namespace

// Off the screen (y 200-255, x 320 and more, a negative x): to `out`.
void emit_pixel_clip(Codegen& g, int out) {
    const std::uint8_t p = *g.slots.plot_zp, x = p, x_hi = next(p), y = next(p, 2);
    const int on = g.new_label();
    g.ins(LDA_ZP, y);
    g.ins(CMP_IMM, 200);
    g.branch(BCS, out);
    g.ins(LDA_ZP, x_hi);
    g.branch(BEQ, on);
    g.ins(CMP_IMM, 1);
    g.branch(BNE, out);
    g.ins(LDA_ZP, x);
    g.ins(CMP_IMM, 320 - 256);
    g.branch(BCS, out);
    g.bind(on);
}

// The byte address (P+4, P+5) and bit mask (P+3) of the hires pixel at (P, P+1; P+2), in the
// bitmap of the draw base slot. X ends 0.
void emit_pixel_address(Codegen& g) {
    const std::uint8_t p = *g.slots.plot_zp, x = p, x_hi = next(p), y = next(p, 2),
                       mask = next(p, 3), addr = next(p, 4), addr_hi = next(p, 5);
    row_address(g, y, mask, addr, false);
    // + the cell column * 8, + 256 when x is 256 or more, + the row inside the cell.
    g.ins(LDA_ZP, x);
    g.ins(AND_IMM, 0xF8);
    add_a_to_pointer(g, addr);
    const int low_x = g.new_label();
    g.ins(LDA_ZP, x_hi);
    g.branch(BEQ, low_x);
    g.ins(INC_ZP, addr_hi);
    g.bind(low_x);
    g.ins(LDA_ZP, y);
    g.ins(AND_IMM, 0x07);
    add_a_to_pointer(g, addr);
    // mask = $80 >> (x AND 7)
    const int shift = g.new_label(), shifted = g.new_label();
    g.ins(LDA_ZP, x);
    g.ins(AND_IMM, 0x07);
    g.ins(TAX);
    g.ins(LDA_IMM, 0x80);
    g.ins(CPX_IMM, 0);
    g.branch(BEQ, shifted);
    g.bind(shift);
    g.ins(LSR_A);
    g.ins(DEX);
    g.branch(BNE, shift);
    g.bind(shifted);
    g.ins(STA_ZP, mask);
}

namespace {

// The hires pixel at (P, P+1; P+2) with the bitmap base of the draw base slot.
void emit_hires_plot(Codegen& g, PixelOp what) {
    const std::uint8_t p = *g.slots.plot_zp, mask = next(p, 3), addr = next(p, 4);
    const int out = g.new_label();
    emit_pixel_clip(g, out);
    emit_pixel_address(g);
    if (what == PixelOp::Clear) {
        g.ins(EOR_IMM, 0xFF);
        g.ins(STA_ZP, mask);
    }
    g.ins(LDY_IMM, 0);
    g.ins(LDA_INDY, addr);
    g.ins(what == PixelOp::Set ? ORA_ZP : what == PixelOp::Clear ? AND_ZP : EOR_ZP, mask);
    g.ins(STA_INDY, addr);
    g.bind(out);
    g.ins(RTS);
}

// The block pixel at x in Y, y in X: a quadrant bit of the screen code at $0400.
void emit_block_plot(Emitter& g, bool set) {
    constexpr std::uint8_t quadrant = c64::kFreeZp, ptr = quadrant + 1;
    const int out = g.new_label(), on = g.new_label();
    g.ins(CPY_IMM, 80);
    g.branch(BCS, out);
    g.ins(CPX_IMM, 50);
    g.branch(BCC, on);
    g.bind(out);
    g.ins(RTS);
    g.bind(on);
    g.ins(LDA_IMM, 0x08);
    g.ins(STA_ZP, quadrant);
    for (const auto& [from_x, shifts] : {std::pair{true, 1}, {false, 2}}) {
        const int even = g.new_label();
        g.ins(from_x ? TYA : TXA);
        g.ins(LSR_A);
        g.branch(BCC, even);
        for (int i = 0; i < shifts; ++i) g.ins(LSR_ZP, quadrant);
        g.bind(even);
        g.ins(from_x ? TAY : TAX);
    }
    g.ins(LDA_IMM, c64::kScreenRam & 0xFF);
    g.ins(STA_ZP, ptr);
    g.ins(LDA_IMM, c64::kScreenRam >> 8);
    g.ins(STA_ZP, next(ptr));
    const int rows = g.new_label(), done = g.new_label();
    g.bind(rows);
    g.ins(TXA);
    g.ins(CMP_IMM, 0);
    g.branch(BEQ, done);
    g.ins(LDA_IMM, 40);
    add_a_to_pointer(g, ptr);
    g.ins(DEX);
    g.jmp(rows);
    g.bind(done);
    g.ins(LDA_INDY, ptr);
    if (set) {
        g.ins(ORA_ZP, quadrant);
    } else {
        g.ins(EOR_IMM, 0xFF);
        g.ins(ORA_ZP, quadrant);
        g.ins(EOR_IMM, 0xFF);
    }
    g.ins(STA_INDY, ptr);
    g.ins(RTS);
}

// The multicolour pixel (M, M+1) of the bitmap at $2000 gets the colour M+2 AND 3.
void emit_multicolor_plot(Codegen& g) {
    const std::uint8_t m = *g.slots.mplot_zp, x = m, y = next(m), colour = next(m, 2),
                       work = next(m, 3), addr = next(m, 4), addr_hi = next(m, 5),
                       extra = next(m, 6);
    const int out = g.new_label(), on = g.new_label();
    g.ins(LDA_ZP, x);
    g.ins(CMP_IMM, 160);
    g.branch(BCS, out);
    g.ins(LDA_ZP, y);
    g.ins(CMP_IMM, 200);
    g.branch(BCC, on);
    g.bind(out);
    g.ins(RTS);
    g.bind(on);
    row_address(g, y, work, addr, true);
    // The column offset (x >> 2) * 8 has 9 bits: the last shift's carry is its high byte.
    g.ins(LDA_ZP, x);
    g.ins(LSR_A);
    g.ins(LSR_A);
    for (int i = 0; i < 3; ++i) g.ins(ASL_A);
    g.ins(STA_ZP, work);
    g.ins(LDA_IMM, 0);
    g.ins(ADC_IMM, 0);
    g.ins(STA_ZP, extra);
    g.ins(LDA_ZP, addr);
    g.ins(CLC);
    g.ins(ADC_ZP, work);
    g.ins(STA_ZP, addr);
    g.ins(LDA_ZP, addr_hi);
    g.ins(ADC_ZP, extra);
    g.ins(STA_ZP, addr_hi);
    g.ins(LDA_ZP, y);
    g.ins(AND_IMM, 0x07);
    add_a_to_pointer(g, addr);
    // s = (3 - (x AND 3)) * 2; keep = NOT (3 << s); bits = (colour AND 3) << s.
    g.ins(LDA_ZP, x);
    g.ins(AND_IMM, 0x03);
    g.ins(STA_ZP, work);
    g.ins(LDA_IMM, 0x03);
    g.ins(SEC);
    g.ins(SBC_ZP, work);
    g.ins(ASL_A);
    g.ins(STA_ZP, extra);
    const auto shift_by_s = [&] {
        const int loop = g.new_label(), done = g.new_label();
        g.ins(LDX_ZP, extra);
        g.branch(BEQ, done);
        g.bind(loop);
        g.ins(ASL_A);
        g.ins(DEX);
        g.branch(BNE, loop);
        g.bind(done);
    };
    g.ins(LDA_IMM, 0x03);
    shift_by_s();
    g.ins(EOR_IMM, 0xFF);
    g.ins(STA_ZP, work);
    g.ins(LDA_ZP, colour);
    g.ins(AND_IMM, 0x03);
    shift_by_s();
    g.ins(STA_ZP, extra);
    g.ins(LDY_IMM, 0);
    g.ins(LDA_INDY, addr);
    g.ins(AND_ZP, work);
    g.ins(ORA_ZP, extra);
    g.ins(STA_INDY, addr);
    g.ins(RTS);
}

}  // namespace

void emit_plot_routine(Codegen& g, Routine routine) {
    switch (routine) {
        case Routine::Plot:
            return emit_hires_plot(g, PixelOp::Set);
        case Routine::PlotErase:
            return emit_hires_plot(g, PixelOp::Clear);
        case Routine::PlotXor:
            return emit_hires_plot(g, PixelOp::Invert);
        case Routine::Plot4:
            return emit_block_plot(g, true);
        case Routine::Plot4Erase:
            return emit_block_plot(g, false);
        case Routine::Mplot:
            return emit_multicolor_plot(g);
        default:
            return;
    }
}

}  // namespace orvane::codegen
