// The machine read as values: keyboard, joysticks and mouse through the CIA, the sprites'
// registers, turbo and RAM expansion detection, the box test and the map cells.
#include <type_traits>

#include "codegen/expr_kinds.hpp"

namespace orvane::codegen {

void MachineExprs::operator()(const ex::Getch&) const {
    const int loop = g.new_label();
    g.bind(loop);
    g.ins(LDA_IMM, 0xFF);
    g.ins(STA_ZP, c64::kStopKeyFlag);
    g.ins16(JSR, c64::kGetin);
    g.ins(CMP_IMM, 0);
    g.branch(BEQ, loop);
    g.ins(CMP_IMM, 3);
    g.branch(BEQ, loop);
    g.ins(TAX);
    g.ins(LDA_IMM, 0xFF);
    g.ins(STA_ZP, c64::kStopKeyFlag);
    g.ins(TXA);
}

void MachineExprs::operator()(const ex::Inkey&) const {
    g.ins16(JSR, c64::kGetin);
}

void MachineExprs::operator()(const ex::Waitkey&) const {
    g.ins(LDA_IMM, 0);
    g.ins16(STA_ABS, c64::kCia1PortA);
    const int loop = g.new_label();
    g.bind(loop);
    g.ins16(LDA_ABS, c64::kCia1PortB);
    g.ins(CMP_IMM, 0xFF);
    g.branch(BEQ, loop);
}

void MachineExprs::operator()(const ex::Joy& e) const {
    g.ins16(LDA_ABS, e.port == 1 ? c64::kCia1PortB : c64::kCia1PortA);
    g.ins(AND_IMM, 0x1F);
    g.ins(EOR_IMM, 0x1F);
}

template <OneOf<ex::MouseX, ex::MouseY, ex::MouseXHi> T>
void MachineExprs::operator()(const T&) const {
    if (!g.slots.mouse_zp) {
        // The mouse routine's slots were not reserved (the read stands where the
        // program scan does not look): say so rather than read stray bytes.
        g.add_line_message(msg::kMouseNotScanned);
        g.ins(LDA_IMM, 0);
        return;
    }
    if constexpr (std::is_same_v<T, ex::MouseX>) {
        g.call_routine(Routine::Mouse);
        g.ins(LDA_ZP, *g.slots.mouse_zp);
    } else if constexpr (std::is_same_v<T, ex::MouseY>) {
        g.ins(LDA_ZP, next(*g.slots.mouse_zp));
    } else {
        g.ins(LDA_ZP, next(*g.slots.mouse_zp, 6));
    }
}
template void MachineExprs::operator()(const ex::MouseX&) const;
template void MachineExprs::operator()(const ex::MouseY&) const;
template void MachineExprs::operator()(const ex::MouseXHi&) const;

void MachineExprs::operator()(const ex::MouseBtn&) const {
    const std::uint8_t t = g.temp();
    g.ins16(LDA_ABS, c64::kCia1PortB);
    g.ins(EOR_IMM, 0xFF);
    g.ins(AND_IMM, 0x10);
    g.ins(LSR_A);
    g.ins(LSR_A);
    g.ins(LSR_A);
    g.ins(LSR_A);
    g.ins(STA_ZP, t);
    g.ins16(LDA_ABS, c64::kCia1PortB);
    g.ins(EOR_IMM, 0xFF);
    g.ins(AND_IMM, 0x01);
    g.ins(ASL_A);
    g.ins(ORA_ZP, t);
}

void MachineExprs::operator()(const ex::Turbo&) const {
    const int end = g.new_label();
    g.ins16(LDA_ABS, c64::kTurboControl);
    g.ins(AND_IMM, 0x0F);
    g.branch(BEQ, end);
    g.ins(LDA_IMM, 1);
    g.bind(end);
}

void MachineExprs::operator()(const ex::ReuPresent&) const {
    const int absent = g.new_label(), present = g.new_label(), end = g.new_label();
    for (std::uint8_t pattern : {std::uint8_t{0x55}, std::uint8_t{0xAA}}) {
        g.ins(LDA_IMM, pattern);
        g.ins16(STA_ABS, c64::kReuAddress);
        g.ins16(LDA_ABS, c64::kReuAddress);
        g.ins(CMP_IMM, pattern);
        if (pattern == 0x55)
            g.branch(BNE, absent);
        else
            g.branch(BEQ, present);
    }
    g.bind(absent);
    g.ins(LDA_IMM, 0);
    g.jmp(end);
    g.bind(present);
    g.ins(LDA_IMM, 1);
    g.bind(end);
}

void MachineExprs::operator()(const ex::SpriteHit&) const {
    g.ins16(LDA_ABS, c64::kVicSpriteSpriteHit);
}

void MachineExprs::operator()(const ex::SpriteBgHit&) const {
    g.ins16(LDA_ABS, c64::kVicSpriteBgHit);
}

template <OneOf<ex::SpriteX, ex::SpriteY> T>
void MachineExprs::operator()(const T& e) const {
    constexpr int reg = std::is_same_v<T, ex::SpriteX> ? 0 : 1;
    if (const auto* n = e.sprite->template as<ex::Number>()) {
        g.ins16(LDA_ABS, static_cast<std::uint16_t>(c64::kVicSprite0X + reg + 2 * n->value));
        return;
    }
    const std::uint8_t t = g.temp(2);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, t);
    g.ins(LDA_IMM, hi(c64::kVicSprite0X));
    g.ins(STA_ZP, next(t));
    g.eval_expr(*e.sprite);
    g.ins(ASL_A);
    g.ins(TAY);
    if (reg) g.ins(INY);
    g.ins(LDA_INDY, t);
}
template void MachineExprs::operator()(const ex::SpriteX&) const;
template void MachineExprs::operator()(const ex::SpriteY&) const;

// A cell of the map loaded before the read in compile order; 0 without one (and for the
// colour of a map without colours).
template <OneOf<ex::MapTile, ex::MapColor> T>
void MachineExprs::operator()(const T& e) const {
    constexpr bool color = std::is_same_v<T, ex::MapColor>;
    const auto& map = g.loaded_map;
    const std::optional<std::uint16_t> base = !map    ? std::nullopt
                                              : color ? map->colors
                                                      : std::optional(map->chars);
    if (!base) {
        g.ins(LDA_IMM, 0);
        return;
    }
    const std::uint8_t p = g.emit_map_pointer(*base, map->width, *e.x, *e.y);
    g.ins(LDY_IMM, 0);
    g.ins(LDA_INDY, p);
    if (color) g.ins(AND_IMM, 0x0F);
}
template void MachineExprs::operator()(const ex::MapTile&) const;
template void MachineExprs::operator()(const ex::MapColor&) const;

void MachineExprs::operator()(const ex::BoxHit& e) const {
    const std::uint8_t t = g.temp(8);
    const Expr* args[] = {&*e.left1, &*e.top1, &*e.right1, &*e.bottom1,
                          &*e.left2, &*e.top2, &*e.right2, &*e.bottom2};
    for (int i = 0; i < 8; ++i) {
        g.eval_expr(*args[i]);
        g.ins(STA_ZP, next(t, i));
    }
    const int miss = g.new_label(), end = g.new_label();
    const int pairs[4][2] = {{2, 4}, {6, 0}, {3, 5}, {7, 1}};
    for (const auto& p : pairs) {
        g.ins(LDA_ZP, next(t, p[0]));
        g.ins(CMP_ZP, next(t, p[1]));
        g.branch(BCC, miss);
    }
    g.ins(LDA_IMM, 1);
    g.jmp(end);
    g.bind(miss);
    g.ins(LDA_IMM, 0);
    g.bind(end);
}

}  // namespace orvane::codegen
