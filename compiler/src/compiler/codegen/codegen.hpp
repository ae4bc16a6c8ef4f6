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

#include "codegen/opcodes.hpp"
#include "messages.hpp"
#include "orvane/compile.hpp"
#include "orvane/syntax_tree.hpp"

namespace orvane::codegen {

using orvane::DataRegion;
using orvane::ListingSpan;
using orvane::ListingSymbol;

// Runtime routines that statements call through a JSR whose operand is patched at placement.
enum class Routine : std::uint8_t {
    Plot,
    PlotErase,
    PlotXor,
    Circle,
    Circle4,
    Line,
    LineErase,
    LineXor,
    Rect,
    RectErase,
    RectXor,
    Plot4,
    Plot4Erase,
    Paint,
    Mplot,
    Hex,
    Bin,
    StrN,
    Mouse,
    KoalaShow,
    Count
};

struct RefEntry {  // a forward reference to a SUB, FN or label
    std::size_t offset;
    std::string name;
    Line line;
};
struct SplitRefEntry {  // the same, with low and high byte written apart (handler vectors)
    std::size_t lo;
    std::size_t hi;
    std::string name;
    Line line;
};
struct IncbinEntry {
    std::uint16_t target;
    std::string name;
    Bytes data;
};
struct TuneRecord {
    Bytes data;
    std::uint16_t load;
    std::uint16_t init;
    std::uint16_t play;
};
struct KoalaData {
    Bytes bitmap, screen, colors;
    std::uint8_t background = 0;
};
// The map the map statements work on: the last `map load` compiled before them.
struct LoadedMap {
    std::uint16_t chars = 0;
    std::optional<std::uint16_t> colors;
    bool multicolor = false;
    std::uint8_t width = 1;
    BgColors bg{};
};
// The labels BREAK and CONTINUE jump to inside one open loop.
struct LoopFrame {
    int exit;
    int next;
};
struct ParamSlot {
    std::uint8_t zp;
    OptVarType type;
};

// The zero-page slots and tables of the runtime routines: the pre-scan reserves each only when
// the program uses its routine.
struct RoutineSlots {
    std::optional<std::uint8_t> plot_zp, draw_base_zp, screen_base_zp, circle_zp, circle4_zp,
        line_zp, rect_zp, data_zp, plot4_zp, paint_zp, mplot_zp, mouse_zp, strn_zp, strn_tmp_zp,
        word_return_zp, error_vector_zp;
    std::optional<std::uint16_t> sin_table_addr, paint_stack_addr;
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

// $73-$8A is BASIC's CHRGET routine, which BASIC runs again when the program returns to it.
inline constexpr std::uint8_t kTempBase = 0x50;
inline constexpr int kTempLimit = 0x73;
// A program with interrupt handlers splits the temporaries: the main program keeps $50-$61,
// the handlers and the SUBs they call take $62-$72, so an interrupt never changes a value the
// statement it interrupts still needs.
inline constexpr std::uint8_t kHandlerTempBase = 0x62;
inline constexpr std::uint16_t kArrayAreaStart = 0xC000;
inline constexpr std::uint16_t kArrayAreaEnd = 0xD000;  // the I/O area begins here

// The zero-page address n bytes past zp (the second byte of a word, the next temporary).
inline constexpr std::uint8_t zp_plus(std::uint8_t zp, int n) {
    return static_cast<std::uint8_t>(zp + n);
}

class Codegen {
  public:
    explicit Codegen(std::uint16_t load_address);

    void set_stmt_lines(std::vector<Line> lines) { stmt_lines_ = std::move(lines); }
    Bytes compile(const Body& program);
    std::vector<Message> messages() const;
    std::vector<std::string> errors() const { return to_texts(messages()); }
    MemoryMap memory_map() const;
    // The program passed $FFFF: it has neither image nor listing, only its message.
    bool too_large() const { return too_large_; }
    // Whether `bytes` more fit below $FFFF; data that does not is left out, and the end it
    // would have reached goes into the message.
    bool room_for(std::size_t bytes);

    // --- emitter -------------------------------------------------------------------------
    std::uint16_t here() const { return static_cast<std::uint16_t>(origin + code.size()); }
    void emit(std::uint8_t byte) { code.push_back(byte); }
    void emit16(std::uint16_t value);
    void ins(std::uint8_t opcode) { code.push_back(opcode); }
    void ins(std::uint8_t opcode, std::uint8_t operand) {
        code.push_back(opcode);
        code.push_back(operand);
    }
    void ins16(std::uint8_t opcode, std::uint16_t operand) {
        code.push_back(opcode);
        emit16(operand);
    }
    // Writes an absolute operand whose address is known only later; returns its offset.
    std::size_t ins16_fixup(std::uint8_t opcode);
    void patch_abs(std::size_t offset, std::uint16_t value);

    // Labels inside generated code: branches and jumps to them are patched when the label is
    // bound, and a branch that cannot reach its label becomes a message.
    int new_label();
    void bind(int label);
    void branch(std::uint8_t opcode, int label);
    void jmp(int label);
    void jsr(int label);  // a subroutine at a label of the same code

    // --- zero page and names ---------------------------------------------------------------
    std::optional<std::uint8_t> var_addr(const std::string& name) const;
    std::optional<std::uint8_t> alloc_var(const std::string& name);
    // n bytes from the next free zero-page slot, or none (with a message) when zero page is full.
    std::optional<std::uint8_t> alloc_zp(int n, std::string_view what);
    std::uint8_t temp(int n = 1);
    VarType::Kind var_kind(const std::string& name) const;

    void add_message(std::string text) { messages_.push_back({std::nullopt, std::move(text)}); }
    void add_message(Message message) { messages_.push_back(std::move(message)); }
    void add_line_message(std::string_view text) {
        messages_.push_back({current_line_, std::string(text)});
    }
    // "<statement> is not compiled yet" for a statement whose code is not written yet.
    void not_compiled_yet(const Stmt& stmt);
    Line current_line() const { return current_line_; }
    bool zp_full_reported() const { return zp_full_reported_; }

    // --- statements and expressions --------------------------------------------------------
    void gen_stmt(const Stmt& stmt);
    void gen_body(const Body& body);
    void eval_expr(const Expr& expr);
    // The same with the zero flag set from the value, for a branch on it (interrupts.cpp).
    void eval_expr_flags(const Expr& expr);
    void eval_expr_word(const Expr& expr, std::uint8_t lo, std::uint8_t hi);
    void eval_binop(const ex::BinOp& bin);
    void eval_compare(const ex::BinOp& bin);
    bool can_be_word_result(const Expr& expr) const;
    bool is_float_like(const Expr& expr) const;
    bool contains_fixed_lit(const Expr& expr) const;

    // --- words, fixed point and element addresses (word_expr.cpp, word_binop.cpp) -----------
    void emit_word_const(int value, std::uint8_t dlo, std::uint8_t dhi);
    // The 16-bit reads: word-array elements, word and float fields, peek16, word function
    // results and mouse_x; false (nothing appended) for every other expression.
    bool emit_word_read(const Expr& expr, std::uint8_t dlo, std::uint8_t dhi);
    bool eval_word_binop(const ex::BinOp& bin, std::uint8_t dlo, std::uint8_t dhi);
    void emit_mul16(const ex::BinOp& bin, std::uint8_t dlo, std::uint8_t dhi);
    void emit_divmod16(const ex::BinOp& bin, std::uint8_t dlo, std::uint8_t dhi);
    void emit_shift16(bool left, const Expr& count, std::uint8_t dlo, std::uint8_t dhi);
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
    // Whether a branch written next can reach the bound label behind it.
    bool reaches_back(int label) const;
    void emit_element_ptr(std::uint16_t base, std::uint16_t size, const Expr& index, int scale,
                          std::uint8_t p);
    void emit_struct_ptr(const std::string& arr, const Expr& idx, std::uint16_t off,
                         std::uint16_t size, std::uint8_t p);
    // Y and the returned pointer address character `index` of the string whose pointer is at
    // v: (v),Y for a byte index, a pointer of its own for an index that can be 256 or more.
    std::uint8_t emit_string_index(std::uint8_t v, const Expr& index);
    void gen_struct_set(const st::StructSet& s);
    std::uint16_t array_base(const std::string& name) const;
    std::uint16_t array_size(const std::string& name) const;
    // Every declared name's type, fixed before any code is generated.
    void fix_types(const Body& program);
    VarType declared_type(const st::VarDecl& s) const;
    Bytes collect_data_bytes(const Body& program);
    bool is_string_expr(const Expr& expr) const;
    void call_routine(Routine routine);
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
    void listing_data(std::size_t start, std::string_view name);
    // `base` the first time, then `base_2`, `base_3`...: data inside the code is named once.
    std::string unique_data_name(std::string_view base);

    // --- files, expansion memory, maps, Koala pictures and the mouse ----------------------
    // After a KERNAL call that reports an error in the carry: in a program with onerr goto,
    // goes to the label of the onerr last run (before any ran, the program goes on).
    void emit_kernal_error_check();
    // A 16-bit value into two REU registers ($DFxx).
    void emit_addr_to_reu_reg(const Expr& expr, std::uint16_t lo_reg, std::uint16_t hi_reg);
    // Returns the zero-page pointer that holds base + y * width + x at run time.
    std::uint8_t emit_map_pointer(std::uint16_t base, std::uint8_t width, const Expr& x,
                                  const Expr& y);
    void emit_add_u8_to_ptr(std::uint8_t q, std::uint8_t n);
    void emit_map_draw(const LoadedMap& map, const Expr& x, const Expr& y);
    void emit_koala_copy(std::uint16_t source, std::uint16_t destination, std::uint16_t length);
    void emit_koala_show_routine();
    void emit_mouse_read_helper();
    // Whether a mouse position read stands anywhere in the program.
    static bool has_mouse_read(const Body& body);

    // --- printing (print.cpp) and its routines (runtime/) ------------------------------
    void print_single_arg(const Expr& expr);
    void print_str_inline(std::string_view text);
    void print_str_via_ptr(std::uint8_t ptr);
    void print_newline();
    void print_decimal(std::uint8_t zp);
    void print_decimal_word(std::uint8_t zp);
    void print_fixed(std::uint8_t zp);
    void print_digit_loop(std::uint8_t value, std::uint8_t divisor, std::uint8_t leading);
    void store_digit(std::uint8_t value, std::uint8_t divisor, std::uint16_t dest);
    void emit_int_to_str(std::uint8_t zp, std::uint16_t dest);
    void emit_cls_fast();
    void emit_print_hex_routine();
    void emit_print_bin_routine();
    void emit_str_string_routine();
    // Appends a routine once when its call list is not empty, names it for the listing and
    // patches every recorded call with its address.
    void place_routine(Routine routine, void (Codegen::*body)());

    static bool expr_has_strn(const Expr& expr);
    static bool expr_has_mouse(const Expr& expr);
    static bool scanned_exprs_have(const Body& body, bool (*pred)(const Expr&));

    // --- state read by the memory map, the listing and the tests ---------------------------
    Bytes code;
    std::uint16_t origin;
    std::uint8_t next_zp = 0x02;
    std::uint8_t temp_counter = kTempBase;
    std::uint8_t temp_base = kTempBase;
    int temp_limit = kTempLimit;
    std::uint16_t next_array = kArrayAreaStart;
    std::uint16_t charset_base = 0x3800;

    std::unordered_map<std::string, std::uint8_t> var_map;
    std::unordered_map<std::string, VarType> var_types;
    std::unordered_map<std::string, std::uint16_t> sub_map;
    std::unordered_map<std::string, std::vector<ParamSlot>> params;
    std::unordered_map<std::string, VarType> fn_types;
    std::unordered_map<std::string, std::uint16_t> label_map;
    std::unordered_map<std::string, std::uint16_t> array_map;
    std::unordered_map<std::string, std::uint16_t> array_sizes;
    std::unordered_set<std::string> word_arrays;

    RoutineSlots slots;

    std::vector<RefEntry> call_refs, goto_refs, gosub_refs;
    std::vector<SplitRefEntry> onerr_refs, irq_refs, nmi_refs;
    std::optional<std::size_t> data_ptr_lo, data_ptr_hi;
    std::array<std::vector<std::size_t>, static_cast<std::size_t>(Routine::Count)> routine_calls;
    std::vector<std::size_t> sin_refs;
    std::vector<std::pair<std::size_t, std::size_t>> music_irq_refs;

    Bytes data_table;
    std::vector<IncbinEntry> incbins;
    std::optional<TuneRecord> tune;
    std::optional<KoalaData> koala;
    std::optional<LoadedMap> loaded_map;
    std::unordered_map<std::string, int> data_names;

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

    std::vector<ListingSpan> spans;
    std::vector<ListingSymbol> symbols;
    std::vector<DataRegion> regions;

  private:
    void jump(std::uint8_t opcode, int label);
    void gen_stmt_inner(const Stmt& stmt);
    void pre_scan(const Body& program);
    void place_routines();
    void check_graphics_layout(const Body& program, std::uint32_t end);
    void resolve_refs();
    void place_data();
    void emit_digit_out(std::uint8_t digit, std::uint8_t leading);
    void emit_spaces(int done);

    struct Fix {
        std::size_t pos;
        bool relative;
    };
    std::vector<long> label_pos_;
    std::vector<std::vector<Fix>> label_fixes_;

    std::vector<Line> stmt_lines_;
    Line current_line_ = 1;
    std::vector<Message> messages_;
    std::optional<std::string> program_message_;
    std::optional<std::uint32_t> overflow_end_;  // the end of data left out past $FFFF
    bool too_large_ = false;
    bool zp_full_reported_ = false;
    bool temps_reported_ = false;
};

std::uint8_t ascii_to_petscii(char32_t ch, bool lowercase);
std::string expr_listing(const Expr& expr);
std::string span_text(const Stmt& stmt);

}  // namespace orvane::codegen
