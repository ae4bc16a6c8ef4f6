// Control flow: blocks, loops, select, jumps, procedures and calls.
#include "parser.hpp"

namespace orvane {

namespace {
using K = TokenKind;
}  // namespace

void Parser::check_closed(Line opened, std::string_view keyword, std::string_view closer) {
    // Past the nesting limit the blocks around it are cut off: that message says it all.
    if (at(K::Eof) && !blocks_too_deep_)
        add(opened, msg::format(msg::kBlockNotClosed, {keyword, closer}));
}

std::optional<Stmt> Parser::parse_if() {
    const Line opened = line_;
    // "end if": the word after "end" is not part of it and begins a new block here.
    const bool after_end = pos_ > 0 && tokens_[pos_ - 1].kind == K::End;
    advance();
    Expr cond = parse_expr();
    accept(K::Then);
    expect_newline();
    Body then_body = parse_statements_until({K::End, K::Else});
    OptBody else_body;
    if (accept(K::Else)) {
        expect_newline();
        else_body = parse_statements_until({K::End});
    }
    if (after_end && at(K::Eof) && !blocks_too_deep_)
        add(opened, msg::format(msg::kEndIfOpensIf, {}));
    else
        check_closed(opened, "if", "end");
    accept(K::End);
    expect_newline();
    return st::If{std::move(cond), std::move(then_body), std::move(else_body)};
}

std::optional<Stmt> Parser::parse_while() {
    const Line opened = line_;
    advance();
    Expr cond = parse_expr();
    expect_newline();
    Body body = parse_body(opened, "while");
    return st::WhileLoop{std::move(cond), std::move(body)};
}

std::optional<Stmt> Parser::parse_repeat() {
    const Line opened = line_;
    advance();
    expect_newline();
    Body body = parse_statements_until({K::Until});
    check_closed(opened, "repeat", "until");
    accept(K::Until);
    Expr cond = parse_expr();
    expect_newline();
    return st::RepeatLoop{std::move(body), std::move(cond)};
}

// The count written after loop or times: a number from 1 to 255 (a constant's name counts, as
// its value). Nothing after loop is an endless loop, and so is loop 0. Anything else is told,
// rather than turned into an endless loop with the rest of the line read as statements.
std::uint8_t Parser::parse_loop_count(std::string_view keyword, bool endless) {
    if (endless && at_line_end()) return 0;
    std::optional<std::int16_t> n;
    if (at(K::Number)) {
        n = peek_at(0).number;
    } else if (at(K::Ident)) {
        if (const auto it = consts.find(peek_at(0).text); it != consts.end()) n = it->second;
    }
    const K after = peek_at(1).kind;
    const bool ends = after == K::Newline || after == K::Eof || after == K::Colon;
    if (n && ends && (*n >= 1 || (endless && *n == 0)) && *n <= 255) {
        advance();
        return static_cast<std::uint8_t>(*n);
    }
    add(line_, msg::format(msg::kLoopCount, {keyword}));
    skip_to_line_end();
    return 1;
}

std::optional<Stmt> Parser::parse_loop() {
    const Line opened = line_;
    advance();
    if (at(K::Ident) && peek_at(1).kind == K::Assign) {
        const std::string var = advance().text;
        advance();
        if (!is_declared(var)) {
            add(line_, msg::format(msg::kLoopVarNotDeclared, {var, var}));
        }
        st::ForLoop loop = parse_for_range("loop", var);
        loop.body = parse_body(opened, "loop");
        return loop;
    }
    const std::uint8_t count = parse_loop_count("loop", true);
    expect_newline();
    Body body = parse_body(opened, "loop");
    return st::Loop{count, std::move(body)};
}

std::optional<Stmt> Parser::parse_times() {
    const Line opened = line_;
    advance();
    const std::uint8_t count = parse_loop_count("times", false);
    expect_newline();
    Body body = parse_body(opened, "times");
    return st::Loop{count, std::move(body)};
}

std::optional<Stmt> Parser::parse_for() {
    const Line opened = line_;
    advance();
    const Token var = advance();
    if (var.kind != K::Ident) return std::nullopt;
    if (!is_declared(var.text)) {
        add(line_, msg::format(msg::kForVarNotDeclared, {var.text, var.text}));
    }
    accept(K::Assign);
    st::ForLoop loop = parse_for_range("for", var.text);
    loop.body = parse_for_body(opened);
    return loop;
}

bool Parser::at_line_end() const {
    return at(K::Newline) || at(K::Eof) || at(K::Colon);
}

st::ForLoop Parser::parse_for_range(std::string_view keyword, const std::string& var) {
    // A value that is not written is reported as missing; the loop then counts from 0 to 0, so
    // that no message about its range follows, and its body is still read and checked.
    bool missing = false;
    const auto value = [&](std::string_view part) -> Expr {
        if (!at_line_end()) return parse_expr();
        if (!missing) add(line_, msg::format(msg::kValueMissing, {keyword, part}));
        missing = true;
        return ex::Number{0};
    };
    Expr from = value("start value");
    accept(K::To);
    Expr to = value("end value");
    OptExpr step;
    if (accept(K::Step)) step = value("step value");
    if (missing) {
        from = ex::Number{0};
        to = ex::Number{0};
        step.reset();
    }
    expect_newline();
    return st::ForLoop{var, std::move(from), std::move(to), std::move(step), {}};
}

Body Parser::parse_for_body(Line opened) {
    Body body = parse_statements_until({K::End, K::Next});
    check_closed(opened, "for", "next");
    if (accept(K::End) || accept(K::Next)) accept(K::Ident);  // "next i" names no variable check
    expect_newline();
    return body;
}

std::optional<Stmt> Parser::parse_select() {
    const Line opened = line_;
    advance();
    Expr value = parse_expr();
    expect_newline();
    Cases cases;
    OptBody else_body;
    // Where the statement lines of the current else branch sit, so that a later else that
    // replaces the branch also takes its lines out and the list stays parallel to the tree.
    std::size_t else_lines_begin = 0;
    std::size_t else_lines_end = 0;
    for (;;) {
        skip_newlines();
        if (accept(K::Case)) {
            Expr case_value = parse_expr();
            accept(K::Colon);
            skip_newlines();
            Body body = parse_select_body();
            cases.push_back(Case{std::move(case_value), std::move(body)});
        } else if (accept(K::Else)) {
            accept(K::Colon);
            skip_newlines();
            if (else_body) {
                stmt_lines.erase(stmt_lines.begin() + static_cast<std::ptrdiff_t>(else_lines_begin),
                                 stmt_lines.begin() + static_cast<std::ptrdiff_t>(else_lines_end));
            }
            else_lines_begin = stmt_lines.size();
            else_body = parse_select_body();
            else_lines_end = stmt_lines.size();
        } else {
            check_closed(opened, "select", "end");
            accept(K::End);
            expect_newline();
            break;
        }
    }
    return st::Select{std::move(value), std::move(cases), std::move(else_body)};
}

Body Parser::parse_select_body() {
    return parse_statements_until({K::End, K::Else, K::Case});
}

std::optional<Stmt> Parser::parse_jump(TokenKind kind) {
    advance();
    if (kind == K::OnErr) accept(K::Goto);
    const Token name = advance();
    if (name.kind != K::Ident) return std::nullopt;
    const Line line = line_;
    expect_newline();
    switch (kind) {
        case K::Goto:
            return st::Goto{name.text, line};
        case K::Gosub:
            return st::Gosub{name.text, line};
        case K::OnErr:
            return st::OnErrGoto{name.text, line};
        default:
            return st::Label{name.text};
    }
}

std::optional<Stmt> Parser::parse_return() {
    advance();
    OptExpr value;
    if (!at(K::Colon) && !at(K::Newline) && !at(K::Eof) && !at(K::Else)) value = parse_expr();
    expect_newline();
    return st::Return{std::move(value)};
}

std::optional<Stmt> Parser::parse_call_stmt() {
    advance();
    const Token name = advance();
    if (name.kind != K::Ident) return std::nullopt;
    return parse_call_args(name.text, line_);
}

std::optional<Stmt> Parser::parse_call_args(std::string name, Line line) {
    Exprs args;
    if (accept(K::LParen)) {
        while (!at(K::RParen) && !at(K::Newline) && !at(K::Eof)) {
            const std::size_t start = pos_;
            args.push_back(parse_expr());
            accept(K::Comma);
            if (pos_ == start) break;
        }
        accept(K::RParen);
    }
    expect_newline();
    return st::Call{std::move(name), std::move(args), line};
}

std::optional<Stmt> Parser::parse_proc(bool is_fn) {
    const Line opened = line_;
    advance();
    // A keyword as the name is said once; the definition is still read to its end, so its body
    // is checked and its parameter list and end are not told of again.
    const bool refused =
        refuse_word_as_name(opened, is_fn ? msg::kWordOfLanguageFn : msg::kWordOfLanguageSub);
    const Token name = advance();
    if (name.kind != K::Ident && !refused) return std::nullopt;
    Params params = parse_param_list();
    for (const auto& p : params) declared.insert(p.name);
    OptVarType ret;
    if (is_fn && accept(K::Colon)) ret = parse_scalar_type();
    expect_newline();
    const std::size_t body_lines = stmt_lines.size();
    Body body = parse_statements_until({K::End});
    check_closed(opened, is_fn ? "fn" : "sub", "end");
    accept(K::End);
    expect_newline();
    if (refused) {
        // the body goes with the definition, and so do its statements' lines
        stmt_lines.resize(body_lines);
        return std::nullopt;
    }
    if (is_fn) return st::FnDef{name.text, std::move(params), std::move(ret), std::move(body)};
    return st::SubDef{name.text, std::move(params), std::move(body)};
}

Params Parser::parse_param_list() {
    Params params;
    if (!accept(K::LParen)) return params;
    while (!at(K::RParen) && !at(K::Eof)) {
        if (at(K::Ident)) {
            Param p{advance().text, std::nullopt};
            if (accept(K::Colon)) p.type = parse_scalar_type();
            if (!p.type && explicit_) {
                add(line_, msg::format(msg::kExplicitParam, {p.name, p.name}));
            }
            params.push_back(std::move(p));
        } else {
            advance();
        }
        accept(K::Comma);
    }
    accept(K::RParen);
    return params;
}

}  // namespace orvane
