// The Orvane syntax tree: the whole hand-over from the parser to the code generator.
//
// Nodes have value semantics: every node owns its children, copies are deep, and two trees
// compare equal when they are structurally equal. Expressions and statements hold
// std::variant values; every visit over them (their visit()) is checked for exhaustiveness by the
// compiler.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace orvane {

// An owning, deep-copying pointer: how an expression holds its sub-expressions.
template <class T>
class Box {
  public:
    Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
    Box(const Box& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    T& operator*() { return *ptr_; }
    const T& operator*() const { return *ptr_; }
    T* operator->() { return ptr_.get(); }
    const T* operator->() const { return ptr_.get(); }
    bool operator==(const Box& other) const {
        if (!ptr_ || !other.ptr_) return ptr_ == other.ptr_;
        return *ptr_ == *other.ptr_;
    }

  private:
    std::unique_ptr<T> ptr_;
};

enum class BinOp : std::uint8_t {
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Eq,
    NotEq,
    Lt,
    Gt,
    LtEq,
    GtEq,
    And,
    Or,
    Xor,
    Shl,
    Shr
};
enum class FieldKind : std::uint8_t { Int, Word, Float };
enum class ColorTarget : std::uint8_t { Text, Border, Bg };
enum class ReuOp : std::uint8_t { Stash, Fetch, Swap };

// A variable type. StructArray carries the struct type's name; the others leave it empty.
struct VarType {
    enum class Kind : std::uint8_t { Int, Str, Float, Word, Array, WordArray, StructArray };
    Kind kind = Kind::Int;
    std::string struct_name;
    bool operator==(const VarType&) const = default;
};

std::string_view binop_name(BinOp op);
std::string_view field_kind_name(FieldKind kind);
std::string_view color_target_name(ColorTarget target);
std::string_view reu_op_name(ReuOp op);
std::string var_type_name(const VarType& type);

struct Expr;
struct Stmt;
using Name = std::string;
using Bytes = std::vector<std::uint8_t>;
using OptBytes = std::optional<Bytes>;
using Exprs = std::vector<Expr>;
using OptExpr = std::optional<Expr>;
using Body = std::vector<Stmt>;
using OptBody = std::optional<Body>;
using OptString = std::optional<std::string>;
using OptVarType = std::optional<VarType>;
using OptU16 = std::optional<std::uint16_t>;
using BgColors = std::array<std::uint8_t, 3>;
using Line = std::uint32_t;

// Node definitions. ORVANE_NODE(Name, (Type, field)...) declares an aggregate with those
// fields, its kind name, a field walk for the debug rendering and structural equality.
#define ORVANE_PP_APPLY(m, args) m args
#define ORVANE_PP_FE1(m, a) ORVANE_PP_APPLY(m, a)
#define ORVANE_PP_FE2(m, a, ...) ORVANE_PP_APPLY(m, a) ORVANE_PP_FE1(m, __VA_ARGS__)
#define ORVANE_PP_FE3(m, a, ...) ORVANE_PP_APPLY(m, a) ORVANE_PP_FE2(m, __VA_ARGS__)
#define ORVANE_PP_FE4(m, a, ...) ORVANE_PP_APPLY(m, a) ORVANE_PP_FE3(m, __VA_ARGS__)
#define ORVANE_PP_FE5(m, a, ...) ORVANE_PP_APPLY(m, a) ORVANE_PP_FE4(m, __VA_ARGS__)
#define ORVANE_PP_FE6(m, a, ...) ORVANE_PP_APPLY(m, a) ORVANE_PP_FE5(m, __VA_ARGS__)
#define ORVANE_PP_FE7(m, a, ...) ORVANE_PP_APPLY(m, a) ORVANE_PP_FE6(m, __VA_ARGS__)
#define ORVANE_PP_FE8(m, a, ...) ORVANE_PP_APPLY(m, a) ORVANE_PP_FE7(m, __VA_ARGS__)
#define ORVANE_PP_PICK(_1, _2, _3, _4, _5, _6, _7, _8, name, ...) name
#define ORVANE_PP_FOR_EACH(m, ...)                                                          \
    ORVANE_PP_PICK(__VA_ARGS__, ORVANE_PP_FE8, ORVANE_PP_FE7, ORVANE_PP_FE6, ORVANE_PP_FE5, \
                   ORVANE_PP_FE4, ORVANE_PP_FE3, ORVANE_PP_FE2, ORVANE_PP_FE1)              \
    (m, __VA_ARGS__)
#define ORVANE_FIELD_DECL(type, name) type name;
#define ORVANE_FIELD_VISIT(type, name) f(#name, name);
#define ORVANE_NODE(NAME, ...)                                  \
    struct NAME {                                               \
        ORVANE_PP_FOR_EACH(ORVANE_FIELD_DECL, __VA_ARGS__)      \
        static constexpr std::string_view kind = #NAME;         \
        template <class F>                                      \
        void each_field(F&& f) const {                          \
            ORVANE_PP_FOR_EACH(ORVANE_FIELD_VISIT, __VA_ARGS__) \
        }                                                       \
        bool operator==(const NAME&) const = default;           \
    };
#define ORVANE_NODE0(NAME)                              \
    struct NAME {                                       \
        static constexpr std::string_view kind = #NAME; \
        template <class F>                              \
        void each_field(F&&) const {}                   \
        bool operator==(const NAME&) const = default;   \
    };

namespace detail {
// The kinds a node of Owner (Expr or Stmt) can hold, as a std::variant; given below, after the
// kinds themselves.
template <class Owner>
struct NodeKinds;

// The position of T among the alternatives of a variant; their count when T is none of them.
template <class T, class... Ts>
constexpr std::size_t index_among(const std::variant<Ts...>*) {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    std::size_t i = 0;
    while (i < sizeof...(Ts) && !same[i]) ++i;
    return i;
}
template <class T, class Owner>
inline constexpr std::size_t kind_index =
    index_among<T>(static_cast<const typename NodeKinds<Owner>::type*>(nullptr));
template <class T, class Owner>
inline constexpr bool is_kind =
    kind_index<T, Owner> < std::variant_size_v<typename NodeKinds<Owner>::type>;

// The node a converting constructor gets: which alternative, where, and whether it may be moved
// from. The node variant is built out of line from it, so that a file which only builds nodes
// does not instantiate the variant's constructors for every kind.
struct NodeRef {
    std::size_t index;
    const void* value;
    bool movable;
};
// A converting constructor may move from a non-const rvalue only.
template <class T>
inline constexpr bool movable =
    !std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;

// One call of a visit: f on the node of kind T held at `node`. Its instantiations are named
// after the kind alone, not after the whole list of kinds as std::visit's are; with 116 kinds
// that list made every visiting file tens of megabytes of names.
template <class T, class R, class F>
R call_kind(F& f, const void* node) {
    return f(*static_cast<const T*>(node));
}
template <class T, class...>
struct FirstOf {
    using type = T;
};
template <class F, class... Ts>
decltype(auto) visit_kinds(F& f, std::size_t index, const void* node, const std::variant<Ts...>*) {
    using R = std::invoke_result_t<F&, const typename FirstOf<Ts...>::type&>;
    static_assert((std::is_same_v<R, std::invoke_result_t<F&, const Ts&>> && ...),
                  "a visit gives one type for every kind");
    static constexpr R (*const calls[])(F&, const void*) = {&call_kind<Ts, R, F>...};
    return calls[index](f, node);
}

// The room a node of any of the kinds takes, and the alignment it needs.
template <class... Ts>
constexpr std::size_t node_size(const std::variant<Ts...>*) {
    std::size_t size = 1;
    ((size = sizeof(Ts) > size ? sizeof(Ts) : size), ...);
    return size;
}
template <class... Ts>
constexpr std::size_t node_align(const std::variant<Ts...>*) {
    std::size_t align = 1;
    ((align = alignof(Ts) > align ? alignof(Ts) : align), ...);
    return align;
}

// What expressions and statements share: the node, one of the kinds listed in NodeKinds, and
// what is done with it. The node is held in place with the number of its kind, as a variant
// would hold it; copy, move, destruction and comparison go through tables with one entry per
// kind, compiled once, in syntax_tree.cpp, instead of in every file that holds a node. (The
// standard variant reaches its alternatives by recursion over the list of kinds, which with 116
// kinds made building, copying and comparing nodes the longest compile of the library.)
template <class Owner>
class NodeHolder {
  public:
    // The kinds, as a variant type: a list for compile-time checks, never an object.
    using Node = typename NodeKinds<Owner>::type;

    template <class T, class = std::enable_if_t<is_kind<std::remove_cvref_t<T>, Owner>>>
    NodeHolder(T&& n)  // NOLINT: implicit on purpose
        : NodeHolder(
              NodeRef{kind_index<std::remove_cvref_t<T>, Owner>, std::addressof(n), movable<T>}) {}
    NodeHolder(const NodeHolder& other);
    NodeHolder(NodeHolder&& other) noexcept;
    NodeHolder& operator=(const NodeHolder& other);
    NodeHolder& operator=(NodeHolder&& other) noexcept;
    ~NodeHolder();

    // The position of the held node's kind in the list of kinds.
    std::size_t index() const { return index_; }
    template <class T>
    bool is() const {
        static_assert(is_kind<T, Owner>, "not a kind of this node");
        return index_ == kind_index<T, Owner>;
    }
    template <class T>
    const T* as() const {
        return is<T>() ? reinterpret_cast<const T*>(storage_) : nullptr;
    }
    template <class T>
    T* as() {
        return is<T>() ? reinterpret_cast<T*>(storage_) : nullptr;
    }
    // Calls f with the held node, as std::visit does; every kind must be handled, and f gives
    // one type for all of them.
    template <class F>
    decltype(auto) visit(F&& f) const {
        return visit_kinds(f, index_, storage_, static_cast<const Node*>(nullptr));
    }
    // Structural equality (a statement's line is not compared).
    bool operator==(const NodeHolder& other) const;

  private:
    explicit NodeHolder(NodeRef n);

    static constexpr const Node* kinds = nullptr;
    alignas(node_align(kinds)) unsigned char storage_[node_size(kinds)];
    std::uint8_t index_;
};
}  // namespace detail

using BoxExpr = Box<Expr>;

// Expression kinds.
namespace ex {
ORVANE_NODE(Number, (std::int16_t, value))
ORVANE_NODE(StringLit, (std::string, value))
ORVANE_NODE(Var, (Name, name))
ORVANE_NODE(BinOp, (BoxExpr, lhs), (::orvane::BinOp, op), (BoxExpr, rhs))
ORVANE_NODE(Not, (BoxExpr, operand))
ORVANE_NODE0(Getch)
ORVANE_NODE0(Inkey)
ORVANE_NODE0(Waitkey)
ORVANE_NODE0(ReuPresent)
ORVANE_NODE0(Turbo)
ORVANE_NODE(Joy, (std::uint8_t, port))
ORVANE_NODE0(MouseX)
ORVANE_NODE0(MouseXHi)
ORVANE_NODE0(MouseY)
ORVANE_NODE0(MouseBtn)
ORVANE_NODE(Sin, (BoxExpr, arg))
ORVANE_NODE(Cos, (BoxExpr, arg))
ORVANE_NODE(HexFmt, (BoxExpr, arg))
ORVANE_NODE(BinFmt, (BoxExpr, arg))
ORVANE_NODE(DecFmt, (BoxExpr, value), (BoxExpr, width))
ORVANE_NODE(Peek, (BoxExpr, addr))
ORVANE_NODE0(Rnd)
ORVANE_NODE(RndN, (BoxExpr, n))
ORVANE_NODE(Abs, (BoxExpr, arg))
ORVANE_NODE(Min, (BoxExpr, first), (BoxExpr, second))
ORVANE_NODE(Max, (BoxExpr, first), (BoxExpr, second))
ORVANE_NODE(Clamp, (BoxExpr, value), (BoxExpr, low), (BoxExpr, high))
ORVANE_NODE(Sgn, (BoxExpr, arg))
ORVANE_NODE(ArrayGet, (Name, name), (BoxExpr, index))
ORVANE_NODE(StructGet, (Name, arr), (BoxExpr, idx), (std::uint16_t, field_offset),
            (FieldKind, field_kind), (std::uint16_t, elem_size))
ORVANE_NODE(ChrStr, (BoxExpr, arg))
ORVANE_NODE(StrN, (BoxExpr, arg))
ORVANE_NODE0(SpriteHit)
ORVANE_NODE0(SpriteBgHit)
ORVANE_NODE(SpriteX, (BoxExpr, sprite))
ORVANE_NODE(SpriteY, (BoxExpr, sprite))
ORVANE_NODE(BoxHit, (BoxExpr, left1), (BoxExpr, top1), (BoxExpr, right1), (BoxExpr, bottom1),
            (BoxExpr, left2), (BoxExpr, top2), (BoxExpr, right2), (BoxExpr, bottom2))
ORVANE_NODE(MapTile, (BoxExpr, x), (BoxExpr, y))
ORVANE_NODE(MapColor, (BoxExpr, x), (BoxExpr, y))
ORVANE_NODE(StrLen, (BoxExpr, arg))
ORVANE_NODE(Asc, (BoxExpr, arg))
ORVANE_NODE(Peek16, (BoxExpr, addr))
ORVANE_NODE(Spc, (BoxExpr, arg))
ORVANE_NODE(Tab, (BoxExpr, arg))
ORVANE_NODE(Val, (BoxExpr, arg))
ORVANE_NODE(FixedLit, (std::uint16_t, value))
ORVANE_NODE(FixedToInt, (BoxExpr, arg))
ORVANE_NODE(FnCall, (Name, name), (Exprs, args))
}  // namespace ex

namespace detail {
template <>
struct NodeKinds<Expr> {
    using type =
        std::variant<ex::Number, ex::StringLit, ex::Var, ex::BinOp, ex::Not, ex::Getch, ex::Inkey,
                     ex::Waitkey, ex::ReuPresent, ex::Turbo, ex::Joy, ex::MouseX, ex::MouseXHi,
                     ex::MouseY, ex::MouseBtn, ex::Sin, ex::Cos, ex::HexFmt, ex::BinFmt, ex::DecFmt,
                     ex::Peek, ex::Rnd, ex::RndN, ex::Abs, ex::Min, ex::Max, ex::Clamp, ex::Sgn,
                     ex::ArrayGet, ex::StructGet, ex::ChrStr, ex::StrN, ex::SpriteHit,
                     ex::SpriteBgHit, ex::SpriteX, ex::SpriteY, ex::BoxHit, ex::MapTile,
                     ex::MapColor, ex::StrLen, ex::Asc, ex::Peek16, ex::Spc, ex::Tab, ex::Val,
                     ex::FixedLit, ex::FixedToInt, ex::FnCall>;
};
}  // namespace detail

struct Expr : detail::NodeHolder<Expr> {
    using NodeHolder::NodeHolder;
    Expr() : NodeHolder(ex::Number{0}) {}
};

// Statement parts.
struct TypeField {
    Name name;
    VarType type;
    bool operator==(const TypeField&) const = default;
};
struct Param {
    Name name;
    OptVarType type;
    bool operator==(const Param&) const = default;
};
struct Case {
    Expr value;
    Body body;
    bool operator==(const Case&) const = default;
};
using TypeFields = std::vector<TypeField>;
using Params = std::vector<Param>;
using Cases = std::vector<Case>;

// Statement kinds.
namespace st {
ORVANE_NODE(KoalaLoad, (Bytes, bitmap), (Bytes, screen), (Bytes, colors),
            (std::uint8_t, background))
ORVANE_NODE0(KoalaShow)
ORVANE_NODE0(KoalaHide)
ORVANE_NODE(MapLoad, (std::uint8_t, width), (std::uint8_t, height), (std::uint8_t, flags),
            (BgColors, bg), (Bytes, chars), (OptBytes, colors))
ORVANE_NODE(MapDraw, (Expr, x), (Expr, y))
ORVANE_NODE(MapSet, (Expr, x), (Expr, y), (Expr, tile))
ORVANE_NODE(MapSetColor, (Expr, x), (Expr, y), (Expr, color))
ORVANE_NODE(VarDecl, (Name, name), (OptVarType, vtype), (Expr, expr))
ORVANE_NODE(Assign, (Name, name), (Expr, expr))
ORVANE_NODE(ArraySet, (Name, name), (Expr, index), (Expr, value))
ORVANE_NODE(TypeDef, (Name, name), (TypeFields, fields))
ORVANE_NODE(StructSet, (Name, arr), (Expr, idx), (std::uint16_t, field_offset),
            (FieldKind, field_kind), (std::uint16_t, elem_size), (Expr, expr))
ORVANE_NODE(Print, (Exprs, args), (bool, no_newline))
ORVANE_NODE(PrintAt, (Expr, col), (Expr, row), (Exprs, args))
ORVANE_NODE(If, (Expr, cond), (Body, then_body), (OptBody, else_body))
ORVANE_NODE(Loop, (std::uint8_t, count), (Body, body))
ORVANE_NODE(ForLoop, (Name, var), (Expr, from), (Expr, to), (OptExpr, step), (Body, body))
ORVANE_NODE(WhileLoop, (Expr, cond), (Body, body))
ORVANE_NODE0(Break)
ORVANE_NODE0(Continue)
ORVANE_NODE(Select, (Expr, expr), (Cases, cases), (OptBody, else_body))
ORVANE_NODE(Cls, (bool, fast))
ORVANE_NODE(Graphics, (bool, on), (bool, multi), (bool, block), (bool, dbuf))
ORVANE_NODE0(Flip)
ORVANE_NODE(Display, (bool, on))
ORVANE_NODE(Sys, (std::uint16_t, addr), (OptExpr, arg))
ORVANE_NODE0(WaitKey)
ORVANE_NODE0(WaitGetch)
ORVANE_NODE0(IrqExit)
ORVANE_NODE(SidVolume, (Expr, expr))
ORVANE_NODE0(SidStop)
ORVANE_NODE(AsmBytes, (Bytes, bytes))
ORVANE_NODE(IntToStr, (Name, var), (std::uint16_t, addr))
ORVANE_NODE(Color, (ColorTarget, target), (Expr, expr))
ORVANE_NODE(SubDef, (Name, name), (Params, params), (Body, body))
ORVANE_NODE(FnDef, (Name, name), (Params, params), (OptVarType, ret), (Body, body))
ORVANE_NODE(Call, (Name, name), (Exprs, args), (std::uint32_t, line))
ORVANE_NODE(Return, (OptExpr, value))
ORVANE_NODE(Const, (Name, name), (Expr, value))
ORVANE_NODE(Label, (Name, name))
ORVANE_NODE(Goto, (Name, name), (std::uint32_t, line))
ORVANE_NODE(Poke, (Expr, addr), (Expr, value))
ORVANE_NODE(Plot, (Expr, x), (Expr, y))
ORVANE_NODE(Plot4, (Expr, x), (Expr, y))
ORVANE_NODE(Plot4Erase, (Expr, x), (Expr, y))
ORVANE_NODE(Circle, (Expr, x), (Expr, y), (Expr, radius))
ORVANE_NODE(Circle4, (Expr, x), (Expr, y), (Expr, radius))
ORVANE_NODE(Line, (Expr, x1), (Expr, y1), (Expr, x2), (Expr, y2))
ORVANE_NODE(LineErase, (Expr, x1), (Expr, y1), (Expr, x2), (Expr, y2))
ORVANE_NODE(LineXor, (Expr, x1), (Expr, y1), (Expr, x2), (Expr, y2))
ORVANE_NODE0(Gcls)
ORVANE_NODE0(Bye)
ORVANE_NODE(Incbin, (std::string, path), (Bytes, data), (OptU16, address))
ORVANE_NODE(LoadSid, (std::uint16_t, load_addr), (std::uint16_t, init_addr),
            (std::uint16_t, play_addr), (Bytes, data))
ORVANE_NODE(Data, (Exprs, values))
ORVANE_NODE(Read, (Name, name))
ORVANE_NODE(Load, (std::string, filename), (OptExpr, addr))
ORVANE_NODE(Input, (OptString, prompt), (Name, var))
ORVANE_NODE(Fill, (Expr, addr), (Expr, len), (Expr, val))
ORVANE_NODE(Memcopy, (Expr, src), (Expr, dst), (Expr, len))
ORVANE_NODE(DrawMem, (Expr, src), (Expr, dst), (Expr, width), (Expr, height), (Expr, stride))
ORVANE_NODE(Irq, (Expr, handler), (OptExpr, line))
ORVANE_NODE(Save, (std::string, filename), (OptExpr, addr), (OptExpr, len))
ORVANE_NODE(Cursor, (Expr, x), (Expr, y))
ORVANE_NODE(RepeatLoop, (Body, body), (Expr, cond))
ORVANE_NODE(PlotErase, (Expr, x), (Expr, y))
ORVANE_NODE(PlotXor, (Expr, x), (Expr, y))
ORVANE_NODE(Paint, (Expr, x), (Expr, y))
ORVANE_NODE(Rect, (Expr, x1), (Expr, y1), (Expr, x2), (Expr, y2))
ORVANE_NODE(RectErase, (Expr, x1), (Expr, y1), (Expr, x2), (Expr, y2))
ORVANE_NODE(RectXor, (Expr, x1), (Expr, y1), (Expr, x2), (Expr, y2))
ORVANE_NODE(SpriteExpandX, (Expr, id), (bool, on))
ORVANE_NODE(SpriteExpandY, (Expr, id), (bool, on))
ORVANE_NODE(SpritePriority, (Expr, id), (bool, on))
ORVANE_NODE(Reu, (ReuOp, op), (Expr, c64_addr), (Expr, reu_bank), (Expr, reu_addr), (Expr, length))
ORVANE_NODE(Wait, (bool, raster_target), (Expr, value))
ORVANE_NODE(Delay, (Expr, expr))
ORVANE_NODE(Sound, (Expr, channel), (Expr, freq), (Expr, duration))
ORVANE_NODE(Sprite, (Expr, id), (Expr, x), (Expr, y), (OptExpr, data_addr))
ORVANE_NODE(SpriteOn, (Expr, id))
ORVANE_NODE(SpriteOff, (Expr, id))
ORVANE_NODE(SpriteColor, (Expr, id), (Expr, color))
ORVANE_NODE(SpriteMulticolor, (Expr, id), (bool, on))
ORVANE_NODE(SpriteDef, (std::uint8_t, id), (Bytes, bytes))
ORVANE_NODE(Poke16, (Expr, addr), (Expr, value))
ORVANE_NODE(Inc, (Name, name))
ORVANE_NODE(Dec, (Name, name))
ORVANE_NODE(Screen, (Expr, col), (Expr, row), (Expr, char_expr), (OptExpr, color_expr))
ORVANE_NODE(ColorScreen, (Expr, col), (Expr, row), (Expr, color))
ORVANE_NODE(Open, (Expr, channel), (Expr, device), (Expr, secondary), (OptString, filename))
ORVANE_NODE(Close, (Expr, channel))
ORVANE_NODE(PrintHash, (Expr, channel), (Exprs, args))
ORVANE_NODE(AsmSource, (std::string, text))
ORVANE_NODE(Nmi, (Expr, handler))
ORVANE_NODE0(NmiExit)
ORVANE_NODE(CiaTimer, (Expr, period), (Expr, handler))
ORVANE_NODE(ScrollX, (Expr, expr))
ORVANE_NODE(ScrollXMode, (Expr, value), (bool, wide))
ORVANE_NODE(ScrollY, (Expr, expr))
ORVANE_NODE(ScrollRowLeft, (Expr, row))
ORVANE_NODE(Speed, (Expr, expr))
ORVANE_NODE(Badlines, (bool, on))
ORVANE_NODE(FillScreen, (Expr, expr))
ORVANE_NODE(FillColor, (Expr, expr))
ORVANE_NODE(Gosub, (Name, name), (std::uint32_t, line))
ORVANE_NODE(SpriteFrame, (Expr, id), (Expr, addr), (OptExpr, frame))
ORVANE_NODE(Chardef, (std::uint8_t, id), (Bytes, bytes))
ORVANE_NODE(CharsetBase, (std::uint16_t, addr))
ORVANE_NODE(Mplot, (Expr, x), (Expr, y), (Expr, color))
ORVANE_NODE(MusicPlay, (Expr, expr))
ORVANE_NODE0(MusicStop)
ORVANE_NODE0(MusicPause)
ORVANE_NODE0(MusicResume)
ORVANE_NODE(OnErrGoto, (Name, name), (std::uint32_t, line))
ORVANE_NODE0(Lowercase)
ORVANE_NODE0(Uppercase)
}  // namespace st

namespace detail {
template <>
struct NodeKinds<Stmt> {
    using type = std::variant<
        st::KoalaLoad, st::KoalaShow, st::KoalaHide, st::MapLoad, st::MapDraw, st::MapSet,
        st::MapSetColor, st::VarDecl, st::Assign, st::ArraySet, st::TypeDef, st::StructSet,
        st::Print, st::PrintAt, st::If, st::Loop, st::ForLoop, st::WhileLoop, st::Break,
        st::Continue, st::Select, st::Cls, st::Graphics, st::Flip, st::Display, st::Sys,
        st::WaitKey, st::WaitGetch, st::IrqExit, st::SidVolume, st::SidStop, st::AsmBytes,
        st::IntToStr, st::Color, st::SubDef, st::FnDef, st::Call, st::Return, st::Const, st::Label,
        st::Goto, st::Poke, st::Plot, st::Plot4, st::Plot4Erase, st::Circle, st::Circle4, st::Line,
        st::LineErase, st::LineXor, st::Gcls, st::Bye, st::Incbin, st::LoadSid, st::Data, st::Read,
        st::Load, st::Input, st::Fill, st::Memcopy, st::DrawMem, st::Irq, st::Save, st::Cursor,
        st::RepeatLoop, st::PlotErase, st::PlotXor, st::Paint, st::Rect, st::RectErase, st::RectXor,
        st::SpriteExpandX, st::SpriteExpandY, st::SpritePriority, st::Reu, st::Wait, st::Delay,
        st::Sound, st::Sprite, st::SpriteOn, st::SpriteOff, st::SpriteColor, st::SpriteMulticolor,
        st::SpriteDef, st::Poke16, st::Inc, st::Dec, st::Screen, st::ColorScreen, st::Open,
        st::Close, st::PrintHash, st::AsmSource, st::Nmi, st::NmiExit, st::CiaTimer, st::ScrollX,
        st::ScrollXMode, st::ScrollY, st::ScrollRowLeft, st::Speed, st::Badlines, st::FillScreen,
        st::FillColor, st::Gosub, st::SpriteFrame, st::Chardef, st::CharsetBase, st::Mplot,
        st::MusicPlay, st::MusicStop, st::MusicPause, st::MusicResume, st::OnErrGoto, st::Lowercase,
        st::Uppercase>;
};
}  // namespace detail

struct Stmt : detail::NodeHolder<Stmt> {
    using NodeHolder::NodeHolder;
    // Source line of the statement's first token (1-based, in the file it stands in). Later
    // passes read it here instead of relying on the order of the statement-line list.
    Line line = 0;
    // The file the statement stands in: 0 the compiled file, then the included files in the
    // order they were first read. Copied and moved with the node, like the line; not compared.
    std::uint32_t file = 0;
};

static_assert(std::variant_size_v<Expr::Node> == 48);
static_assert(std::variant_size_v<Stmt::Node> == 116);

// The kind name of a node ("BinOp", "ForLoop").
std::string_view kind_name(const Expr& expr);
std::string_view kind_name(const Stmt& stmt);

// Debug rendering: the kind name, then the fields by name, recursively. For test output and
// debugging only; nothing the product shows depends on it.
std::string debug_string(const Expr& expr);
std::string debug_string(const Stmt& stmt);
std::string debug_string(const Body& body);

}  // namespace orvane
