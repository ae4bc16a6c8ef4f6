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

namespace {

// Builds alternative I of Owner's node variant from a node held elsewhere. The variant's own copy
// and move constructors, and its in-place constructor, recurse through every alternative before
// I at compile time; emplace reaches it directly, which keeps this file's build small. These
// templates take the owner, not the variant, so their names stay short.
template <class Owner, std::size_t I>
typename Owner::Node make_alternative(const void* value, bool movable) {
    using T = std::variant_alternative_t<I, typename Owner::Node>;
    typename Owner::Node node;
    if (movable) {
        // the node was given as a non-const rvalue: moving from it is what was asked for
        node.template emplace<I>(std::move(*static_cast<T*>(const_cast<void*>(value))));
    } else {
        node.template emplace<I>(*static_cast<const T*>(value));
    }
    return node;
}

template <class Owner, std::size_t I>
bool equal_alternatives(const void* a, const void* b) {
    using T = std::variant_alternative_t<I, typename Owner::Node>;
    return *static_cast<const T*>(a) == *static_cast<const T*>(b);
}

// What the syntax tree does with a node of either owner, one entry per alternative: tables
// indexed by the variant's index instead of one visit per operation.
template <class Owner, class = std::make_index_sequence<std::variant_size_v<typename Owner::Node>>>
struct NodeOps;
template <class Owner, std::size_t... I>
struct NodeOps<Owner, std::index_sequence<I...>> {
    static constexpr
        typename Owner::Node (*make[])(const void*, bool) = {&make_alternative<Owner, I>...};
    static constexpr bool (*equal[])(const void*, const void*) = {&equal_alternatives<Owner, I>...};
    static constexpr std::string_view kind[] = {
        std::variant_alternative_t<I, typename Owner::Node>::kind...};
};

}  // namespace

namespace detail {

template <class Owner>
NodeHolder<Owner>::NodeHolder(NodeRef n)
    : node(NodeOps<Owner>::make[n.index](n.value, n.movable)) {}
template <class Owner>
NodeHolder<Owner>::NodeHolder(const NodeHolder& other)
    : NodeHolder(NodeRef{other.node.index(), other.held(), false}) {}
template <class Owner>
NodeHolder<Owner>::NodeHolder(NodeHolder&& other) noexcept
    : NodeHolder(NodeRef{other.node.index(), other.held(), true}) {}
// The variant's copy assignment builds a new node in place, which recurses as its constructors
// do; a copy moved in does not.
template <class Owner>
NodeHolder<Owner>& NodeHolder<Owner>::operator=(const NodeHolder& other) {
    if (this != &other) *this = NodeHolder(other);
    return *this;
}
template <class Owner>
NodeHolder<Owner>& NodeHolder<Owner>::operator=(NodeHolder&& other) noexcept = default;
template <class Owner>
NodeHolder<Owner>::~NodeHolder() = default;
template <class Owner>
bool NodeHolder<Owner>::operator==(const NodeHolder& other) const {
    return node.index() == other.node.index() &&
           NodeOps<Owner>::equal[node.index()](held(), other.held());
}
template <class Owner>
const void* NodeHolder<Owner>::held() const {
    return std::visit([](const auto& n) -> const void* { return &n; }, node);
}

template class NodeHolder<Expr>;
template class NodeHolder<Stmt>;

}  // namespace detail

std::string_view kind_name(const Expr& expr) {
    return NodeOps<Expr>::kind[expr.node.index()];
}
std::string_view kind_name(const Stmt& stmt) {
    return NodeOps<Stmt>::kind[stmt.node.index()];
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
    e.visit([&](const auto& n) { render_node(out, n); });
}
void render(std::string& out, const Stmt& s) {
    s.visit([&](const auto& n) { render_node(out, n); });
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
