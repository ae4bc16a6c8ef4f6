// Helpers shared by the compiler tests: lexing, parsing and small tree builders.
#pragma once

#include <c64sim/machine.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.hpp"
#include "orvane/compile.hpp"
#include "orvane/front_end.hpp"
#include "parser.hpp"

namespace orvane {
// Readable failure output: trees print as their debug rendering.
inline void PrintTo(const Expr& e, std::ostream* os) {
    *os << debug_string(e);
}
inline void PrintTo(const Stmt& s, std::ostream* os) {
    *os << debug_string(s);
}
inline void PrintTo(const Token& t, std::ostream* os) {
    *os << token_debug(t);
}

// The messages of a compilation as they are printed.
inline std::vector<std::string> errors_of(const CompileResult& result) {
    return to_texts(result.messages);
}
inline std::vector<std::string> errors_of(const std::vector<Message>& messages) {
    return to_texts(messages);
}
}  // namespace orvane

namespace orvane::test {

// The name generator of the parameterised suites: each case carries its own stable `name`, so
// ctest lists Suite/Fixture.Test/Name and `ctest -R` selects by it.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The `line` of every statement in the order the parser began them (a statement before its
// bodies): what the statement-line list holds.
std::vector<Line> statement_lines(const Body& body);

std::vector<Token> lex(std::string_view source, std::vector<std::string>* errors = nullptr);

struct Parsed {
    Body stmts;
    std::vector<Line> lines;
    std::vector<std::string> messages;
};
Parsed parse(std::string_view source, const FileAccess* files = nullptr,
             bool explicit_types = false,
             std::optional<std::filesystem::path> source_path = std::nullopt);

// One expression read by the parser, with the token that follows it and the messages.
struct ParsedExpr {
    Expr expr;
    Token next;
    std::vector<std::string> messages;
};
// `prelude` is a program run first (declarations, constants, types); the expression is read
// from the start of `source`.
ParsedExpr parse_expression(
    std::string_view source,
    std::string_view prelude = "var a\nvar b\nvar c\nvar x\nvar y\nvar i\nvar j\n");

// Compiles a program, which must give no message, with its BASIC start line and runs it in the
// plain and in the hostile-KERNAL machine; both runs must return. Where acme is installed, the
// program's listing must also reassemble into the same bytes.
struct MachineRuns {
    c64sim::Result plain, hostile;
};
MachineRuns run_in_both_machines(std::string_view source, const c64sim::Script& script = {});
// The second half of run_in_both_machines for a program compiled by the caller (`source` names
// it in the messages): the listing check and both runs, each with `options`.
MachineRuns run_compiled(const CompileResult& result, std::string_view source,
                         c64sim::Options options, const c64sim::Script& script);

inline Expr N(int v) {
    return ex::Number{static_cast<std::int16_t>(v)};
}
inline Expr V(std::string name) {
    return ex::Var{std::move(name)};
}
inline Expr S(std::string text) {
    return ex::StringLit{std::move(text)};
}
inline Expr Fx(int v) {
    return ex::FixedLit{static_cast<std::uint16_t>(v)};
}
inline Expr Bin(Expr l, BinOp op, Expr r) {
    return ex::BinOp{std::move(l), op, std::move(r)};
}

// The bytes acme makes of `source` (plain output, no load address), or none when acme fails;
// the failure's text goes to `error`.
std::optional<Bytes> acme_assemble(const std::string& source, std::string* error = nullptr);
bool acme_installed();

// The listing's KickAssembler spellings in acme's: `.label N = V` is `N = V`, `.byte` and
// `.fill` are `!byte` and `!fill`, and the accumulator operand is left out.
std::string listing_for_acme(const std::string& listing);
// The listing assembled by acme gives exactly the code bytes of `map`.
void expect_reassembles(const MemoryMap& map, const std::string& listing, const std::string& what);

inline std::string bytes_text(const Bytes& b) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (auto v : b) {
        if (!out.empty()) out += ' ';
        out += hex[v >> 4];
        out += hex[v & 15];
    }
    return out;
}

}  // namespace orvane::test
