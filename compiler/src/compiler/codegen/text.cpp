// Text and screen statements: print, cursor and colours through the KERNAL, and direct
// writes to screen RAM and colour RAM (bank 0, never queried).
#include <type_traits>

#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/idioms.hpp"

namespace orvane::codegen {

namespace {

std::uint16_t color_register(ColorTarget target) {
    switch (target) {
        case ColorTarget::Border:
            return c64::kVicBorder;
        case ColorTarget::Bg:
            return c64::kVicBackground;
        case ColorTarget::Text:
            break;
    }
    return c64::kTextColor;
}

// The cell offset row * 40 + col when both are literals on the screen.
std::optional<std::uint16_t> constant_cell(const Expr& col, const Expr& row) {
    const auto* c = col.as<ex::Number>();
    const auto* r = row.as<ex::Number>();
    if (!c || !r) return std::nullopt;
    const auto cv = static_cast<std::uint16_t>(c->value), rv = static_cast<std::uint16_t>(r->value);
    if (cv >= 40 || rv >= 25) return std::nullopt;
    return static_cast<std::uint16_t>(rv * 40 + cv);
}

// Positions the cursor with PLOT: X = row, Y = column.
void emit_plot(Codegen& g, Emitter& em, ZeroPage& zp, const Expr& col, const Expr& row) {
    const std::uint8_t t = zp.temp();
    g.eval_expr(row);
    em.ins(STA_ZP, t);
    g.eval_expr(col);
    em.ins(TAY);
    em.ins(LDX_ZP, t);
    em.ins(CLC);
    em.ins16(JSR, c64::kPlot);
}

// Fills the 1,000 cells of the screen (or colours) at `base` with A.
void emit_fill_screen(Emitter& em, std::uint16_t base) {
    em.ins(LDX_IMM, 0);
    const int loop = em.new_label();
    em.bind(loop);
    for (const std::uint16_t offset : c64::kScreenLoopOffsets)
        em.ins16(STA_ABSX, static_cast<std::uint16_t>(base + offset));
    em.ins(INX);
    em.branch(BNE, loop);
}

// value AND 7 into the low bits of a VIC register; `keep` masks the bits preserved.
void emit_fine_scroll(Codegen& g, Emitter& em, ZeroPage& zp, const Expr& value, std::uint16_t reg,
                      std::uint8_t keep, bool wide) {
    const std::uint8_t t = zp.temp();
    g.eval_expr(value);
    em.ins(AND_IMM, 0x07);
    em.ins(STA_ZP, t);
    em.ins16(LDA_ABS, reg);
    em.ins(AND_IMM, keep);
    if (wide) em.ins(ORA_IMM, 0x08);
    em.ins(ORA_ZP, t);
    em.ins16(STA_ABS, reg);
}

// t+1 = row * 10 from the row in A, then t+2/t+3 = row * 40, low byte first.
void emit_screen_row_offset(Emitter& em, std::uint8_t t) {
    em.ins(STA_ZP, t);
    em.ins(LDA_ZP, t);
    em.ins(ASL_A);
    em.ins(STA_ZP, zp_plus(t, 1));
    em.ins(ASL_A);
    em.ins(ASL_A);
    em.ins(CLC);
    em.ins(ADC_ZP, zp_plus(t, 1));
    em.ins(STA_ZP, zp_plus(t, 1));
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, zp_plus(t, 3));
    em.ins(LDA_ZP, zp_plus(t, 1));
    em.ins(ASL_A);
    em.ins(ROL_ZP, zp_plus(t, 3));
    em.ins(ASL_A);
    em.ins(ROL_ZP, zp_plus(t, 3));
    em.ins(STA_ZP, zp_plus(t, 2));
}

// Pointer t+2/t+3 = base + row * 40 + col, from the row in A. A cell past the 1,000 of the
// screen goes to `off` instead: rows from 25 on, and columns that run past the last cell (a
// column from 40 on is taken as counting on into the rows below, as far as the screen goes).
// Past the screen lie the sprite pointers, the program itself and, behind colour RAM, the CIA.
void emit_cell_pointer(Codegen& g, Emitter& em, const Expr& col, std::uint8_t t, std::uint16_t base,
                       int off) {
    const int row_on = em.new_label(), cell_on = em.new_label();
    em.ins(CMP_IMM, 25);
    em.branch(BCC, row_on);
    em.jmp(off);
    em.bind(row_on);
    emit_screen_row_offset(em, t);
    g.eval_coordinate(col, off);
    em.ins(CLC);
    em.ins(ADC_ZP, zp_plus(t, 2));
    em.ins(STA_ZP, zp_plus(t, 2));
    em.ins(LDA_ZP, zp_plus(t, 3));
    em.ins(ADC_IMM, static_cast<std::uint8_t>(base >> 8));
    em.ins(STA_ZP, zp_plus(t, 3));
    branch_if_word_below(em, zp_plus(t, 2), static_cast<std::uint16_t>(base + 1000), cell_on);
    em.jmp(off);
    em.bind(cell_on);
}

// The arguments of print and print at. Each argument's code is complete before the next
// begins, so they share the temporaries: a long print does not run out of them.
void emit_print_args(Codegen& g, ZeroPage& zp, const Exprs& args) {
    const std::uint8_t first = zp.temp_counter;
    for (const Expr& arg : args) {
        zp.temp_counter = first;
        g.print_single_arg(arg);
    }
}

}  // namespace

void TextStatements::operator()(const st::Print& s) const {
    emit_print_args(g, zp, s.args);
    if (!s.no_newline) g.print_newline();
}

void TextStatements::operator()(const st::PrintAt& s) const {
    emit_plot(g, em, zp, s.col, s.row);
    emit_print_args(g, zp, s.args);
}

void TextStatements::operator()(const st::Cursor& s) const {
    emit_plot(g, em, zp, s.x, s.y);
}

void TextStatements::operator()(const st::Cls& s) const {
    if (s.fast)
        g.emit_cls_fast();
    else
        em.ins16(JSR, c64::kClearScreen);
}

void TextStatements::operator()(const st::Color& s) const {
    g.eval_expr(s.expr);
    em.ins16(STA_ABS, color_register(s.target));
}

// PETSCII 14 selects the lower-case character set, 142 the upper-case one.
void TextStatements::operator()(const st::Lowercase&) const {
    g.lowercase = true;
    em.ins(LDA_IMM, 0x0E);
    em.ins16(JSR, c64::kChrout);
}

void TextStatements::operator()(const st::Uppercase&) const {
    g.lowercase = false;
    em.ins(LDA_IMM, 0x8E);
    em.ins16(JSR, c64::kChrout);
}

void TextStatements::operator()(const st::Screen& s) const {
    if (const auto cell = constant_cell(s.col, s.row)) {
        g.eval_expr(s.char_expr);
        em.ins16(STA_ABS, static_cast<std::uint16_t>(c64::kScreenRam + *cell));
        if (s.color_expr) {
            g.eval_expr(*s.color_expr);
            em.ins16(STA_ABS, static_cast<std::uint16_t>(c64::kColorRam + *cell));
        }
        return;
    }
    const std::uint8_t t = zp.temp(5);
    const int off = em.new_label();
    g.eval_expr(s.char_expr);
    em.ins(STA_ZP, zp_plus(t, 4));
    g.eval_coordinate(s.row, off);
    emit_cell_pointer(g, em, s.col, t, c64::kScreenRam, off);
    em.ins(LDA_ZP, zp_plus(t, 4));
    em.ins(LDY_IMM, 0);
    em.ins(STA_INDY, zp_plus(t, 2));
    if (s.color_expr) {
        g.eval_expr(*s.color_expr);
        em.ins(STA_ZP, zp_plus(t, 4));
        em.ins(LDA_ZP, zp_plus(t, 3));
        em.ins(CLC);
        em.ins(ADC_IMM, (c64::kColorRam - c64::kScreenRam) >> 8);
        em.ins(STA_ZP, zp_plus(t, 3));
        em.ins(LDA_ZP, zp_plus(t, 4));
        em.ins(LDY_IMM, 0);
        em.ins(STA_INDY, zp_plus(t, 2));
    }
    em.bind(off);
}

void TextStatements::operator()(const st::ColorScreen& s) const {
    if (const auto cell = constant_cell(s.col, s.row)) {
        g.eval_expr(s.color);
        em.ins16(STA_ABS, static_cast<std::uint16_t>(c64::kColorRam + *cell));
        return;
    }
    const std::uint8_t t = zp.temp(4);
    const int off = em.new_label();
    g.eval_coordinate(s.row, off);
    emit_cell_pointer(g, em, s.col, t, c64::kColorRam, off);
    g.eval_expr(s.color);
    em.ins(LDY_IMM, 0);
    em.ins(STA_INDY, zp_plus(t, 2));
    em.bind(off);
}

void TextStatements::operator()(const st::FillScreen& s) const {
    g.eval_expr(s.expr);
    emit_fill_screen(em, c64::kScreenRam);
}

void TextStatements::operator()(const st::FillColor& s) const {
    g.eval_expr(s.expr);
    emit_fill_screen(em, c64::kColorRam);
}

void TextStatements::operator()(const st::Chardef& s) const {
    const auto dest = static_cast<std::uint16_t>(placed.charset_base + s.id * 8);
    placed.char_writes.push_back({s.id, dest, g.current_line()});
    const std::size_t over = em.ins16_fixup(JMP);
    const std::uint16_t data = em.here();
    const std::size_t start = em.code.size();
    for (std::size_t i = 0; i < 8; ++i) em.emit(i < s.bytes.size() ? s.bytes[i] : 0);
    placed.listing_data(em, start, fmt("nq_char_{}_data", s.id));
    em.patch_abs(over, em.here());
    em.ins(LDY_IMM, 7);
    const int loop = em.new_label();
    em.bind(loop);
    em.ins16(LDA_ABSY, data);
    em.ins16(STA_ABSY, dest);
    em.ins(DEY);
    em.branch(BPL, loop);
}

void TextStatements::operator()(const st::CharsetBase& s) const {
    placed.charset_base = s.addr;
}

void TextStatements::operator()(const st::ScrollX& s) const {
    emit_fine_scroll(g, em, zp, s.expr, c64::kVicControl2, 0xF8, false);
}

// Bit 7 of $D011 reads as the raster line's bit 8 but is written as the raster interrupt's
// compare bit: write it back clear, or a raster interrupt moves by 256 lines.
void TextStatements::operator()(const st::ScrollY& s) const {
    emit_fine_scroll(g, em, zp, s.expr, c64::kVicControl1, 0x78, false);
}

void TextStatements::operator()(const st::ScrollXMode& s) const {
    emit_fine_scroll(g, em, zp, s.value, c64::kVicControl2, 0xF0, s.wide);
}

void TextStatements::operator()(const st::ScrollRowLeft& s) const {
    const auto* row = s.row.as<ex::Number>();
    if (!row || row->value < 0 || row->value > 24) {
        g.add_line_message(msg::kScrollRowNotConst);
        return;
    }
    const auto base = static_cast<std::uint16_t>(c64::kScreenRam + row->value * 40);
    em.ins(LDX_IMM, 0);
    const int loop = em.new_label();
    em.bind(loop);
    em.ins16(LDA_ABSX, static_cast<std::uint16_t>(base + 1));
    em.ins16(STA_ABSX, base);
    em.ins(INX);
    em.ins(CPX_IMM, 39);
    em.branch(BNE, loop);
}

void TextStatements::operator()(const st::IntToStr& s) const {
    if (const auto zp = names.var_addr(s.var)) g.emit_int_to_str(*zp, s.addr);
}

}  // namespace orvane::codegen
