// The machine read as values: keyboard, joysticks and mouse through the CIA, the sprites'
// registers, turbo and RAM expansion detection, the box test and the map cells.
#include <type_traits>

#include "codegen/expr_kinds.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

void MachineExprs::operator()(const ex::Getch&) const {
    const int loop = em.new_label();
    em.bind(loop);
    em.ins(LDA_IMM, 0xFF);
    em.ins(STA_ZP, c64::kStopKeyFlag);
    em.ins16(JSR, c64::kGetin);
    em.ins(CMP_IMM, 0);
    em.branch(BEQ, loop);
    em.ins(CMP_IMM, 3);
    em.branch(BEQ, loop);
    em.ins(TAX);
    em.ins(LDA_IMM, 0xFF);
    em.ins(STA_ZP, c64::kStopKeyFlag);
    em.ins(TXA);
}

void MachineExprs::operator()(const ex::Inkey&) const {
    em.ins16(JSR, c64::kGetin);
}

void MachineExprs::operator()(const ex::Waitkey&) const {
    em.ins(LDA_IMM, 0);
    em.ins16(STA_ABS, c64::kCia1PortA);
    const int loop = em.new_label();
    em.bind(loop);
    em.ins16(LDA_ABS, c64::kCia1PortB);
    em.ins(CMP_IMM, 0xFF);
    em.branch(BEQ, loop);
}

void MachineExprs::operator()(const ex::Joy& e) const {
    em.ins16(LDA_ABS, e.port == 1 ? c64::kCia1PortB : c64::kCia1PortA);
    em.ins(AND_IMM, 0x1F);
    em.ins(EOR_IMM, 0x1F);
}

template <OneOf<ex::MouseX, ex::MouseY, ex::MouseXHi> T>
void MachineExprs::operator()(const T&) const {
    if (!zp.slots.mouse_zp) {
        // The mouse routine's slots were not reserved (the read stands where the
        // program scan does not look): say so rather than read stray bytes.
        g.add_line_message(msg::kMouseNotScanned);
        em.ins(LDA_IMM, 0);
        return;
    }
    if constexpr (std::is_same_v<T, ex::MouseX>) {
        placed.call_routine(em, Routine::Mouse);
        em.ins(LDA_ZP, *zp.slots.mouse_zp);
    } else if constexpr (std::is_same_v<T, ex::MouseY>) {
        em.ins(LDA_ZP, next(*zp.slots.mouse_zp));
    } else {
        em.ins(LDA_ZP, next(*zp.slots.mouse_zp, 6));
    }
}
template void MachineExprs::operator()(const ex::MouseX&) const;
template void MachineExprs::operator()(const ex::MouseY&) const;
template void MachineExprs::operator()(const ex::MouseXHi&) const;

void MachineExprs::operator()(const ex::MouseBtn&) const {
    const std::uint8_t t = zp.temp();
    em.ins16(LDA_ABS, c64::kCia1PortB);
    em.ins(EOR_IMM, 0xFF);
    em.ins(AND_IMM, 0x10);
    em.ins(LSR_A);
    em.ins(LSR_A);
    em.ins(LSR_A);
    em.ins(LSR_A);
    em.ins(STA_ZP, t);
    em.ins16(LDA_ABS, c64::kCia1PortB);
    em.ins(EOR_IMM, 0xFF);
    em.ins(AND_IMM, 0x01);
    em.ins(ASL_A);
    em.ins(ORA_ZP, t);
}

void MachineExprs::operator()(const ex::Turbo&) const {
    const int end = em.new_label();
    em.ins16(LDA_ABS, c64::kTurboControl);
    em.ins(AND_IMM, 0x0F);
    em.branch(BEQ, end);
    em.ins(LDA_IMM, 1);
    em.bind(end);
}

void MachineExprs::operator()(const ex::ReuPresent&) const {
    const int absent = em.new_label(), present = em.new_label(), end = em.new_label();
    for (std::uint8_t pattern : {std::uint8_t{0x55}, std::uint8_t{0xAA}}) {
        em.ins(LDA_IMM, pattern);
        em.ins16(STA_ABS, c64::kReuAddress);
        em.ins16(LDA_ABS, c64::kReuAddress);
        em.ins(CMP_IMM, pattern);
        if (pattern == 0x55)
            em.branch(BNE, absent);
        else
            em.branch(BEQ, present);
    }
    em.bind(absent);
    em.ins(LDA_IMM, 0);
    em.jmp(end);
    em.bind(present);
    em.ins(LDA_IMM, 1);
    em.bind(end);
}

void MachineExprs::operator()(const ex::SpriteHit&) const {
    em.ins16(LDA_ABS, c64::kVicSpriteSpriteHit);
}

void MachineExprs::operator()(const ex::SpriteBgHit&) const {
    em.ins16(LDA_ABS, c64::kVicSpriteBgHit);
}

template <OneOf<ex::SpriteX, ex::SpriteY> T>
void MachineExprs::operator()(const T& e) const {
    constexpr int reg = std::is_same_v<T, ex::SpriteX> ? 0 : 1;
    if (const auto* n = e.sprite->template as<ex::Number>()) {
        em.ins16(LDA_ABS, static_cast<std::uint16_t>(c64::kVicSprite0X + reg + 2 * n->value));
        return;
    }
    const std::uint8_t t = zp.temp(2);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, t);
    em.ins(LDA_IMM, hi(c64::kVicSprite0X));
    em.ins(STA_ZP, next(t));
    g.eval_expr(*e.sprite);
    em.ins(ASL_A);
    em.ins(TAY);
    if (reg) em.ins(INY);
    em.ins(LDA_INDY, t);
}
template void MachineExprs::operator()(const ex::SpriteX&) const;
template void MachineExprs::operator()(const ex::SpriteY&) const;

// A cell of the map loaded before the read in compile order; 0 without one (and for the
// colour of a map without colours).
template <OneOf<ex::MapTile, ex::MapColor> T>
void MachineExprs::operator()(const T& e) const {
    constexpr bool color = std::is_same_v<T, ex::MapColor>;
    const auto& map = placed.loaded_map;
    const std::optional<std::uint16_t> base = !map    ? std::nullopt
                                              : color ? map->colors
                                                      : std::optional(map->chars);
    if (!base) {
        em.ins(LDA_IMM, 0);
        return;
    }
    const std::uint8_t p = g.emit_map_pointer(*base, map->width, *e.x, *e.y);
    em.ins(LDY_IMM, 0);
    em.ins(LDA_INDY, p);
    if (color) em.ins(AND_IMM, 0x0F);
}
template void MachineExprs::operator()(const ex::MapTile&) const;
template void MachineExprs::operator()(const ex::MapColor&) const;

void MachineExprs::operator()(const ex::BoxHit& e) const {
    const std::uint8_t t = zp.temp(8);
    const Expr* args[] = {&*e.left1, &*e.top1, &*e.right1, &*e.bottom1,
                          &*e.left2, &*e.top2, &*e.right2, &*e.bottom2};
    for (int i = 0; i < 8; ++i) {
        g.eval_expr(*args[i]);
        em.ins(STA_ZP, next(t, i));
    }
    const int miss = em.new_label(), end = em.new_label();
    const int pairs[4][2] = {{2, 4}, {6, 0}, {3, 5}, {7, 1}};
    for (const auto& p : pairs) {
        em.ins(LDA_ZP, next(t, p[0]));
        em.ins(CMP_ZP, next(t, p[1]));
        em.branch(BCC, miss);
    }
    em.ins(LDA_IMM, 1);
    em.jmp(end);
    em.bind(miss);
    em.ins(LDA_IMM, 0);
    em.bind(end);
}

}  // namespace orvane::codegen
