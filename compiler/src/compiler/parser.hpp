// Orvane parser: tokens in, statement list, statement lines and messages out.
//
// The routines are split over files by family: parser_frame.cpp (state, statement loop,
// includes, pre-scan), parser_expr.cpp (expressions and constant folding), parser_stmt.cpp
// (dispatch, assignments, declarations), parser_control.cpp (blocks, jumps, procedures),
// parser_screen.cpp (screen, graphics, sprites, sound), parser_memory.cpp (files, data,
// memory, interrupts, expansion memory), parser_asm.cpp (inline assembly) and
// data_files.cpp (files read while parsing).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "messages.hpp"
#include "orvane/file_access.hpp"
#include "orvane/message.hpp"
#include "orvane/syntax_tree.hpp"
#include "orvane/token.hpp"

namespace orvane {

// The name of a token in messages ("'+'", "<newline>", "'while'").
std::string token_label(const Token& token);

// Folds constant sub-expressions of `expr` (16-bit wrapping arithmetic; comparisons,
// division by zero and fixed-point values stay as they are).
Expr fold_const_expr(Expr expr);

// A number node of `v`, wrapped to 16 bits as the program stores it.
inline Expr number_node(std::int64_t v) {
    return ex::Number{static_cast<std::int16_t>(static_cast<std::uint16_t>(v))};
}

// Limits that keep any input, however hostile, from exhausting the stack.
inline constexpr int kMaxExprDepth = 100;      // nested parentheses, arguments, prefix operators
inline constexpr int kMaxExprParts = 2000;     // operators and operands in one expression
inline constexpr int kMaxBlockDepth = 100;     // blocks inside blocks
inline constexpr int kMaxIncludeDepth = 16;    // includes inside includes
inline constexpr int kMaxIncludedFiles = 256;  // included files in one program

class Parser {
  public:
    explicit Parser(std::vector<Token> tokens);
    static Parser new_with_base(std::vector<Token> tokens, std::filesystem::path base_dir);
    static Parser new_with_consts_and_base(std::vector<Token> tokens,
                                           std::map<std::string, std::int16_t> consts,
                                           std::optional<std::filesystem::path> base_dir);

    // Where files are read from (the disk when never set), and the path of the file being
    // parsed, which an include of that same file is recognised by.
    void set_file_access(const FileAccess* files) { files_ = files; }
    void set_source_path(const std::filesystem::path& path);
    void set_explicit(bool on) { explicit_ = on; }

    Body parse();

    // The files the parse included, in the order first read: file 1, 2, ... of the statements.
    std::vector<std::string> included_files() const {
        return includes_ ? includes_->sources : std::vector<std::string>{};
    }

    // State read by callers and tests.
    std::vector<Message> errors;
    std::vector<Line> stmt_lines;
    std::map<std::string, std::int16_t> consts;
    std::set<std::string> declared;
    std::map<std::string, std::vector<std::uint16_t>> array_dims;
    std::map<std::string, TypeFields> types;
    std::map<std::string, std::string> struct_arrays;

    // Expressions (parser_expr.cpp).
    Expr parse_expr();
    Exprs parse_index_exprs();
    Expr fold_flat_index(const std::string& name, Exprs indexes);
    struct StructField {
        std::uint16_t offset;
        FieldKind kind;
        std::uint16_t elem_size;
    };
    std::optional<StructField> resolve_struct_field(const std::string& array,
                                                    const std::string& field) const;

    // Statements.
    std::optional<Stmt> parse_stmt_inner();

    Line line() const { return line_; }
    const Token& current() const { return pos_ < tokens_.size() ? tokens_[pos_] : eof_; }

  private:
    struct IncludeContext {
        std::vector<std::string> stack;    // files being included, outermost first
        std::vector<std::string> sources;  // every file included, in the order first read
        int files = 0;                     // files included so far
        int prescanned = 0;                // files read by the declaration pre-scan
    };
    static constexpr int kMaxPrescannedFiles = 4096;

    // Frame (parser_frame.cpp).
    const Token& advance();
    bool at(TokenKind kind) const { return current().kind == kind; }
    const Token& peek_at(std::size_t ahead) const {
        return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : eof_;
    }
    bool accept(TokenKind kind);
    bool at_ident(std::string_view text) const {
        return at(TokenKind::Ident) && current().text == text;
    }
    void skip_newlines();
    void expect_newline();
    void skip_to_line_end();
    std::nullopt_t reject_stmt(std::string_view message);
    bool is_declared(const std::string& name) const;
    // A message that names no line, and one that names `line`.
    void add(std::string message) { errors.push_back({std::nullopt, std::move(message)}); }
    void add(Line line, std::string message) { errors.push_back({line, std::move(message)}); }
    void check_declared(const std::string& name);
    // A body closed by "end"; a block still open at the end of the file is reported at the line
    // that opened it (`opened`, `keyword`).
    Body parse_body(Line opened, std::string_view keyword);
    void check_closed(Line opened, std::string_view keyword, std::string_view closer);
    // Nothing more on the line: a newline, ':' or the end of the file.
    bool at_line_end() const;
    // Statements until one of `stops` (or Eof), keeping stmt_lines parallel; nothing consumed
    // after the last statement.
    Body parse_statements_until(std::initializer_list<TokenKind> stops);
    // One statement appended to `out`, its line to stmt_lines (taken out again when the
    // statement yields nothing).
    void parse_into(Body& out);
    Body handle_include();
    void prescan();
    void prescan_include(const std::filesystem::path& path);
    std::filesystem::path resolve(const std::string& name) const;
    const FileAccess& files() const;
    IncludeContext& include_context();

    // Expressions (parser_expr.cpp).
    Expr parse_and();
    Expr parse_shift();
    Expr parse_unary();
    Expr parse_additive();
    Expr parse_multiplicative();
    Expr parse_primary();
    Expr parse_ident_primary(std::string name);
    Expr parse_builtin(TokenKind kind);
    bool expr_budget_spent();
    bool open_paren();
    void close_paren();

    // Statement families.
    std::optional<Stmt> parse_ident_stmt();
    std::optional<Stmt> parse_var();
    // A keyword where a declaration names what it declares: the message is said once, and the
    // lines that then use the word as that name are not told again. False for a plain name.
    bool refuse_word_as_name(Line line, std::string_view message);
    std::optional<Stmt> parse_const();
    std::optional<Stmt> parse_type();
    std::optional<Stmt> parse_inc_dec(bool inc);
    struct ArrayDims {
        std::vector<std::uint16_t> dims;
        std::uint16_t product;
    };
    ArrayDims parse_array_dims();
    std::optional<Stmt> unexpected();

    std::optional<Stmt> parse_if();
    std::optional<Stmt> parse_while();
    std::optional<Stmt> parse_repeat();
    std::optional<Stmt> parse_loop();
    std::optional<Stmt> parse_times();
    std::optional<Stmt> parse_for();
    std::optional<Stmt> parse_select();
    std::optional<Stmt> parse_jump(TokenKind kind);
    std::optional<Stmt> parse_return();
    std::optional<Stmt> parse_call_stmt();
    std::optional<Stmt> parse_call_args(std::string name, Line line);
    std::optional<Stmt> parse_proc(bool is_fn);
    Params parse_param_list();
    Body parse_for_body(Line opened);
    // start, "to" end, "step"; no body. `keyword` names the statement in messages.
    st::ForLoop parse_for_range(std::string_view keyword, const std::string& var);
    Body parse_select_body();
    std::uint8_t parse_loop_count(std::string_view keyword, bool endless);
    std::optional<VarType> parse_scalar_type();

    std::optional<Stmt> parse_print();
    std::optional<Stmt> parse_color();
    std::optional<Stmt> parse_graphics();
    std::optional<Stmt> parse_on_off_default(bool display);
    std::optional<Stmt> parse_speed();
    std::optional<Stmt> parse_draw(TokenKind kind);
    std::optional<Stmt> parse_sprite();
    std::optional<Stmt> parse_shape_def(bool sprite);
    std::optional<Stmt> parse_charset();
    std::optional<Stmt> parse_music();
    std::optional<Stmt> parse_sid();
    std::optional<Stmt> parse_wait();
    std::optional<Stmt> parse_scroll();
    std::optional<Stmt> parse_map();
    std::optional<Stmt> parse_koala();
    std::optional<Stmt> parse_fill();
    Exprs parse_print_args(bool semicolon_ends);
    bool parse_flag_token();

    std::optional<Stmt> parse_load();
    std::optional<Stmt> parse_save();
    std::optional<Stmt> parse_open();
    std::optional<Stmt> parse_print_hash();
    std::optional<Stmt> parse_input();
    std::optional<Stmt> parse_data();
    std::optional<Stmt> parse_read();
    std::optional<Stmt> parse_sys();
    std::optional<Stmt> parse_numstr();
    std::optional<Stmt> parse_irq(TokenKind kind);
    std::optional<Stmt> parse_reu();
    std::optional<Stmt> parse_incbin();
    std::uint16_t parse_addr();
    Expr parse_handler_expr();

    std::optional<Stmt> parse_asm_token();
    std::optional<Stmt> parse_asm_keyword();
    Bytes parse_asm_line();
    Bytes parse_asm_block();

    // Data files (data_files.cpp).
    std::optional<Stmt> parse_map_file(const std::string& name);
    std::optional<Stmt> parse_koala_file(const std::string& name);
    std::optional<Stmt> parse_load_sid(const std::string& name, std::optional<std::uint16_t> load);

    // Reads one argument and an optional comma after it.
    Expr arg();

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    Line line_ = 1;
    std::uint32_t file_index_ = 0;  // the file being parsed, as statements name it
    Token eof_ = Token::simple(TokenKind::Eof);
    std::optional<std::filesystem::path> base_dir_;
    bool handler_expr_ = false;
    bool explicit_ = false;

    const FileAccess* files_ = nullptr;
    std::shared_ptr<IncludeContext> includes_;

    int expr_depth_ = 0;
    int expr_parts_ = 0;
    bool expr_overflow_ = false;
    int block_depth_ = 0;
    bool blocks_too_deep_ = false;
    // Keywords a declaration tried to name a variable with: said once, at the declaration.
    std::set<TokenKind> refused_names_;
};

}  // namespace orvane
