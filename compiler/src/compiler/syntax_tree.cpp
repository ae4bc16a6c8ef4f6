#include "orvane/syntax_tree.hpp"

#include <type_traits>

namespace orvane {

std::string_view binop_name(BinOp op) {
    static constexpr std::string_view names[] = {"Add",   "Sub", "Mul", "Div",  "Mod",  "Eq",
                                                 "NotEq", "Lt",  "Gt",  "LtEq", "GtEq", "And",
                                                 "Or",    "Xor", "Shl", "Shr"};
    return names[static_cast<std::size_t>(op)];
}
std::string_view field_kind_name(FieldKind kind) {
    static constexpr std::string_view names[] = {"Int", "Word", "Float"};
    return names[static_cast<std::size_t>(kind)];
}
std::string_view color_target_name(ColorTarget target) {
    static constexpr std::string_view names[] = {"Text", "Border", "Bg"};
    return names[static_cast<std::size_t>(target)];
}
std::string_view reu_op_name(ReuOp op) {
    static constexpr std::string_view names[] = {"Stash", "Fetch", "Swap"};
    return names[static_cast<std::size_t>(op)];
}
std::string var_type_name(const VarType& type) {
    static constexpr std::string_view names[] = {"Int",   "Str",       "Float",      "Word",
                                                 "Array", "WordArray", "StructArray"};
    std::string out(names[static_cast<std::size_t>(type.kind)]);
    if (type.kind == VarType::Kind::StructArray) out += "(" + type.struct_name + ")";
    return out;
}

std::string_view kind_name(const Expr& expr) {
    return std::visit([](const auto& n) { return std::decay_t<decltype(n)>::kind; }, expr.node);
}
std::string_view kind_name(const Stmt& stmt) {
    return std::visit([](const auto& n) { return std::decay_t<decltype(n)>::kind; }, stmt.node);
}

namespace {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

void render(std::string& out, const Expr& e);
void render(std::string& out, const Stmt& s);

template <class T>
void render_value(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_integral_v<T>) {
        out += std::to_string(static_cast<long long>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        out += '"';
        out += v;
        out += '"';
    } else if constexpr (std::is_same_v<T, BinOp>) {
        out += binop_name(v);
    } else if constexpr (std::is_same_v<T, FieldKind>) {
        out += field_kind_name(v);
    } else if constexpr (std::is_same_v<T, ColorTarget>) {
        out += color_target_name(v);
    } else if constexpr (std::is_same_v<T, ReuOp>) {
        out += reu_op_name(v);
    } else if constexpr (std::is_same_v<T, VarType>) {
        out += var_type_name(v);
    } else if constexpr (std::is_same_v<T, Expr> || std::is_same_v<T, Stmt>) {
        render(out, v);
    } else if constexpr (std::is_same_v<T, BoxExpr>) {
        render(out, *v);
    } else if constexpr (std::is_same_v<T, TypeField>) {
        out += "(" + v.name + ", " + var_type_name(v.type) + ")";
    } else if constexpr (std::is_same_v<T, Param>) {
        out += "(" + v.name + ", ";
        render_value(out, v.type);
        out += ")";
    } else if constexpr (std::is_same_v<T, Case>) {
        out += "case ";
        render(out, v.value);
        out += ": ";
        render_value(out, v.body);
    } else if constexpr (std::is_same_v<T, BgColors>) {
        out += "[" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
               std::to_string(v[2]) + "]";
    } else if constexpr (IsOptional<T>::value) {
        if (!v) {
            out += "None";
        } else {
            out += "Some(";
            render_value(out, *v);
            out += ")";
        }
    } else if constexpr (IsVector<T>::value) {
        out += "[";
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += ", ";
            first = false;
            render_value(out, item);
        }
        out += "]";
    } else {
        static_assert(!sizeof(T), "no rendering for this field type");
    }
}

template <class Node>
void render_node(std::string& out, const Node& n) {
    out += Node::kind;
    bool any = false;
    n.each_field([&](std::string_view name, const auto& value) {
        out += any ? ", " : " { ";
        any = true;
        out += name;
        out += ": ";
        render_value(out, value);
    });
    if (any) out += " }";
}

void render(std::string& out, const Expr& e) {
    std::visit([&](const auto& n) { render_node(out, n); }, e.node);
}
void render(std::string& out, const Stmt& s) {
    std::visit([&](const auto& n) { render_node(out, n); }, s.node);
}

}  // namespace

std::string debug_string(const Expr& expr) {
    std::string out;
    render(out, expr);
    return out;
}
std::string debug_string(const Stmt& stmt) {
    std::string out;
    render(out, stmt);
    return out;
}
std::string debug_string(const Body& body) {
    std::string out;
    render_value(out, body);
    return out;
}

}  // namespace orvane
