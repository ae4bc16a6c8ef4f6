// A walk over a statement tree, bodies included: for the checks and plans the compile driver
// and the statement families make before any code is generated.
#pragma once

#include <functional>

#include "orvane/syntax_tree.hpp"

namespace orvane::codegen {

// Calls f on each body a statement holds, in source order: the branches of IF and SELECT, the
// body of a loop or a definition. Visits every statement kind, so it is compiled once, in
// walk.cpp, not once per walk.
void each_body(const Stmt& stmt, const std::function<void(const Body&)>& f);

// Calls f on every statement of the tree, bodies included, in source order.
template <class F>
void walk(const Body& body, F&& f) {
    for (const Stmt& stmt : body) {
        f(stmt);
        each_body(stmt, [&](const Body& inner) { walk(inner, f); });
    }
}

}  // namespace orvane::codegen
