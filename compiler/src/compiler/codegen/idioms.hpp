// The 6502 idioms of 16-bit work that the statement generators and the runtime routines need
// again and again, each written once. A word is a zero-page pair: low byte at w, high at w+1.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

#include "codegen/emitter.hpp"

namespace orvane::codegen {

// The word at w plus one.
void increment_word(Emitter& e, std::uint8_t w);

// The word at w minus one.
void decrement_word(Emitter& e, std::uint8_t w);

// The pointer at p plus the unsigned byte in A.
void add_a_to_pointer(Emitter& e, std::uint8_t p);

// The word whose bytes are at low and high (anywhere in zero page) plus the unsigned byte in A.
void add_a_to_word(Emitter& e, std::uint8_t low, std::uint8_t high);

// The same for a negative byte in A ($80-$FF, -128 to -1): the high byte goes down unless the
// low byte carries.
void add_negative_a_to_word(Emitter& e, std::uint8_t low, std::uint8_t high);

// The word at d plus the one at s.
void add_word(Emitter& e, std::uint8_t d, std::uint8_t s);

// The word at w plus a constant; both bytes are added whatever the constant's high byte.
void add_word_const(Emitter& e, std::uint8_t w, std::uint16_t value);

// The word at w minus a constant; both bytes are subtracted whatever the constant's high byte.
void subtract_word_const(Emitter& e, std::uint8_t w, std::uint16_t value);

// To `below` when the word at w is below the constant (unsigned).
void branch_if_word_below(Emitter& e, std::uint8_t w, std::uint16_t value, int below);

// The pointer at p plus the operand of `adc`: ADC_IMM adds a constant, ADC_ZP a byte.
void add_to_pointer(Emitter& e, std::uint8_t p, std::uint8_t adc, std::uint8_t operand);

// The word at a compared with the one at b: the carry is set when a is at least b (unsigned),
// N xor V when a is below b (signed).
void compare_words(Emitter& e, std::uint8_t a, std::uint8_t b);

// To `differ` when the words at a and b are not equal.
void branch_if_words_differ(Emitter& e, std::uint8_t a, std::uint8_t b, int differ);

// To `differ` when the word at w is not the constant.
void branch_if_word_differs_from(Emitter& e, std::uint8_t w, std::uint16_t value, int differ);

// Whole pages through the pointers (low bytes already where each page starts): `each_byte`
// writes the work on one byte at (pointer),Y while Y runs once round from 0; then every
// pointer steps to its next page and the page count goes down, until it is 0. The count is X,
// or the zero-page byte `count` when there is one.
void page_loop(Emitter& e, std::initializer_list<std::uint8_t> pointers,
               std::optional<std::uint8_t> count, const std::function<void()>& each_byte);

}  // namespace orvane::codegen
