// Byte expressions by kind: eval_expr is one visit over these groups, each in its own file.
// Every operator leaves the expression's value as one unsigned byte in A.
#pragma once

#include "codegen/c64.hpp"
#include "codegen/codegen.hpp"

namespace orvane::codegen {

// Numbers, variables, arithmetic, comparisons, the numeric functions and calls (expressions.cpp).
struct ValueExprs : Generating<Emitter, ZeroPage, Symbols, Placement> {
    using Generating::Generating;
    void operator()(const ex::Number& e) const;
    void operator()(const ex::FixedLit& e) const;
    void operator()(const ex::StringLit& e) const;
    void operator()(const ex::Var& e) const;
    void operator()(const ex::FixedToInt& e) const;
    void operator()(const ex::BinOp& e) const;
    void operator()(const ex::Not& e) const;
    template <OneOf<ex::Rnd, ex::RndN> T>
    void operator()(const T& e) const;
    void operator()(const ex::Abs& e) const;
    void operator()(const ex::Sgn& e) const;
    template <OneOf<ex::Min, ex::Max> T>
    void operator()(const T& e) const;
    void operator()(const ex::Clamp& e) const;
    template <OneOf<ex::Sin, ex::Cos> T>
    void operator()(const T& e) const;
    void operator()(const ex::FnCall& e) const;
};

// String functions and print formatters used as values (expr_text.cpp).
struct TextExprs : Generating<Emitter, ZeroPage, Symbols, Placement> {
    using Generating::Generating;
    void operator()(const ex::StrLen& e) const;
    void operator()(const ex::Asc& e) const;
    void operator()(const ex::Val& e) const;
    template <OneOf<ex::ChrStr, ex::HexFmt, ex::BinFmt, ex::Spc, ex::Tab> T>
    void operator()(const T& e) const;
    void operator()(const ex::DecFmt& e) const;
    void operator()(const ex::StrN& e) const;
};

// Memory reads: peek, arrays and structure fields (expr_memory.cpp).
struct MemoryExprs : Generating<Emitter, ZeroPage, Symbols> {
    using Generating::Generating;
    template <OneOf<ex::Peek, ex::Peek16> T>
    void operator()(const T& e) const;
    void operator()(const ex::ArrayGet& e) const;
    void operator()(const ex::StructGet& e) const;
};

// The machine: keyboard, joysticks, mouse, sprites' registers, expansions, maps
// (expr_machine.cpp).
struct MachineExprs : Generating<Emitter, ZeroPage, Placement> {
    using Generating::Generating;
    void operator()(const ex::Getch& e) const;
    void operator()(const ex::Inkey& e) const;
    void operator()(const ex::Waitkey& e) const;
    void operator()(const ex::Joy& e) const;
    template <OneOf<ex::MouseX, ex::MouseY, ex::MouseXHi> T>
    void operator()(const T& e) const;
    void operator()(const ex::MouseBtn& e) const;
    void operator()(const ex::Turbo& e) const;
    void operator()(const ex::ReuPresent& e) const;
    void operator()(const ex::SpriteHit& e) const;
    void operator()(const ex::SpriteBgHit& e) const;
    template <OneOf<ex::SpriteX, ex::SpriteY> T>
    void operator()(const T& e) const;
    void operator()(const ex::BoxHit& e) const;
    template <OneOf<ex::MapTile, ex::MapColor> T>
    void operator()(const T& e) const;
};

struct ExprKinds : ValueExprs, TextExprs, MemoryExprs, MachineExprs {
    explicit ExprKinds(Codegen& gen)
        : ValueExprs(gen), TextExprs(gen), MemoryExprs(gen), MachineExprs(gen) {}
    using ValueExprs::operator(), TextExprs::operator(), MemoryExprs::operator(),
        MachineExprs::operator();
};

}  // namespace orvane::codegen
