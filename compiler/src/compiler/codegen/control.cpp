// Control flow: labels, branches, loops, procedures, jumps and interrupts. Only labels are
// compiled yet; the other kinds say so (see ControlStatements).
#include "codegen/families.hpp"

namespace orvane::codegen {

void ControlStatements::operator()(const st::Label& s) const {
    g.label_map[s.name] = g.here();
}

}  // namespace orvane::codegen
