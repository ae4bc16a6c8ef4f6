#include "codegen/placement.hpp"

namespace orvane::codegen {

std::string Placement::unique_data_name(std::string_view base) {
    const int n = ++data_names[std::string(base)];
    return n == 1 ? std::string(base) : std::string(base) + "_" + std::to_string(n);
}

}  // namespace orvane::codegen
