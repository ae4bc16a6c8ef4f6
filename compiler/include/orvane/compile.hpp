// The compiler's single entry: Orvane source text in, a loadable PRG image with its messages,
// memory map and listing out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/message.hpp"

namespace orvane {

struct CompileOptions {
    // true: load at $0801 behind the BASIC line 10 SYS 2061, code from $080D;
    // false: the code itself begins at $0801.
    bool basic_start_line = true;
    // Switch the parser's explicit-typing rules on.
    bool explicit_types = false;
};

// Listing metadata recorded while generating; offsets count from the first code byte.
struct ListingSpan {  // the code of one statement
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;  // exclusive
    std::uint32_t line = 1;
    std::uint32_t file = 0;  // 0 the compiled file, else the included file `file` of the map
};
struct ListingSymbol {  // a runtime routine's first byte
    std::string name;
    std::size_t offset = 0;
};
struct DataRegion {  // data inside the code: tables, pictures, tunes, included files, padding
    std::string name;
    std::size_t start = 0;
    std::size_t end = 0;  // exclusive
};

struct VarEntry {
    std::string name;
    std::string type;  // "int", "word", "float", "string", "array", "word_array"
    std::uint8_t address = 0;
};
struct SubEntry {
    std::string name;
    std::uint16_t address = 0;
};
struct LabelEntry {
    std::string name;
    std::uint16_t address = 0;
};
struct ArrayEntry {
    std::string name;
    std::uint16_t address = 0;
    std::uint16_t size = 0;
};

// The read-only summary of a compilation for the listing, the debugger texts and the page.
struct MemoryMap {
    std::vector<VarEntry> variables;    // by zero-page address
    std::vector<SubEntry> subroutines;  // by address
    std::vector<LabelEntry> labels;     // by address
    std::vector<ArrayEntry> arrays;     // by address
    std::vector<std::uint8_t> code;
    std::vector<ListingSpan> spans;
    std::vector<ListingSymbol> symbols;
    std::vector<DataRegion> data_regions;
    std::vector<std::string> included_files;  // the files spans name from 1 on
    std::size_t code_size = 0;
    std::optional<std::uint16_t> sin_table;
    std::optional<std::uint8_t> plot_zp, line_zp, rect_zp, data_zp;
    std::uint16_t load_address = 0x080D;
};

struct CompileResult {
    std::vector<std::uint8_t> prg;  // two load-address bytes, then the program
    std::vector<Message> messages;  // the lexer's, the parser's, then the code generator's
    MemoryMap map;
    std::string asm_text;  // the compiler listing
};

// Runs every phase even after errors; the caller decides from `messages` whether it succeeded.
// `path` is the source file's path; included and data files are read beside it.
CompileResult compile_with_path(std::string_view source, const CompileOptions& options,
                                const std::optional<std::string>& path);

}  // namespace orvane
