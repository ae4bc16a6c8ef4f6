// Files and devices, data tables, memory, machine-code calls, interrupts, the RAM expansion
// unit and raw binary includes.
#include "parser.hpp"

namespace orvane {

namespace {
using K = TokenKind;
}  // namespace

// Yields a plain number during parsing, not an expression, so only literals and known constants
// are taken. Any other token stays unread and the result is 0.
std::uint16_t Parser::parse_addr() {
    if (at(K::Addr)) return advance().word;
    if (at(K::Number)) return static_cast<std::uint16_t>(advance().number);
    if (at(K::Ident)) {
        auto it = consts.find(current().text);
        if (it != consts.end()) {
            advance();
            // Constants are signed 16-bit values. The cast brings back the address: -16384 becomes
            // 49152, which is $C000.
            return static_cast<std::uint16_t>(it->second);
        }
    }
    return 0;
}

Expr Parser::parse_handler_expr() {
    // A handler names a subroutine, which is no variable: no declaration check here.
    handler_expr_ = true;
    Expr e = parse_expr();
    // Cleared at once so that what follows the handler, such as the raster line in parse_irq(), is
    // parsed as an ordinary expression again.
    handler_expr_ = false;
    return e;
}

// The Sid token after the keyword selects a separate form that requires a literal file name and
// may give a load address. The plain form accepts a missing name and keeps its address as an
// expression.
std::optional<Stmt> Parser::parse_load() {
    advance();
    if (accept(K::Sid)) {
        if (!at(K::StringLit)) {
            add(std::string(msg::kLoadSidNeedsName));
            expect_newline();
            return std::nullopt;
        }
        const std::string name = advance().text;
        std::optional<std::uint16_t> load;
        if (accept(K::Comma)) load = parse_addr();
        expect_newline();
        return parse_load_sid(name, load);
    }
    std::string filename;
    if (at(K::StringLit)) filename = advance().text;
    OptExpr addr;
    if (accept(K::Comma)) addr = parse_expr();
    expect_newline();
    return st::Load{std::move(filename), std::move(addr)};
}

std::optional<Stmt> Parser::parse_save() {
    advance();
    std::string filename;
    if (at(K::StringLit)) filename = advance().text;
    OptExpr addr;
    OptExpr len;
    // Address and length come as a pair: without the comma both stay unset.
    if (accept(K::Comma)) {
        addr = arg();
        len = parse_expr();
    }
    expect_newline();
    return st::Save{std::move(filename), std::move(addr), std::move(len)};
}

std::optional<Stmt> Parser::parse_open() {
    advance();
    Expr channel = arg();
    Expr device = arg();
    Expr secondary = parse_expr();
    OptString filename;
    // The name stays unset, rather than empty, when no string literal follows the comma.
    if (accept(K::Comma) && at(K::StringLit)) filename = advance().text;
    expect_newline();
    return st::Open{std::move(channel), std::move(device), std::move(secondary),
                    std::move(filename)};
}

std::optional<Stmt> Parser::parse_print_hash() {
    advance();
    Expr channel = parse_expr();
    // The comma is optional, so the result of accept() is ignored.
    accept(K::Comma);
    Exprs args = parse_print_args(false);
    expect_newline();
    return st::PrintHash{std::move(channel), std::move(args)};
}

std::optional<Stmt> Parser::parse_input() {
    advance();
    OptString prompt;
    if (at(K::StringLit)) {
        prompt = advance().text;
        accept(K::Comma);
    }
    std::string var;
    if (at(K::Ident)) {
        var = advance().text;
        // Checked before the newline is consumed, so that the message carries the line of this
        // statement.
        check_declared(var);
    }
    expect_newline();
    return st::Input{std::move(prompt), std::move(var)};
}

// Commas are merely skipped between items, so "1,,2" gives two values. The first token that is
// neither an item nor a comma ends the list.
std::optional<Stmt> Parser::parse_data() {
    advance();
    Exprs values;
    for (;;) {
        if (at(K::Number)) {
            values.push_back(ex::Number{advance().number});
        } else if (at(K::Addr)) {
            // The 16 bits are kept and only read as signed: $FFFF is stored as -1.
            values.push_back(ex::Number{static_cast<std::int16_t>(advance().word)});
        } else if (at(K::Minus) && (peek_at(1).kind == K::Number || peek_at(1).kind == K::Addr)) {
            // Items carry no sign: a negative one is named by its place in the list.
            advance();
            advance();
            // For "5, -3, 7" one value is stored when the minus is met, so the message names item
            // 2. The 0 pushed afterwards holds the place and keeps the numbering of later items
            // right.
            add(line_, msg::format(msg::kDataItem, {static_cast<std::int64_t>(values.size() + 1)}));
            values.push_back(ex::Number{0});
        } else if (!accept(K::Comma)) {
            break;
        }
    }
    expect_newline();
    return st::Data{std::move(values)};
}

std::optional<Stmt> Parser::parse_read() {
    advance();
    if (!at(K::Ident)) {
        expect_newline();
        return std::nullopt;
    }
    std::string name = advance().text;
    check_declared(name);
    expect_newline();
    return st::Read{std::move(name)};
}

std::optional<Stmt> Parser::parse_sys() {
    advance();
    // The address is fixed during parsing, whereas the optional argument after the comma remains
    // an expression.
    const std::uint16_t addr = parse_addr();
    OptExpr argument;
    if (accept(K::Comma)) argument = parse_expr();
    expect_newline();
    return st::Sys{addr, std::move(argument)};
}

std::optional<Stmt> Parser::parse_numstr() {
    advance();
    if (!at(K::Ident)) return std::nullopt;
    std::string var = advance().text;
    accept(K::Comma);
    const std::uint16_t addr = parse_addr();
    expect_newline();
    return st::IntToStr{std::move(var), addr};
}

// Serves three statements, told apart by the kind the caller passes. Anything other than Irq or
// Nmi is parsed as a CIA timer, whose period stands before the handler.
std::optional<Stmt> Parser::parse_irq(TokenKind kind) {
    advance();
    if (kind == K::Irq) {
        Expr handler = parse_handler_expr();
        OptExpr raster_line;
        if (accept(K::Comma)) raster_line = parse_expr();
        expect_newline();
        return st::Irq{std::move(handler), std::move(raster_line)};
    }
    if (kind == K::Nmi) {
        Expr handler = parse_handler_expr();
        expect_newline();
        return st::Nmi{std::move(handler)};
    }
    Expr period = arg();
    Expr handler = parse_handler_expr();
    expect_newline();
    return st::CiaTimer{std::move(period), std::move(handler)};
}

std::optional<Stmt> Parser::parse_reu() {
    advance();
    // The operation is a second token after the keyword. It is consumed whatever it is, and Swap
    // is the choice when it is neither Stash nor Fetch.
    const TokenKind op_token = advance().kind;
    const ReuOp op = op_token == K::Stash   ? ReuOp::Stash
                     : op_token == K::Fetch ? ReuOp::Fetch
                                            : ReuOp::Swap;
    Expr c64 = arg();
    Expr bank = arg();
    Expr reu_addr = arg();
    Expr length = parse_expr();
    expect_newline();
    return st::Reu{op, std::move(c64), std::move(bank), std::move(reu_addr), std::move(length)};
}

std::optional<Stmt> Parser::parse_incbin() {
    advance();
    if (!at(K::StringLit)) {
        add(std::string(msg::kIncbinNeedsName));
        expect_newline();
        return std::nullopt;
    }
    std::string name = advance().text;
    OptU16 address;
    if (accept(K::Comma)) {
        const Expr e = parse_expr();
        // The address has to be a plain number once parsed. Any other expression is reported, but
        // the statement goes on with the address unset and the file is still read.
        if (const auto* n = e.as<ex::Number>()) {
            address = static_cast<std::uint16_t>(n->value);
        } else {
            add(std::string(msg::kIncbinAddress));
        }
    }
    // The line is finished before the file is read, so a failed read leaves the parser at the next
    // statement.
    expect_newline();
    const auto path = resolve(name);
    // what cannot fit in the C64's memory is not read at all
    FileReadResult file = files().read_file(path, 0x10000);
    if (!file.bytes) {
        add(msg::format(msg::kIncbinCannotRead, {path.string(), file.error}));
        return std::nullopt;
    }
    // The statement keeps the name as written and takes over the bytes by move, while the message
    // above shows the resolved path.
    return st::Incbin{std::move(name), std::move(*file.bytes), address};
}

}  // namespace orvane
