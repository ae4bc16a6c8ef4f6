#include "codegen/opcodes.hpp"

#include <array>

namespace orvane::codegen {

namespace {

std::array<OpInfo, 256> build_infos() {
    std::array<OpInfo, 256> infos{};
    for (const OpRow& row : kOpRows) infos[row.opcode] = OpInfo{row.mnemonic, row.mode};
    return infos;
}

}  // namespace

int operand_size(Mode mode) {
    switch (mode) {
        case Mode::Imp:
        case Mode::Acc:
            return 0;
        case Mode::Abs:
        case Mode::AbsX:
        case Mode::AbsY:
        case Mode::Ind:
            return 2;
        default:
            return 1;
    }
}

std::optional<std::uint8_t> opcode_of(std::string_view mnemonic, Mode mode) {
    for (const OpRow& row : kOpRows) {
        if (row.mnemonic == mnemonic && row.mode == mode) return row.opcode;
    }
    return std::nullopt;
}

const OpInfo& op_info(std::uint8_t opcode) {
    static const std::array<OpInfo, 256> infos = build_infos();
    return infos[opcode];
}

const std::string_view* mnemonics(std::size_t& count) {
    count = kOpMnemonics.size();
    return kOpMnemonics.data();
}

}  // namespace orvane::codegen
