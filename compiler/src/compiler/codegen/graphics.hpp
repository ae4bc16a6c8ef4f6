// The video mode switches, the page flip and the bitmap clears, written inline where their
// statements stand (graphics.cpp); the drawing routines use the base addition.
#pragma once

#include <cstdint>

#include "codegen/emitter.hpp"
#include "codegen/placement.hpp"
#include "codegen/zero_page.hpp"

namespace orvane::codegen {

class Codegen;

void emit_graphics_on(Emitter& em, ZeroPage& zp, bool multi);
void emit_graphics_off(Codegen& g, Emitter& em);
void emit_graphics_on_block(Codegen& g, Emitter& em, Placement& placed);
void emit_graphics_on_double(Emitter& em, ZeroPage& zp);
void emit_flip(Emitter& em, ZeroPage& zp);
void emit_gcls(Codegen& g, Emitter& em, ZeroPage& zp);
// Whole pages from `first` (a high byte) set to `value`.
void emit_fill_pages(Emitter& em, ZeroPage& zp, std::uint8_t first, std::uint8_t pages,
                     std::uint8_t value);
// ADC of the draw base slot, or of the constant $20 when the program has no slot.
void emit_adc_bmp_base(Emitter& em, ZeroPage& zp);
// The body of a pixel routine: the hires plot, erase and xor, the block plot and erase, the
// multicolour plot (runtime/plot_routines.cpp).
void emit_plot_routine(Emitter& em, ZeroPage& zp, Routine routine);
// The hires pixel of the plot slot: a branch to `out` when it is off the screen, and the byte
// address and bit mask of an on-screen one (runtime/plot_routines.cpp).
void emit_pixel_clip(Emitter& em, ZeroPage& zp, int out);
void emit_pixel_address(Emitter& em, ZeroPage& zp);
// The drawing routines, each built on the pixel routine at `plot` (runtime/draw_routines.cpp).
void emit_drawline_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot);
void emit_rect_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot);
void emit_circle_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot);
void emit_circle4_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot4);
void emit_paint_helper(Emitter& em, ZeroPage& zp, std::uint16_t plot);

}  // namespace orvane::codegen
