// The SID: one note on a voice held for a counted number of raster wraps, the master volume,
// silence, and an embedded tune played by a 50 Hz timer interrupt that leaves through the
// KERNAL's full interrupt end, so the keyboard keeps working while the tune plays.
#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

inline constexpr std::uint16_t kTunePeriod = 0x4CC8;  // 19,656 cycles: 50 calls a second (PAL)

std::uint16_t voice_reg(int voice, int reg) {
    return static_cast<std::uint16_t>(c64::kSid + 7 * voice + reg);
}

// $D400-$D418 cleared.
void silence(Emitter& em) {
    em.ins(LDX_IMM, 0x18);
    em.ins(LDA_IMM, 0x00);
    const int loop = em.new_label();
    em.bind(loop);
    em.ins16(STA_ABSX, c64::kSid);
    em.ins(DEX);
    em.branch(BPL, loop);
}

// SEI, CIA 1's interrupt control set to `mask`, CLI.
void cia1_interrupts(Emitter& em, std::uint8_t mask) {
    em.ins(SEI);
    em.ins(LDA_IMM, mask);
    em.ins16(STA_ABS, c64::kCia1Icr);
    em.ins(CLI);
}

}  // namespace

void SoundStatements::operator()(const st::Sound& s) const {
    const auto* c = s.channel.as<ex::Number>();
    if (!c) return g.add_line_message(msg::kSoundChannelNotConst);
    if (c->value < 0 || c->value > 2) return g.add_line_message(msg::kSoundChannelRange);
    const int voice = c->value;
    em.ins(LDA_IMM, 0x0F);
    em.ins16(STA_ABS, c64::kSidVolume);
    em.ins(LDA_IMM, 0x09);
    em.ins16(STA_ABS, voice_reg(voice, 5));
    em.ins(LDA_IMM, 0xF0);
    em.ins16(STA_ABS, voice_reg(voice, 6));
    // The frequency: a literal, a word variable, a computed value in all its 16 bits, or a
    // byte.
    const auto* v = s.freq.as<ex::Var>();
    const auto slot = v && names.var_kind(v->name) == VarType::Kind::Word ? names.var_addr(v->name)
                                                                          : std::nullopt;
    if (const auto* f = s.freq.as<ex::Number>()) {
        em.ins(LDA_IMM, lo(f->value));
        em.ins16(STA_ABS, voice_reg(voice, 0));
        em.ins(LDA_IMM, hi(f->value));
        em.ins16(STA_ABS, voice_reg(voice, 1));
    } else if (slot || g.can_be_word_result(s.freq)) {
        std::uint8_t w = slot ? *slot : zp.temp(2);
        if (!slot) g.emit_store_expr_u16(s.freq, w);
        em.ins(LDA_ZP, w);
        em.ins16(STA_ABS, voice_reg(voice, 0));
        em.ins(LDA_ZP, next(w));
        em.ins16(STA_ABS, voice_reg(voice, 1));
    } else {
        g.eval_expr(s.freq);
        em.ins16(STA_ABS, voice_reg(voice, 0));
        em.ins(LDA_IMM, 0x00);
        em.ins16(STA_ABS, voice_reg(voice, 1));
    }
    em.ins(LDA_IMM, 0x11);
    em.ins16(STA_ABS, voice_reg(voice, 4));
    // The duration: each count ends when the raster line's low byte next becomes 0.
    const std::uint8_t t = zp.temp();
    const int count = em.new_label(), wrap = em.new_label(), end = em.new_label();
    g.eval_expr_flags(s.duration);
    em.branch(BEQ, end);
    em.ins(STA_ZP, t);
    em.bind(count);
    em.ins16(LDA_ABS, c64::kVicRaster);
    em.branch(BEQ, count);
    em.bind(wrap);
    em.ins16(LDA_ABS, c64::kVicRaster);
    em.branch(BNE, wrap);
    em.ins(DEC_ZP, t);
    em.branch(BNE, count);
    em.bind(end);
    em.ins(LDA_IMM, 0x10);
    em.ins16(STA_ABS, voice_reg(voice, 4));
}

void SoundStatements::operator()(const st::SidVolume& s) const {
    g.eval_expr(s.expr);
    em.ins16(STA_ABS, c64::kSidVolume);
}

void SoundStatements::operator()(const st::SidStop&) const {
    silence(em);
}

void SoundStatements::operator()(const st::MusicPlay& s) const {
    if (!placed.tune) return g.add_line_message(msg::kMusicWithoutTune);
    g.eval_expr(s.expr);
    em.ins16(JSR, placed.tune->init);
    em.ins(SEI);
    em.ins(LDA_IMM, 0x7F);
    em.ins16(STA_ABS, c64::kCia1Icr);
    em.ins(LDA_IMM, lo(kTunePeriod));
    em.ins16(STA_ABS, c64::kCia1TimerA);
    em.ins(LDA_IMM, hi(kTunePeriod));
    em.ins16(STA_ABS, c64::kCia1TimerA + 1);
    em.ins(LDA_IMM, 0);
    const std::size_t low = em.code.size() - 1;
    em.ins16(STA_ABS, c64::kIrqVector);
    em.ins(LDA_IMM, 0);
    const std::size_t high = em.code.size() - 1;
    em.ins16(STA_ABS, c64::kIrqVector + 1);
    placed.music_irq_refs.emplace_back(low, high);
    em.ins(LDA_IMM, 0x81);
    em.ins16(STA_ABS, c64::kCia1Icr);
    em.ins(LDA_IMM, 0x01);
    em.ins16(STA_ABS, c64::kCia1Cra);
    em.ins(CLI);
}

// The tune stopped and silent, and the system interrupt back: its vector and its timer
// interrupt, so the keyboard and the clock run again.
void SoundStatements::operator()(const st::MusicStop&) const {
    em.ins(SEI);
    em.ins(LDA_IMM, 0x7F);
    em.ins16(STA_ABS, c64::kCia1Icr);
    em.ins16(LDA_ABS, c64::kCia1Icr);
    em.ins(LDA_IMM, lo(c64::kKernalIrqEnd));
    em.ins16(STA_ABS, c64::kIrqVector);
    em.ins(LDA_IMM, hi(c64::kKernalIrqEnd));
    em.ins16(STA_ABS, c64::kIrqVector + 1);
    em.ins(LDA_IMM, 0x81);
    em.ins16(STA_ABS, c64::kCia1Icr);
    em.ins(CLI);
    silence(em);
}

void SoundStatements::operator()(const st::MusicPause&) const {
    cia1_interrupts(em, 0x7F);
}

void SoundStatements::operator()(const st::MusicResume&) const {
    cia1_interrupts(em, 0x81);
}

// Acknowledges CIA 1 by reading it (a write would switch the timer interrupt off), calls the
// tune's play routine and leaves through the KERNAL's full interrupt end.
void Codegen::place_music_irq() {
    if (placed.music_irq_refs.empty()) return;
    const std::uint16_t address = em.here();
    placed.symbols.push_back({"nq_helper_music_irq", em.code.size()});
    em.ins16(LDA_ABS, c64::kCia1Icr);
    em.ins16(JSR, placed.tune ? placed.tune->play : 0);
    em.ins16(JMP, c64::kKernalIrqEnd);
    for (const auto& [low, high] : placed.music_irq_refs) {
        em.code.at(low) = lo(address);
        em.code.at(high) = hi(address);
    }
}

}  // namespace orvane::codegen
