// The video mode switches, the page flip and the bitmap clears, written inline where their
// statements stand (graphics.cpp); the drawing routines use the base addition.
#pragma once

#include <cstdint>

#include "codegen/codegen.hpp"

namespace orvane::codegen {

void emit_graphics_on(Codegen& g, bool multi);
void emit_graphics_off(Codegen& g);
void emit_graphics_on_block(Codegen& g);
void emit_graphics_on_double(Codegen& g);
void emit_flip(Codegen& g);
void emit_gcls(Codegen& g);
// Whole pages from `first` (a high byte) set to `value`.
void emit_fill_pages(Codegen& g, std::uint8_t first, std::uint8_t pages, std::uint8_t value);
// ADC of the draw base slot, or of the constant $20 when the program has no slot.
void emit_adc_bmp_base(Codegen& g);
// The body of a pixel routine: the hires plot, erase and xor, the block plot and erase, the
// multicolour plot (runtime/plot_routines.cpp).
void emit_plot_routine(Codegen& g, Routine routine);

}  // namespace orvane::codegen
