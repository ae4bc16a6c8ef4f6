/*
 * Gives the syntax tree its enumeration names, the lifetime and comparison of its nodes, and a
 * one-line text of a tree. A holder keeps a node as raw storage plus a one-byte index, and that
 * index picks the right function from tables generated out of the owner's list of node kinds. The
 * index and the node in the storage must therefore change together. The debug text recurses the
 * other way, by type: visit finds the concrete node, each_field hands over its fields, and each
 * field value is rendered by a branch chosen at compile time, which may lead back to another node.
 */
#include "orvane/syntax_tree.hpp"

#include <type_traits>

namespace orvane {

// The enumerator's value is the position in the table, so value 0 gives "Add". The names must stay
// in the order of BinOp, and a new operator needs its name here, or the lookup reads past the end.
// The lookups below follow the same rule.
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
// Only a structure array carries more than its kind's name: with struct_name "mob" the result is
// StructArray(mob).
std::string var_type_name(const VarType& type) {
    static constexpr std::string_view names[] = {"Int",   "Str",       "Float",      "Word",
                                                 "Array", "WordArray", "StructArray"};
    std::string out(names[static_cast<std::size_t>(type.kind)]);
    if (type.kind == VarType::Kind::StructArray) out += "(" + type.struct_name + ")";
    return out;
}

namespace {

// What the syntax tree does with a node of kind T: build one in place from a node held elsewhere,
// destroy one, compare two. One instantiation per kind, none of which names the others.
template <class T>
void build_kind(void* at, const void* value, bool movable) {
    if (movable) {
        // the node was given as a non-const rvalue: moving from it is what was asked for
        ::new (at) T(std::move(*static_cast<T*>(const_cast<void*>(value))));
    } else {
        ::new (at) T(*static_cast<const T*>(value));
    }
}
// The nodes are built with placement new, so they are ended by an explicit destructor call; the
// storage itself stays and can take another node.
template <class T>
void destroy_kind(void* at) noexcept {
    static_cast<T*>(at)->~T();
}
// Both pointers are cast to T unchecked, so the caller must have found the two kinds equal first.
template <class T>
bool equal_kinds(const void* a, const void* b) {
    return *static_cast<const T*>(a) == *static_cast<const T*>(b);
}

// The tables of those, indexed by the kind's position in the list.
template <class Kinds>
struct NodeOps;
// The variant serves only as a list of types here. Every table expands the same pack, so one index
// means the same kind in all four.
template <class... Ts>
struct NodeOps<std::variant<Ts...>> {
    static_assert(sizeof...(Ts) <= 256, "a node's kind is kept in one byte");
    static_assert((std::is_nothrow_move_constructible_v<Ts> && ...),
                  "a node moves without throwing, as the holder's move promises");
    static constexpr void (*build[])(void*, const void*, bool) = {&build_kind<Ts>...};
    static constexpr void (*destroy[])(void*) noexcept = {&destroy_kind<Ts>...};
    static constexpr bool (*equal[])(const void*, const void*) = {&equal_kinds<Ts>...};
    static constexpr std::string_view kind[] = {Ts::kind...};
};
template <class Owner>
using OpsOf = NodeOps<typename Owner::Node>;

}  // namespace

namespace detail {

// If a copying build throws, the holder was never constructed and its destructor does not run on
// the empty storage.
template <class Owner>
NodeHolder<Owner>::NodeHolder(NodeRef n) : index_(static_cast<std::uint8_t>(n.index)) {
    OpsOf<Owner>::build[n.index](storage_, n.value, n.movable);
}
template <class Owner>
NodeHolder<Owner>::NodeHolder(const NodeHolder& other)
    : NodeHolder(NodeRef{other.index_, other.storage_, false}) {}
// The source keeps its index and a moved-from node, which its own destructor still destroys.
template <class Owner>
NodeHolder<Owner>::NodeHolder(NodeHolder&& other) noexcept
    : NodeHolder(NodeRef{other.index_, other.storage_, true}) {}
// A copy is made before the held node goes, so that a copy that throws leaves this one whole.
template <class Owner>
NodeHolder<Owner>& NodeHolder<Owner>::operator=(const NodeHolder& other) {
    // The temporary is an rvalue, so this calls the move assignment below rather than itself.
    if (this != &other) *this = NodeHolder(other);
    return *this;
}
// The node given may be held inside this one (a node replaced by one of its own parts): it is
// moved out before the held node goes.
template <class Owner>
NodeHolder<Owner>& NodeHolder<Owner>::operator=(NodeHolder&& other) noexcept {
    if (this != &other) {
        NodeHolder taken(std::move(other));
        OpsOf<Owner>::destroy[index_](storage_);
        // The index changes between the two calls: destroy needs the old kind, build the new one.
        // Once the old node is gone a throwing build would leave nothing to destroy, which is why
        // node moves must be noexcept.
        index_ = taken.index_;
        OpsOf<Owner>::build[index_](storage_, taken.storage_, true);
    }
    return *this;
}
template <class Owner>
NodeHolder<Owner>::~NodeHolder() {
    OpsOf<Owner>::destroy[index_](storage_);
}
template <class Owner>
bool NodeHolder<Owner>::operator==(const NodeHolder& other) const {
    // The index test comes first and short-circuits, so equal_kinds never casts a node to a
    // foreign kind.
    return index_ == other.index_ && OpsOf<Owner>::equal[index_](storage_, other.storage_);
}

// The member templates are defined in this source file, so the owners other files link against are
// instantiated here.
template class NodeHolder<Expr>;
template class NodeHolder<Stmt>;

}  // namespace detail

std::string_view kind_name(const Expr& expr) {
    return OpsOf<Expr>::kind[expr.index()];
}
std::string_view kind_name(const Stmt& stmt) {
    return OpsOf<Stmt>::kind[stmt.index()];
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

// Declared ahead because render_value calls these for nested nodes while they reach render_value
// through render_node.
void render(std::string& out, const Expr& e);
void render(std::string& out, const Stmt& s);

template <class T>
void render_value(std::string& out, const T& v) {
    // bool is an integral type too, so it has to be tested before the integer branch or it would
    // print as 1 or 0.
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
        // The box is looked through, so a boxed operand prints just like an expression held
        // directly.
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
        // An absent value and an empty one stay distinct: None against Some([]).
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
        // The condition depends on T, so it fires only when this branch is instantiated, that is,
        // for a field type without a branch above.
        static_assert(!sizeof(T), "no rendering for this field type");
    }
}

// The first field opens the brace and later ones add a comma, giving "Kind { a: 1, b: 2 }"; a node
// without fields prints its bare kind, with no braces.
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
// A body takes the vector branch of render_value, so an empty one gives "[]".
std::string debug_string(const Body& body) {
    std::string out;
    render_value(out, body);
    return out;
}

}  // namespace orvane
