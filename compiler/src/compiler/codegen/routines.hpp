// Runtime routines placed once behind the program when a statement calls them: the driver
// appends each, names it for the listing and patches the calls with its address.
#pragma once

#include "codegen/emitter.hpp"
#include "codegen/placement.hpp"
#include "codegen/zero_page.hpp"
#include "orvane/syntax_tree.hpp"

namespace orvane::codegen {

class Codegen;

// hex$ and bin$ printing, and the numstr conversion (runtime/print_routines.cpp).
void emit_print_hex_routine(Emitter& em);
void emit_print_bin_routine(Emitter& em);
void emit_str_string_routine(Emitter& em, ZeroPage& zp, Placement& placed);
// The mouse position read from the SID's paddle registers, and whether a mouse position read
// stands anywhere in the program (mouse.cpp).
void emit_mouse_read_helper(Emitter& em, ZeroPage& zp);
bool has_mouse_read(const Body& body);
// The copy of the placed Koala picture into the shown bitmap, screen and colours (koala.cpp).
void emit_koala_show_routine(Codegen& g, Emitter& em, Placement& placed);

}  // namespace orvane::codegen
