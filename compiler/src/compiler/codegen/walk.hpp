// A walk over a statement tree, bodies included: for the checks and plans the compile driver
// and the statement families make before any code is generated.
#pragma once

#include <type_traits>

#include "orvane/syntax_tree.hpp"

namespace orvane::codegen {

// Calls f on every statement of the tree, bodies included, in source order.
template <class F>
void walk(const Body& body, F&& f) {
    for (const Stmt& stmt : body) {
        f(stmt);
        std::visit(
            [&](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, st::If>) {
                    walk(s.then_body, f);
                    if (s.else_body) walk(*s.else_body, f);
                } else if constexpr (std::is_same_v<T, st::Select>) {
                    for (const Case& c : s.cases) walk(c.body, f);
                    if (s.else_body) walk(*s.else_body, f);
                } else if constexpr (requires { s.body; }) {
                    walk(s.body, f);
                }
            },
            stmt.node);
    }
}

}  // namespace orvane::codegen
