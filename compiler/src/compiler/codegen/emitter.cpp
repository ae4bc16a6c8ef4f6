#include "codegen/emitter.hpp"

#include "codegen/opcodes.hpp"
#include "messages.hpp"

namespace orvane::codegen {

void Emitter::emit16(std::uint16_t value) {
    code.push_back(static_cast<std::uint8_t>(value & 0xFF));
    code.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::size_t Emitter::ins16_fixup(std::uint8_t opcode) {
    code.push_back(opcode);
    const std::size_t at = code.size();
    emit16(0);
    return at;
}

void Emitter::patch_abs(std::size_t offset, std::uint16_t value) {
    code.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
    code.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

int Emitter::new_label() {
    label_pos_.push_back(-1);
    label_fixes_.emplace_back();
    return static_cast<int>(label_pos_.size() - 1);
}

void Emitter::bind(int label) {
    const auto index = static_cast<std::size_t>(label);
    label_pos_[index] = static_cast<long>(code.size());
    for (const Fix& fix : label_fixes_[index]) {
        if (fix.relative) {
            const long disp = static_cast<long>(code.size()) - static_cast<long>(fix.pos + 1);
            if (disp > 127) messages_.add_line_message(msg::kBranchOutOfRange);
            code[fix.pos] = static_cast<std::uint8_t>(disp & 0xFF);
        } else {
            patch_abs(fix.pos, here());
        }
    }
    label_fixes_[index].clear();
}

void Emitter::branch(std::uint8_t opcode, int label) {
    code.push_back(opcode);
    const std::size_t pos = code.size();
    code.push_back(0);
    const long target = label_pos_[static_cast<std::size_t>(label)];
    if (target < 0) {
        label_fixes_[static_cast<std::size_t>(label)].push_back({pos, true});
        return;
    }
    const long disp = target - static_cast<long>(pos + 1);
    if (disp < -128) messages_.add_line_message(msg::kBranchOutOfRange);
    code[pos] = static_cast<std::uint8_t>(disp & 0xFF);
}

void Emitter::jmp(int label) {
    jump(JMP, label);
}

void Emitter::jsr(int label) {
    jump(JSR, label);
}

bool Emitter::reaches_back(int label) const {
    const long target = label_pos_[static_cast<std::size_t>(label)];
    return target >= 0 && target - static_cast<long>(code.size() + 2) >= -128;
}

void Emitter::jump(std::uint8_t opcode, int label) {
    const std::size_t pos = ins16_fixup(opcode);
    const long target = label_pos_[static_cast<std::size_t>(label)];
    if (target < 0) {
        label_fixes_[static_cast<std::size_t>(label)].push_back({pos, false});
    } else {
        patch_abs(pos, static_cast<std::uint16_t>(origin + target));
    }
}

}  // namespace orvane::codegen
