// What a compilation hands to the world besides the program image: the reassemblable listing
// and the three debugger texts, all built from the memory map alone.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/compile.hpp"

namespace orvane::asm_listing {

// The listing of the generated code as KickAssembler source; `path` names the source file.
std::string generate(const MemoryMap& map, const std::optional<std::string>& path);

// A name as the listing writes it: ASCII letters and digits kept, every other character one
// "_", and "_" in front of a leading digit.
std::string symbol(std::string_view name);

}  // namespace orvane::asm_listing

namespace orvane::debug_output {

// Every name a debugger shows, by name: program start and end, variables, arrays,
// subroutines and labels (a later kind replaces an earlier one of the same cleaned name).
std::map<std::string, std::uint16_t> symbols(const MemoryMap& map);

// As the listing's cleaning, but "_" is kept and an empty name becomes "_".
std::string clean_name(std::string_view name);
std::string xml_escape(std::string_view text);

std::string sym(const MemoryMap& map);   // ".label name = $0801" lines
std::string vice(const MemoryMap& map);  // "al C:0801 .name" lines
// The debug-information XML; `file_name` is taken as UTF-8, broken sequences shown as U+FFFD.
std::string dbg(const MemoryMap& map, std::string_view file_name);

}  // namespace orvane::debug_output
