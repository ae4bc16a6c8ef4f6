// Text and screen statements: print, cursor and colours through the KERNAL, and direct
// writes to screen RAM at $0400 and colour RAM at $D800 (bank 0, never queried).
#include <type_traits>

#include "codegen/codegen.hpp"

namespace orvane::codegen {

namespace {

constexpr std::uint16_t kScreen = 0x0400;
constexpr std::uint16_t kColorRam = 0xD800;

std::uint16_t color_register(ColorTarget target) {
    switch (target) {
        case ColorTarget::Border:
            return 0xD020;
        case ColorTarget::Bg:
            return 0xD021;
        case ColorTarget::Text:
            break;
    }
    return 0x0286;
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

}  // namespace

// Positions the cursor with PLOT: X = row, Y = column.
namespace {
void emit_plot(Codegen& g, const Expr& col, const Expr& row) {
    const std::uint8_t t = g.temp();
    g.eval_expr(row);
    g.ins(op("STA", Mode::Zp), t);
    g.eval_expr(col);
    g.ins(op("TAY", Mode::Imp));
    g.ins(op("LDX", Mode::Zp), t);
    g.ins(op("CLC", Mode::Imp));
    g.ins16(op("JSR", Mode::Abs), 0xFFF0);
}

// Fills the four pages from `page` with A.
void emit_fill_pages(Codegen& g, std::uint16_t page) {
    g.ins(op("LDX", Mode::Imm), 0);
    const int loop = g.new_label();
    g.bind(loop);
    for (int p = 0; p < 4; ++p)
        g.ins16(op("STA", Mode::AbsX), static_cast<std::uint16_t>(page + p * 0x100));
    g.ins(op("INX", Mode::Imp));
    g.branch(op("BNE", Mode::Rel), loop);
}

// value AND 7 into the low bits of a VIC register; `keep` masks the bits preserved.
void emit_fine_scroll(Codegen& g, const Expr& value, std::uint16_t reg, std::uint8_t keep,
                      bool wide) {
    const std::uint8_t t = g.temp();
    g.eval_expr(value);
    g.ins(op("AND", Mode::Imm), 0x07);
    g.ins(op("STA", Mode::Zp), t);
    g.ins16(op("LDA", Mode::Abs), reg);
    g.ins(op("AND", Mode::Imm), keep);
    if (wide) g.ins(op("ORA", Mode::Imm), 0x08);
    g.ins(op("ORA", Mode::Zp), t);
    g.ins16(op("STA", Mode::Abs), reg);
}
}  // namespace

// t+1 = row * 10 from the row in t, then t+2/t+3 = row * 40, low byte first.
void Codegen::emit_screen_row_offset(std::uint8_t t) {
    ins(op("STA", Mode::Zp), t);
    ins(op("LDA", Mode::Zp), t);
    ins(op("ASL", Mode::Acc));
    ins(op("STA", Mode::Zp), zp_plus(t, 1));
    ins(op("ASL", Mode::Acc));
    ins(op("ASL", Mode::Acc));
    ins(op("CLC", Mode::Imp));
    ins(op("ADC", Mode::Zp), zp_plus(t, 1));
    ins(op("STA", Mode::Zp), zp_plus(t, 1));
    ins(op("LDA", Mode::Imm), 0);
    ins(op("STA", Mode::Zp), zp_plus(t, 3));
    ins(op("LDA", Mode::Zp), zp_plus(t, 1));
    ins(op("ASL", Mode::Acc));
    ins(op("ROL", Mode::Zp), zp_plus(t, 3));
    ins(op("ASL", Mode::Acc));
    ins(op("ROL", Mode::Zp), zp_plus(t, 3));
    ins(op("STA", Mode::Zp), zp_plus(t, 2));
}

bool Codegen::gen_text_stmt(const Stmt& stmt) {
    // Pointer t+2/t+3 = $xx00 page + row * 40 + col, with the row already in t+2/t+3.
    auto add_column = [&](const Expr& col, std::uint8_t t, std::uint8_t page) {
        eval_expr(col);
        ins(op("CLC", Mode::Imp));
        ins(op("ADC", Mode::Zp), zp_plus(t, 2));
        ins(op("STA", Mode::Zp), zp_plus(t, 2));
        ins(op("LDA", Mode::Zp), zp_plus(t, 3));
        ins(op("ADC", Mode::Imm), page);
        ins(op("STA", Mode::Zp), zp_plus(t, 3));
    };
    return std::visit(
        [&](const auto& s) -> bool {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, st::Print> || std::is_same_v<T, st::PrintAt>) {
                if constexpr (std::is_same_v<T, st::PrintAt>) emit_plot(*this, s.col, s.row);
                // Each argument's code is complete before the next begins, so they share
                // the temporaries: a long print does not run out of them.
                const std::uint8_t first = temp_counter;
                for (const Expr& arg : s.args) {
                    temp_counter = first;
                    print_single_arg(arg);
                }
                if constexpr (std::is_same_v<T, st::Print>) {
                    if (!s.no_newline) print_newline();
                }
            } else if constexpr (std::is_same_v<T, st::Cursor>) {
                emit_plot(*this, s.x, s.y);
            } else if constexpr (std::is_same_v<T, st::Cls>) {
                if (s.fast)
                    emit_cls_fast();
                else
                    ins16(op("JSR", Mode::Abs), 0xE544);
            } else if constexpr (std::is_same_v<T, st::Color>) {
                eval_expr(s.expr);
                ins16(op("STA", Mode::Abs), color_register(s.target));
            } else if constexpr (std::is_same_v<T, st::Lowercase> ||
                                 std::is_same_v<T, st::Uppercase>) {
                lowercase = std::is_same_v<T, st::Lowercase>;
                ins(op("LDA", Mode::Imm), lowercase ? 0x0E : 0x8E);
                ins16(op("JSR", Mode::Abs), 0xFFD2);
            } else if constexpr (std::is_same_v<T, st::Screen>) {
                if (const auto cell = constant_cell(s.col, s.row)) {
                    eval_expr(s.char_expr);
                    ins16(op("STA", Mode::Abs), static_cast<std::uint16_t>(kScreen + *cell));
                    if (s.color_expr) {
                        eval_expr(*s.color_expr);
                        ins16(op("STA", Mode::Abs), static_cast<std::uint16_t>(kColorRam + *cell));
                    }
                    return true;
                }
                const std::uint8_t t = temp(5);
                eval_expr(s.char_expr);
                ins(op("STA", Mode::Zp), zp_plus(t, 4));
                eval_expr(s.row);
                emit_screen_row_offset(t);
                add_column(s.col, t, kScreen >> 8);
                ins(op("LDA", Mode::Zp), zp_plus(t, 4));
                ins(op("LDY", Mode::Imm), 0);
                ins(op("STA", Mode::IndY), zp_plus(t, 2));
                if (s.color_expr) {
                    eval_expr(*s.color_expr);
                    ins(op("STA", Mode::Zp), zp_plus(t, 4));
                    ins(op("LDA", Mode::Zp), zp_plus(t, 3));
                    ins(op("CLC", Mode::Imp));
                    ins(op("ADC", Mode::Imm), (kColorRam - kScreen) >> 8);
                    ins(op("STA", Mode::Zp), zp_plus(t, 3));
                    ins(op("LDA", Mode::Zp), zp_plus(t, 4));
                    ins(op("LDY", Mode::Imm), 0);
                    ins(op("STA", Mode::IndY), zp_plus(t, 2));
                }
            } else if constexpr (std::is_same_v<T, st::ColorScreen>) {
                if (const auto cell = constant_cell(s.col, s.row)) {
                    eval_expr(s.color);
                    ins16(op("STA", Mode::Abs), static_cast<std::uint16_t>(kColorRam + *cell));
                    return true;
                }
                const std::uint8_t t = temp(4);
                eval_expr(s.row);
                emit_screen_row_offset(t);
                add_column(s.col, t, kColorRam >> 8);
                eval_expr(s.color);
                ins(op("LDY", Mode::Imm), 0);
                ins(op("STA", Mode::IndY), zp_plus(t, 2));
            } else if constexpr (std::is_same_v<T, st::FillScreen> ||
                                 std::is_same_v<T, st::FillColor>) {
                eval_expr(s.expr);
                emit_fill_pages(*this, std::is_same_v<T, st::FillScreen> ? kScreen : kColorRam);
            } else if constexpr (std::is_same_v<T, st::Chardef>) {
                const auto dest = static_cast<std::uint16_t>(charset_base + s.id * 8);
                const std::size_t over = ins16_fixup(op("JMP", Mode::Abs));
                const std::uint16_t data = here();
                const std::size_t start = code.size();
                for (std::size_t i = 0; i < 8; ++i) emit(i < s.bytes.size() ? s.bytes[i] : 0);
                listing_data(start, fmt("nq_char_{}_data", s.id));
                patch_abs(over, here());
                ins(op("LDY", Mode::Imm), 7);
                const int loop = new_label();
                bind(loop);
                ins16(op("LDA", Mode::AbsY), data);
                ins16(op("STA", Mode::AbsY), dest);
                ins(op("DEY", Mode::Imp));
                branch(op("BPL", Mode::Rel), loop);
            } else if constexpr (std::is_same_v<T, st::CharsetBase>) {
                charset_base = s.addr;
            } else if constexpr (std::is_same_v<T, st::ScrollX>) {
                emit_fine_scroll(*this, s.expr, 0xD016, 0xF8, false);
            } else if constexpr (std::is_same_v<T, st::ScrollY>) {
                emit_fine_scroll(*this, s.expr, 0xD011, 0xF8, false);
            } else if constexpr (std::is_same_v<T, st::ScrollXMode>) {
                emit_fine_scroll(*this, s.value, 0xD016, 0xF0, s.wide);
            } else if constexpr (std::is_same_v<T, st::ScrollRowLeft>) {
                const auto* row = s.row.template as<ex::Number>();
                if (!row || row->value < 0 || row->value > 24) {
                    add_line_message("scroll row: row must be a compile-time constant 0-24");
                    return true;
                }
                const auto base = static_cast<std::uint16_t>(kScreen + row->value * 40);
                ins(op("LDX", Mode::Imm), 0);
                const int loop = new_label();
                bind(loop);
                ins16(op("LDA", Mode::AbsX), static_cast<std::uint16_t>(base + 1));
                ins16(op("STA", Mode::AbsX), base);
                ins(op("INX", Mode::Imp));
                ins(op("CPX", Mode::Imm), 39);
                branch(op("BNE", Mode::Rel), loop);
            } else if constexpr (std::is_same_v<T, st::IntToStr>) {
                if (const auto zp = var_addr(s.var)) emit_int_to_str(*zp, s.addr);
            } else {
                return false;
            }
            return true;
        },
        stmt.node);
}

}  // namespace orvane::codegen
