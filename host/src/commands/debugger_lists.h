#pragma once
// RetroDebugger's command line and the two list files it reads: breakpoints
// ("break C000") and symbols ("al C:c000 .start").

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/records.h"

namespace quorvel {

// "-pass", "-prg", the program, the extra arguments, and "-autojmp" last.
std::vector<std::string> debuggerLaunchArgs(const std::string& prgPath,
                                            const std::vector<std::string>& extra, bool autoJmp);

// One "break XXXX" line per address (reduced to 16 bits), no final line feed.
std::string formatDebuggerBreakpoints(std::span<const std::uint32_t> addresses);

// A symbol name as the debugger's label list takes it: lower case by full
// Unicode case mapping, then every character that is not a Unicode letter,
// digit or "_" replaced by "_".
std::string debuggerSymbolName(std::string_view name);

// One "al C:<at least four lower-case digits> .<name>" line per symbol, the
// full address kept, no final line feed.
std::string formatDebuggerSymbols(std::span<const DebugSymbol> symbols);

}  // namespace quorvel
