// The names of one compilation: variables and their zero-page slots, the types fixed before any
// code is generated, SUBs, FNs and their parameters, labels, and the arrays in the array area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "orvane/syntax_tree.hpp"

namespace orvane::codegen {

inline constexpr std::uint16_t kArrayAreaStart = 0xC000;
inline constexpr std::uint16_t kArrayAreaEnd = 0xD000;  // the I/O area begins here

struct ParamSlot {
    std::uint8_t zp;
    OptVarType type;
};

class Symbols {
  public:
    std::optional<std::uint8_t> var_addr(const std::string& name) const;
    VarType::Kind var_kind(const std::string& name) const;
    // The address and size of an array; a name not declared as one gives the area's start, 0.
    std::uint16_t array_base(const std::string& name) const;
    std::uint16_t array_size(const std::string& name) const;

    std::unordered_map<std::string, std::uint8_t> var_map;
    std::unordered_map<std::string, VarType> var_types;
    std::unordered_map<std::string, std::uint16_t> sub_map;
    std::unordered_map<std::string, std::vector<ParamSlot>> params;
    std::unordered_map<std::string, VarType> fn_types;
    std::unordered_map<std::string, std::uint16_t> label_map;
    std::unordered_map<std::string, std::uint16_t> array_map;
    std::unordered_map<std::string, std::uint16_t> array_sizes;
    std::unordered_set<std::string> word_arrays;
    std::uint16_t next_array = kArrayAreaStart;
};

}  // namespace orvane::codegen
