#include "codegen/symbols.hpp"

namespace orvane::codegen {

std::optional<std::uint8_t> Symbols::var_addr(const std::string& name) const {
    const auto it = var_map.find(name);
    if (it == var_map.end()) return std::nullopt;
    return it->second;
}

VarType::Kind Symbols::var_kind(const std::string& name) const {
    const auto it = var_types.find(name);
    return it == var_types.end() ? VarType::Kind::Int : it->second.kind;
}

std::uint16_t Symbols::array_base(const std::string& name) const {
    const auto it = array_map.find(name);
    return it == array_map.end() ? kArrayAreaStart : it->second;
}

std::uint16_t Symbols::array_size(const std::string& name) const {
    const auto it = array_sizes.find(name);
    return it == array_sizes.end() ? 0 : it->second;
}

}  // namespace orvane::codegen
