// Running compiled programs with interrupts: the machine option that lets typed keys in only
// through the system interrupt, files beside the source (a tune made with acme), and the SID log.
#pragma once

#include <c64sim/machine.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "orvane/compile.hpp"
#include "orvane/syntax_tree.hpp"

namespace orvane::test {

struct InterruptRuns {
    CompileResult compiled;
    c64sim::Result plain, hostile;
};

// Compiles `source` (files in `files` are written beside it first) with its BASIC line; it
// must give no message and its listing must reassemble with acme. Runs it in the plain and the
// hostile-KERNAL machine with keys arriving only through the system interrupt; both must return.
InterruptRuns run_with_interrupts(std::string_view source, const c64sim::Script& script = {},
                                  const std::map<std::string, Bytes>& files = {},
                                  std::uint64_t max_cycles = 20'000'000);

// A PSID tune assembled with acme at $3000: init stores A in $C000 and clears the 16-bit call
// counter at $C001; play counts its calls there. Empty when acme is missing.
Bytes counting_tune();

// Raster line at a cycle of the test machine (63 cycles a line, 312 lines).
inline int raster_at(std::uint64_t cycle) {
    return static_cast<int>((cycle / 63) % 312);
}
inline constexpr std::uint64_t kFrame = 312 * 63;

}  // namespace orvane::test
