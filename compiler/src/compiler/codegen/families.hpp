// Statement families: each statement kind is compiled by exactly one family, and the dispatch
// in statements.cpp is one visit over the families listed in StatementFamilies. A family is a
// set of call operators, one per statement kind it compiles; the kinds it knows but does not
// compile yet come from NotCompiledYet, which says so in a message.
//
// A new family: declare its struct here (the parts it uses as Family<...>, one operator per
// kind it compiles), define the operators in codegen/<family>.cpp (listed in ORVANE_SOURCES),
// and add the struct to StatementFamilies below.
#pragma once

#include <type_traits>

#include "codegen/codegen.hpp"

namespace orvane::codegen {

// A statement family: the parts it names, the generator and the statement being compiled.
template <class... Parts>
struct Family : Generating<Parts...> {
    Family(Codegen& gen, const Stmt& statement) : Generating<Parts...>(gen), stmt(statement) {}
    const Stmt& stmt;
};

// Statement kinds of a family whose code is not written yet: each gives "... is not compiled
// yet" instead of vanishing from the program without a word.
template <class... Kinds>
struct NotCompiledYet : Family<> {
    using Family::Family;
    // The trailing ellipsis keeps this template apart from a family's own constrained templates
    // of one parameter, which clang would otherwise let hide it.
    template <OneOf<Kinds...> T>
    void operator()(const T&, ...) const {
        g.not_compiled_yet(stmt);
    }
};

// Declarations, assignments, memory writes, placed data and inline machine code (variables.cpp
// for the variables, memory.cpp for the rest).
struct MemoryStatements : Family<Emitter, ZeroPage, Symbols, Placement> {
    using Family::Family;
    void operator()(const st::VarDecl& s) const;
    void operator()(const st::Assign& s) const;
    void operator()(const st::ArraySet& s) const;
    void operator()(const st::StructSet& s) const;
    void operator()(const st::Inc& s) const;
    void operator()(const st::Dec& s) const;
    void operator()(const st::Poke& s) const;
    void operator()(const st::Poke16& s) const;
    void operator()(const st::Fill& s) const;
    void operator()(const st::Memcopy& s) const;
    void operator()(const st::Read& s) const;
    // Bytes at the statement's place.
    void operator()(const st::AsmBytes& s) const;
    void operator()(const st::AsmSource& s) const;
    void operator()(const st::Incbin& s) const;
    // No code at the statement's place: the driver collects and places their data.
    void operator()(const st::Const&) const {}
    void operator()(const st::TypeDef&) const {}
    void operator()(const st::Data&) const {}
};

// Printing, the cursor, colours, the text screen and its scrolling (text.cpp), keyboard input
// (keyboard.cpp).
struct TextStatements : Family<Emitter, ZeroPage, Symbols, Placement> {
    using Family::Family;
    // Through the KERNAL: printing, the cursor, the screen clear, colours, the character case.
    void operator()(const st::Print& s) const;
    void operator()(const st::PrintAt& s) const;
    void operator()(const st::Cursor& s) const;
    void operator()(const st::Cls& s) const;
    void operator()(const st::Color& s) const;
    // (Plain overloads: a member template here would hide NotCompiledYet's for some
    // compilers.)
    void operator()(const st::Lowercase&) const;
    void operator()(const st::Uppercase&) const;
    // Straight into screen and colour memory.
    void operator()(const st::Screen& s) const;
    void operator()(const st::ColorScreen& s) const;
    void operator()(const st::FillScreen& s) const;
    void operator()(const st::FillColor& s) const;
    // Character shapes, numbers as text.
    void operator()(const st::Chardef& s) const;
    void operator()(const st::CharsetBase& s) const;
    void operator()(const st::IntToStr& s) const;
    // Fine scrolling through the VIC registers, coarse scrolling of a row.
    void operator()(const st::ScrollX& s) const;
    void operator()(const st::ScrollY& s) const;
    void operator()(const st::ScrollXMode& s) const;
    void operator()(const st::ScrollRowLeft& s) const;
    void operator()(const st::Input& s) const;
    void operator()(const st::WaitKey&) const;
    void operator()(const st::WaitGetch&) const;
};

// Branches, loops, procedures, jumps (control.cpp).
struct ControlStatements : Family<Emitter, ZeroPage, Symbols, Placement> {
    using Family::Family;
    void operator()(const st::Label& s) const;
    void operator()(const st::If& s) const;
    void operator()(const st::Loop& s) const;
    void operator()(const st::ForLoop& s) const;
    void operator()(const st::WhileLoop& s) const;
    void operator()(const st::RepeatLoop& s) const;
    void operator()(const st::Break&) const;
    void operator()(const st::Continue&) const;
    void operator()(const st::Select& s) const;
    void operator()(const st::SubDef& s) const;
    void operator()(const st::FnDef& s) const;
    void operator()(const st::Call& s) const;
    void operator()(const st::Return& s) const;
    void operator()(const st::Goto& s) const;
    void operator()(const st::Gosub& s) const;
    void operator()(const st::OnErrGoto& s) const;
    void operator()(const st::Bye&) const;
    void operator()(const st::Sys& s) const;
};

// Graphics modes, the display switch, the page flip, the bitmap clear and drawmem
// (graphics.cpp).
struct GraphicsStatements : Family<Emitter, ZeroPage, Placement> {
    using Family::Family;
    void operator()(const st::Graphics& s) const;
    void operator()(const st::Display& s) const;
    void operator()(const st::Flip&) const;
    void operator()(const st::Gcls&) const;
    void operator()(const st::DrawMem& s) const;
    // Pixels: each statement stores its arguments and calls its routine.
    void operator()(const st::Plot& s) const;
    void operator()(const st::PlotErase& s) const;
    void operator()(const st::PlotXor& s) const;
    void operator()(const st::Plot4& s) const;
    void operator()(const st::Plot4Erase& s) const;
    void operator()(const st::Mplot& s) const;
    // Shapes: the corners, centre or start into the routine's slot, and the call.
    void operator()(const st::Line& s) const;
    void operator()(const st::LineErase& s) const;
    void operator()(const st::LineXor& s) const;
    void operator()(const st::Rect& s) const;
    void operator()(const st::RectErase& s) const;
    void operator()(const st::RectXor& s) const;
    void operator()(const st::Circle& s) const;
    void operator()(const st::Circle4& s) const;
    void operator()(const st::Paint& s) const;
};

// Interrupt handlers, timers, raster waits and the turbo register (interrupts.cpp).
struct InterruptStatements : Family<Emitter, ZeroPage, Symbols, Placement> {
    using Family::Family;
    void operator()(const st::Irq& s) const;
    void operator()(const st::IrqExit&) const;
    void operator()(const st::Nmi& s) const;
    void operator()(const st::NmiExit&) const;
    void operator()(const st::CiaTimer& s) const;
    void operator()(const st::Speed& s) const;
    void operator()(const st::Badlines& s) const;
    void operator()(const st::Wait& s) const;
    void operator()(const st::Delay& s) const;
};

// The hardware sprites' registers and images (sprites.cpp).
struct SpriteStatements : Family<Emitter, ZeroPage, Symbols, Placement> {
    using Family::Family;
    void operator()(const st::Sprite& s) const;
    void operator()(const st::SpriteOn& s) const;
    void operator()(const st::SpriteOff& s) const;
    void operator()(const st::SpriteColor& s) const;
    void operator()(const st::SpriteMulticolor& s) const;
    void operator()(const st::SpriteExpandX& s) const;
    void operator()(const st::SpriteExpandY& s) const;
    void operator()(const st::SpritePriority& s) const;
    void operator()(const st::SpriteDef& s) const;
    void operator()(const st::SpriteFrame& s) const;
};

// Notes, the SID's volume and silence, and the tune played from an interrupt (sound.cpp). The
// tune of load sid is placed by the driver; the statement itself has no code.
struct SoundStatements : Family<Emitter, ZeroPage, Symbols, Placement> {
    using Family::Family;
    void operator()(const st::Sound& s) const;
    void operator()(const st::SidVolume& s) const;
    void operator()(const st::SidStop&) const;
    void operator()(const st::MusicPlay& s) const;
    void operator()(const st::MusicStop&) const;
    void operator()(const st::MusicPause&) const;
    void operator()(const st::MusicResume&) const;
    void operator()(const st::LoadSid&) const {}
};

// Files on drive 8 through the KERNAL (files.cpp).
struct FileStatements : Family<Emitter, ZeroPage, Symbols, Placement> {
    using Family::Family;
    void operator()(const st::Open& s) const;
    void operator()(const st::Close& s) const;
    void operator()(const st::PrintHash& s) const;
    void operator()(const st::Load& s) const;
    void operator()(const st::Save& s) const;
};

// Transfers to and from a RAM expansion unit (reu.cpp).
struct ExpansionMemoryStatements : Family<Emitter, ZeroPage, Symbols> {
    using Family::Family;
    void operator()(const st::Reu& s) const;
};

// Tile maps embedded in the program and shown on the text screen (maps.cpp).
struct MapStatements : Family<Emitter, ZeroPage, Placement> {
    using Family::Family;
    void operator()(const st::MapLoad& s) const;
    void operator()(const st::MapDraw& s) const;
    void operator()(const st::MapSet& s) const;
    void operator()(const st::MapSetColor& s) const;
};

// A Koala picture placed by the driver and shown by its routine (koala.cpp).
struct KoalaStatements : Family<Emitter, Placement> {
    using Family::Family;
    void operator()(const st::KoalaLoad& s) const;
    void operator()(const st::KoalaShow&) const;
    void operator()(const st::KoalaHide&) const;
};

// The visitor: every family's operators side by side.
template <class... Families>
struct FamilyVisitor : Families... {
    FamilyVisitor(Codegen& g, const Stmt& stmt) : Families(g, stmt)... {}
    using Families::operator()...;

    // Each statement kind is compiled by exactly one family.
    template <class Kind>
    static constexpr int families_of = (int{std::is_invocable_v<const Families&, const Kind&>} +
                                        ...);
    template <class Kind>
    static constexpr int families_count() {
        return (int{std::is_invocable_v<const Families&, const Kind&>} + ...);
    }
    template <class Node>
    struct EachKindOnce;
    template <class... Kinds>
    struct EachKindOnce<std::variant<Kinds...>> {
        static constexpr bool value = ((families_count<Kinds>() == 1) && ...);
    };
};

using StatementFamilies = FamilyVisitor<MemoryStatements,           // memory.cpp
                                        TextStatements,             // text.cpp
                                        ControlStatements,          // control.cpp
                                        InterruptStatements,        // interrupts.cpp
                                        GraphicsStatements,         // graphics.cpp
                                        SpriteStatements,           // sprites.cpp
                                        SoundStatements,            // sound.cpp
                                        FileStatements,             // files.cpp
                                        ExpansionMemoryStatements,  // reu.cpp
                                        MapStatements,              // maps.cpp
                                        KoalaStatements>;           // koala.cpp

static_assert(StatementFamilies::EachKindOnce<Stmt::Node>::value,
              "a statement kind belongs to no family or to more than one");

}  // namespace orvane::codegen
