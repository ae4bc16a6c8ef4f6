// The inline assembler of asm { ... } blocks: two passes over the documented 6502 set with
// block-local labels, #< and #>, * for the current address and raw byte lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codegen/opcodes.hpp"
#include "orvane/message.hpp"

namespace orvane::codegen {

// The block's bytes at `base`. Faults (unknown instructions, operands an instruction does not
// take, undefined labels, branches out of reach, unreadable data bytes) are appended to
// `messages` with their source lines, `first_line` the source line of the block's first line;
// the bytes keep their fixed substitutes so that the layout never shifts.
std::vector<std::uint8_t> assemble_inline(std::string_view source, std::uint16_t base,
                                          std::uint32_t first_line, std::vector<Message>& messages);

// A number as the assembler reads it: $hex, %binary or decimal, with whether it was written
// wide (forcing absolute addressing).
std::optional<std::pair<std::uint32_t, bool>> asm_parse_num(std::string_view text);

// The opcode of an upper-case mnemonic in a mode; implied also gives the accumulator shifts.
std::optional<std::uint8_t> asm_opcode(std::string_view mnemonic, Mode mode);

bool asm_is_branch(std::string_view mnemonic);

// One opcode byte read back for the listing: the upper-case mnemonic, the short name of its
// mode ("imp", "acc", "imm", "zp", "zpx", "zpy", "izx", "izy", "rel", "abs", "abx", "aby",
// "ind") and the instruction's size; none for an undocumented opcode.
struct ListingOp {
    std::string_view mnemonic;
    std::string_view mode_name;
    Mode mode;
    int size;
};
std::optional<ListingOp> listing_opcode(std::uint8_t byte);

}  // namespace orvane::codegen
