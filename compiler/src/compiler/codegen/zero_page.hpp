// The zero page of a compiled program: variable slots from $02 up (around BASIC's pointers),
// the temporaries of one statement from $50, and the slots of the runtime routines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "codegen/line_messages.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

// $73-$8A is BASIC's CHRGET routine, which BASIC runs again when the program returns to it.
inline constexpr std::uint8_t kTempBase = 0x50;
inline constexpr int kTempLimit = 0x73;
// A program with interrupt handlers splits the temporaries: the main program keeps $50-$61,
// the handlers and the SUBs they call take $62-$72, so an interrupt never changes a value the
// statement it interrupts still needs.
inline constexpr std::uint8_t kHandlerTempBase = 0x62;

// The zero-page slots and tables of the runtime routines: the pre-scan reserves each only when
// the program uses its routine.
struct RoutineSlots {
    std::optional<std::uint8_t> plot_zp, draw_base_zp, screen_base_zp, circle_zp, circle4_zp,
        line_zp, rect_zp, data_zp, plot4_zp, paint_zp, mplot_zp, mouse_zp, strn_zp, strn_tmp_zp,
        word_return_zp, error_vector_zp;
    std::optional<std::uint16_t> sin_table_addr, paint_stack_addr;
};

class ZeroPage {
  public:
    explicit ZeroPage(LineMessages& messages) : messages_(messages) {}

    // n bytes from the next free zero-page slot, or none (with a message) when zero page is full.
    std::optional<std::uint8_t> alloc_zp(int n, std::string_view what);
    // n bytes of the temporaries; when they run out, a message, and the area is used again.
    std::uint8_t temp(int n = 1);
    bool zp_full_reported() const { return zp_full_reported_; }

    std::uint8_t next_zp = 0x02;
    std::uint8_t temp_counter = kTempBase;
    std::uint8_t temp_base = kTempBase;
    int temp_limit = kTempLimit;
    RoutineSlots slots;

  private:
    LineMessages& messages_;
    bool zp_full_reported_ = false;
    bool temps_reported_ = false;
};

}  // namespace orvane::codegen
