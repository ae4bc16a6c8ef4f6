// Graphics modes: hires, multicolour, block and double-buffered bitmaps, the page flip, the
// bitmap clear, the display switch and the rectangular block copy of drawmem.
#include "codegen/graphics.hpp"

#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/idioms.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

// The routines and the screen take a coordinate as one byte: a word's low byte would put the
// pixel or cell somewhere else on the screen.
void Codegen::eval_coordinate(const Expr& expr, int off) {
    if (!can_be_word_result(expr)) return eval_expr(expr);
    const std::uint8_t t = zp.temp(2);
    const int on = em.new_label();
    emit_store_expr_u16(expr, t);
    em.ins(LDA_ZP, next(t));
    em.branch(BEQ, on);
    em.jmp(off);
    em.bind(on);
    em.ins(LDA_ZP, t);
}

namespace {

constexpr std::uint16_t kBlockCharset = 0x2800;

// $D011 = ($D011 AND keep) OR set. Bit 7 is always cleared: what $D011 reads there is the
// live raster line's bit 8, and storing it back would move the raster interrupt line.
void control1(Emitter& em, std::uint8_t keep, std::optional<std::uint8_t> set = std::nullopt) {
    em.ins16(LDA_ABS, c64::kVicControl1);
    em.ins(AND_IMM, keep & 0x7F);
    if (set) em.ins(ORA_IMM, *set);
    em.ins16(STA_ABS, c64::kVicControl1);
}

void blank(Emitter& em) {
    control1(em, 0xEF);
}

void store(Emitter& em, std::uint8_t value, std::uint16_t addr) {
    em.ins(LDA_IMM, value);
    em.ins16(STA_ABS, addr);
}

void store_zp(Emitter& em, std::uint8_t value, std::optional<std::uint8_t> slot) {
    if (!slot) return;
    em.ins(LDA_IMM, value);
    em.ins(STA_ZP, *slot);
}

// $D016: multicolour off (or on), and with `wide` the 40-column bit set.
void control2(Emitter& em, bool multi, bool wide) {
    em.ins16(LDA_ABS, c64::kVicControl2);
    em.ins(multi ? ORA_IMM : AND_IMM, multi ? 0x10 : 0xEF);
    if (wide) em.ins(ORA_IMM, 0x08);
    em.ins16(STA_ABS, c64::kVicControl2);
}

// CIA 2 port A bits 1-0: %11 shows bank 0, %10 bank 1.
void bank(Emitter& em, std::uint8_t bits) {
    em.ins16(LDA_ABS, c64::kCia2PortA);
    em.ins(AND_IMM, 0xFC);
    em.ins(ORA_IMM, bits);
    em.ins16(STA_ABS, c64::kCia2PortA);
}

// A pointer in p, p+1 to the start of the page in the slot (or the constant page).
void point_at_page(Emitter& em, std::uint8_t p, std::optional<std::uint8_t> slot,
                   std::uint8_t page) {
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, p);
    if (slot)
        em.ins(LDA_ZP, *slot);
    else
        em.ins(LDA_IMM, page);
    em.ins(STA_ZP, next(p));
}

// Pages from the page in the slot (or the constant) set to value.
void fill_from(Emitter& em, ZeroPage& zp, std::optional<std::uint8_t> slot, std::uint8_t page,
               std::uint8_t pages, std::uint8_t value) {
    const std::uint8_t p = zp.temp(2), n = zp.temp();
    point_at_page(em, p, slot, page);
    em.ins(LDA_IMM, pages);
    em.ins(STA_ZP, n);
    em.ins(LDA_IMM, value);
    page_loop(em, {p}, n, [&] { em.ins(STA_INDY, p); });
}

// The 1,000 bytes of a colour matrix from the page in the slot (or the constant) set to value:
// three pages, then the first 232 bytes of the fourth. The sprite pointers behind the matrix
// keep what the program put there.
void fill_matrix(Emitter& em, ZeroPage& zp, std::optional<std::uint8_t> slot, std::uint8_t page,
                 std::uint8_t value) {
    const std::uint8_t p = zp.temp(2);
    point_at_page(em, p, slot, page);
    em.ins(LDX_IMM, 3);
    em.ins(LDA_IMM, value);
    page_loop(em, {p}, std::nullopt, [&] { em.ins(STA_INDY, p); });
    em.ins(LDY_IMM, 1000 - 3 * 0x100 - 1);
    const int tail = em.new_label();
    em.bind(tail);
    em.ins(STA_INDY, p);
    em.ins(DEY);
    em.branch(BNE, tail);
    em.ins(STA_INDY, p);
}

// Character c of the block set: four quadrants of 4 x 4 pixels, bit 3 top left, 2 top right,
// 1 bottom left, 0 bottom right.
std::uint8_t block_char_row(int c, int row) {
    const int top = row < 4;
    const int left_bit = top ? 3 : 1, right_bit = top ? 2 : 0;
    return static_cast<std::uint8_t>(((c >> left_bit) & 1 ? 0xF0 : 0) |
                                     ((c >> right_bit) & 1 ? 0x0F : 0));
}

}  // namespace

void emit_adc_bmp_base(Emitter& em, ZeroPage& zp) {
    if (zp.slots.draw_base_zp)
        em.ins(ADC_ZP, *zp.slots.draw_base_zp);
    else
        em.ins(ADC_IMM, c64::kBitmap >> 8);
}

void emit_fill_pages(Emitter& em, ZeroPage& zp, std::uint8_t first, std::uint8_t pages,
                     std::uint8_t value) {
    fill_from(em, zp, std::nullopt, first, pages, value);
}

void emit_graphics_on(Emitter& em, ZeroPage& zp, bool multi) {
    store_zp(em, c64::kBitmap >> 8, zp.slots.draw_base_zp);
    store_zp(em, c64::kScreenRam >> 8, zp.slots.screen_base_zp);
    blank(em);
    store(em, 0x18, c64::kVicMemory);  // matrix $0400, bitmap $2000
    control2(em, multi, false);
    control1(em, 0xFF, 0x20);  // bitmap mode on
}

void emit_graphics_off(Codegen& g, Emitter& em) {
    g.block_mode = false;
    blank(em);
    control2(em, false, true);
    // Matrix $0400 and the character ROM in the case the program's text uses.
    store(em, g.lowercase ? 0x16 : 0x14, c64::kVicMemory);
    bank(em, 0x03);
    control1(em, 0xDF, 0x1B);  // bitmap off; display on, 25 rows, vertical scroll 3
}

void emit_graphics_on_block(Codegen& g, Emitter& em, Placement& placed) {
    blank(em);
    em.ins(LDA_IMM, 0);
    for (std::uint16_t reg :
         {c64::kVicSpriteEnable, c64::kVicSpriteMulticolor, c64::kVicSpriteExpandY,
          c64::kVicSpriteExpandX, c64::kVicSpritePriority})
        em.ins16(STA_ABS, reg);
    control2(em, false, true);
    bank(em, 0x03);
    const int past_table = em.new_label();
    em.jmp(past_table);
    const std::uint16_t table = em.here();
    const std::size_t start = em.code.size();
    for (int c = 0; c < 16; ++c)
        for (int row = 0; row < 8; ++row) em.emit(block_char_row(c, row));
    placed.listing_data(em, start, "nq_block_charset");
    em.bind(past_table);
    em.ins(LDA_IMM, 0);
    em.ins(LDX_IMM, 0);
    const int clear = em.new_label(), copy = em.new_label();
    em.bind(clear);
    for (int page = 0; page < 8; ++page)
        em.ins16(STA_ABSX, static_cast<std::uint16_t>(kBlockCharset + page * 0x100));
    em.ins(INX);
    em.branch(BNE, clear);
    em.ins(LDX_IMM, 0x7F);
    em.bind(copy);
    em.ins16(LDA_ABSX, table);
    em.ins16(STA_ABSX, kBlockCharset);
    em.ins(DEX);
    em.branch(BPL, copy);
    store(em, 0x1A, c64::kVicMemory);    // matrix $0400, character set $2800
    store(em, 0x0B, c64::kVicControl1);  // text mode, 25 rows, display blanked
    g.block_mode = true;
}

void emit_graphics_on_double(Emitter& em, ZeroPage& zp) {
    blank(em);
    store(em, 0x18, c64::kVicMemory);
    control2(em, false, false);
    control1(em, 0xFF, 0x20);
    bank(em, 0x03);
    emit_fill_pages(em, zp, 0x20, 32, 0x00);
    fill_matrix(em, zp, std::nullopt, 0x04, 0x10);
    emit_fill_pages(em, zp, 0x60, 32, 0x00);
    fill_matrix(em, zp, std::nullopt, 0x44, 0x10);
    store_zp(em, 0x60, zp.slots.draw_base_zp);
    store_zp(em, 0x44, zp.slots.screen_base_zp);
}

void emit_flip(Emitter& em, ZeroPage& zp) {
    const auto db = zp.slots.draw_base_zp, sb = zp.slots.screen_base_zp;
    if (!db || !sb) return;
    const int wait = em.new_label(), show_b = em.new_label(), end = em.new_label();
    em.bind(wait);  // the lower border, so that the swap does not tear
    em.ins16(LDA_ABS, c64::kVicRaster);
    em.ins(CMP_IMM, 0xFB);
    em.branch(BCC, wait);
    em.ins(LDA_ZP, *db);
    em.ins(CMP_IMM, 0x60);
    em.branch(BEQ, show_b);
    bank(em, 0x03);
    store_zp(em, 0x60, db);
    store_zp(em, 0x44, sb);
    em.jmp(end);
    em.bind(show_b);
    bank(em, 0x02);
    store_zp(em, 0x20, db);
    store_zp(em, 0x04, sb);
    em.bind(end);
}

void emit_gcls(Codegen& g, Emitter& em, ZeroPage& zp) {
    if (g.block_mode) {
        for (const auto& [value, area] :
             {std::pair<std::uint8_t, std::uint16_t>{0x00, 0x0400}, {0x01, c64::kColorRam}}) {
            em.ins(LDA_IMM, value);
            em.ins(LDX_IMM, 0);
            const int loop = em.new_label();
            em.bind(loop);
            for (const std::uint16_t offset : c64::kScreenLoopOffsets)
                em.ins16(STA_ABSX, static_cast<std::uint16_t>(area + offset));
            em.ins(INX);
            em.branch(BNE, loop);
        }
        return;
    }
    const std::uint8_t saved = zp.temp_counter;
    fill_from(em, zp, zp.slots.draw_base_zp, c64::kBitmap >> 8, 32, 0x00);
    zp.temp_counter = saved;  // the matrix fill takes the same temporaries again
    fill_matrix(em, zp, zp.slots.screen_base_zp, c64::kScreenRam >> 8, 0x10);
}

void GraphicsStatements::operator()(const st::Graphics& s) const {
    if (!s.on)
        emit_graphics_off(g, em);
    else if (s.block)
        emit_graphics_on_block(g, em, placed);
    else if (s.dbuf)
        emit_graphics_on_double(em, zp);
    else
        emit_graphics_on(em, zp, s.multi);
}

void GraphicsStatements::operator()(const st::Display& s) const {
    if (s.on)
        control1(em, 0xFF, 0x10);
    else
        control1(em, 0xEF);
}

void GraphicsStatements::operator()(const st::Flip&) const {
    emit_flip(em, zp);
}

void GraphicsStatements::operator()(const st::Gcls&) const {
    emit_gcls(g, em, zp);
}

// Rows of `width` bytes from a packed source to a destination `stride` bytes apart; a width
// or height of 0 counts as 256. Addresses that can be words are taken with 16 bits.
void GraphicsStatements::operator()(const st::DrawMem& s) const {
    const std::uint8_t src = zp.temp(2), dst = zp.temp(2), width = zp.temp(), rows = zp.temp(),
                       stride = zp.temp();
    g.emit_store_expr_u16(s.src, src);
    g.emit_store_expr_u16(s.dst, dst);
    g.emit_store_expr_u8(s.width, width);
    g.emit_store_expr_u8(s.height, rows);
    g.emit_store_expr_u8(s.stride, stride);
    const int row = em.new_label(), column = em.new_label();
    em.bind(row);
    em.ins(LDY_IMM, 0);
    em.bind(column);
    em.ins(LDA_INDY, src);
    em.ins(STA_INDY, dst);
    em.ins(INY);
    em.ins(CPY_ZP, width);
    em.branch(BNE, column);
    for (const auto& [pointer, step] : {std::pair{src, width}, {dst, stride}})
        add_to_pointer(em, pointer, ADC_ZP, step);
    em.ins(DEC_ZP, rows);
    em.branch(BNE, row);
}

namespace {

// y into P+2, then x into P, P+1 (y first), and the call. An x that can be a word is taken
// with 16 bits, computed ones included.
void plot_call(Codegen& g, Emitter& em, ZeroPage& zp, Placement& placed, const Expr& x,
               const Expr& y, Routine routine) {
    if (!zp.slots.plot_zp) return;  // zero page was full: that has its message
    const std::uint8_t p = *zp.slots.plot_zp;
    const int off = em.new_label();
    g.eval_coordinate(y, off);
    em.ins(STA_ZP, next(p, 2));
    g.emit_store_expr_u16(x, p);
    placed.call_routine(em, routine);
    em.bind(off);
}

// x into Y (and A), y into X, and the call. With a coordinate that can be a word, x waits in a
// temporary instead of on the stack, which a coordinate off the screen leaves at once.
void block_plot_call(Codegen& g, Emitter& em, ZeroPage& zp, Placement& placed, const Expr& x,
                     const Expr& y, Routine routine) {
    if (g.can_be_word_result(x) || g.can_be_word_result(y)) {
        const std::uint8_t t = zp.temp();
        const int off = em.new_label();
        g.eval_coordinate(x, off);
        em.ins(STA_ZP, t);
        g.eval_coordinate(y, off);
        em.ins(TAX);
        em.ins(LDY_ZP, t);
        em.ins(LDA_ZP, t);
        placed.call_routine(em, routine);
        em.bind(off);
        return;
    }
    g.eval_expr(x);
    em.ins(PHA);
    g.eval_expr(y);
    em.ins(TAX);
    em.ins(PLA);
    em.ins(TAY);
    placed.call_routine(em, routine);
}

}  // namespace

namespace {

// Two corners, left to right: x1 (a word), y1, x2 (a word), y2 into the slot, and the call.
template <class Corners>
void corners_call(Codegen& g, Emitter& em, ZeroPage& zp, Placement& placed,
                  std::optional<std::uint8_t> slot, const Corners& s, Routine routine) {
    if (!slot || !zp.slots.plot_zp) return;  // zero page was full: that has its message
    g.emit_store_expr_u16(s.x1, *slot);
    g.emit_store_expr_u8(s.y1, next(*slot, 2));
    g.emit_store_expr_u16(s.x2, next(*slot, 3));
    g.emit_store_expr_u8(s.y2, next(*slot, 5));
    placed.call_routine(em, routine);
}

}  // namespace

void GraphicsStatements::operator()(const st::Line& s) const {
    corners_call(g, em, zp, placed, zp.slots.line_zp, s, Routine::Line);
}
void GraphicsStatements::operator()(const st::LineErase& s) const {
    corners_call(g, em, zp, placed, zp.slots.line_zp, s, Routine::LineErase);
}
void GraphicsStatements::operator()(const st::LineXor& s) const {
    corners_call(g, em, zp, placed, zp.slots.line_zp, s, Routine::LineXor);
}
void GraphicsStatements::operator()(const st::Rect& s) const {
    corners_call(g, em, zp, placed, zp.slots.rect_zp, s, Routine::Rect);
}
void GraphicsStatements::operator()(const st::RectErase& s) const {
    corners_call(g, em, zp, placed, zp.slots.rect_zp, s, Routine::RectErase);
}
void GraphicsStatements::operator()(const st::RectXor& s) const {
    corners_call(g, em, zp, placed, zp.slots.rect_zp, s, Routine::RectXor);
}

// Centre x (a word), centre y, radius (a word), left to right.
void GraphicsStatements::operator()(const st::Circle& s) const {
    if (!zp.slots.circle_zp || !zp.slots.plot_zp) return;
    const std::uint8_t c = *zp.slots.circle_zp;
    g.emit_store_expr_u16(s.x, c);
    g.emit_store_expr_u8(s.y, next(c, 2));
    g.emit_store_expr_u16(s.radius, next(c, 3));
    placed.call_routine(em, Routine::Circle);
}

void GraphicsStatements::operator()(const st::Circle4& s) const {
    if (!zp.slots.circle4_zp) return;
    const std::uint8_t k = *zp.slots.circle4_zp;
    g.emit_store_expr_u8(s.x, k);
    g.emit_store_expr_u8(s.y, next(k));
    g.emit_store_expr_u8(s.radius, next(k, 2));
    placed.call_routine(em, Routine::Circle4);
}

void GraphicsStatements::operator()(const st::Paint& s) const {
    if (!zp.slots.paint_zp) return;
    plot_call(g, em, zp, placed, s.x, s.y, Routine::Paint);
}

void GraphicsStatements::operator()(const st::Plot& s) const {
    plot_call(g, em, zp, placed, s.x, s.y, Routine::Plot);
}
void GraphicsStatements::operator()(const st::PlotErase& s) const {
    plot_call(g, em, zp, placed, s.x, s.y, Routine::PlotErase);
}
void GraphicsStatements::operator()(const st::PlotXor& s) const {
    plot_call(g, em, zp, placed, s.x, s.y, Routine::PlotXor);
}
void GraphicsStatements::operator()(const st::Plot4& s) const {
    block_plot_call(g, em, zp, placed, s.x, s.y, Routine::Plot4);
}
void GraphicsStatements::operator()(const st::Plot4Erase& s) const {
    block_plot_call(g, em, zp, placed, s.x, s.y, Routine::Plot4Erase);
}

void GraphicsStatements::operator()(const st::Mplot& s) const {
    if (!zp.slots.mplot_zp) return;  // zero page was full: that has its message
    const std::uint8_t m = *zp.slots.mplot_zp;
    const int off = em.new_label();
    g.eval_coordinate(s.x, off);
    em.ins(STA_ZP, m);
    g.eval_coordinate(s.y, off);
    em.ins(STA_ZP, next(m));
    g.emit_store_expr_u8(s.color, next(m, 2));
    placed.call_routine(em, Routine::Mplot);
    em.bind(off);
}

}  // namespace orvane::codegen
