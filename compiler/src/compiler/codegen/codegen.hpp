// The Orvane code generator: the whole state of one compilation and the operations the
// statement and expression generators share. Code is written straight into a byte buffer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codegen/emitter.hpp"
#include "codegen/opcodes.hpp"
#include "codegen/placement.hpp"
#include "codegen/symbols.hpp"
#include "codegen/zero_page.hpp"
#include "messages.hpp"
#include "orvane/compile.hpp"
#include "orvane/syntax_tree.hpp"

namespace orvane::codegen {

// The labels BREAK and CONTINUE jump to inside one open loop.
struct LoopFrame {
    int exit;
    int next;
};

// A message of the code generator names the source line it is about, if any (orvane::Message).

// A message with its "{}", "{:04X}" placeholders filled: numbers and texts alike.
template <class... Args>
std::string fmt(std::string_view pattern, const Args&... args) {
    auto arg = [](const auto& a) -> msg::Arg {
        if constexpr (std::is_integral_v<std::decay_t<decltype(a)>>) {
            return static_cast<std::int64_t>(a);
        } else {
            return std::string_view(a);
        }
    };
    return msg::format(pattern, {arg(args)...});
}

// T is one of Kinds: the statement and expression kinds a generator overload takes.
template <class T, class... Kinds>
concept OneOf = (std::is_same_v<T, Kinds> || ...);

template <class... Parts>
struct Generating;

// One compilation: the emitter, the zero page, the names and what is placed behind the code, and
// the generators of statements and expressions that share them. The four parts are its own: a
// generator family reaches only the parts it names (Generating below), a helper only the parts
// it is passed.
class Codegen : LineMessages {
  public:
    explicit Codegen(std::uint16_t load_address);

    void set_stmt_lines(std::vector<Line> lines) { stmt_lines_ = std::move(lines); }
    Bytes compile(const Body& program);
    std::vector<Message> messages() const;
    MemoryMap memory_map() const;
    // The program passed $FFFF: it has neither image nor listing, only its message.
    bool too_large() const { return too_large_; }
    // Whether `bytes` more fit below $FFFF; data that does not is left out, and the end it
    // would have reached goes into the message.
    bool room_for(std::size_t bytes);

    // --- zero page and names ---------------------------------------------------------------
    void add_message(std::string text) { messages_.push_back({std::nullopt, std::move(text)}); }
    void add_message(Message message) { messages_.push_back(std::move(message)); }
    void add_line_message(std::string_view text) final;
    // "<statement> is not compiled yet" for a statement whose code is not written yet.
    void not_compiled_yet(const Stmt& stmt);
    Line current_line() const { return current_line_; }

    // --- statements and expressions --------------------------------------------------------
    void gen_stmt(const Stmt& stmt);
    void gen_body(const Body& body);
    void eval_expr(const Expr& expr);
    // The same with the zero flag set from the value, for a branch on it (interrupts.cpp).
    void eval_expr_flags(const Expr& expr);
    // A: a screen or pixel coordinate taken as one byte. One that can be a word is read with 16
    // bits, and from 256 on it is off every screen: the code goes to `off` instead.
    void eval_coordinate(const Expr& expr, int off);
    void eval_expr_word(const Expr& expr, std::uint8_t lo, std::uint8_t hi);
    bool can_be_word_result(const Expr& expr) const;
    bool is_float_like(const Expr& expr) const;
    bool contains_fixed_lit(const Expr& expr) const;

    // --- words, fixed point and element addresses (word_expr.cpp, word_binop.cpp) -----------
    void emit_word_const(int value, std::uint8_t dlo, std::uint8_t dhi);
    // The 16-bit reads: word-array elements, word and float fields, peek16, word function
    // results and mouse_x; false (nothing appended) for every other expression.
    bool emit_word_read(const Expr& expr, std::uint8_t dlo, std::uint8_t dhi);
    bool eval_word_binop(const ex::BinOp& bin, std::uint8_t dlo, std::uint8_t dhi);
    bool gen_word_assign(std::uint8_t d, const Expr& expr);
    void emit_store_expr_u16(const Expr& expr, std::uint8_t z);
    void emit_store_expr_u8(const Expr& expr, std::uint8_t z);
    // A value of a variable's kind into its slot: words with 16 bits, an integer into a float
    // as n.0, a string as its pointer (variables.cpp).
    void store_typed(VarType::Kind kind, const Expr& expr, std::uint8_t slot);

    // --- calls of SUBs and FNs (control.cpp) ----------------------------------------------
    // Binds the arguments to the parameters and calls; the temporaries the caller still needs
    // are kept on the stack across the call, and a byte result in A survives their restoring.
    void emit_call(const std::string& name, const Exprs& args, Line line, bool result_in_a);
    // The restore of BASIC's error vector before the program leaves (final RTS, bye).
    void emit_error_vector_restore();
    // A message for every SUB or FN that can call itself: its parameters are fixed bytes.
    void check_recursion(const Body& program);
    void emit_element_ptr(std::uint16_t base, std::uint16_t size, const Expr& index, int scale,
                          std::uint8_t p);
    void emit_struct_ptr(const std::string& arr, const Expr& idx, std::uint16_t off,
                         std::uint16_t size, std::uint8_t p);
    // Y and the returned pointer address character `index` of the string whose pointer is at
    // v: (v),Y for a byte index, a pointer of its own for an index that can be 256 or more.
    std::uint8_t emit_string_index(std::uint8_t v, const Expr& index);
    // Every declared name's type, fixed before any code is generated.
    void fix_types(const Body& program);
    VarType declared_type(const st::VarDecl& s) const;
    Bytes collect_data_bytes(const Body& program);
    bool is_string_expr(const Expr& expr) const;
    // Interrupt handlers (interrupts.cpp): which SUBs run inside an interrupt, fixed before
    // any code is generated; the SUB and FN bodies, handlers first; the check that no SUB runs
    // both inside and outside a handler.
    void plan_handlers(const Body& program);
    void gen_proc_bodies(const Body& program);
    void check_handler_calls(const Body& program);
    // Into the handler's temporaries (and back) around a SUB or FN body.
    void enter_proc(const std::string& name);
    void leave_proc();
    // The tune's interrupt routine, once, behind the program when a MUSIC PLAY names it
    // (sound.cpp).
    void place_music_irq();

    // --- files, expansion memory, maps, Koala pictures and the mouse ----------------------
    // Returns the zero-page pointer that holds base + y * width + x at run time.
    std::uint8_t emit_map_pointer(std::uint16_t base, std::uint8_t width, const Expr& x,
                                  const Expr& y);

    // --- printing (print.cpp) and its routines (runtime/) ------------------------------
    void print_single_arg(const Expr& expr);
    void print_str_inline(std::string_view text);
    void print_newline();
    void emit_int_to_str(std::uint8_t value, std::uint16_t dest);
    void emit_cls_fast();

    // --- the generator's own state -----------------------------------------------------------
    // Open loops, innermost last; the return type of the FN being generated; the SUB or FN
    // being generated, the calls each makes and the lines they are defined on.
    std::vector<LoopFrame> loops;
    std::optional<VarType> current_fn_ret;
    std::optional<std::string> current_proc;
    std::unordered_map<std::string, std::vector<std::string>> proc_calls;
    std::unordered_map<std::string, Line> proc_lines;
    // SUBs named as interrupt handlers and every SUB or FN they call; the NMI handlers among
    // them; the SUBs and FNs called from the main program or from a SUB outside a handler.
    std::unordered_set<std::string> handler_procs, nmi_procs, called_outside_handlers;

    bool lowercase = false;
    bool block_mode = false;
    bool rnd_seeded = false;

  private:
    // The variable's slot, taken from the zero page the first time: reached through a family
    // that holds the zero page (Generating::alloc_var).
    std::optional<std::uint8_t> alloc_var(const std::string& name);

    template <class... Parts>
    friend struct Generating;
    // The part a family is given when it names it.
    template <class Part>
    Part& part() {
        if constexpr (std::is_same_v<Part, Emitter>)
            return em;
        else if constexpr (std::is_same_v<Part, ZeroPage>)
            return zp;
        else if constexpr (std::is_same_v<Part, Symbols>)
            return names;
        else
            return placed;
    }

    void gen_stmt_inner(const Stmt& stmt);
    void pre_scan(const Body& program);
    void place_routines();
    void check_graphics_layout(const Body& program, std::uint32_t end);
    void resolve_refs();
    void place_data();

    Emitter em;
    ZeroPage zp;
    Symbols names;
    Placement placed;

    std::vector<Line> stmt_lines_;
    Line current_line_ = 1;
    std::vector<Message> messages_;
    std::optional<std::string> program_message_;
    std::optional<std::uint32_t> overflow_end_;  // the end of data left out past $FFFF
    bool too_large_ = false;
};

// A generator family's hold on one part of the compilation, under the name its code uses.
template <class Part>
struct Holds;
template <>
struct Holds<Emitter> {
    Emitter& em;
};
template <>
struct Holds<ZeroPage> {
    ZeroPage& zp;
};
template <>
struct Holds<Symbols> {
    Symbols& names;
};
template <>
struct Holds<Placement> {
    Placement& placed;
};

// What a family of statement or expression generators works with: the generator, for
// expressions, calls and messages, and the parts it names, no other: one that takes no zero
// page is not handed the zero-page allocator.
template <class... Parts>
struct Generating : Holds<Parts>... {
    explicit Generating(Codegen& gen) : Holds<Parts>{gen.part<Parts>()}..., g(gen) {}
    // A variable's slot, taken from the zero page the first time: only a family holding the
    // zero page allocates one.
    std::optional<std::uint8_t> alloc_var(const std::string& name) const
        requires(std::is_same_v<Parts, ZeroPage> || ...) {
        return g.alloc_var(name);
    }
    Codegen& g;
};

std::uint8_t ascii_to_petscii(char32_t ch, bool lowercase);
std::string expr_listing(const Expr& expr);
std::string span_text(const Stmt& stmt);

}  // namespace orvane::codegen
