#include "walk.hpp"

#include <type_traits>

namespace orvane::codegen {

void each_body(const Stmt& stmt, const std::function<void(const Body&)>& f) {
    stmt.visit([&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, st::If>) {
            f(s.then_body);
            if (s.else_body) f(*s.else_body);
        } else if constexpr (std::is_same_v<T, st::Select>) {
            for (const Case& c : s.cases) f(c.body);
            if (s.else_body) f(*s.else_body);
        } else if constexpr (requires { s.body; }) {
            f(s.body);
        }
    });
}

}  // namespace orvane::codegen
