/*
 * Appends short 6502 sequences for arithmetic and comparison on zero-page words to the emitter;
 * the C++ runs at compile time and the emitted code does the work later. Labels made here are
 * bound here, while targets such as `below` and `differ` belong to the caller. No sequence clears
 * decimal mode, so the sums are binary only while it is off.
 */
#include "codegen/idioms.hpp"

#include "codegen/opcodes.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

// A into the low byte; the high byte then steps (INC or DEC) unless `keep` branches past it.
void add_a_to_low_byte(Emitter& e, std::uint8_t low, std::uint8_t high, std::uint8_t keep,
                       std::uint8_t step) {
    // With BCC and INC, low $F0 plus A $20 leaves $10 and a carry, so high steps up. With BCS and
    // DEC, low $05 plus $FF (-1) leaves $04 with carry set and high stays; low $00 gives $FF
    // without carry and high steps down.
    const int kept = e.new_label();
    e.ins(CLC);
    e.ins(ADC_ZP, low);
    e.ins(STA_ZP, low);
    e.branch(keep, kept);
    e.ins(step, high);
    e.bind(kept);
}

}  // namespace

void increment_word(Emitter& e, std::uint8_t w) {
    const int done = e.new_label();
    e.ins(INC_ZP, w);
    // INC leaves the carry alone but sets Z on the wrap to 0, the one case where high must follow.
    e.branch(BNE, done);
    e.ins(INC_ZP, next(w));
    e.bind(done);
}

void decrement_word(Emitter& e, std::uint8_t w) {
    const int low = e.new_label();
    // DEC gives no borrow, so low is tested for 0 beforehand: $1200 becomes $11FF.
    e.ins(LDA_ZP, w);
    e.branch(BNE, low);
    e.ins(DEC_ZP, next(w));
    e.bind(low);
    e.ins(DEC_ZP, w);
}

void add_a_to_pointer(Emitter& e, std::uint8_t p) {
    add_a_to_word(e, p, next(p));
}

void add_a_to_word(Emitter& e, std::uint8_t low, std::uint8_t high) {
    add_a_to_low_byte(e, low, high, BCC, INC_ZP);
}

void add_negative_a_to_word(Emitter& e, std::uint8_t low, std::uint8_t high) {
    add_a_to_low_byte(e, low, high, BCS, DEC_ZP);
}

void add_word(Emitter& e, std::uint8_t d, std::uint8_t s) {
    e.ins(CLC);
    // LDA and STA keep the carry, which takes the low sum's overflow into the high byte.
    for (int i = 0; i < 2; ++i) {
        e.ins(LDA_ZP, next(d, i));
        e.ins(ADC_ZP, next(s, i));
        e.ins(STA_ZP, next(d, i));
    }
}

void add_word_const(Emitter& e, std::uint8_t w, std::uint16_t value) {
    e.ins(CLC);
    for (int i = 0; i < 2; ++i) {
        e.ins(LDA_ZP, next(w, i));
        e.ins(ADC_IMM, i == 0 ? lo(value) : hi(value));
        e.ins(STA_ZP, next(w, i));
    }
}

void subtract_word_const(Emitter& e, std::uint8_t w, std::uint16_t value) {
    e.ins(SEC);
    for (int i = 0; i < 2; ++i) {
        e.ins(LDA_ZP, next(w, i));
        e.ins(SBC_IMM, i == 0 ? lo(value) : hi(value));
        e.ins(STA_ZP, next(w, i));
    }
}

void branch_if_word_below(Emitter& e, std::uint8_t w, std::uint16_t value, int below) {
    const int not_below = e.new_label();
    e.ins(LDA_ZP, next(w));
    e.ins(CMP_IMM, hi(value));
    e.branch(BCC, below);
    // Unequal high bytes settle it: against $0140, $00FF has already branched and $0200 leaves
    // here; $013F needs the low bytes.
    e.branch(BNE, not_below);
    e.ins(LDA_ZP, w);
    e.ins(CMP_IMM, lo(value));
    e.branch(BCC, below);
    e.bind(not_below);
}

void add_to_pointer(Emitter& e, std::uint8_t p, std::uint8_t adc, std::uint8_t operand) {
    const int no_carry = e.new_label();
    e.ins(CLC);
    e.ins(LDA_ZP, p);
    e.ins(adc, operand);
    e.ins(STA_ZP, p);
    e.branch(BCC, no_carry);
    e.ins(INC_ZP, next(p));
    e.bind(no_carry);
}

void compare_words(Emitter& e, std::uint8_t a, std::uint8_t b) {
    e.ins(LDA_ZP, a);
    // CMP leaves the borrow that SBC continues; Z afterwards reflects the high byte alone.
    e.ins(CMP_ZP, b);
    e.ins(LDA_ZP, next(a));
    e.ins(SBC_ZP, next(b));
}

void branch_if_words_differ(Emitter& e, std::uint8_t a, std::uint8_t b, int differ) {
    for (int i = 0; i < 2; ++i) {
        e.ins(LDA_ZP, next(a, i));
        e.ins(CMP_ZP, next(b, i));
        e.branch(BNE, differ);
    }
}

void branch_if_word_differs_from(Emitter& e, std::uint8_t w, std::uint16_t value, int differ) {
    for (int i = 0; i < 2; ++i) {
        e.ins(LDA_ZP, next(w, i));
        e.ins(CMP_IMM, i == 0 ? lo(value) : hi(value));
        e.branch(BNE, differ);
    }
}

void page_loop(Emitter& e, std::initializer_list<std::uint8_t> pointers,
               std::optional<std::uint8_t> count, const std::function<void()>& each_byte) {
    const int page = e.new_label(), in_page = e.new_label();
    e.bind(page);
    e.ins(LDY_IMM, 0);
    e.bind(in_page);
    // Called once, at compile time; its code must preserve Y, and X when X holds the count.
    each_byte();
    e.ins(INY);
    e.branch(BNE, in_page);
    // Pointers step before the count, because BNE tests the count's Z flag. A starting count of 0
    // runs 256 pages.
    for (const std::uint8_t p : pointers) e.ins(INC_ZP, next(p));
    if (count)
        e.ins(DEC_ZP, *count);
    else
        e.ins(DEX);
    e.branch(BNE, page);
}

}  // namespace orvane::codegen
