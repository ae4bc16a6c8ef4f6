// The compile driver: pre-scan, passes over the top-level statements, start-up code, main
// program, subroutine bodies, runtime routines and tables, references and placed data.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <type_traits>

#include "codegen/c64.hpp"
#include "codegen/codegen.hpp"
#include "codegen/graphics.hpp"
#include "codegen/routines.hpp"
#include "codegen/walk.hpp"

namespace orvane::codegen {

namespace {

// True when at least one statement that walk visits is of one of the listed kinds. The fold
// expression tests every kind on each statement, and found is or-ed, so a later statement of
// another kind cannot clear an earlier hit.
template <class... Kinds>
bool contains(const Body& body) {
    bool found = false;
    walk(body, [&](const Stmt& stmt) { found = found || (stmt.is<Kinds>() || ...); });
    return found;
}

// Reports statements that depend on the draw base although they plot nothing themselves: switching
// graphics on outside block mode, flip and gcls. pre_scan reserves the two base bytes for these
// even when the pixel routines are not needed.
bool has_bitmap_base_use(const Body& body) {
    bool found = false;
    walk(body, [&](const Stmt& stmt) {
        if (const auto* g = stmt.as<st::Graphics>()) found = found || (g->on && !g->block);
        found = found || stmt.is<st::Flip>() || stmt.is<st::Gcls>();
    });
    return found;
}

// One entry of the 256-step sine table, centred on 128 with an amplitude of 127, so results stay
// within 1 to 255 and fit a byte. Index 0 gives 128, index 64 gives 128 + 127 = 255, and index 192
// gives 128 - 127 = 1.
std::uint8_t sine_byte(int i) {
    const double v = 127.0 * std::sin(2.0 * std::numbers::pi * i / 256.0);
    return static_cast<std::uint8_t>(128 + static_cast<int>(std::round(v)));
}

// Listing name for a runtime routine, stored in the symbol table by place_routines. There is no
// default case, so a compiler that checks switches over enums can point out a new Routine value
// without a label; Count is the array size, not a routine, and falls through to the empty string.
const char* routine_label(Routine r) {
    switch (r) {
        case Routine::Plot:
            return "nq_helper_plot";
        case Routine::PlotErase:
            return "nq_helper_plot_erase";
        case Routine::PlotXor:
            return "nq_helper_plot_xor";
        case Routine::Circle:
            return "nq_helper_circle";
        case Routine::Circle4:
            return "nq_helper_circle4";
        case Routine::Line:
            return "nq_helper_line";
        case Routine::LineErase:
            return "nq_helper_line_erase";
        case Routine::LineXor:
            return "nq_helper_line_xor";
        case Routine::Rect:
            return "nq_helper_rect";
        case Routine::RectErase:
            return "nq_helper_rect_erase";
        case Routine::RectXor:
            return "nq_helper_rect_xor";
        case Routine::Plot4:
            return "nq_helper_plot4";
        case Routine::Plot4Erase:
            return "nq_helper_plot4_erase";
        case Routine::Paint:
            return "nq_helper_paint";
        case Routine::Mplot:
            return "nq_helper_mplot";
        case Routine::Hex:
            return "nq_helper_print_hex";
        case Routine::Bin:
            return "nq_helper_print_bin";
        case Routine::StrN:
            return "nq_helper_str_string";
        case Routine::Mouse:
            return "nq_helper_mouse_read";
        case Routine::KoalaShow:
            return "nq_helper_koala_show";
        case Routine::Count:
            break;
    }
    return "";
}

// Calls f on the sub-expressions the str$ predicate looks into.
template <class F>
bool any_operand(const Expr& expr, F&& f) {
    // The branch is picked at compile time from the node type, and the || chains stop at the first
    // operand for which f is true. A node kind whose operands are neither listed here nor held in
    // a member called arg counts as a leaf, so a str$ below it goes unnoticed; extend this chain
    // when adding such a kind.
    return expr.visit([&](const auto& e) -> bool {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ex::BinOp>)
            return f(*e.lhs) || f(*e.rhs);
        else if constexpr (std::is_same_v<T, ex::DecFmt>)
            return f(*e.value) || f(*e.width);
        else if constexpr (std::is_same_v<T, ex::Min> || std::is_same_v<T, ex::Max>)
            return f(*e.first) || f(*e.second);
        else if constexpr (std::is_same_v<T, ex::MapTile> || std::is_same_v<T, ex::MapColor>)
            return f(*e.x) || f(*e.y);
        else if constexpr (std::is_same_v<T, ex::Not>)
            return f(*e.operand);
        else if constexpr (std::is_same_v<T, ex::Peek> || std::is_same_v<T, ex::Peek16>)
            return f(*e.addr);
        else if constexpr (std::is_same_v<T, ex::RndN>)
            return f(*e.n);
        else if constexpr (std::is_same_v<T, ex::SpriteX> || std::is_same_v<T, ex::SpriteY>)
            return f(*e.sprite);
        else if constexpr (std::is_same_v<T, ex::Clamp>)
            return f(*e.value) || f(*e.low) || f(*e.high);
        else if constexpr (std::is_same_v<T, ex::BoxHit>)
            return f(*e.left1) || f(*e.top1) || f(*e.right1) || f(*e.bottom1) || f(*e.left2) ||
                   f(*e.top2) || f(*e.right2) || f(*e.bottom2);
        else if constexpr (requires { e.arg; })
            return f(*e.arg);
        else
            return false;
    });
}

// Recurses through any_operand, passing itself as the predicate. For a sum with str$ on its right
// side, the BinOp is no match itself, the left operand gives false and the right one gives true.
bool expr_has_strn(const Expr& expr) {
    return expr.is<ex::StrN>() || any_operand(expr, expr_has_strn);
}

// Whether an expression of the statements the pre-scan reads (print arguments, declarations,
// assignments, conditions, select) satisfies `pred`.
bool scanned_exprs_have(const Body& body, bool (*pred)(const Expr&)) {
    bool found = false;
    walk(body, [&](const Stmt& stmt) {
        // Besides saving work, this return protects the result: the branches below for single
        // expressions assign to found instead of or-ing into it, so without it a later declaration
        // lacking a match would reset an earlier hit.
        if (found) return;
        const auto any_of = [&](const Exprs& args) {
            for (const Expr& e : args) found = found || pred(e);
        };
        if (const auto* s = stmt.as<st::Print>()) {
            any_of(s->args);
        } else if (const auto* s = stmt.as<st::PrintAt>()) {
            any_of(s->args);
        } else if (const auto* s = stmt.as<st::VarDecl>()) {
            found = pred(s->expr);
        } else if (const auto* s = stmt.as<st::Assign>()) {
            found = pred(s->expr);
        } else if (const auto* s = stmt.as<st::If>()) {
            found = pred(s->cond);
        } else if (const auto* s = stmt.as<st::Select>()) {
            found = pred(s->expr);
        }
    });
    return found;
}

}  // namespace

// Reserves zero page and table space for the features the program uses, before any parameter,
// array or statement claims storage. The slots set here also act as switches later: compile emits
// start-up code and place_routines places several routines only when the matching slot has a
// value.
void Codegen::pre_scan(const Body& program) {
    const bool plot =
        contains<st::Plot, st::PlotErase, st::PlotXor, st::Line, st::LineErase, st::LineXor,
                 st::Circle, st::Rect, st::RectErase, st::RectXor, st::Paint>(program);
    if (plot) zp.slots.plot_zp = zp.alloc_zp(6, "the plot routine");
    // Both base bytes are reserved together. compile loads them with the high bytes of the bitmap
    // and screen addresses before the first statement runs.
    if (plot || has_bitmap_base_use(program)) {
        zp.slots.draw_base_zp = zp.alloc_zp(1, "the draw base");
        zp.slots.screen_base_zp = zp.alloc_zp(1, "the screen base");
    }
    // The shape routines never run at the same time (none calls another), so their inputs and
    // work bytes share one area: lines and rectangles need 17 bytes, the circle 23, the block
    // circle 6 and the flood fill 8.
    const bool line = contains<st::Line, st::LineErase, st::LineXor>(program),
               rect = contains<st::Rect, st::RectErase, st::RectXor>(program),
               circle = contains<st::Circle>(program), circle4 = contains<st::Circle4>(program),
               paint = contains<st::Paint>(program);
    // The tests run from the largest need to the smallest, so the first match covers every shape
    // in use. A program with line and paint gets 17 bytes, and both slots point at the same start;
    // adding circle raises the area to 23. A new shape must be inserted by its size.
    const int shape_bytes = circle ? 23 : line || rect ? 17 : paint ? 8 : circle4 ? 6 : 0;
    if (shape_bytes) {
        const auto shapes = zp.alloc_zp(shape_bytes, "the drawing routines");
        if (line) zp.slots.line_zp = shapes;
        if (rect) zp.slots.rect_zp = shapes;
        if (circle) zp.slots.circle_zp = shapes;
        if (circle4) zp.slots.circle4_zp = shapes;
        if (paint) zp.slots.paint_zp = shapes;
    }
    if (paint) {
        // The flood fill's 512 bytes are taken from the front of the array area. Moving next_array
        // here, before compile hands out arrays, keeps the first array from landing on the stack.
        zp.slots.paint_stack_addr = names.next_array;
        names.next_array = static_cast<std::uint16_t>(names.next_array + 512);
    }
    if (contains<st::Mplot>(program)) zp.slots.mplot_zp = zp.alloc_zp(7, "the mplot routine");
    if (scanned_exprs_have(program, expr_has_strn)) {
        zp.slots.strn_zp = zp.alloc_zp(2, "the str$ routine");
        zp.slots.strn_tmp_zp = zp.alloc_zp(1, "the str$ routine");
    }
    if (has_mouse_read(program)) zp.slots.mouse_zp = zp.alloc_zp(8, "the mouse routine");
    if (contains<st::Data, st::Read>(program)) {
        // Two bytes, low then high. A program with only data or only read statements gets the slot
        // too; the start-up code fills it and place_routines later patches in the table address.
        zp.slots.data_zp = zp.alloc_zp(2, "the DATA pointer");
        placed.data_table = collect_data_bytes(program);
    }
    // This slot is set to a fixed address and does not go through alloc_zp like the others.
    if (contains<st::Plot4, st::Plot4Erase, st::Circle4>(program)) zp.slots.plot4_zp = c64::kFreeZp;
    if (contains<st::OnErrGoto>(program))
        zp.slots.error_vector_zp = zp.alloc_zp(2, msg::kErrorVectorSlot);
}

// A declaration's type: the declared one, else deduced from the value (a constant up to 255
// is an int, a larger one a word; a value that can need 16 bits is a float when it holds a
// fixed-point literal and a word otherwise). `var x: int = 300` makes a word.
VarType Codegen::declared_type(const st::VarDecl& s) const {
    using K = VarType::Kind;
    if (s.vtype) {
        // A declared kind other than int is final. A declared int falls through to the deduction
        // below, which is how a value too large for a byte still widens the variable.
        const K kind = s.vtype->kind;
        if (kind != K::Int) return *s.vtype;
    }
    if (!s.vtype && s.expr.is<ex::StringLit>()) return {K::Str, {}};
    // The cast makes a negative constant large: -1 becomes 65535 and so gives a word, while 255
    // stays an int and 256 is the first positive value to become a word.
    if (const auto* n = s.expr.as<ex::Number>())
        return {static_cast<std::uint16_t>(n->value) <= 255 ? K::Int : K::Word, {}};
    // The fixed-point test matters only once the value can need 16 bits; a literal of that sort in
    // an expression that fails the first test does not make a float here.
    if (can_be_word_result(s.expr)) return {contains_fixed_lit(s.expr) ? K::Float : K::Word, {}};
    return {};
}

// Settles one type per variable name for the whole program, before any code is generated. The
// first declaration walk meets decides; a later one of a different kind is reported with both
// types and the line of the first, and does not change the recorded type.
void Codegen::fix_types(const Body& program) {
    std::unordered_map<std::string, std::pair<VarType, Line>> seen;
    walk(program, [&](const Stmt& stmt) {
        const auto* s = stmt.as<st::VarDecl>();
        if (!s) return;
        const Line line = stmt.line ? stmt.line : 1;
        const VarType type = declared_type(*s);
        // try_emplace leaves an existing entry alone, so the stored type and line remain those of
        // the first declaration. Only the kinds are compared below.
        const auto [it, fresh] = seen.try_emplace(s->name, type, line);
        if (!fresh) {
            if (it->second.first.kind != type.kind)
                messages_.push_back(
                    {line, fmt(msg::kTypeConflict, s->name, var_type_name(type),
                               var_type_name(it->second.first), it->second.second)});
            return;
        }
        // Plain ints are not recorded, so a name missing from var_types is one that this pass
        // found to be an int or did not find at all.
        if (type.kind != VarType::Kind::Int) names.var_types[s->name] = type;
    });
}

// Gathers the values of all data statements into one table, in the order walk visits them. An item
// that is not a constant from -128 to 255 is reported and left out, and the remaining items are
// still checked, so one compile can report several bad items.
Bytes Codegen::collect_data_bytes(const Body& program) {
    Bytes bytes;
    walk(program, [&](const Stmt& stmt) {
        const auto* d = stmt.as<st::Data>();
        if (!d) return;
        for (std::size_t i = 0; i < d->values.size(); ++i) {
            const auto* n = d->values[i].as<ex::Number>();
            if (n && n->value >= -128 && n->value <= 255)
                bytes.push_back(static_cast<std::uint8_t>(n->value & 0xFF));
            else
                messages_.push_back({stmt.line ? stmt.line : 1, fmt(msg::kDataItem, i + 1)});
        }
    });
    return bytes;
}

// Storage and types are settled first, then code is emitted in one forward run: start-up, main
// program, subroutine bodies, runtime routines. Addresses not yet known are emitted as
// placeholders and patched by place_routines and resolve_refs. place_data comes last because it
// pads up to fixed addresses, and anything appended after it would land behind that data.
Bytes Codegen::compile(const Body& program) {
    pre_scan(program);

    // Pass 1: parameters, arrays, included files with an address and the SID placed.tune.
    for (const Stmt& stmt : program) {
        current_line_ = stmt.line ? stmt.line : 1;
        const auto add_params = [&](const std::string& name, const Params& list) {
            std::vector<ParamSlot> slots;
            for (const Param& p : list) {
                // Each parameter gets two bytes whatever its type. When allocation yields no slot
                // the parameter is left out of the list, so the list can be shorter than the
                // declaration.
                const auto slot = zp.alloc_zp(2, fmt(msg::kParameterSlot, p.name));
                if (slot) slots.push_back({*slot, p.type});
            }
            names.params[name] = std::move(slots);
        };
        if (const auto* s = stmt.as<st::SubDef>()) {
            add_params(s->name, s->params);
        } else if (const auto* s = stmt.as<st::FnDef>()) {
            add_params(s->name, s->params);
        } else if (const auto* s = stmt.as<st::Incbin>()) {
            // Only includes with an address are collected for place_data; those without one are
            // not handled in this pass.
            if (s->address) placed.incbins.push_back({*s->address, s->path, s->data});
        } else if (const auto* s = stmt.as<st::LoadSid>()) {
            // A program holds a single tune record, so with several such statements at the top
            // level the last one replaces the others.
            placed.tune = TuneRecord{s->data, s->load_addr, s->init_addr, s->play_addr};
        }
    }

    // Arrays, wherever they are declared, each get their own storage in the array area.
    walk(program, [&](const Stmt& stmt) {
        const auto* s = stmt.as<st::VarDecl>();
        if (!s || !s->vtype) return;
        const auto kind = s->vtype->kind;
        if (kind != VarType::Kind::Array && kind != VarType::Kind::WordArray) return;
        // The first declaration of a name fixes its address and size; a repeated one reserves
        // nothing more.
        if (names.array_map.contains(s->name)) return;
        current_line_ = stmt.line ? stmt.line : 1;
        // The size stays 0 when the initial expression is not a constant number. It is kept in 32
        // bits so that doubling it for words cannot wrap.
        std::uint32_t size = 0;
        if (const auto* n = s->expr.template as<ex::Number>())
            size = static_cast<std::uint16_t>(n->value);
        if (kind == VarType::Kind::WordArray) {
            // Sizes are in bytes from here on: a word array of 100 elements takes 200.
            size *= 2;
            names.word_arrays.insert(s->name);
        }
        // The address one past the array, computed in 32 bits so that running beyond $FFFF is seen
        // before the value is cut to 16 bits below. An array of 512 bytes at $C000 ends at $C200,
        // which is where the next one starts.
        const std::uint32_t end = names.next_array + size;
        if (end > 0x10000)
            add_line_message(fmt(msg::kArrayWraps, s->name));
        else if (end > kArrayAreaEnd)
            add_line_message(fmt(msg::kArrayPastIo, s->name, end - 1));
        names.array_map[s->name] = names.next_array;
        names.array_sizes[s->name] = static_cast<std::uint16_t>(size);
        names.next_array = static_cast<std::uint16_t>(end);
    });

    // Pass 2: word and float functions share one return slot.
    for (const Stmt& stmt : program) {
        const auto* fn = stmt.as<st::FnDef>();
        if (!fn || !fn->ret) continue;
        if (fn->ret->kind != VarType::Kind::Word && fn->ret->kind != VarType::Kind::Float) continue;
        names.fn_types[fn->name] = *fn->ret;
        // The slot is allocated once, for the first function that returns a word or float, and
        // that function's line is the one current if the allocation has something to report.
        if (!zp.slots.word_return_zp) {
            current_line_ = stmt.line ? stmt.line : 1;
            zp.slots.word_return_zp = zp.alloc_zp(2, "the function result");
        }
    }
    current_line_ = 1;
    fix_types(program);
    plan_handlers(program);

    // Start-up em.code.
    em.ins(CLD);
    if (zp.slots.draw_base_zp) {
        em.ins(LDA_IMM, c64::kBitmap >> 8);
        em.ins(STA_ZP, *zp.slots.draw_base_zp);
    }
    if (zp.slots.screen_base_zp) {
        em.ins(LDA_IMM, c64::kScreenRam >> 8);
        em.ins(STA_ZP, *zp.slots.screen_base_zp);
    }
    if (zp.slots.data_zp) {
        em.ins(LDA_IMM, 0);
        // The operand of the LDA just emitted is the last byte of the code, hence size minus 1.
        // Both operands are 0 for now, because the table's address is known only once
        // place_routines puts it behind the code. An instruction inserted between the LDA and this
        // line would make the patch hit the wrong byte.
        placed.data_ptr_lo = em.code.size() - 1;
        em.ins(STA_ZP, *zp.slots.data_zp);
        em.ins(LDA_IMM, 0);
        placed.data_ptr_hi = em.code.size() - 1;
        em.ins(STA_ZP, static_cast<std::uint8_t>(*zp.slots.data_zp + 1));
    }
    // The mouse routine starts measuring on its first call, which it knows by this flag.
    if (zp.slots.mouse_zp) {
        em.ins(LDA_IMM, 0);
        em.ins(STA_ZP, zp_plus(*zp.slots.mouse_zp, 4));
    }
    // A program that sets BASIC's error vector gives BASIC its own back when it ends.
    if (zp.slots.error_vector_zp) {
        // Saves the vector's low and high byte at start-up, before any statement of the program
        // can change it.
        for (int k = 0; k < 2; ++k) {
            em.ins16(LDA_ABS, static_cast<std::uint16_t>(c64::kErrorVector + k));
            em.ins(STA_ZP, zp_plus(*zp.slots.error_vector_zp, k));
        }
    }

    for (const Stmt& stmt : program) {
        // Subroutine and function bodies are left out of the straight run of the main program, so
        // that it does not run into them; gen_proc_bodies emits them behind the final RTS.
        if (stmt.is<st::SubDef>() || stmt.is<st::FnDef>()) continue;
        // Temporaries live no longer than one statement, so each top-level statement starts again
        // from the same base and reuses the same bytes.
        zp.temp_counter = kTempBase;
        gen_stmt(stmt);
    }
    // This has to come before the RTS, since it is the last code run when the main program reaches
    // its end.
    emit_error_vector_restore();
    em.ins(RTS);
    gen_proc_bodies(program);

    check_recursion(program);
    check_handler_calls(program);
    place_routines();
    resolve_refs();
    place_data();
    // The loader would wrap past $FFFF and overwrite zero page. Such a program has no image
    // and no listing worth sending: only the message goes back.
    const std::uint32_t end =
        std::max(static_cast<std::uint32_t>(em.origin) + static_cast<std::uint32_t>(em.code.size()),
                 overflow_end_.value_or(0));
    // end is one past the last byte, so $10000 itself is still allowed: the last byte then sits at
    // $FFFF. overflow_end_ brings in data that room_for refused and that is therefore missing from
    // the code size.
    if (end > 0x10000) {
        messages_.push_back({std::nullopt, fmt(msg::kProgramTooLarge, end)});
        too_large_ = true;
        em.code.clear();
        placed.spans.clear();
        placed.regions.clear();
    } else if (end > c64::kBasicRom) {
        messages_.push_back({std::nullopt, fmt(msg::kCodeIntoBasicRom, end - 1)});
    } else {
        check_graphics_layout(program, end);
    }
    return em.code;
}

// The areas the program's graphics statements clear or draw on, and the characters its chardef
// statements write, must not hold the program.
void Codegen::check_graphics_layout(const Body& program, std::uint32_t end) {
    bool bitmap =
        contains<st::Plot, st::PlotErase, st::PlotXor, st::Line, st::LineErase, st::LineXor,
                 st::Rect, st::RectErase, st::RectXor, st::Circle, st::Paint, st::Mplot>(program);
    bool block = false, dbuf = false;
    walk(program, [&](const Stmt& stmt) {
        const auto* g = stmt.as<st::Graphics>();
        // Switching graphics off claims no memory. The second screen and bitmap count only for
        // double buffering outside block mode.
        if (!g || !g->on) return;
        block = block || g->block;
        bitmap = bitmap || !g->block;
        dbuf = dbuf || (g->dbuf && !g->block);
    });
    struct Area {
        bool used;
        const char* name;
        std::uint32_t first, last;
    };
    // First and last are both inclusive. The block character set lies inside the bitmap's range,
    // so it is checked only when no bitmap is in use; otherwise the bitmap entry already covers
    // it.
    const Area areas[] = {{bitmap, "the bitmap", 0x2000, 0x3FFF},
                          {block && !bitmap, "the block character set", 0x2800, 0x2FFF},
                          {dbuf, "the second screen", 0x4400, 0x47FF},
                          {dbuf, "the second bitmap", 0x6000, 0x7FFF}};
    for (const Area& a : areas) {
        // The area is inclusive but end is one past the program. With end at $2000 the last byte
        // is $1FFF and the bitmap is untouched; with end at $2001 one byte overlaps and the
        // message appears.
        if (!a.used || em.origin > a.last || end <= a.first) continue;
        messages_.push_back(
            {std::nullopt, fmt(msg::kGraphicsOverProgram, end - 1, a.name, a.first, a.last)});
        // One message is enough: a program long enough to reach several areas is reported for the
        // first in the list.
        break;
    }
    // A character definition copied into the program's own code would overwrite it.
    for (const CharWrite& w : placed.char_writes) {
        // A character takes 8 bytes, dest to dest + 7. A write ending just below the origin or
        // starting exactly at end is accepted. Unlike the areas above, every clash is reported,
        // each with its own line.
        if (w.dest + 8u <= em.origin || w.dest >= end) continue;
        messages_.push_back(
            {w.line, fmt(msg::kChardefOverProgram, w.id, w.dest, w.dest + 7, end - 1)});
    }
}

// Appends the runtime routines and tables that are needed and patches the recorded calls with
// their addresses. The order matters: a shape routine is built with the address of its pixel
// routine, so that pixel routine has to be placed earlier.
void Codegen::place_routines() {
    auto calls = [&](Routine r) -> std::vector<std::size_t>& {
        return placed.routine_calls[static_cast<std::size_t>(r)];
    };
    // The pixel routines, also when only the drawing routines built on them are called.
    auto used = [&](std::initializer_list<Routine> callers) {
        return std::any_of(callers.begin(), callers.end(),
                           [&](Routine r) { return !calls(r).empty(); });
    };
    // Each routine at most once, its address kept for the routines built on it.
    std::array<std::uint16_t, static_cast<std::size_t>(Routine::Count)> addresses{};
    auto at = [&](Routine r) { return addresses[static_cast<std::size_t>(r)]; };
    auto place = [&](Routine r, bool needed, const std::function<void()>& body) {
        if (!needed) return;
        const std::uint16_t address = em.here();
        addresses[static_cast<std::size_t>(r)] = address;
        // The symbol records the offset into the code, while the calls are patched with the
        // absolute address.
        placed.symbols.push_back({routine_label(r), em.code.size()});
        body();
        for (std::size_t call : calls(r)) em.patch_abs(call, address);
    };
    auto place_pixel = [&](Routine r, bool needed) {
        place(r, needed, [&] { emit_plot_routine(em, zp, r); });
    };
    auto place_called = [&](Routine r, const auto& body) { place(r, !calls(r).empty(), body); };
    // A shape routine drawing through the pixel routine `pixel`, placed before it.
    auto place_shape = [&](Routine r, Routine pixel,
                           void (*body)(Emitter&, ZeroPage&, std::uint16_t)) {
        // at(pixel) is read when the body runs, after the earlier placements have filled in the
        // address. Reading it for an unplaced routine would build jumps to 0.
        place(r, !calls(r).empty(), [&] { body(em, zp, at(pixel)); });
    };
    const bool plot_slot = zp.slots.plot_zp.has_value();
    // The list names every shape that draws through Plot, so a program with only a line still gets
    // the pixel routine although nothing calls it directly. A new shape placed on top of Plot must
    // be added here as well; the erase and xor lists work the same way.
    place_pixel(Routine::Plot, plot_slot && used({Routine::Plot, Routine::Line, Routine::Circle,
                                                  Routine::Rect, Routine::Paint}));
    place_shape(Routine::Line, Routine::Plot, emit_drawline_helper);
    place_shape(Routine::Circle, Routine::Plot, emit_circle_helper);
    place_pixel(Routine::PlotErase,
                plot_slot && used({Routine::PlotErase, Routine::LineErase, Routine::RectErase}));
    place_pixel(Routine::PlotXor,
                plot_slot && used({Routine::PlotXor, Routine::LineXor, Routine::RectXor}));
    place_shape(Routine::LineErase, Routine::PlotErase, emit_drawline_helper);
    place_shape(Routine::LineXor, Routine::PlotXor, emit_drawline_helper);
    place_pixel(Routine::Plot4, used({Routine::Plot4, Routine::Circle4}));
    place_shape(Routine::Circle4, Routine::Plot4, emit_circle4_helper);
    place_pixel(Routine::Plot4Erase, used({Routine::Plot4Erase}));
    place_shape(Routine::Paint, Routine::Plot, emit_paint_helper);
    place_shape(Routine::Rect, Routine::Plot, emit_rect_helper);
    place_shape(Routine::RectErase, Routine::PlotErase, emit_rect_helper);
    place_shape(Routine::RectXor, Routine::PlotXor, emit_rect_helper);
    if (!placed.data_table.empty()) {
        const std::uint16_t addr = em.here();
        // Fills in the two LDA operands left as 0 in the start-up code. A table at $1234 stores
        // $34 in the first and $12 in the second.
        if (placed.data_ptr_lo)
            em.code[*placed.data_ptr_lo] = static_cast<std::uint8_t>(addr & 0xFF);
        if (placed.data_ptr_hi) em.code[*placed.data_ptr_hi] = static_cast<std::uint8_t>(addr >> 8);
        const std::size_t start = em.code.size();
        em.code.insert(em.code.end(), placed.data_table.begin(), placed.data_table.end());
        placed.regions.push_back({"nq_data", start, em.code.size()});
    }
    // The 256-byte table costs space only when some generated code refers to it; each of those
    // references is then patched with its address.
    if (!placed.sin_refs.empty()) {
        const std::uint16_t addr = em.here();
        zp.slots.sin_table_addr = addr;
        const std::size_t start = em.code.size();
        for (int i = 0; i < 256; ++i) em.code.push_back(sine_byte(i));
        placed.regions.push_back({"nq_sin_table", start, em.code.size()});
        for (std::size_t at : placed.sin_refs) em.patch_abs(at, addr);
    }
    place_called(Routine::Hex, [&] { emit_print_hex_routine(em); });
    place_called(Routine::Bin, [&] { emit_print_bin_routine(em); });
    place_pixel(Routine::Mplot, zp.slots.mplot_zp && used({Routine::Mplot}));
    if (zp.slots.strn_zp && zp.slots.strn_tmp_zp)
        place_called(Routine::StrN, [&] { emit_str_string_routine(em, zp, placed); });
    if (zp.slots.mouse_zp) place_called(Routine::Mouse, [&] { emit_mouse_read_helper(em, zp); });
    place_music_irq();
    if (!calls(Routine::KoalaShow).empty()) {
        // The display routine works from a loaded picture. Without one a message is set and no
        // routine is placed.
        if (!placed.koala)
            program_message_ = std::string(msg::kKoalaShowNeedsLoad);
        else
            place_called(Routine::KoalaShow, [&] { emit_koala_show_routine(*this, em, placed); });
    }
}

// Fills in addresses of subroutines and labels, possible only now because a reference may come
// before its target in the code. A name absent from the map leaves its bytes as they were emitted,
// and nothing is reported here.
void Codegen::resolve_refs() {
    auto resolve = [&](const std::vector<RefEntry>& refs, const auto& map) {
        for (const RefEntry& ref : refs) {
            const auto it = map.find(ref.name);
            if (it != map.end()) em.patch_abs(ref.offset, it->second);
        }
    };
    auto resolve_split = [&](const std::vector<SplitRefEntry>& refs, const auto& map) {
        for (const SplitRefEntry& ref : refs) {
            const auto it = map.find(ref.name);
            if (it == map.end()) continue;
            // These references load the address as two separate byte operands, so low and high go
            // to unrelated offsets: $C123 writes $23 at lo and $C1 at hi. at() throws if an offset
            // lies outside the code.
            em.code.at(ref.lo) = static_cast<std::uint8_t>(it->second & 0xFF);
            em.code.at(ref.hi) = static_cast<std::uint8_t>(it->second >> 8);
        }
    };
    resolve(placed.call_refs, names.sub_map);
    resolve(placed.goto_refs, names.label_map);
    resolve(placed.gosub_refs, names.label_map);
    // Interrupt handlers are subroutines, while the error handler is a label, hence the different
    // maps.
    resolve_split(placed.irq_refs, names.sub_map);
    resolve_split(placed.nmi_refs, names.sub_map);
    resolve_split(placed.onerr_refs, names.label_map);
}

// Tells whether that many more bytes still end within the 64K address space; ending exactly at
// $10000 fits. On failure nothing is appended, but the furthest end asked for is kept so that
// compile can reject the program with the true size. With the end at $FFF0, a request for $20
// bytes fails and records $10010.
bool Codegen::room_for(std::size_t bytes) {
    // The sum is made in 64 bits so that a very large file cannot wrap around and seem to fit; min
    // then cuts it to what the 32-bit member can hold.
    const std::uint64_t end = std::uint64_t{em.origin} + em.code.size() + bytes;
    if (end <= 0x10000) return true;
    overflow_end_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(
        overflow_end_.value_or(0), std::min<std::uint64_t>(end, 0xFFFFFFFF)));
    return false;
}

void Codegen::place_data() {
    auto end_address = [&] { return static_cast<std::uint32_t>(em.origin) + em.code.size(); };
    // Fills with zeros until the next byte lands on target, and lists the filler under its own
    // name. When the end is already at or past target it adds nothing, so callers check for
    // overlap first.
    auto pad_to = [&](std::uint32_t target, std::string_view name) {
        const std::size_t start = em.code.size();
        while (end_address() < target) em.code.push_back(0);
        placed.listing_data(em, start, name);
    };
    if (placed.koala) {
        // Picture and tune are not combined: the message is set and the tune dropped, so the block
        // at the end of this function does not place it.
        if (placed.tune) {
            program_message_ = std::string(msg::kKoalaWithSid);
            placed.tune.reset();
        }
        const std::uint32_t e = end_address();
        if (e > c64::kBitmap) {
            program_message_ = fmt(msg::kKoalaCodeTooLong, e);
        } else {
            pad_to(0x6000, "nq_padding_to_koala");
            const std::size_t start = em.code.size();
            // The picture's parts follow one another without gaps: bitmap from $6000, then screen,
            // colours and a single background byte. Code that reads them by position relies on
            // this order.
            em.code.insert(em.code.end(), placed.koala->bitmap.begin(), placed.koala->bitmap.end());
            em.code.insert(em.code.end(), placed.koala->screen.begin(), placed.koala->screen.end());
            em.code.insert(em.code.end(), placed.koala->colors.begin(), placed.koala->colors.end());
            em.code.push_back(placed.koala->background);
            placed.listing_data(em, start, "nq_koala_data");
        }
    }
    // Code can only grow upwards, so files are placed by rising address; in source order, a file
    // with a low address after a high one would be refused. The stable sort keeps source order for
    // equal addresses.
    std::stable_sort(
        placed.incbins.begin(), placed.incbins.end(),
        [](const IncbinEntry& a, const IncbinEntry& b) { return a.target < b.target; });
    for (const IncbinEntry& entry : placed.incbins) {
        const std::uint32_t e = end_address();
        // This test also guards the subtraction below, which is unsigned and would wrap for a
        // target under the current end. An overlapping file is reported and skipped, and the ones
        // after it are still tried.
        if (entry.target < e) {
            add_message(fmt(msg::kIncbinOverlaps, entry.name, entry.target, e));
            continue;
        }
        // The room needed is gap plus file. With the end at $3000, a target of $4000 and $200
        // bytes of data, that is $1200. Checking before padding avoids filling memory with zeros
        // for a file that does not fit.
        if (!room_for(entry.target - e + entry.data.size())) continue;
        pad_to(entry.target, "nq_incbin_padding");
        const std::size_t start = em.code.size();
        em.code.insert(em.code.end(), entry.data.begin(), entry.data.end());
        placed.listing_data(em, start, "incbin_" + entry.name);
    }
    // The tune goes in after all included files, so a file reaching beyond the tune's load address
    // causes the overlap message for the tune, not for the file.
    if (placed.tune) {
        const std::uint32_t e = end_address() & 0xFFFF;
        if (placed.tune->load < e) {
            // The placed.tune cannot sit where the player expects it: the program would play
            // garbage, so this is a compile message, not only a note on the error output.
            add_message(fmt(msg::kSidOverlaps, placed.tune->load, e));
        } else if (room_for(placed.tune->load - e + placed.tune->data.size())) {
            pad_to(placed.tune->load, "nq_padding_to_sid");
            const std::size_t start = em.code.size();
            em.code.insert(em.code.end(), placed.tune->data.begin(), placed.tune->data.end());
            placed.listing_data(em, start, "nq_sid_data");
        }
    }
}

}  // namespace orvane::codegen
