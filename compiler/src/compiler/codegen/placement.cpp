#include "codegen/placement.hpp"

#include "codegen/emitter.hpp"
#include "codegen/opcodes.hpp"

namespace orvane::codegen {

std::string Placement::unique_data_name(std::string_view base) {
    const int n = ++data_names[std::string(base)];
    return n == 1 ? std::string(base) : std::string(base) + "_" + std::to_string(n);
}

void Placement::call_routine(Emitter& em, Routine routine) {
    const std::size_t at = em.ins16_fixup(JSR);
    routine_calls[static_cast<std::size_t>(routine)].push_back(at);
}

void Placement::listing_data(const Emitter& em, std::size_t start, std::string_view name) {
    if (em.code.size() > start) regions.push_back({std::string(name), start, em.code.size()});
}

}  // namespace orvane::codegen
