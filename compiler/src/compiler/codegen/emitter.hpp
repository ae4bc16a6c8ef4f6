// The emitter: the code buffer of one compilation, its labels, and the fixups of the jumps and
// branches written before their labels were bound. It knows bytes and addresses only: what the
// bytes mean is the statement and expression generators' business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "codegen/line_messages.hpp"

namespace orvane::codegen {

class Emitter {
  public:
    Emitter(std::uint16_t load_address, LineMessages& messages)
        : origin(load_address), messages_(messages) {}

    std::uint16_t here() const { return static_cast<std::uint16_t>(origin + code.size()); }
    void emit(std::uint8_t byte) { code.push_back(byte); }
    void emit16(std::uint16_t value);
    void ins(std::uint8_t opcode) { code.push_back(opcode); }
    void ins(std::uint8_t opcode, std::uint8_t operand) {
        code.push_back(opcode);
        code.push_back(operand);
    }
    void ins16(std::uint8_t opcode, std::uint16_t operand) {
        code.push_back(opcode);
        emit16(operand);
    }
    // Writes an absolute operand whose address is known only later; returns its offset.
    std::size_t ins16_fixup(std::uint8_t opcode);
    void patch_abs(std::size_t offset, std::uint16_t value);

    // Labels inside generated code: branches and jumps to them are patched when the label is
    // bound, and a branch that cannot reach its label becomes a message.
    int new_label();
    void bind(int label);
    void branch(std::uint8_t opcode, int label);
    void jmp(int label);
    void jsr(int label);  // a subroutine at a label of the same code
    // Whether a branch written next can reach the bound label behind it.
    bool reaches_back(int label) const;

    std::vector<std::uint8_t> code;
    std::uint16_t origin;

  private:
    void jump(std::uint8_t opcode, int label);

    struct Fix {
        std::size_t pos;
        bool relative;
    };
    LineMessages& messages_;
    std::vector<long> label_pos_;
    std::vector<std::vector<Fix>> label_fixes_;
};

}  // namespace orvane::codegen
