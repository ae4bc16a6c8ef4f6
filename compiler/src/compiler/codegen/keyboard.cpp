// Keyboard input: a line of text or a number read through CHRIN into the statement's own
// buffer, waiting for a held key on the keyboard matrix, and waiting for a key from GETIN.
#include "codegen/expr_kinds.hpp"
#include "codegen/families.hpp"
#include "codegen/idioms.hpp"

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
void digits_to_byte(Codegen& g, std::uint8_t p) {
    const std::uint8_t n = g.temp(), m = g.temp(), s = g.temp();
    const int loop = g.new_label(), end = g.new_label();
    g.ins(STY_ZP, n);
    g.ins(LDA_IMM, 0);
    g.ins(LDY_IMM, 0);
    g.bind(loop);
    g.ins(CPY_ZP, n);
    g.branch(BEQ, end);
    g.ins(ASL_A);
    g.ins(STA_ZP, m);
    g.ins(ASL_A);
    g.ins(ASL_A);
    g.ins(CLC);
    g.ins(ADC_ZP, m);
    g.ins(STA_ZP, s);
    g.ins(LDA_INDY, p);
    g.ins(SEC);
    g.ins(SBC_IMM, 0x30);
    g.ins(CLC);
    g.ins(ADC_ZP, s);
    g.ins(INY);
    g.jmp(loop);
    g.bind(end);
}

// v, v+1 = the digits as a number of 16 bits: v = v * 10 + digit for each.
void digits_to_word(Codegen& g, std::uint8_t p, std::uint8_t v) {
    const std::uint8_t n = g.temp(), m = g.temp(2);
    const int loop = g.new_label(), end = g.new_label();
    g.ins(STY_ZP, n);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, v);
    g.ins(STA_ZP, next(v));
    g.ins(LDY_IMM, 0);
    g.bind(loop);
    g.ins(CPY_ZP, n);
    g.branch(BEQ, end);
    g.ins(ASL_ZP, v);
    g.ins(ROL_ZP, next(v));
    g.ins(LDA_ZP, v);
    g.ins(STA_ZP, m);
    g.ins(LDA_ZP, next(v));
    g.ins(STA_ZP, next(m));
    for (int k = 0; k < 2; ++k) {
        g.ins(ASL_ZP, v);
        g.ins(ROL_ZP, next(v));
    }
    add_word(g, v, m);
    g.ins(LDA_INDY, p);
    g.ins(SEC);
    g.ins(SBC_IMM, 0x30);
    add_a_to_pointer(g, v);
    g.ins(INY);
    g.jmp(loop);
    g.bind(end);
}

}  // namespace

void TextStatements::operator()(const st::Input& s) const {
    if (s.prompt && !s.prompt->empty()) g.print_str_inline(*s.prompt);
    const VarType::Kind kind = g.var_kind(s.var);
    const InputKind k = input_kind(kind);
    const int skip = g.new_label();
    g.jmp(skip);
    const std::uint16_t buf = g.here();
    const std::size_t start = g.code.size();
    for (int i = 0; i < k.buffer; ++i) g.emit(0);
    g.listing_data(start, "nq_input_buffer");
    g.bind(skip);
    // `input` without a name reads a number that goes nowhere.
    const auto v = s.var.empty() ? std::optional<std::uint8_t>(g.temp(2)) : g.alloc_var(s.var);
    if (!v) return;
    const std::uint8_t p = k.text ? *v : g.temp(2);
    g.ins(LDA_IMM, lo(buf));
    g.ins(STA_ZP, p);
    g.ins(LDA_IMM, hi(buf));
    g.ins(STA_ZP, next(p));
    g.ins(LDY_IMM, 0);
    const int read = g.new_label(), done = g.new_label(), del = g.new_label(), bad = g.new_label(),
              full = g.new_label();
    g.bind(read);
    g.ins16(JSR, c64::kChrin);
    g.ins(CMP_IMM, 0x0D);
    g.branch(BEQ, done);
    g.ins(CMP_IMM, 0x14);
    g.branch(BEQ, del);
    if (!k.text) {
        g.ins(CMP_IMM, 0x30);
        g.branch(BCC, bad);
        g.ins(CMP_IMM, 0x3A);
        g.branch(BCS, bad);
    }
    g.ins(CPY_IMM, static_cast<std::uint8_t>(k.digits));
    g.branch(BCS, full);
    g.ins(STA_INDY, p);
    g.ins(INY);
    g.bind(full);
    g.jmp(read);
    if (!k.text) {
        // A rejected character is answered with a DEL on the screen and not stored.
        g.bind(bad);
        g.ins(LDA_IMM, 0x14);
        g.ins16(JSR, c64::kChrout);
        g.jmp(read);
    }
    g.bind(del);
    g.ins(CPY_IMM, 0);
    g.branch(BEQ, read);
    g.ins(DEY);
    g.jmp(read);
    g.bind(done);
    if (k.text) {
        g.ins(LDA_IMM, 0);
        g.ins(STA_INDY, p);
        return;
    }
    if (kind == VarType::Kind::Word) return digits_to_word(g, p, *v);
    digits_to_byte(g, p);
    if (kind != VarType::Kind::Float) return g.ins(STA_ZP, *v);
    // A float takes the number as its integer part.
    g.ins(STA_ZP, next(*v));
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, *v);
}

void TextStatements::operator()(const st::WaitKey&) const {
    const int held = g.new_label();
    g.ins(LDA_IMM, 0);
    g.ins16(STA_ABS, c64::kCia1PortA);
    g.bind(held);
    g.ins16(LDA_ABS, c64::kCia1PortB);
    g.ins(CMP_IMM, 0xFF);
    g.branch(BEQ, held);
}

void TextStatements::operator()(const st::WaitGetch&) const {
    const int key = g.new_label();
    g.bind(key);
    g.ins16(JSR, c64::kGetin);
    g.ins(CMP_IMM, 0);
    g.branch(BEQ, key);
}

}  // namespace orvane::codegen
