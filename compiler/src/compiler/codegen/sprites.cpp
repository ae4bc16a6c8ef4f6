// The hardware sprites: positions with the ninth X bit, the enable, colour and flag registers,
// the image pointers of the screen at $0400, and images placed inside the code.
#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

// A sprite number that must be a literal 0-7; none (with the statement's message) otherwise.
// SPRITE tells a literal out of range apart; the other statements have one text for both.
std::optional<std::uint8_t> literal_id(Codegen& g, const Expr& id, std::string_view statement,
                                       bool own_range_text = false) {
    const auto* n = id.as<ex::Number>();
    if (n && n->value >= 0 && n->value <= 7) return static_cast<std::uint8_t>(n->value);
    if (n && own_range_text)
        g.add_line_message(fmt(msg::kSpriteIdRange, statement));
    else
        g.add_line_message(fmt(msg::kSpriteIdNotConst, statement));
    return std::nullopt;
}

std::optional<std::uint8_t> word_var_addr(const Symbols& names, const Expr& e) {
    const auto* v = e.as<ex::Var>();
    if (!v || names.var_kind(v->name) != VarType::Kind::Word) return std::nullopt;
    return names.var_addr(v->name);
}

// A: the 16-bit address at v shifted right by 6 (an image pointer); takes a temporary.
void pointer_of_word(Emitter& em, ZeroPage& zp, std::uint8_t v) {
    const std::uint8_t t = zp.temp();
    em.ins(LDA_ZP, next(v));
    em.ins(ASL_A);
    em.ins(ASL_A);
    em.ins(STA_ZP, t);
    em.ins(LDA_ZP, v);
    for (int k = 0; k < 6; ++k) em.ins(LSR_A);
    em.ins(ORA_ZP, t);
}

// Sets (on) or clears bit n of a sprite register.
void flag(Emitter& em, std::uint16_t reg, std::uint8_t n, bool on) {
    em.ins16(LDA_ABS, reg);
    if (on)
        em.ins(ORA_IMM, static_cast<std::uint8_t>(1 << n));
    else
        em.ins(AND_IMM, static_cast<std::uint8_t>(~(1 << n)));
    em.ins16(STA_ABS, reg);
}

// X of sprite n from the word at v: the low byte, and bit n of $D010 from the high byte.
void x_from_word(Emitter& em, std::uint8_t n, std::uint8_t v) {
    em.ins(LDA_ZP, v);
    em.ins16(STA_ABS, static_cast<std::uint16_t>(c64::kVicSprite0X + 2 * n));
    const int clear = em.new_label(), store = em.new_label();
    em.ins(LDA_ZP, next(v));
    em.branch(BEQ, clear);
    em.ins16(LDA_ABS, c64::kVicSpriteXHigh);
    em.ins(ORA_IMM, static_cast<std::uint8_t>(1 << n));
    em.jmp(store);
    em.bind(clear);
    em.ins16(LDA_ABS, c64::kVicSpriteXHigh);
    em.ins(AND_IMM, static_cast<std::uint8_t>(~(1 << n)));
    em.bind(store);
    em.ins16(STA_ABS, c64::kVicSpriteXHigh);
}

}  // namespace

void SpriteStatements::operator()(const st::Sprite& s) const {
    const auto n = literal_id(g, s.id, "sprite", true);
    if (!n) return;
    const auto x_reg = static_cast<std::uint16_t>(c64::kVicSprite0X + 2 * *n);
    g.eval_expr(s.y);
    em.ins16(STA_ABS, static_cast<std::uint16_t>(x_reg + 1));
    if (const auto* x = s.x.as<ex::Number>()) {
        const auto value = static_cast<std::uint16_t>(x->value);
        em.ins(LDA_IMM, lo(value));
        em.ins16(STA_ABS, x_reg);
        flag(em, c64::kVicSpriteXHigh, *n, value > 255);
    } else if (const auto v = word_var_addr(names, s.x)) {
        x_from_word(em, *n, *v);
    } else if (g.can_be_word_result(s.x)) {
        // A computed position can pass 255: all 16 bits, the ninth X bit from the high byte.
        const std::uint8_t t = zp.temp(2);
        g.emit_store_expr_u16(s.x, t);
        x_from_word(em, *n, t);
    } else {
        g.eval_expr(s.x);
        em.ins16(STA_ABS, x_reg);
        flag(em, c64::kVicSpriteXHigh, *n, false);
    }
    if (!s.data_addr) return;
    const auto pointer = static_cast<std::uint16_t>(c64::kSpritePointers + *n);
    if (const auto* d = s.data_addr->as<ex::Number>()) {
        em.ins(LDA_IMM, static_cast<std::uint8_t>(static_cast<std::uint16_t>(d->value) >> 6));
    } else if (const auto v = word_var_addr(names, *s.data_addr)) {
        pointer_of_word(em, zp, *v);
    } else {
        g.eval_expr(*s.data_addr);
    }
    em.ins16(STA_ABS, pointer);
}

void SpriteStatements::operator()(const st::SpriteOn& s) const {
    if (const auto n = literal_id(g, s.id, "sprite_on")) flag(em, c64::kVicSpriteEnable, *n, true);
}

void SpriteStatements::operator()(const st::SpriteOff& s) const {
    if (const auto n = literal_id(g, s.id, "sprite_off"))
        flag(em, c64::kVicSpriteEnable, *n, false);
}

void SpriteStatements::operator()(const st::SpriteColor& s) const {
    const auto n = literal_id(g, s.id, "sprite_color");
    if (!n) return;
    g.eval_expr(s.color);
    em.ins16(STA_ABS, static_cast<std::uint16_t>(c64::kVicSpriteColor0 + *n));
}

void SpriteStatements::operator()(const st::SpriteMulticolor& s) const {
    if (const auto n = literal_id(g, s.id, "sprite_multicolor"))
        flag(em, c64::kVicSpriteMulticolor, *n, s.on);
}

void SpriteStatements::operator()(const st::SpriteExpandX& s) const {
    if (const auto n = literal_id(g, s.id, "sprite_expand_x"))
        flag(em, c64::kVicSpriteExpandX, *n, s.on);
}

void SpriteStatements::operator()(const st::SpriteExpandY& s) const {
    if (const auto n = literal_id(g, s.id, "sprite_expand_y"))
        flag(em, c64::kVicSpriteExpandY, *n, s.on);
}

void SpriteStatements::operator()(const st::SpritePriority& s) const {
    if (const auto n = literal_id(g, s.id, "sprite_priority"))
        flag(em, c64::kVicSpritePriority, *n, s.on);
}

// The image lives in the code: the program jumps over a 64-byte slot aligned for the video
// chip, and the pointer is set when the statement runs.
void SpriteStatements::operator()(const st::SpriteDef& s) const {
    if (s.id > 7) return g.add_line_message(fmt(msg::kSpriteIdRange, "sprdef"));
    const std::uint32_t after_jmp = em.here() + 3u;
    const std::uint32_t slot = (after_jmp + 63) & ~std::uint32_t{63};
    // Bank 0 of the video chip: the character ROM at $1000-$1FFF, nothing past $3FFF.
    if ((slot >= 0x1000 && slot < 0x2000) || slot >= 0x4000)
        g.add_line_message(fmt(msg::kSprdefNotVisible, s.id, slot & 0xFFFF));
    const std::size_t jump = em.ins16_fixup(JMP);
    const std::size_t padding = em.code.size();
    em.code.resize(em.code.size() + (slot - after_jmp), 0);
    placed.listing_data(em, padding, fmt("nq_sprite_{}_padding", s.id));
    const std::size_t image = em.code.size();
    for (std::size_t k = 0; k < 63; ++k) em.emit(k < s.bytes.size() ? s.bytes[k] : 0);
    em.emit(0);
    placed.listing_data(em, image, fmt("nq_sprite_{}_data", s.id));
    em.patch_abs(jump, em.here());
    em.ins(LDA_IMM, static_cast<std::uint8_t>(slot >> 6));
    em.ins16(STA_ABS, static_cast<std::uint16_t>(c64::kSpritePointers + s.id));
}

void SpriteStatements::operator()(const st::SpriteFrame& s) const {
    const auto* literal = s.id.as<ex::Number>();
    if (literal && (literal->value < 0 || literal->value > 7))
        return g.add_line_message(fmt(msg::kSpriteIdRange, "sprite_frame"));
    if (const auto* d = s.addr.as<ex::Number>())
        em.ins(LDA_IMM, static_cast<std::uint8_t>(static_cast<std::uint16_t>(d->value) >> 6));
    else if (const auto v = word_var_addr(names, s.addr))
        pointer_of_word(em, zp, *v);
    else
        g.eval_expr(s.addr);
    if (s.frame) {
        const std::uint8_t t2 = zp.temp();
        em.ins(STA_ZP, t2);
        g.eval_expr(*s.frame);
        em.ins(CLC);
        em.ins(ADC_ZP, t2);
    }
    if (literal)
        return em.ins16(STA_ABS, static_cast<std::uint16_t>(c64::kSpritePointers + literal->value));
    // A sprite number from 8 on has no pointer: the bytes behind the eight are the program's.
    const std::uint8_t t3 = zp.temp();
    const int none = em.new_label();
    em.ins(STA_ZP, t3);
    g.eval_expr(s.id);
    em.ins(CMP_IMM, 8);
    em.branch(BCS, none);
    em.ins(TAX);
    em.ins(LDA_ZP, t3);
    em.ins16(STA_ABSX, c64::kSpritePointers);
    em.bind(none);
}

}  // namespace orvane::codegen
