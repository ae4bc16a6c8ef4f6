// Tile maps embedded in the program: map load places the cells where the statement stands
// and sets the character mode and colours; map draw copies a 40 x 25 window of the map to the
// screen (and colour RAM when the map has colours); map set changes a cell, so a later draw
// shows it.
#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/idioms.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

constexpr std::uint8_t kScreenColumns = 40;
constexpr std::uint8_t kScreenRows = 25;

void emit_pointer_const(Codegen& g, std::uint8_t p, std::uint16_t value) {
    g.emit_word_const(value, p, next(p));
}

}  // namespace

std::uint8_t Codegen::emit_map_pointer(std::uint16_t base, std::uint8_t width, const Expr& x,
                                       const Expr& y) {
    const std::uint8_t p = zp.temp(3), n = next(p, 2);
    emit_pointer_const(*this, p, base);
    eval_expr(y);
    em.ins(STA_ZP, n);
    // The evaluation leaves no promise about the flags: test the row itself.
    em.ins(CMP_IMM, 0);
    const int loop = em.new_label(), done = em.new_label();
    em.branch(BEQ, done);
    em.bind(loop);
    add_word_const(em, p, width);
    em.ins(DEC_ZP, n);
    em.branch(BNE, loop);
    em.bind(done);
    eval_expr(x);
    add_a_to_pointer(em, p);
    return p;
}

namespace {

void emit_map_draw(Codegen& g, Emitter& em, ZeroPage& zp, const LoadedMap& map, const Expr& x,
                   const Expr& y) {
    const std::uint8_t cells = g.emit_map_pointer(map.chars, map.width, x, y);
    // x and y are evaluated again for the colours' pointer.
    const bool with_colors = map.colors.has_value();
    const std::uint8_t colors =
        with_colors ? g.emit_map_pointer(*map.colors, map.width, x, y) : std::uint8_t{0};
    const std::uint8_t s = zp.temp(5), c = next(s, 2), r = next(s, 4);
    emit_pointer_const(g, s, c64::kScreenRam);
    emit_pointer_const(g, c, c64::kColorRam);
    em.ins(LDA_IMM, kScreenRows);
    em.ins(STA_ZP, r);
    const int row = em.new_label(), column = em.new_label();
    em.bind(row);
    em.ins(LDY_IMM, 0);
    em.bind(column);
    em.ins(LDA_INDY, cells);
    em.ins(STA_INDY, s);
    if (with_colors) {
        em.ins(LDA_INDY, colors);
        em.ins(AND_IMM, 0x0F);
        em.ins(STA_INDY, c);
    }
    em.ins(INY);
    em.ins(CPY_IMM, kScreenColumns);
    em.branch(BNE, column);
    add_word_const(em, cells, map.width);
    if (with_colors) add_word_const(em, colors, map.width);
    add_word_const(em, s, kScreenColumns);
    if (with_colors) add_word_const(em, c, kScreenColumns);
    em.ins(DEC_ZP, r);
    em.branch(BNE, row);
}

}  // namespace

void MapStatements::operator()(const st::MapLoad& s) const {
    const int skip = em.new_label();
    em.jmp(skip);
    LoadedMap map;
    map.chars = em.here();
    std::size_t start = em.code.size();
    em.code.insert(em.code.end(), s.chars.begin(), s.chars.end());
    placed.listing_data(em, start, placed.unique_data_name("nq_map_chars"));
    if (s.colors) {
        map.colors = em.here();
        start = em.code.size();
        for (std::uint8_t color : *s.colors) em.emit(color & 0x0F);
        placed.listing_data(em, start, placed.unique_data_name("nq_map_colors"));
    }
    em.bind(skip);
    map.multicolor = (s.flags & 2) != 0;
    map.width = s.width;
    map.height = s.height;
    map.bg = s.bg;
    em.ins16(LDA_ABS, c64::kVicControl2);
    if (map.multicolor)
        em.ins(ORA_IMM, 0x10);
    else
        em.ins(AND_IMM, 0xEF);
    em.ins16(STA_ABS, c64::kVicControl2);
    for (int i = 0; i < 3; ++i) {
        em.ins(LDA_IMM, s.bg[static_cast<std::size_t>(i)] & 0x0F);
        em.ins16(STA_ABS, static_cast<std::uint16_t>(c64::kVicBackground + i));
    }
    placed.loaded_map = map;
}

void MapStatements::operator()(const st::MapDraw& s) const {
    if (!placed.loaded_map) return g.add_line_message(fmt(msg::kMapNeedsLoad, "map draw"));
    emit_map_draw(g, em, zp, *placed.loaded_map, s.x, s.y);
}

namespace {

// Stores the byte at t into the cell x, y of the map's bytes at `base`. A cell past the map's
// last one is left alone: the bytes behind the map are the program's own code.
void store_map_cell(Codegen& g, Emitter& em, const LoadedMap& map, std::uint16_t base,
                    const Expr& x, const Expr& y, std::uint8_t t) {
    const std::uint8_t p = g.emit_map_pointer(base, map.width, x, y);
    const int inside = em.new_label(), outside = em.new_label();
    branch_if_word_below(em, p, static_cast<std::uint16_t>(base + map.width * map.height), inside);
    em.jmp(outside);
    em.bind(inside);
    em.ins(LDY_IMM, 0);
    em.ins(LDA_ZP, t);
    em.ins(STA_INDY, p);
    em.bind(outside);
}

}  // namespace

void MapStatements::operator()(const st::MapSet& s) const {
    if (!placed.loaded_map) return g.add_line_message(fmt(msg::kMapNeedsLoad, "map set"));
    const std::uint8_t t = zp.temp();
    g.eval_expr(s.tile);
    em.ins(STA_ZP, t);
    store_map_cell(g, em, *placed.loaded_map, placed.loaded_map->chars, s.x, s.y, t);
}

void MapStatements::operator()(const st::MapSetColor& s) const {
    if (!placed.loaded_map) return g.add_line_message(fmt(msg::kMapNeedsLoad, "map set color"));
    if (!placed.loaded_map->colors) return g.add_line_message(msg::kMapNoColors);
    const std::uint8_t t = zp.temp();
    g.eval_expr(s.color);
    em.ins(AND_IMM, 0x0F);
    em.ins(STA_ZP, t);
    store_map_cell(g, em, *placed.loaded_map, *placed.loaded_map->colors, s.x, s.y, t);
}

}  // namespace orvane::codegen
