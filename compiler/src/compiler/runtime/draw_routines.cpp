// The drawing routines of compiled programs: lines, rectangle outlines, circles on the hires
// bitmap and on the block screen, and the flood fill. Each draws through a pixel routine, which
// skips pixels off the screen, so a shape that leaves the screen draws its on-screen part.
#include <tuple>

#include "codegen/c64.hpp"
#include "codegen/expr_kinds.hpp"
#include "codegen/graphics.hpp"
#include "codegen/idioms.hpp"

namespace orvane::codegen {

namespace {

void copy(Emitter& g, std::uint8_t from, std::uint8_t to, int bytes = 1) {
    for (int i = 0; i < bytes; ++i) {
        g.ins(LDA_ZP, next(from, i));
        g.ins(STA_ZP, next(to, i));
    }
}

// To `less` when the signed word at a is below the one at b.
void branch_if_signed_less(Emitter& g, std::uint8_t a, std::uint8_t b, int less) {
    const int no_overflow = g.new_label();
    compare_words(g, a, b);
    g.branch(BVC, no_overflow);
    g.ins(EOR_IMM, 0x80);
    g.bind(no_overflow);
    g.branch(BMI, less);
}

// The signed words at a and b in order: the smaller to `to_low`, the other to `to_high`.
void ordered_words(Emitter& g, std::uint8_t a, std::uint8_t b, std::uint8_t to_low,
                   std::uint8_t to_high) {
    const int swapped = g.new_label(), done = g.new_label();
    branch_if_signed_less(g, b, a, swapped);
    copy(g, a, to_low, 2);
    copy(g, b, to_high, 2);
    g.jmp(done);
    g.bind(swapped);
    copy(g, b, to_low, 2);
    copy(g, a, to_high, 2);
    g.bind(done);
}

}  // namespace

// Bresenham between (x1, y1) and (x2, y2): x a signed word, y a byte. The error term and its
// double are three bytes, so lines of any width step exactly. The running point is the pixel
// routine's own input (P, P+1 x; P+2 y), which that routine leaves as it found it.
//   L, L+1 x1  L+2 y1  L+3, L+4 x2  L+5 y2  L+6, L+7 dx  L+8 dy
//   L+9 x step  L+10 y step  L+11..L+13 err  L+14..L+16 e2
void emit_drawline_helper(Codegen& g, std::uint16_t plot) {
    if (!g.slots.line_zp || !g.slots.plot_zp) return;
    const std::uint8_t l = *g.slots.line_zp, p = *g.slots.plot_zp;
    const std::uint8_t x = p, y = next(p, 2), x2 = next(l, 3), y2 = next(l, 5), dx = next(l, 6),
                       dy = next(l, 8), sx = next(l, 9), sy = next(l, 10), err = next(l, 11),
                       e2 = next(l, 14);
    copy(g, l, p, 3);
    // dx = |x2 - x1|, the x step by the signed comparison.
    const int x_back = g.new_label(), y_dir = g.new_label(), no_overflow = g.new_label();
    g.ins(SEC);
    g.ins(LDA_ZP, x2);
    g.ins(SBC_ZP, x);
    g.ins(STA_ZP, dx);
    g.ins(LDA_ZP, next(x2));
    g.ins(SBC_ZP, next(x));
    g.ins(STA_ZP, next(dx));
    g.branch(BVC, no_overflow);
    g.ins(EOR_IMM, 0x80);
    g.bind(no_overflow);
    g.branch(BMI, x_back);
    g.ins(LDA_IMM, 0x01);
    g.ins(STA_ZP, sx);
    g.jmp(y_dir);
    g.bind(x_back);
    g.ins(SEC);
    g.ins(LDA_IMM, 0);
    g.ins(SBC_ZP, dx);
    g.ins(STA_ZP, dx);
    g.ins(LDA_IMM, 0);
    g.ins(SBC_ZP, next(dx));
    g.ins(STA_ZP, next(dx));
    g.ins(LDA_IMM, 0xFF);
    g.ins(STA_ZP, sx);
    // dy = |y2 - y1|, unsigned.
    g.bind(y_dir);
    const int y_up = g.new_label(), init = g.new_label();
    g.ins(LDA_ZP, y2);
    g.ins(CMP_ZP, y);
    g.branch(BCC, y_up);
    g.ins(SBC_ZP, y);
    g.ins(STA_ZP, dy);
    g.ins(LDA_IMM, 0x01);
    g.branch(BNE, init);
    g.bind(y_up);
    g.ins(LDA_ZP, y);
    g.ins(SEC);
    g.ins(SBC_ZP, y2);
    g.ins(STA_ZP, dy);
    g.ins(LDA_IMM, 0xFF);
    g.bind(init);
    g.ins(STA_ZP, sy);
    // err = dx - dy
    g.ins(SEC);
    g.ins(LDA_ZP, dx);
    g.ins(SBC_ZP, dy);
    g.ins(STA_ZP, err);
    g.ins(LDA_ZP, next(dx));
    g.ins(SBC_IMM, 0);
    g.ins(STA_ZP, next(err));
    g.ins(LDA_IMM, 0);
    g.ins(SBC_IMM, 0);
    g.ins(STA_ZP, next(err, 2));
    // Every point, the end point included.
    const int loop = g.new_label(), step = g.new_label(), y_test = g.new_label(),
              x_step = g.new_label();
    g.bind(loop);
    g.ins16(JSR, plot);
    branch_if_words_differ(g, x, x2, step);
    g.ins(LDA_ZP, y);
    g.ins(CMP_ZP, y2);
    g.branch(BNE, step);
    g.ins(RTS);
    g.bind(step);
    // e2 = 2 * err
    g.ins(LDA_ZP, err);
    g.ins(ASL_A);
    g.ins(STA_ZP, e2);
    for (int i = 1; i < 3; ++i) {
        g.ins(LDA_ZP, next(err, i));
        g.ins(ROL_A);
        g.ins(STA_ZP, next(e2, i));
    }
    // A step in x when e2 > -dy, that is e2 + dy > 0: err -= dy.
    g.ins(CLC);
    g.ins(LDA_ZP, e2);
    g.ins(ADC_ZP, dy);
    g.ins(TAX);
    g.ins(LDA_ZP, next(e2));
    g.ins(ADC_IMM, 0);
    g.ins(TAY);
    g.ins(LDA_ZP, next(e2, 2));
    g.ins(ADC_IMM, 0);
    g.branch(BMI, y_test);
    g.branch(BNE, x_step);
    g.ins(CPY_IMM, 0);
    g.branch(BNE, x_step);
    g.ins(CPX_IMM, 0);
    g.branch(BEQ, y_test);
    g.bind(x_step);
    g.ins(SEC);
    g.ins(LDA_ZP, err);
    g.ins(SBC_ZP, dy);
    g.ins(STA_ZP, err);
    for (int i = 1; i < 3; ++i) {
        g.ins(LDA_ZP, next(err, i));
        g.ins(SBC_IMM, 0);
        g.ins(STA_ZP, next(err, i));
    }
    const int x_up = g.new_label();
    g.ins(LDA_ZP, sx);
    g.branch(BPL, x_up);
    decrement_word(g, x);
    g.jmp(y_test);
    g.bind(x_up);
    increment_word(g, x);
    // A step in y when e2 < dx: err += dx.
    g.bind(y_test);
    const int y_step = g.new_label(), y_inc = g.new_label();
    g.ins(SEC);
    g.ins(LDA_ZP, e2);
    g.ins(SBC_ZP, dx);
    g.ins(LDA_ZP, next(e2));
    g.ins(SBC_ZP, next(dx));
    g.ins(LDA_ZP, next(e2, 2));
    g.ins(SBC_IMM, 0);
    g.branch(BMI, y_step);
    g.jmp(loop);
    g.bind(y_step);
    g.ins(CLC);
    g.ins(LDA_ZP, err);
    g.ins(ADC_ZP, dx);
    g.ins(STA_ZP, err);
    g.ins(LDA_ZP, next(err));
    g.ins(ADC_ZP, next(dx));
    g.ins(STA_ZP, next(err));
    g.ins(LDA_ZP, next(err, 2));
    g.ins(ADC_IMM, 0);
    g.ins(STA_ZP, next(err, 2));
    g.ins(LDA_ZP, sy);
    g.branch(BPL, y_inc);
    g.ins(DEC_ZP, y);
    g.jmp(loop);
    g.bind(y_inc);
    g.ins(INC_ZP, y);
    g.jmp(loop);
}

// The outline of the rectangle between two corners given in any order; every outline pixel is
// drawn once, so an inverted outline is whole. The horizontal edges run only over the screen's
// columns.
//   R..R+5 the corners  R+6, R+7 left  R+8, R+9 right  R+10 top  R+11 bottom
//   R+12, R+13 and R+14, R+15 the first and last column of a horizontal edge  R+16 the row
void emit_rect_helper(Codegen& g, std::uint16_t plot) {
    if (!g.slots.rect_zp || !g.slots.plot_zp) return;
    const std::uint8_t r = *g.slots.rect_zp, p = *g.slots.plot_zp;
    const std::uint8_t x1 = r, y1 = next(r, 2), x2 = next(r, 3), y2 = next(r, 5), left = next(r, 6),
                       right = next(r, 8), top = next(r, 10), bottom = next(r, 11),
                       first = next(r, 12), last = next(r, 14), row = next(r, 16);
    ordered_words(g, x1, x2, left, right);
    {
        const int keep = g.new_label(), done = g.new_label();
        g.ins(LDA_ZP, y2);
        g.ins(CMP_ZP, y1);
        g.branch(BCS, keep);
        g.ins(STA_ZP, top);
        g.ins(LDA_ZP, y1);
        g.ins(STA_ZP, bottom);
        g.branch(BCC, done);  // always: the carry is clear from the comparison
        g.bind(keep);
        g.ins(STA_ZP, bottom);
        g.ins(LDA_ZP, y1);
        g.ins(STA_ZP, top);
        g.bind(done);
    }
    // The columns of the horizontal edges: from max(left, 0) to min(right, 319).
    const int vertical = g.new_label(), hline = g.new_label();
    {
        const int clamp = g.new_label(), right_in = g.new_label(), last_set = g.new_label();
        g.ins(LDA_ZP, next(right));
        g.branch(BMI, vertical);  // the whole rectangle is left of the screen
        g.branch(BEQ, right_in);
        g.ins(CMP_IMM, 1);
        g.branch(BNE, clamp);
        g.ins(LDA_ZP, right);
        g.ins(CMP_IMM, 0x40);
        g.branch(BCC, right_in);
        g.bind(clamp);
        g.ins(LDA_IMM, 0x3F);
        g.ins(STA_ZP, last);
        g.ins(LDA_IMM, 0x01);
        g.ins(STA_ZP, next(last));
        g.branch(BNE, last_set);
        g.bind(right_in);
        copy(g, right, last, 2);
        g.bind(last_set);
        const int from_left = g.new_label(), first_set = g.new_label();
        g.ins(LDA_ZP, next(left));
        g.branch(BPL, from_left);
        g.ins(LDA_IMM, 0);
        g.ins(STA_ZP, first);
        g.ins(STA_ZP, next(first));
        g.branch(BEQ, first_set);
        g.bind(from_left);
        copy(g, left, first, 2);
        g.bind(first_set);
        // Past the right edge of the screen: no column of the edges is on it.
        branch_if_signed_less(g, last, first, vertical);
    }
    g.ins(LDA_ZP, top);
    g.jsr(hline);
    g.ins(LDA_ZP, bottom);
    g.ins(CMP_ZP, top);
    g.branch(BEQ, vertical);
    g.jsr(hline);
    // The sides between the edges: each row's left pixel, and its right one unless the
    // rectangle is one column wide.
    g.bind(vertical);
    const int rows = g.new_label(), done = g.new_label(), both_sides = g.new_label();
    copy(g, top, row);
    g.bind(rows);
    g.ins(INC_ZP, row);
    g.branch(BEQ, done);
    g.ins(LDA_ZP, row);
    g.ins(CMP_ZP, bottom);
    g.branch(BCS, done);
    g.ins(STA_ZP, next(p, 2));
    copy(g, left, p, 2);
    g.ins16(JSR, plot);
    branch_if_words_differ(g, left, right, both_sides);
    g.jmp(rows);
    g.bind(both_sides);
    copy(g, right, p, 2);
    g.ins16(JSR, plot);
    g.jmp(rows);
    g.bind(done);
    g.ins(RTS);
    // One horizontal edge on row A, from the first to the last column.
    g.bind(hline);
    const int pixel = g.new_label(), more = g.new_label();
    g.ins(STA_ZP, next(p, 2));
    copy(g, first, p, 2);
    g.bind(pixel);
    g.ins16(JSR, plot);
    branch_if_words_differ(g, p, last, more);
    g.ins(RTS);
    g.bind(more);
    increment_word(g, p);
    g.jmp(pixel);
}

namespace {

// The byte at `to` = the byte at c plus (or minus) the word offset at o, or $C9 (a row below
// the screen) when that leaves 0-255.
void clamped_row(Emitter& g, std::uint8_t c, std::uint8_t o, bool add, std::uint8_t to) {
    const int off = g.new_label(), store = g.new_label();
    g.ins(LDA_ZP, next(o));
    g.branch(BNE, off);
    g.ins(add ? CLC : SEC);
    g.ins(LDA_ZP, c);
    g.ins(add ? ADC_ZP : SBC_ZP, o);
    g.branch(add ? BCC : BCS, store);
    g.bind(off);
    g.ins(LDA_IMM, 0xC9);
    g.bind(store);
    g.ins(STA_ZP, to);
}

// The word at `to` = the word at c plus (or minus) the word at o.
void word_sum(Emitter& g, std::uint8_t c, std::uint8_t o, bool add, std::uint8_t to) {
    g.ins(add ? CLC : SEC);
    for (int i = 0; i < 2; ++i) {
        g.ins(LDA_ZP, next(c, i));
        g.ins(add ? ADC_ZP : SBC_ZP, next(o, i));
        g.ins(STA_ZP, next(to, i));
    }
}

}  // namespace

// The circle whose error term starts at the radius, stepping one eighth and drawing the eight
// mirror points of each step. Centre x, radius and offsets are words; a point off the screen
// is skipped by the pixel routine.
//   C, C+1 centre x  C+2 centre y  C+3, C+4 radius  C+5, C+6 x offset  C+7, C+8 y offset
//   C+9, C+10 error  C+11..C+18 the four columns  C+19..C+22 the four rows
void emit_circle_helper(Codegen& g, std::uint16_t plot) {
    if (!g.slots.circle_zp || !g.slots.plot_zp) return;
    const std::uint8_t c = *g.slots.circle_zp, p = *g.slots.plot_zp;
    const std::uint8_t cx = c, cy = next(c, 2), radius = next(c, 3), xo = next(c, 5),
                       yo = next(c, 7), e = next(c, 9), col = next(c, 11), row = next(c, 19);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, yo);
    g.ins(STA_ZP, next(yo));
    copy(g, radius, xo, 2);
    copy(g, radius, e, 2);
    const int loop = g.new_label(), done = g.new_label(), step = g.new_label();
    g.bind(loop);
    // Columns cx + x, cx - x, cx + y, cx - y; rows cy + x, cy - x, cy + y, cy - y.
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t offset = i < 2 ? xo : yo;
        const bool add = i % 2 == 0;
        word_sum(g, cx, offset, add, next(col, 2 * i));
        clamped_row(g, cy, offset, add, next(row, i));
    }
    // (column, row) of the eight points: (cx + x, cy + y), (cx + x, cy - y), (cx - x, cy - y),
    // (cx - x, cy + y), (cx + y, cy + x), (cx + y, cy - x), (cx - y, cy - x), (cx - y, cy + x).
    constexpr int points[8][2] = {{0, 2}, {0, 3}, {1, 3}, {1, 2}, {2, 0}, {2, 1}, {3, 1}, {3, 0}};
    for (const auto& [column, r] : points) {
        copy(g, next(col, 2 * column), p, 2);
        copy(g, next(row, r), next(p, 2));
        g.ins16(JSR, plot);
    }
    // Done after the step in which the y offset reached the x offset.
    compare_words(g, yo, xo);
    g.branch(BCC, step);
    g.jmp(done);
    g.bind(step);
    increment_word(g, yo);
    g.ins(SEC);
    g.ins(LDA_ZP, e);
    g.ins(SBC_ZP, yo);
    g.ins(STA_ZP, e);
    g.ins(LDA_ZP, next(e));
    g.ins(SBC_ZP, next(yo));
    g.ins(STA_ZP, next(e));
    const int inward = g.new_label();
    g.branch(BMI, inward);
    g.jmp(loop);
    g.bind(inward);
    decrement_word(g, xo);
    word_sum(g, e, xo, true, e);
    g.jmp(loop);
    g.bind(done);
    g.ins(RTS);
}

// One mirror point of the block circle: centre x plus or minus offset a, centre y plus or
// minus offset b, drawn when it is on the 80 x 50 screen (nine-bit sums: a carry or borrow is
// off the screen too).
void emit_circle4_point(Codegen& g, bool add_x, std::uint8_t a, bool add_y, std::uint8_t b,
                        std::uint16_t plot4) {
    const std::uint8_t k = *g.slots.circle4_zp;
    const int skip = g.new_label();
    for (const auto& [add, centre, offset, limit] :
         {std::tuple{add_x, k, a, 80}, std::tuple{add_y, next(k), b, 50}}) {
        g.ins(add ? CLC : SEC);
        g.ins(LDA_ZP, centre);
        g.ins(add ? ADC_ZP : SBC_ZP, offset);
        g.branch(add ? BCS : BCC, skip);
        g.ins(CMP_IMM, static_cast<std::uint8_t>(limit));
        g.branch(BCS, skip);
        g.ins(centre == k ? TAY : TAX);
    }
    g.ins16(JSR, plot4);
    g.bind(skip);
}

// The midpoint circle on block pixels, its decision value a word so that every radius up to
// 255 steps exactly.
//   K centre x  K+1 centre y  K+2 radius, then the x offset  K+3 y offset  K+4, K+5 decision
void emit_circle4_helper(Codegen& g, std::uint16_t plot4) {
    if (!g.slots.circle4_zp) return;
    const std::uint8_t k = *g.slots.circle4_zp, xo = next(k, 2), yo = next(k, 3), d = next(k, 4);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, yo);
    g.ins(SEC);
    g.ins(LDA_IMM, 1);
    g.ins(SBC_ZP, xo);
    g.ins(STA_ZP, d);
    g.ins(LDA_IMM, 0);
    g.ins(SBC_IMM, 0);
    g.ins(STA_ZP, next(d));
    const int loop = g.new_label(), done = g.new_label(), step = g.new_label();
    g.bind(loop);
    constexpr bool plus = true, minus = false;
    const struct {
        bool add_x;
        std::uint8_t a;
        bool add_y;
        std::uint8_t b;
    } points[8] = {{plus, xo, plus, yo},   {plus, xo, minus, yo}, {minus, xo, minus, yo},
                   {minus, xo, plus, yo},  {plus, yo, plus, xo},  {plus, yo, minus, xo},
                   {minus, yo, minus, xo}, {minus, yo, plus, xo}};
    for (const auto& pt : points) emit_circle4_point(g, pt.add_x, pt.a, pt.add_y, pt.b, plot4);
    g.ins(LDA_ZP, yo);
    g.ins(CMP_ZP, xo);
    g.branch(BCC, step);
    g.jmp(done);
    g.bind(step);
    g.ins(INC_ZP, yo);
    // d += 2 * y + 1 while d is negative; else x - 1 and d += 2 * (y - x) + 1. The term is
    // built in A (low) and Y (high) from the difference in A and its sign in Y.
    const int inward = g.new_label(), add = g.new_label();
    g.ins(LDY_IMM, 0);
    g.ins(LDA_ZP, next(d));
    g.branch(BPL, inward);
    g.ins(LDA_ZP, yo);
    g.branch(BCC, add);  // (carry clear from the comparison above)
    g.bind(inward);
    g.ins(DEC_ZP, xo);
    g.ins(LDA_ZP, yo);
    g.ins(SEC);
    g.ins(SBC_ZP, xo);
    g.branch(BCS, add);
    g.ins(DEY);
    g.bind(add);
    // (A, Y) * 2 + 1, added to d.
    g.ins(ASL_A);
    g.ins(TAX);
    g.ins(TYA);
    g.ins(ROL_A);
    g.ins(TAY);
    g.ins(TXA);
    g.ins(SEC);
    g.ins(ADC_ZP, d);
    g.ins(STA_ZP, d);
    g.ins(TYA);
    g.ins(ADC_ZP, next(d));
    g.ins(STA_ZP, next(d));
    g.jmp(loop);
    g.bind(done);
    g.ins(RTS);
}

// The flood fill: every clear pixel reachable from the start pixel through horizontal and
// vertical steps is set. A scanline fill: each run of clear pixels is filled whole, and the
// rows above and below it leave one pending start per clear run in the work list (3 bytes: x
// low, x high, y) in the 512 bytes reserved for it. A start that finds the list full is
// dropped: the fill then leaves that part clear, but nothing past the list is written.
//   P, P+1 x  P+2 y  P+3 mask  P+4, P+5 byte address (the pixel routines' slot)
//   S, S+1 the list's next free entry  S+2, S+3 the run's first x  S+4, S+5 its last x
//   S+6 the run's row  S+7 whether the row being scanned is inside a clear run
void emit_paint_helper(Codegen& g, std::uint16_t plot) {
    (void)plot;  // runs are set here, a whole byte at a time where they cover it
    if (!g.slots.paint_zp || !g.slots.plot_zp || !g.slots.paint_stack_addr) return;
    const std::uint8_t p = *g.slots.plot_zp, s = *g.slots.paint_zp;
    const std::uint8_t x = p, y = next(p, 2), mask = next(p, 3), addr = next(p, 4),
                       first = next(s, 2), last = next(s, 4), run_row = next(s, 6),
                       in_run = next(s, 7);
    const std::uint16_t list = *g.slots.paint_stack_addr, full = list + 510;
    const int done = g.new_label(), loop = g.new_label(), push = g.new_label(),
              right = g.new_label(), left = g.new_label(), scan_row = g.new_label(),
              address = g.new_label();
    const auto next_byte = [&] {  // x + 8 and the address of the byte to the right
        for (const std::uint8_t w : {x, addr}) add_to_pointer(g, w, ADC_IMM, 8);
    };
    const auto test = [&] {  // Z set when the pixel at the address and mask is clear
        g.ins(LDY_IMM, 0);
        g.ins(LDA_INDY, addr);
        g.ins(AND_ZP, mask);
    };
    emit_pixel_clip(g, done);
    g.jsr(address);
    test();
    g.branch(BNE, done);
    g.ins(LDA_IMM, lo(list));
    g.ins(STA_ZP, s);
    g.ins(LDA_IMM, static_cast<std::uint8_t>(list >> 8));
    g.ins(STA_ZP, next(s));
    g.jsr(push);
    // Take the newest start; skip it when it has been filled since.
    const int take = g.new_label();
    g.bind(loop);
    branch_if_word_differs_from(g, s, list, take);
    g.bind(done);
    g.ins(RTS);
    g.bind(take);
    g.ins(SEC);
    g.ins(LDA_ZP, s);
    g.ins(SBC_IMM, 3);
    g.ins(STA_ZP, s);
    const int popped = g.new_label();
    g.branch(BCS, popped);
    g.ins(DEC_ZP, next(s));
    g.bind(popped);
    g.ins(LDY_IMM, 2);
    for (int i = 2; i >= 0; --i) {
        g.ins(LDA_INDY, s);
        g.ins(STA_ZP, next(x, i));
        if (i) g.ins(DEY);
    }
    g.jsr(address);
    test();
    g.branch(BNE, loop);
    // Back to the run's first pixel.
    const int to_left = g.new_label(), at_first = g.new_label();
    g.bind(to_left);
    g.ins(LDA_ZP, x);
    g.ins(ORA_ZP, next(x));
    g.branch(BEQ, at_first);
    g.jsr(left);
    test();
    g.branch(BEQ, to_left);
    g.jsr(right);
    g.bind(at_first);
    copy(g, x, first, 2);
    copy(g, y, run_row);
    // Fill to the right: a whole clear byte at once where the run starts at its first pixel
    // and x + 7 is on the screen.
    const int fill = g.new_label(), one = g.new_label(), filled = g.new_label(),
              run_end = g.new_label(), whole = g.new_label();
    g.bind(fill);
    g.ins(LDA_ZP, mask);
    g.ins(CMP_IMM, 0x80);
    g.branch(BNE, one);
    g.ins(LDA_INDY, addr);
    g.branch(BNE, one);
    g.ins(LDA_ZP, next(x));
    g.branch(BEQ, whole);
    g.ins(LDA_ZP, x);
    g.ins(CMP_IMM, 312 - 256 + 1);
    g.branch(BCS, one);
    g.bind(whole);
    g.ins(LDA_IMM, 0xFF);
    g.ins(STA_INDY, addr);
    next_byte();
    g.jmp(filled);
    g.bind(one);
    g.ins(LDA_INDY, addr);
    g.ins(ORA_ZP, mask);
    g.ins(STA_INDY, addr);
    g.jsr(right);
    g.bind(filled);
    // On while x < 320 and the pixel is clear.
    const int on = g.new_label();
    g.ins(LDA_ZP, next(x));
    g.branch(BEQ, on);
    g.ins(LDA_ZP, x);
    g.ins(CMP_IMM, 320 - 256);
    g.branch(BCS, run_end);
    g.bind(on);
    test();
    g.branch(BEQ, fill);
    g.bind(run_end);
    g.ins(SEC);
    g.ins(LDA_ZP, x);
    g.ins(SBC_IMM, 1);
    g.ins(STA_ZP, last);
    g.ins(LDA_ZP, next(x));
    g.ins(SBC_IMM, 0);
    g.ins(STA_ZP, next(last));
    // The rows above and below the run.
    const int below = g.new_label(), next_start = g.new_label();
    g.ins(LDA_ZP, run_row);
    g.branch(BEQ, below);
    g.ins(SEC);
    g.ins(SBC_IMM, 1);
    g.jsr(scan_row);
    g.bind(below);
    g.ins(LDA_ZP, run_row);
    g.ins(CMP_IMM, 199);
    g.branch(BCS, next_start);
    g.ins(ADC_IMM, 1);
    g.jsr(scan_row);
    g.bind(next_start);
    g.jmp(loop);

    // Row A from the run's first to its last x: a start for every clear run met. Whole bytes
    // are passed at once where the row's rest holds them.
    g.bind(scan_row);
    g.ins(STA_ZP, y);
    copy(g, first, x, 2);
    g.jsr(address);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, in_run);
    const int scan = g.new_label(), single = g.new_label(), bytes = g.new_label(),
              clear8 = g.new_label(), skip8 = g.new_label(), stepped = g.new_label(),
              px_clear = g.new_label(), step = g.new_label();
    // Falling in: a set pixel ends the run being passed. At `clear`: a clear pixel starts a
    // run unless one is already being passed. Both go on at `done`.
    const auto run_edge = [&](int clear, int done) {
        g.ins(LDA_IMM, 0);
        g.ins(STA_ZP, in_run);
        g.branch(BEQ, done);
        g.bind(clear);
        g.ins(LDA_ZP, in_run);
        g.branch(BNE, done);
        g.jsr(push);
        g.ins(INC_ZP, in_run);
        g.bind(done);
    };
    g.bind(scan);
    g.ins(LDY_IMM, 0);
    g.ins(LDA_ZP, mask);
    g.ins(CMP_IMM, 0x80);
    g.branch(BNE, single);
    g.ins(SEC);
    g.ins(LDA_ZP, last);
    g.ins(SBC_ZP, x);
    g.ins(TAX);
    g.ins(LDA_ZP, next(last));
    g.ins(SBC_ZP, next(x));
    g.branch(BNE, bytes);
    g.ins(CPX_IMM, 7);
    g.branch(BCC, single);
    g.bind(bytes);
    g.ins(LDA_INDY, addr);
    g.branch(BEQ, clear8);
    g.ins(CMP_IMM, 0xFF);
    g.branch(BNE, single);
    run_edge(clear8, skip8);
    next_byte();
    g.jmp(stepped);
    g.bind(single);
    g.ins(LDA_INDY, addr);
    g.ins(AND_ZP, mask);
    g.branch(BEQ, px_clear);
    run_edge(px_clear, step);
    g.jsr(right);
    g.bind(stepped);
    // On while x <= the run's last x.
    g.ins(SEC);
    g.ins(LDA_ZP, last);
    g.ins(SBC_ZP, x);
    g.ins(LDA_ZP, next(last));
    g.ins(SBC_ZP, next(x));
    g.branch(BPL, scan);
    g.ins(RTS);

    // The pixel (P, P+1; P+2) into the list, unless it is full.
    const int room = g.new_label();
    g.bind(push);
    branch_if_word_differs_from(g, s, full, room);
    g.ins(RTS);
    g.bind(room);
    g.ins(LDY_IMM, 0);
    for (int i = 0; i < 3; ++i) {
        g.ins(LDA_ZP, next(x, i));
        g.ins(STA_INDY, s);
        if (i < 2) g.ins(INY);
    }
    add_to_pointer(g, s, ADC_IMM, 3);
    g.ins(RTS);

    // One pixel right (left): x + 1 (x - 1), the mask and the byte address with it.
    const int right_done = g.new_label(), left_done = g.new_label();
    g.bind(right);
    increment_word(g, x);
    g.ins(LSR_ZP, mask);
    g.branch(BCC, right_done);
    g.ins(ROR_ZP, mask);  // the carry becomes bit 7; the carry is clear again
    g.ins(LDA_ZP, addr);
    g.ins(ADC_IMM, 8);
    g.ins(STA_ZP, addr);
    g.branch(BCC, right_done);
    g.ins(INC_ZP, next(addr));
    g.bind(right_done);
    g.ins(RTS);
    g.bind(left);
    decrement_word(g, x);
    g.ins(ASL_ZP, mask);
    g.branch(BCC, left_done);
    g.ins(ROL_ZP, mask);
    g.ins(SEC);
    g.ins(LDA_ZP, addr);
    g.ins(SBC_IMM, 8);
    g.ins(STA_ZP, addr);
    g.branch(BCS, left_done);
    g.ins(DEC_ZP, next(addr));
    g.bind(left_done);
    g.ins(RTS);

    g.bind(address);
    emit_pixel_address(g);
    g.ins(RTS);
}

}  // namespace orvane::codegen
