// Keyboard input: a line of text or a number read through CHRIN into the statement's own
// buffer, waiting for a held key on the keyboard matrix, and waiting for a key from GETIN.
#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/idioms.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

// What the typed line becomes: text, or a number of up to `digits` digits.
struct InputKind {
    bool text;
    int buffer;
    int digits;
};

InputKind input_kind(VarType::Kind kind) {
    switch (kind) {
        case VarType::Kind::Str:
            return {true, 32, 30};
        case VarType::Kind::Word:
            return {false, 6, 5};  // up to 65535
        default:
            return {false, 4, 3};
    }
}

// v = the digits at (p),0 .. (p),n-1 as a number of 8 bits (256 to 999 wrap).
void digits_to_byte(Emitter& em, ZeroPage& zp, std::uint8_t p) {
    const std::uint8_t n = zp.temp(), m = zp.temp(), s = zp.temp();
    const int loop = em.new_label(), end = em.new_label();
    em.ins(STY_ZP, n);
    em.ins(LDA_IMM, 0);
    em.ins(LDY_IMM, 0);
    em.bind(loop);
    em.ins(CPY_ZP, n);
    em.branch(BEQ, end);
    em.ins(ASL_A);
    em.ins(STA_ZP, m);
    em.ins(ASL_A);
    em.ins(ASL_A);
    em.ins(CLC);
    em.ins(ADC_ZP, m);
    em.ins(STA_ZP, s);
    em.ins(LDA_INDY, p);
    em.ins(SEC);
    em.ins(SBC_IMM, 0x30);
    em.ins(CLC);
    em.ins(ADC_ZP, s);
    em.ins(INY);
    em.jmp(loop);
    em.bind(end);
}

// v, v+1 = the digits as a number of 16 bits: v = v * 10 + digit for each.
void digits_to_word(Emitter& em, ZeroPage& zp, std::uint8_t p, std::uint8_t v) {
    const std::uint8_t n = zp.temp(), m = zp.temp(2);
    const int loop = em.new_label(), end = em.new_label();
    em.ins(STY_ZP, n);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, v);
    em.ins(STA_ZP, next(v));
    em.ins(LDY_IMM, 0);
    em.bind(loop);
    em.ins(CPY_ZP, n);
    em.branch(BEQ, end);
    em.ins(ASL_ZP, v);
    em.ins(ROL_ZP, next(v));
    em.ins(LDA_ZP, v);
    em.ins(STA_ZP, m);
    em.ins(LDA_ZP, next(v));
    em.ins(STA_ZP, next(m));
    for (int k = 0; k < 2; ++k) {
        em.ins(ASL_ZP, v);
        em.ins(ROL_ZP, next(v));
    }
    add_word(em, v, m);
    em.ins(LDA_INDY, p);
    em.ins(SEC);
    em.ins(SBC_IMM, 0x30);
    add_a_to_pointer(em, v);
    em.ins(INY);
    em.jmp(loop);
    em.bind(end);
}

}  // namespace

void TextStatements::operator()(const st::Input& s) const {
    if (s.prompt && !s.prompt->empty()) g.print_str_inline(*s.prompt);
    const VarType::Kind kind = names.var_kind(s.var);
    const InputKind k = input_kind(kind);
    const int skip = em.new_label();
    em.jmp(skip);
    const std::uint16_t buf = em.here();
    const std::size_t start = em.code.size();
    for (int i = 0; i < k.buffer; ++i) em.emit(0);
    placed.listing_data(em, start, "nq_input_buffer");
    em.bind(skip);
    // `input` without a name reads a number that goes nowhere.
    const auto v = s.var.empty() ? std::optional<std::uint8_t>(zp.temp(2)) : alloc_var(s.var);
    if (!v) return;
    const std::uint8_t p = k.text ? *v : zp.temp(2);
    em.ins(LDA_IMM, lo(buf));
    em.ins(STA_ZP, p);
    em.ins(LDA_IMM, hi(buf));
    em.ins(STA_ZP, next(p));
    em.ins(LDY_IMM, 0);
    const int read = em.new_label(), done = em.new_label(), del = em.new_label(),
              bad = em.new_label(), full = em.new_label();
    em.bind(read);
    em.ins16(JSR, c64::kChrin);
    em.ins(CMP_IMM, 0x0D);
    em.branch(BEQ, done);
    em.ins(CMP_IMM, 0x14);
    em.branch(BEQ, del);
    if (!k.text) {
        em.ins(CMP_IMM, 0x30);
        em.branch(BCC, bad);
        em.ins(CMP_IMM, 0x3A);
        em.branch(BCS, bad);
    }
    em.ins(CPY_IMM, static_cast<std::uint8_t>(k.digits));
    em.branch(BCS, full);
    em.ins(STA_INDY, p);
    em.ins(INY);
    em.bind(full);
    em.jmp(read);
    if (!k.text) {
        // A rejected character is answered with a DEL on the screen and not stored.
        em.bind(bad);
        em.ins(LDA_IMM, 0x14);
        em.ins16(JSR, c64::kChrout);
        em.jmp(read);
    }
    em.bind(del);
    em.ins(CPY_IMM, 0);
    em.branch(BEQ, read);
    em.ins(DEY);
    em.jmp(read);
    em.bind(done);
    if (k.text) {
        em.ins(LDA_IMM, 0);
        em.ins(STA_INDY, p);
        return;
    }
    if (kind == VarType::Kind::Word) return digits_to_word(em, zp, p, *v);
    digits_to_byte(em, zp, p);
    if (kind != VarType::Kind::Float) return em.ins(STA_ZP, *v);
    // A float takes the number as its integer part.
    em.ins(STA_ZP, next(*v));
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, *v);
}

void TextStatements::operator()(const st::WaitKey&) const {
    const int held = em.new_label();
    em.ins(LDA_IMM, 0);
    em.ins16(STA_ABS, c64::kCia1PortA);
    em.bind(held);
    em.ins16(LDA_ABS, c64::kCia1PortB);
    em.ins(CMP_IMM, 0xFF);
    em.branch(BEQ, held);
}

void TextStatements::operator()(const st::WaitGetch&) const {
    const int key = em.new_label();
    em.bind(key);
    em.ins16(JSR, c64::kGetin);
    em.ins(CMP_IMM, 0);
    em.branch(BEQ, key);
}

}  // namespace orvane::codegen
