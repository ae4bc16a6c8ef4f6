// The compiler's single entry: Orvane source text in, a loadable PRG image with its messages,
// memory map and listing out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct CompileOptions {
    // true: load at $0801 behind the BASIC line 10 SYS 2061, code from $080D;
    // false: the code itself begins at $0801.
    bool basic_start_line = true;
    // Switch the parser's explicit-typing rules on.
    bool explicit_types = false;
};

// The read-only summary of a compilation for the listing, the debugger texts and the page.
struct MemoryMap {
    std::uint16_t load_address = 0x080D;
    std::uint32_t code_size = 0;
};

struct CompileResult {
    std::vector<std::uint8_t> prg;    // two load-address bytes, then the program
    std::vector<std::string> errors;  // the lexer's, the parser's, then the code generator's
    MemoryMap map;
    std::string asm_text;             // the compiler listing
};

// Runs every phase even after errors; the caller decides from `errors` whether it succeeded.
// `path` is the source file's path; included and data files are read beside it.
CompileResult compile_with_path(std::string_view source, const CompileOptions& options,
                                const std::optional<std::string>& path);

}  // namespace orvane
