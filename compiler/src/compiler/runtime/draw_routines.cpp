// The drawing routines of compiled programs: lines, rectangle outlines, circles on the hires
// bitmap and on the block screen, and the flood fill. Each draws through a pixel routine, which
// skips pixels off the screen, so a shape that leaves the screen draws its on-screen part.
#include <tuple>

#include "codegen/c64.hpp"
#include "codegen/graphics.hpp"
#include "codegen/idioms.hpp"
#include "codegen/opcodes.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

void copy(Emitter& em, std::uint8_t from, std::uint8_t to, int bytes = 1) {
    for (int i = 0; i < bytes; ++i) {
        em.ins(LDA_ZP, next(from, i));
        em.ins(STA_ZP, next(to, i));
    }
}

// To `less` when the signed word at a is below the one at b.
void branch_if_signed_less(Emitter& em, std::uint8_t a, std::uint8_t b, int less) {
    const int no_overflow = em.new_label();
    compare_words(em, a, b);
    em.branch(BVC, no_overflow);
    em.ins(EOR_IMM, 0x80);
    em.bind(no_overflow);
    em.branch(BMI, less);
}

// The signed words at a and b in order: the smaller to `to_low`, the other to `to_high`.
void ordered_words(Emitter& em, std::uint8_t a, std::uint8_t b, std::uint8_t to_low,
                   std::uint8_t to_high) {
    const int swapped = em.new_label(), done = em.new_label();
    branch_if_signed_less(em, b, a, swapped);
    copy(em, a, to_low, 2);
    copy(em, b, to_high, 2);
    em.jmp(done);
    em.bind(swapped);
    copy(em, b, to_low, 2);
    copy(em, a, to_high, 2);
    em.bind(done);
}

}  // namespace

// Bresenham between (x1, y1) and (x2, y2): x a signed word, y a byte. The error term and its
// double are three bytes, so lines of any width step exactly. The running point is the pixel
// routine's own input (P, P+1 x; P+2 y), which that routine leaves as it found it.
//   L, L+1 x1  L+2 y1  L+3, L+4 x2  L+5 y2  L+6, L+7 dx  L+8 dy
//   L+9 x step  L+10 y step  L+11..L+13 err  L+14..L+16 e2
void emit_drawline_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot) {
    if (!zp.slots.line_zp || !zp.slots.plot_zp) return;
    const std::uint8_t l = *zp.slots.line_zp, p = *zp.slots.plot_zp;
    const std::uint8_t x = p, y = next(p, 2), x2 = next(l, 3), y2 = next(l, 5), dx = next(l, 6),
                       dy = next(l, 8), sx = next(l, 9), sy = next(l, 10), err = next(l, 11),
                       e2 = next(l, 14);
    copy(em, l, p, 3);
    // dx = |x2 - x1|, the x step by the signed comparison.
    const int x_back = em.new_label(), y_dir = em.new_label(), no_overflow = em.new_label();
    em.ins(SEC);
    em.ins(LDA_ZP, x2);
    em.ins(SBC_ZP, x);
    em.ins(STA_ZP, dx);
    em.ins(LDA_ZP, next(x2));
    em.ins(SBC_ZP, next(x));
    em.ins(STA_ZP, next(dx));
    em.branch(BVC, no_overflow);
    em.ins(EOR_IMM, 0x80);
    em.bind(no_overflow);
    em.branch(BMI, x_back);
    em.ins(LDA_IMM, 0x01);
    em.ins(STA_ZP, sx);
    em.jmp(y_dir);
    em.bind(x_back);
    em.ins(SEC);
    em.ins(LDA_IMM, 0);
    em.ins(SBC_ZP, dx);
    em.ins(STA_ZP, dx);
    em.ins(LDA_IMM, 0);
    em.ins(SBC_ZP, next(dx));
    em.ins(STA_ZP, next(dx));
    em.ins(LDA_IMM, 0xFF);
    em.ins(STA_ZP, sx);
    // dy = |y2 - y1|, unsigned.
    em.bind(y_dir);
    const int y_up = em.new_label(), init = em.new_label();
    em.ins(LDA_ZP, y2);
    em.ins(CMP_ZP, y);
    em.branch(BCC, y_up);
    em.ins(SBC_ZP, y);
    em.ins(STA_ZP, dy);
    em.ins(LDA_IMM, 0x01);
    em.branch(BNE, init);
    em.bind(y_up);
    em.ins(LDA_ZP, y);
    em.ins(SEC);
    em.ins(SBC_ZP, y2);
    em.ins(STA_ZP, dy);
    em.ins(LDA_IMM, 0xFF);
    em.bind(init);
    em.ins(STA_ZP, sy);
    // err = dx - dy
    em.ins(SEC);
    em.ins(LDA_ZP, dx);
    em.ins(SBC_ZP, dy);
    em.ins(STA_ZP, err);
    em.ins(LDA_ZP, next(dx));
    em.ins(SBC_IMM, 0);
    em.ins(STA_ZP, next(err));
    em.ins(LDA_IMM, 0);
    em.ins(SBC_IMM, 0);
    em.ins(STA_ZP, next(err, 2));
    // Every point, the end point included.
    const int loop = em.new_label(), step = em.new_label(), y_test = em.new_label(),
              x_step = em.new_label();
    em.bind(loop);
    em.ins16(JSR, plot);
    branch_if_words_differ(em, x, x2, step);
    em.ins(LDA_ZP, y);
    em.ins(CMP_ZP, y2);
    em.branch(BNE, step);
    em.ins(RTS);
    em.bind(step);
    // e2 = 2 * err
    em.ins(LDA_ZP, err);
    em.ins(ASL_A);
    em.ins(STA_ZP, e2);
    for (int i = 1; i < 3; ++i) {
        em.ins(LDA_ZP, next(err, i));
        em.ins(ROL_A);
        em.ins(STA_ZP, next(e2, i));
    }
    // A step in x when e2 > -dy, that is e2 + dy > 0: err -= dy.
    em.ins(CLC);
    em.ins(LDA_ZP, e2);
    em.ins(ADC_ZP, dy);
    em.ins(TAX);
    em.ins(LDA_ZP, next(e2));
    em.ins(ADC_IMM, 0);
    em.ins(TAY);
    em.ins(LDA_ZP, next(e2, 2));
    em.ins(ADC_IMM, 0);
    em.branch(BMI, y_test);
    em.branch(BNE, x_step);
    em.ins(CPY_IMM, 0);
    em.branch(BNE, x_step);
    em.ins(CPX_IMM, 0);
    em.branch(BEQ, y_test);
    em.bind(x_step);
    em.ins(SEC);
    em.ins(LDA_ZP, err);
    em.ins(SBC_ZP, dy);
    em.ins(STA_ZP, err);
    for (int i = 1; i < 3; ++i) {
        em.ins(LDA_ZP, next(err, i));
        em.ins(SBC_IMM, 0);
        em.ins(STA_ZP, next(err, i));
    }
    const int x_up = em.new_label();
    em.ins(LDA_ZP, sx);
    em.branch(BPL, x_up);
    decrement_word(em, x);
    em.jmp(y_test);
    em.bind(x_up);
    increment_word(em, x);
    // A step in y when e2 < dx: err += dx.
    em.bind(y_test);
    const int y_step = em.new_label(), y_inc = em.new_label();
    em.ins(SEC);
    em.ins(LDA_ZP, e2);
    em.ins(SBC_ZP, dx);
    em.ins(LDA_ZP, next(e2));
    em.ins(SBC_ZP, next(dx));
    em.ins(LDA_ZP, next(e2, 2));
    em.ins(SBC_IMM, 0);
    em.branch(BMI, y_step);
    em.jmp(loop);
    em.bind(y_step);
    em.ins(CLC);
    em.ins(LDA_ZP, err);
    em.ins(ADC_ZP, dx);
    em.ins(STA_ZP, err);
    em.ins(LDA_ZP, next(err));
    em.ins(ADC_ZP, next(dx));
    em.ins(STA_ZP, next(err));
    em.ins(LDA_ZP, next(err, 2));
    em.ins(ADC_IMM, 0);
    em.ins(STA_ZP, next(err, 2));
    em.ins(LDA_ZP, sy);
    em.branch(BPL, y_inc);
    em.ins(DEC_ZP, y);
    em.jmp(loop);
    em.bind(y_inc);
    em.ins(INC_ZP, y);
    em.jmp(loop);
}

// The outline of the rectangle between two corners given in any order; every outline pixel is
// drawn once, so an inverted outline is whole. The horizontal edges run only over the screen's
// columns.
//   R..R+5 the corners  R+6, R+7 left  R+8, R+9 right  R+10 top  R+11 bottom
//   R+12, R+13 and R+14, R+15 the first and last column of a horizontal edge  R+16 the row
void emit_rect_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot) {
    if (!zp.slots.rect_zp || !zp.slots.plot_zp) return;
    const std::uint8_t r = *zp.slots.rect_zp, p = *zp.slots.plot_zp;
    const std::uint8_t x1 = r, y1 = next(r, 2), x2 = next(r, 3), y2 = next(r, 5), left = next(r, 6),
                       right = next(r, 8), top = next(r, 10), bottom = next(r, 11),
                       first = next(r, 12), last = next(r, 14), row = next(r, 16);
    ordered_words(em, x1, x2, left, right);
    {
        const int keep = em.new_label(), done = em.new_label();
        em.ins(LDA_ZP, y2);
        em.ins(CMP_ZP, y1);
        em.branch(BCS, keep);
        em.ins(STA_ZP, top);
        em.ins(LDA_ZP, y1);
        em.ins(STA_ZP, bottom);
        em.branch(BCC, done);  // always: the carry is clear from the comparison
        em.bind(keep);
        em.ins(STA_ZP, bottom);
        em.ins(LDA_ZP, y1);
        em.ins(STA_ZP, top);
        em.bind(done);
    }
    // The columns of the horizontal edges: from max(left, 0) to min(right, 319).
    const int vertical = em.new_label(), hline = em.new_label();
    {
        const int clamp = em.new_label(), right_in = em.new_label(), last_set = em.new_label();
        em.ins(LDA_ZP, next(right));
        em.branch(BMI, vertical);  // the whole rectangle is left of the screen
        em.branch(BEQ, right_in);
        em.ins(CMP_IMM, 1);
        em.branch(BNE, clamp);
        em.ins(LDA_ZP, right);
        em.ins(CMP_IMM, 0x40);
        em.branch(BCC, right_in);
        em.bind(clamp);
        em.ins(LDA_IMM, 0x3F);
        em.ins(STA_ZP, last);
        em.ins(LDA_IMM, 0x01);
        em.ins(STA_ZP, next(last));
        em.branch(BNE, last_set);
        em.bind(right_in);
        copy(em, right, last, 2);
        em.bind(last_set);
        const int from_left = em.new_label(), first_set = em.new_label();
        em.ins(LDA_ZP, next(left));
        em.branch(BPL, from_left);
        em.ins(LDA_IMM, 0);
        em.ins(STA_ZP, first);
        em.ins(STA_ZP, next(first));
        em.branch(BEQ, first_set);
        em.bind(from_left);
        copy(em, left, first, 2);
        em.bind(first_set);
        // Past the right edge of the screen: no column of the edges is on it.
        branch_if_signed_less(em, last, first, vertical);
    }
    em.ins(LDA_ZP, top);
    em.jsr(hline);
    em.ins(LDA_ZP, bottom);
    em.ins(CMP_ZP, top);
    em.branch(BEQ, vertical);
    em.jsr(hline);
    // The sides between the edges: each row's left pixel, and its right one unless the
    // rectangle is one column wide.
    em.bind(vertical);
    const int rows = em.new_label(), done = em.new_label(), both_sides = em.new_label();
    copy(em, top, row);
    em.bind(rows);
    em.ins(INC_ZP, row);
    em.branch(BEQ, done);
    em.ins(LDA_ZP, row);
    em.ins(CMP_ZP, bottom);
    em.branch(BCS, done);
    em.ins(STA_ZP, next(p, 2));
    copy(em, left, p, 2);
    em.ins16(JSR, plot);
    branch_if_words_differ(em, left, right, both_sides);
    em.jmp(rows);
    em.bind(both_sides);
    copy(em, right, p, 2);
    em.ins16(JSR, plot);
    em.jmp(rows);
    em.bind(done);
    em.ins(RTS);
    // One horizontal edge on row A, from the first to the last column.
    em.bind(hline);
    const int pixel = em.new_label(), more = em.new_label();
    em.ins(STA_ZP, next(p, 2));
    copy(em, first, p, 2);
    em.bind(pixel);
    em.ins16(JSR, plot);
    branch_if_words_differ(em, p, last, more);
    em.ins(RTS);
    em.bind(more);
    increment_word(em, p);
    em.jmp(pixel);
}

namespace {

// The byte at `to` = the byte at c plus (or minus) the word offset at o, or $C9 (a row below
// the screen) when that leaves 0-255.
void clamped_row(Emitter& em, std::uint8_t c, std::uint8_t o, bool add, std::uint8_t to) {
    const int off = em.new_label(), store = em.new_label();
    em.ins(LDA_ZP, next(o));
    em.branch(BNE, off);
    em.ins(add ? CLC : SEC);
    em.ins(LDA_ZP, c);
    em.ins(add ? ADC_ZP : SBC_ZP, o);
    em.branch(add ? BCC : BCS, store);
    em.bind(off);
    em.ins(LDA_IMM, 0xC9);
    em.bind(store);
    em.ins(STA_ZP, to);
}

// The word at `to` = the word at c plus (or minus) the word at o.
void word_sum(Emitter& em, std::uint8_t c, std::uint8_t o, bool add, std::uint8_t to) {
    em.ins(add ? CLC : SEC);
    for (int i = 0; i < 2; ++i) {
        em.ins(LDA_ZP, next(c, i));
        em.ins(add ? ADC_ZP : SBC_ZP, next(o, i));
        em.ins(STA_ZP, next(to, i));
    }
}

}  // namespace

// The circle whose error term starts at the radius, stepping one eighth and drawing the eight
// mirror points of each step. Centre x, radius and offsets are words; a point off the screen
// is skipped by the pixel routine.
//   C, C+1 centre x  C+2 centre y  C+3, C+4 radius  C+5, C+6 x offset  C+7, C+8 y offset
//   C+9, C+10 error  C+11..C+18 the four columns  C+19..C+22 the four rows
void emit_circle_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot) {
    if (!zp.slots.circle_zp || !zp.slots.plot_zp) return;
    const std::uint8_t c = *zp.slots.circle_zp, p = *zp.slots.plot_zp;
    const std::uint8_t cx = c, cy = next(c, 2), radius = next(c, 3), xo = next(c, 5),
                       yo = next(c, 7), e = next(c, 9), col = next(c, 11), row = next(c, 19);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, yo);
    em.ins(STA_ZP, next(yo));
    copy(em, radius, xo, 2);
    copy(em, radius, e, 2);
    const int loop = em.new_label(), done = em.new_label(), step = em.new_label();
    em.bind(loop);
    // Columns cx + x, cx - x, cx + y, cx - y; rows cy + x, cy - x, cy + y, cy - y.
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t offset = i < 2 ? xo : yo;
        const bool add = i % 2 == 0;
        word_sum(em, cx, offset, add, next(col, 2 * i));
        clamped_row(em, cy, offset, add, next(row, i));
    }
    // (column, row) of the eight points: (cx + x, cy + y), (cx + x, cy - y), (cx - x, cy - y),
    // (cx - x, cy + y), (cx + y, cy + x), (cx + y, cy - x), (cx - y, cy - x), (cx - y, cy + x).
    constexpr int points[8][2] = {{0, 2}, {0, 3}, {1, 3}, {1, 2}, {2, 0}, {2, 1}, {3, 1}, {3, 0}};
    for (const auto& [column, r] : points) {
        copy(em, next(col, 2 * column), p, 2);
        copy(em, next(row, r), next(p, 2));
        em.ins16(JSR, plot);
    }
    // Done after the step in which the y offset reached the x offset.
    compare_words(em, yo, xo);
    em.branch(BCC, step);
    em.jmp(done);
    em.bind(step);
    increment_word(em, yo);
    em.ins(SEC);
    em.ins(LDA_ZP, e);
    em.ins(SBC_ZP, yo);
    em.ins(STA_ZP, e);
    em.ins(LDA_ZP, next(e));
    em.ins(SBC_ZP, next(yo));
    em.ins(STA_ZP, next(e));
    const int inward = em.new_label();
    em.branch(BMI, inward);
    em.jmp(loop);
    em.bind(inward);
    decrement_word(em, xo);
    word_sum(em, e, xo, true, e);
    em.jmp(loop);
    em.bind(done);
    em.ins(RTS);
}

// One mirror point of the block circle: centre x plus or minus offset a, centre y plus or
// minus offset b, drawn when it is on the 80 x 50 screen (nine-bit sums: a carry or borrow is
// off the screen too).
void emit_circle4_point(Emitter& em, ZeroPage& zp, bool add_x, std::uint8_t a, bool add_y,
                        std::uint8_t b, std::uint16_t plot4) {
    const std::uint8_t k = *zp.slots.circle4_zp;
    const int skip = em.new_label();
    for (const auto& [add, centre, offset, limit] :
         {std::tuple{add_x, k, a, 80}, std::tuple{add_y, next(k), b, 50}}) {
        em.ins(add ? CLC : SEC);
        em.ins(LDA_ZP, centre);
        em.ins(add ? ADC_ZP : SBC_ZP, offset);
        em.branch(add ? BCS : BCC, skip);
        em.ins(CMP_IMM, static_cast<std::uint8_t>(limit));
        em.branch(BCS, skip);
        em.ins(centre == k ? TAY : TAX);
    }
    em.ins16(JSR, plot4);
    em.bind(skip);
}

// The midpoint circle on block pixels, its decision value a word so that every radius up to
// 255 steps exactly.
//   K centre x  K+1 centre y  K+2 radius, then the x offset  K+3 y offset  K+4, K+5 decision
void emit_circle4_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot4) {
    if (!zp.slots.circle4_zp) return;
    const std::uint8_t k = *zp.slots.circle4_zp, xo = next(k, 2), yo = next(k, 3), d = next(k, 4);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, yo);
    em.ins(SEC);
    em.ins(LDA_IMM, 1);
    em.ins(SBC_ZP, xo);
    em.ins(STA_ZP, d);
    em.ins(LDA_IMM, 0);
    em.ins(SBC_IMM, 0);
    em.ins(STA_ZP, next(d));
    const int loop = em.new_label(), done = em.new_label(), step = em.new_label();
    em.bind(loop);
    constexpr bool plus = true, minus = false;
    const struct {
        bool add_x;
        std::uint8_t a;
        bool add_y;
        std::uint8_t b;
    } points[8] = {{plus, xo, plus, yo},   {plus, xo, minus, yo}, {minus, xo, minus, yo},
                   {minus, xo, plus, yo},  {plus, yo, plus, xo},  {plus, yo, minus, xo},
                   {minus, yo, minus, xo}, {minus, yo, plus, xo}};
    for (const auto& pt : points) emit_circle4_point(em, zp, pt.add_x, pt.a, pt.add_y, pt.b, plot4);
    em.ins(LDA_ZP, yo);
    em.ins(CMP_ZP, xo);
    em.branch(BCC, step);
    em.jmp(done);
    em.bind(step);
    em.ins(INC_ZP, yo);
    // d += 2 * y + 1 while d is negative; else x - 1 and d += 2 * (y - x) + 1. The term is
    // built in A (low) and Y (high) from the difference in A and its sign in Y.
    const int inward = em.new_label(), add = em.new_label();
    em.ins(LDY_IMM, 0);
    em.ins(LDA_ZP, next(d));
    em.branch(BPL, inward);
    em.ins(LDA_ZP, yo);
    em.branch(BCC, add);  // (carry clear from the comparison above)
    em.bind(inward);
    em.ins(DEC_ZP, xo);
    em.ins(LDA_ZP, yo);
    em.ins(SEC);
    em.ins(SBC_ZP, xo);
    em.branch(BCS, add);
    em.ins(DEY);
    em.bind(add);
    // (A, Y) * 2 + 1, added to d.
    em.ins(ASL_A);
    em.ins(TAX);
    em.ins(TYA);
    em.ins(ROL_A);
    em.ins(TAY);
    em.ins(TXA);
    em.ins(SEC);
    em.ins(ADC_ZP, d);
    em.ins(STA_ZP, d);
    em.ins(TYA);
    em.ins(ADC_ZP, next(d));
    em.ins(STA_ZP, next(d));
    em.jmp(loop);
    em.bind(done);
    em.ins(RTS);
}

// The flood fill: every clear pixel reachable from the start pixel through horizontal and
// vertical steps is set. A scanline fill: each run of clear pixels is filled whole, and the
// rows above and below it leave one pending start per clear run in the work list (3 bytes: x
// low, x high, y) in the 512 bytes reserved for it. A start that finds the list full is
// dropped: the fill then leaves that part clear, but nothing past the list is written.
//   P, P+1 x  P+2 y  P+3 mask  P+4, P+5 byte address (the pixel routines' slot)
//   S, S+1 the list's next free entry  S+2, S+3 the run's first x  S+4, S+5 its last x
//   S+6 the run's row  S+7 whether the row being scanned is inside a clear run
void emit_paint_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot) {
    (void)plot;  // runs are set here, a whole byte at a time where they cover it
    if (!zp.slots.paint_zp || !zp.slots.plot_zp || !zp.slots.paint_stack_addr) return;
    const std::uint8_t p = *zp.slots.plot_zp, s = *zp.slots.paint_zp;
    const std::uint8_t x = p, y = next(p, 2), mask = next(p, 3), addr = next(p, 4),
                       first = next(s, 2), last = next(s, 4), run_row = next(s, 6),
                       in_run = next(s, 7);
    const std::uint16_t list = *zp.slots.paint_stack_addr, full = list + 510;
    const int done = em.new_label(), loop = em.new_label(), push = em.new_label(),
              right = em.new_label(), left = em.new_label(), scan_row = em.new_label(),
              address = em.new_label();
    const auto next_byte = [&] {  // x + 8 and the address of the byte to the right
        for (const std::uint8_t w : {x, addr}) add_to_pointer(em, w, ADC_IMM, 8);
    };
    const auto test = [&] {  // Z set when the pixel at the address and mask is clear
        em.ins(LDY_IMM, 0);
        em.ins(LDA_INDY, addr);
        em.ins(AND_ZP, mask);
    };
    emit_pixel_clip(em, zp, done);
    em.jsr(address);
    test();
    em.branch(BNE, done);
    em.ins(LDA_IMM, lo(list));
    em.ins(STA_ZP, s);
    em.ins(LDA_IMM, static_cast<std::uint8_t>(list >> 8));
    em.ins(STA_ZP, next(s));
    em.jsr(push);
    // Take the newest start; skip it when it has been filled since.
    const int take = em.new_label();
    em.bind(loop);
    branch_if_word_differs_from(em, s, list, take);
    em.bind(done);
    em.ins(RTS);
    em.bind(take);
    em.ins(SEC);
    em.ins(LDA_ZP, s);
    em.ins(SBC_IMM, 3);
    em.ins(STA_ZP, s);
    const int popped = em.new_label();
    em.branch(BCS, popped);
    em.ins(DEC_ZP, next(s));
    em.bind(popped);
    em.ins(LDY_IMM, 2);
    for (int i = 2; i >= 0; --i) {
        em.ins(LDA_INDY, s);
        em.ins(STA_ZP, next(x, i));
        if (i) em.ins(DEY);
    }
    em.jsr(address);
    test();
    em.branch(BNE, loop);
    // Back to the run's first pixel.
    const int to_left = em.new_label(), at_first = em.new_label();
    em.bind(to_left);
    em.ins(LDA_ZP, x);
    em.ins(ORA_ZP, next(x));
    em.branch(BEQ, at_first);
    em.jsr(left);
    test();
    em.branch(BEQ, to_left);
    em.jsr(right);
    em.bind(at_first);
    copy(em, x, first, 2);
    copy(em, y, run_row);
    // Fill to the right: a whole clear byte at once where the run starts at its first pixel
    // and x + 7 is on the screen.
    const int fill = em.new_label(), one = em.new_label(), filled = em.new_label(),
              run_end = em.new_label(), whole = em.new_label();
    em.bind(fill);
    em.ins(LDA_ZP, mask);
    em.ins(CMP_IMM, 0x80);
    em.branch(BNE, one);
    em.ins(LDA_INDY, addr);
    em.branch(BNE, one);
    em.ins(LDA_ZP, next(x));
    em.branch(BEQ, whole);
    em.ins(LDA_ZP, x);
    em.ins(CMP_IMM, 312 - 256 + 1);
    em.branch(BCS, one);
    em.bind(whole);
    em.ins(LDA_IMM, 0xFF);
    em.ins(STA_INDY, addr);
    next_byte();
    em.jmp(filled);
    em.bind(one);
    em.ins(LDA_INDY, addr);
    em.ins(ORA_ZP, mask);
    em.ins(STA_INDY, addr);
    em.jsr(right);
    em.bind(filled);
    // On while x < 320 and the pixel is clear.
    const int on = em.new_label();
    em.ins(LDA_ZP, next(x));
    em.branch(BEQ, on);
    em.ins(LDA_ZP, x);
    em.ins(CMP_IMM, 320 - 256);
    em.branch(BCS, run_end);
    em.bind(on);
    test();
    em.branch(BEQ, fill);
    em.bind(run_end);
    em.ins(SEC);
    em.ins(LDA_ZP, x);
    em.ins(SBC_IMM, 1);
    em.ins(STA_ZP, last);
    em.ins(LDA_ZP, next(x));
    em.ins(SBC_IMM, 0);
    em.ins(STA_ZP, next(last));
    // The rows above and below the run.
    const int below = em.new_label(), next_start = em.new_label();
    em.ins(LDA_ZP, run_row);
    em.branch(BEQ, below);
    em.ins(SEC);
    em.ins(SBC_IMM, 1);
    em.jsr(scan_row);
    em.bind(below);
    em.ins(LDA_ZP, run_row);
    em.ins(CMP_IMM, 199);
    em.branch(BCS, next_start);
    em.ins(ADC_IMM, 1);
    em.jsr(scan_row);
    em.bind(next_start);
    em.jmp(loop);

    // Row A from the run's first to its last x: a start for every clear run met. Whole bytes
    // are passed at once where the row's rest holds them.
    em.bind(scan_row);
    em.ins(STA_ZP, y);
    copy(em, first, x, 2);
    em.jsr(address);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, in_run);
    const int scan = em.new_label(), single = em.new_label(), bytes = em.new_label(),
              clear8 = em.new_label(), skip8 = em.new_label(), stepped = em.new_label(),
              px_clear = em.new_label(), step = em.new_label();
    // Falling in: a set pixel ends the run being passed. At `clear`: a clear pixel starts a
    // run unless one is already being passed. Both go on at `done`.
    const auto run_edge = [&](int clear, int done) {
        em.ins(LDA_IMM, 0);
        em.ins(STA_ZP, in_run);
        em.branch(BEQ, done);
        em.bind(clear);
        em.ins(LDA_ZP, in_run);
        em.branch(BNE, done);
        em.jsr(push);
        em.ins(INC_ZP, in_run);
        em.bind(done);
    };
    em.bind(scan);
    em.ins(LDY_IMM, 0);
    em.ins(LDA_ZP, mask);
    em.ins(CMP_IMM, 0x80);
    em.branch(BNE, single);
    em.ins(SEC);
    em.ins(LDA_ZP, last);
    em.ins(SBC_ZP, x);
    em.ins(TAX);
    em.ins(LDA_ZP, next(last));
    em.ins(SBC_ZP, next(x));
    em.branch(BNE, bytes);
    em.ins(CPX_IMM, 7);
    em.branch(BCC, single);
    em.bind(bytes);
    em.ins(LDA_INDY, addr);
    em.branch(BEQ, clear8);
    em.ins(CMP_IMM, 0xFF);
    em.branch(BNE, single);
    run_edge(clear8, skip8);
    next_byte();
    em.jmp(stepped);
    em.bind(single);
    em.ins(LDA_INDY, addr);
    em.ins(AND_ZP, mask);
    em.branch(BEQ, px_clear);
    run_edge(px_clear, step);
    em.jsr(right);
    em.bind(stepped);
    // On while x <= the run's last x.
    em.ins(SEC);
    em.ins(LDA_ZP, last);
    em.ins(SBC_ZP, x);
    em.ins(LDA_ZP, next(last));
    em.ins(SBC_ZP, next(x));
    em.branch(BPL, scan);
    em.ins(RTS);

    // The pixel (P, P+1; P+2) into the list, unless it is full.
    const int room = em.new_label();
    em.bind(push);
    branch_if_word_differs_from(em, s, full, room);
    em.ins(RTS);
    em.bind(room);
    em.ins(LDY_IMM, 0);
    for (int i = 0; i < 3; ++i) {
        em.ins(LDA_ZP, next(x, i));
        em.ins(STA_INDY, s);
        if (i < 2) em.ins(INY);
    }
    add_to_pointer(em, s, ADC_IMM, 3);
    em.ins(RTS);

    // One pixel right (left): x + 1 (x - 1), the mask and the byte address with it.
    const int right_done = em.new_label(), left_done = em.new_label();
    em.bind(right);
    increment_word(em, x);
    em.ins(LSR_ZP, mask);
    em.branch(BCC, right_done);
    em.ins(ROR_ZP, mask);  // the carry becomes bit 7; the carry is clear again
    em.ins(LDA_ZP, addr);
    em.ins(ADC_IMM, 8);
    em.ins(STA_ZP, addr);
    em.branch(BCC, right_done);
    em.ins(INC_ZP, next(addr));
    em.bind(right_done);
    em.ins(RTS);
    em.bind(left);
    decrement_word(em, x);
    em.ins(ASL_ZP, mask);
    em.branch(BCC, left_done);
    em.ins(ROL_ZP, mask);
    em.ins(SEC);
    em.ins(LDA_ZP, addr);
    em.ins(SBC_IMM, 8);
    em.ins(STA_ZP, addr);
    em.branch(BCS, left_done);
    em.ins(DEC_ZP, next(addr));
    em.bind(left_done);
    em.ins(RTS);

    em.bind(address);
    emit_pixel_address(em, zp);
    em.ins(RTS);
}

}  // namespace orvane::codegen
