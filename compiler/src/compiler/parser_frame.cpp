// Parser state, the statement loop, includes and the declaration pre-scan.
#include <algorithm>
#include <iostream>

#include "lexer.hpp"
#include "parser.hpp"

namespace orvane {

namespace {

std::string lower(std::string s) {
    // The cast to unsigned char comes first because std::tolower is undefined for negative values,
    // and a plain char may be negative for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A bare name such as "lib.inc" has no parent and gives nullopt, so resolve() then takes names as
// they are written.
std::optional<std::filesystem::path> folder_of(const std::filesystem::path& path) {
    if (!path.has_parent_path()) return std::nullopt;
    return path.parent_path();
}

}  // namespace

// Literals show their value and operators stand in single quotes. A kind without a case of its own
// falls back to its debug name in lower case.
std::string token_label(const Token& token) {
    using K = TokenKind;
    switch (token.kind) {
        case K::Number:
            return std::to_string(token.number);
        case K::StringLit:
            return "\"" + token.text + "\"";
        case K::Ident:
            return token.text;
        case K::Addr:
            // The hex digits are padded to four, so the word 1024 reads $0400.
            return msg::format("${:04X}", {std::int64_t{token.word}});
        case K::Plus:
            return "'+'";
        case K::Minus:
            return "'-'";
        case K::Star:
            return "'*'";
        case K::Slash:
            return "'/'";
        case K::Eq:
            return "'=='";
        case K::NotEq:
            return "'!='";
        case K::Lt:
            return "'<'";
        case K::Gt:
            return "'>'";
        case K::LtEq:
            return "'<='";
        case K::GtEq:
            return "'>='";
        case K::Assign:
            return "'='";
        case K::Colon:
            return "':'";
        case K::LParen:
            return "'('";
        case K::RParen:
            return "')'";
        case K::LBracket:
            return "'['";
        case K::RBracket:
            return "']'";
        case K::Comma:
            return "','";
        case K::Newline:
            return "<newline>";
        case K::Eof:
            return "<end of file>";
        default:
            return "'" + lower(token_debug(token)) + "'";
    }
}

Parser::Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

Parser Parser::new_with_base(std::vector<Token> tokens, std::filesystem::path base_dir) {
    Parser p(std::move(tokens));
    p.base_dir_ = std::move(base_dir);
    return p;
}

// Builds the child parsers for included files. handle_include() seeds it with a copy of its own
// constants, while prescan_include() passes an empty map because that pass gathers names only.
Parser Parser::new_with_consts_and_base(std::vector<Token> tokens,
                                        std::map<std::string, std::int16_t> consts,
                                        std::optional<std::filesystem::path> base_dir) {
    Parser p(std::move(tokens));
    p.consts = std::move(consts);
    p.base_dir_ = std::move(base_dir);
    return p;
}

// Makes the main file the sole entry of the include stack, so that an include leading back to it
// counts as a cycle. Call it before parse(), since assign() drops whatever the stack held. The
// path is normalised as in handle_include(), so "a/../main" and "main" compare equal.
void Parser::set_source_path(const std::filesystem::path& path) {
    include_context().stack.assign(1, path.lexically_normal().string());
}

// Created on first use. Children receive the same shared pointer, so a whole tree of includes
// works on one stack, one source list and one set of counters. It has to run before includes_ is
// copied to a child, or the child could start a context of its own.
Parser::IncludeContext& Parser::include_context() {
    if (!includes_) includes_ = std::make_shared<IncludeContext>();
    return *includes_;
}

const FileAccess& Parser::files() const {
    static const DiskFileAccess disk;
    return files_ ? *files_ : disk;
}

std::filesystem::path Parser::resolve(const std::string& name) const {
    // With std::filesystem, joining an absolute name replaces the base, so an absolute path
    // ignores base_dir_.
    return base_dir_ ? *base_dir_ / name : std::filesystem::path(name);
}

const Token& Parser::advance() {
    // The token stays where it is (the list never changes while parsing), so no copy is made.
    const Token& token = current();
    // The line moves on as soon as the newline is consumed, so a message about a statement has to
    // be added before that.
    if (token.kind == TokenKind::Newline) ++line_;
    // An assembler block is one token spanning several source lines. Without this step, messages
    // after it would name a line too far up.
    if (token.kind == TokenKind::AsmSource) line_ += token.lines;
    if (pos_ < tokens_.size()) ++pos_;
    return token;
}

bool Parser::accept(TokenKind kind) {
    if (!at(kind)) return false;
    advance();
    return true;
}

// Colons and semicolons separate statements just as line ends do, so empty statements vanish here
// before the statement parser sees them.
void Parser::skip_newlines() {
    while (at(TokenKind::Newline) || at(TokenKind::Colon) || at(TokenKind::Semicolon)) advance();
}

// Takes a run of newlines, and a missing one is not reported. A colon is left in place for
// skip_newlines(), which lets another statement follow on the same line.
void Parser::expect_newline() {
    while (at(TokenKind::Newline)) advance();
}

void Parser::skip_to_line_end() {
    while (!at(TokenKind::Newline) && !at(TokenKind::Eof)) advance();
}

// The message is added before skipping, while line_ still names the rejected line. Returning
// nullopt lets a statement parser end with this call, and parse_into() then drops the statement.
std::nullopt_t Parser::reject_stmt(std::string_view message) {
    add(line_, std::string(message));
    skip_to_line_end();
    expect_newline();
    return std::nullopt;
}

bool Parser::is_declared(const std::string& name) const {
    return declared.count(name) != 0 || consts.count(name) != 0;
}

void Parser::check_declared(const std::string& name) {
    if (!is_declared(name)) add(line_, msg::format(msg::kNotDeclared, {name, name}));
}

// The pre-scan runs first so that a name used above its definition is already known. Statements of
// an included file are spliced into the same list at the place of the include.
Body Parser::parse() {
    prescan();
    // A statement per line at most, as a rule: room for them all up front spares the copies of
    // a growing list (the pages of room never filled are never touched).
    std::size_t lines = 1;
    for (const Token& t : tokens_) lines += t.kind == TokenKind::Newline ? 1 : 0;
    Body out;
    out.reserve(lines);
    stmt_lines.reserve(stmt_lines.size() + lines);
    for (;;) {
        skip_newlines();
        if (at(TokenKind::Eof)) return out;
        if (at(TokenKind::Include)) {
            for (auto& s : handle_include()) out.push_back(std::move(s));
            continue;
        }
        parse_into(out);
    }
}

void Parser::parse_into(Body& out) {
    const std::size_t start = pos_;
    const std::size_t entry = stmt_lines.size();
    const Line line = line_;
    // Recorded before parsing so that a block's entry precedes those of the statements nested in
    // it. If no statement results, the entry is erased by its index, because nested entries may
    // follow it.
    stmt_lines.push_back(line);
    auto stmt = parse_stmt_inner();
    if (stmt) {
        stmt->line = line;
        stmt->file = file_index_;
        out.push_back(std::move(*stmt));
    } else {
        stmt_lines.erase(stmt_lines.begin() + static_cast<std::ptrdiff_t>(entry));
    }
    if (pos_ == start) advance();  // every statement consumes at least one token
}

// The stop token is left unread for the caller. The end of the file also ends the list, so a
// caller that needs a closing token has to check for it.
Body Parser::parse_statements_until(std::initializer_list<TokenKind> stops) {
    Body out;
    for (;;) {
        skip_newlines();
        if (at(TokenKind::Eof)) return out;
        for (TokenKind k : stops) {
            if (at(k)) return out;
        }
        parse_into(out);
    }
}

Body Parser::parse_body(Line opened, std::string_view keyword) {
    Body body = parse_statements_until({TokenKind::End});
    // Has to come before accept(), while the current token still shows whether the block ended at
    // its closing word or at the end of the file.
    check_closed(opened, keyword, "end");
    accept(TokenKind::End);
    expect_newline();
    return body;
}

// Parses the named file with a child parser and merges the outcome into this one. Cycle, depth and
// file count are tested before reading, so a refused file is not opened.
Body Parser::handle_include() {
    advance();  // include
    if (!at(TokenKind::StringLit)) {
        expect_newline();
        return {};
    }
    const std::string name = advance().text;
    const std::filesystem::path path = resolve(name);
    const std::string shown = path.string();
    const std::string key = path.lexically_normal().string();
    IncludeContext& ctx = include_context();
    const auto refuse = [&](std::string message) {
        add(line_, std::move(message));
        expect_newline();
        return Body{};
    };
    for (const auto& open : ctx.stack) {
        if (open == key) return refuse(msg::format(msg::kIncludeCycle, {shown}));
    }
    // The stack includes the main file once set_source_path() has run. With a limit of 8, say,
    // eight nested includes make nine entries, and a ninth include is refused.
    if (ctx.stack.size() > static_cast<std::size_t>(kMaxIncludeDepth)) {
        return refuse(msg::format(msg::kIncludeTooDeep, {shown, std::int64_t{kMaxIncludeDepth}}));
    }
    if (ctx.files >= kMaxIncludedFiles) {
        return refuse(msg::format(msg::kIncludeTooMany, {shown, std::int64_t{kMaxIncludedFiles}}));
    }
    FileReadResult file = files().read_file(path);
    if (!file.bytes) {
        // The error output keeps its line for tools that read it; the message list gets it too
        // so that the editor shows why the included names are missing.
        std::cerr << msg::format(msg::kIncludeStderr, {shown, file.error}) << '\n';
        return refuse(msg::format(msg::kIncludeFailed, {shown, file.error}));
    }
    ++ctx.files;
    Lexer lexer = Lexer::from_utf8(text_of(*file.bytes));
    Parser child = new_with_consts_and_base(lexer.tokenize(), consts, folder_of(path));
    // The included file may use names, constants and arrays known so far in the including one.
    child.declared = declared;
    child.array_dims = array_dims;
    child.files_ = files_;
    child.includes_ = includes_;
    // a file included twice is one file of the debug information
    auto known = std::find(ctx.sources.begin(), ctx.sources.end(), key);
    if (known == ctx.sources.end()) known = ctx.sources.insert(ctx.sources.end(), key);
    // Numbers start at 1: the first source in the list gets 1, the second 2. The iterator returned
    // by insert() is used because growing the vector invalidates older ones.
    child.file_index_ = static_cast<std::uint32_t>(known - ctx.sources.begin()) + 1;
    ctx.stack.push_back(key);
    Body body = child.parse();
    // Once the file is done, including it again later is a repeat and not a cycle.
    ctx.stack.pop_back();

    // parse() appends the returned statements without going through parse_into(), so their lines
    // have to be added here. For constants and array dimensions, the child's value replaces an
    // existing one.
    stmt_lines.insert(stmt_lines.end(), child.stmt_lines.begin(), child.stmt_lines.end());
    for (auto& [k, v] : child.consts) consts[k] = v;
    declared.insert(child.declared.begin(), child.declared.end());
    for (auto& [k, v] : child.array_dims) array_dims[k] = std::move(v);
    errors.insert(errors.end(), std::make_move_iterator(child.errors.begin()),
                  std::make_move_iterator(child.errors.end()));
    expect_newline();
    return body;
}

// Walks the whole token list once to collect declared names, following includes on the way.
// Position and line are put back at the end, so that parse() starts as if nothing had been read.
void Parser::prescan() {
    const std::size_t saved_pos = pos_;
    const Line saved_line = line_;
    pos_ = 0;
    line_ = 1;
    skip_newlines();
    while (!at(TokenKind::Eof)) {
        if (at(TokenKind::Var)) {
            advance();
            if (at(TokenKind::Ident)) declared.insert(current().text);
            skip_to_line_end();
        } else if (at(TokenKind::Sub) || at(TokenKind::Fn)) {
            // A SUB or FN name is declared wherever it is defined: `hello` alone calls it.
            advance();
            if (at(TokenKind::Ident)) declared.insert(current().text);
        } else if (at(TokenKind::Include) && peek_at(1).kind == TokenKind::StringLit) {
            advance();
            const std::string name = advance().text;
            prescan_include(resolve(name));
        } else {
            advance();
        }
    }
    pos_ = saved_pos;
    line_ = saved_line;
}

// Uses the same stack and depth limit as handle_include() but a counter of its own. The counter
// rises before reading, so unreadable files use it up too, and a nested file counts again when its
// including file is parsed and pre-scanned anew.
void Parser::prescan_include(const std::filesystem::path& path) {
    // Unreadable, cyclic or excess files are passed over silently: the include itself reports.
    IncludeContext& ctx = include_context();
    const std::string key = path.lexically_normal().string();
    for (const auto& open : ctx.stack) {
        if (open == key) return;
    }
    if (ctx.stack.size() > static_cast<std::size_t>(kMaxIncludeDepth)) return;
    if (ctx.prescanned >= kMaxPrescannedFiles) return;
    ++ctx.prescanned;
    FileReadResult file = files().read_file(path);
    if (!file.bytes) return;
    Lexer lexer = Lexer::from_utf8(text_of(*file.bytes));
    Parser child = new_with_consts_and_base(lexer.tokenize(), {}, folder_of(path));
    child.files_ = files_;
    child.includes_ = includes_;
    ctx.stack.push_back(key);
    child.prescan();
    ctx.stack.pop_back();
    declared.insert(child.declared.begin(), child.declared.end());
}

}  // namespace orvane
