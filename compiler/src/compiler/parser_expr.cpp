// Expressions: grammar levels, primaries, built-in functions, named constants, constant
// folding, flat indexes of multi-dimensional arrays and struct-array fields.
#include <charconv>

#include "parser.hpp"

namespace orvane {

namespace {

using K = TokenKind;

Expr binop(Expr lhs, BinOp op, Expr rhs) {
    return ex::BinOp{std::move(lhs), op, std::move(rhs)};
}

// Computes a constant the way the 16-bit program would, or gives nullopt so that the operation
// stays in the tree. Sums, differences and products are made in 64 bits and cut to 16 afterwards:
// 300 * 300 is 90000 and becomes 24464.
std::optional<std::int16_t> fold_values(std::int16_t a, BinOp op, std::int16_t b) {
    const auto ua = static_cast<std::uint16_t>(a);
    const auto ub = static_cast<std::uint16_t>(b);
    const auto wrap = [](std::int64_t v) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
    };
    switch (op) {
        case BinOp::Add:
            return wrap(std::int64_t{a} + b);
        case BinOp::Sub:
            return wrap(std::int64_t{a} - b);
        case BinOp::Mul:
            return wrap(std::int64_t{a} * b);
        case BinOp::Div:
            // Dividing by zero is undefined in C++, so the check must come first; the node is then
            // kept unfolded.
            if (b == 0) return std::nullopt;
            return wrap(std::int64_t{a} / b);  // -32768 / -1 wraps back to -32768
        case BinOp::Mod:
            if (b == 0) return std::nullopt;
            // The remainder takes the sign of the dividend, as the quotient is cut toward zero: -7
            // divided by 2 gives -3, remainder -1.
            return wrap(std::int64_t{a} % b);
        case BinOp::And:
            return static_cast<std::int16_t>(ua & ub);
        case BinOp::Or:
            return static_cast<std::int16_t>(ua | ub);
        case BinOp::Xor:
            return static_cast<std::int16_t>(ua ^ ub);
        case BinOp::Shl:
            // Only the low four bits of the count are used, so a shift by 17 is a shift by 1. This
            // also keeps the C++ shift within the width of its type.
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(ua << (ub & 15)));
        case BinOp::Shr:
            // The shift works on the unsigned value, so zeros come in from the left and the sign
            // is lost: -2 shifted right by 1 is 32767.
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(ua >> (ub & 15)));
        default:
            return std::nullopt;  // comparisons are left to run time
    }
}

// Maps a token to its comparison operator. The nullopt for any other token is what ends the
// comparison loop in parse_unary.
std::optional<BinOp> comparison(TokenKind k) {
    switch (k) {
        case K::Eq:
            return BinOp::Eq;
        case K::NotEq:
            return BinOp::NotEq;
        case K::Lt:
            return BinOp::Lt;
        case K::Gt:
            return BinOp::Gt;
        case K::LtEq:
            return BinOp::LtEq;
        case K::GtEq:
            return BinOp::GtEq;
        default:
            return std::nullopt;
    }
}

// Accepts a whole decimal number with blanks around it and nothing else. Text such as "12a" fails
// because the conversion stops before the end, and "40000" fails as out of range instead of
// wrapping.
std::optional<std::int16_t> parse_i16(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed by hand.
    // It skips no blanks either, so "+ 5" is refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int16_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Folds from the leaves up and descends through binary operators only; any other node comes back
// unchanged, its arguments having been folded by the parse_expr that read them. Terms are not
// regrouped: a + 1 + 2 is (a + 1) + 2 and keeps both additions, while 1 + 2 + a becomes 3 + a. A
// long chain leans left and recurses once per operator, so kMaxExprParts also bounds the stack
// used here.
Expr fold_const_expr(Expr expr) {
    auto* op = expr.as<ex::BinOp>();
    if (!op) return expr;
    Expr lhs = fold_const_expr(std::move(*op->lhs));
    Expr rhs = fold_const_expr(std::move(*op->rhs));
    const auto* a = lhs.as<ex::Number>();
    const auto* b = rhs.as<ex::Number>();
    if (a && b) {
        if (auto v = fold_values(a->value, op->op, b->value)) return ex::Number{*v};
    }
    // Only the two operands were moved out of the node, so its operator can still be read.
    return binop(std::move(lhs), op->op, std::move(rhs));
}

// Counts one part of the expression being read; false once the expression is over its limits.
bool Parser::expr_budget_spent() {
    // True means stop. Once the flag is set, later calls return here without counting, so the
    // message is added once per expression.
    if (expr_overflow_) return true;
    // Operators and operands count alike: a + b uses three parts. Part 2000 still passes and part
    // 2001 sets the flag.
    if (++expr_parts_ > kMaxExprParts) {
        expr_overflow_ = true;
        add(line_, msg::format(msg::kExprTooLarge, {std::int64_t{kMaxExprParts}}));
    }
    return expr_overflow_;
}

namespace {
// Guards one level of expression recursion.
class DepthGuard {
  public:
    // The level is counted even when it goes over the limit, since the destructor takes it back in
    // either case. Level 101 is the first to be reported, and the test of the flag keeps the
    // levels unwinding after it from repeating the message.
    DepthGuard(int& depth, bool& overflow, std::vector<Message>& errors, Line line)
        : depth_(depth) {
        ++depth_;
        if (depth_ > kMaxExprDepth && !overflow) {
            overflow = true;
            errors.push_back({line, msg::format(msg::kExprTooDeep, {std::int64_t{kMaxExprDepth}})});
        }
    }
    ~DepthGuard() { --depth_; }
    // A copy would lower the depth a second time when destroyed, so copying is ruled out.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    int& depth_;
};
}  // namespace

// Entry point of the grammar, and the level of "or" and "xor", which bind loosest. Each level
// reads its operands through the next tighter one: and, shifts, prefix operators and comparisons,
// sums, products, primaries. The result comes back folded.
Expr Parser::parse_expr() {
    // Depth 0 marks the outermost call. Only that call resets the budget, so parentheses, indexes
    // and arguments inside it all draw on the same 2000 parts.
    const bool top = expr_depth_ == 0;
    if (top) {
        expr_parts_ = 0;
        expr_overflow_ = false;
    }
    Expr result;
    {
        // The inner scope ends the guard before the overflow is dealt with. The guard also
        // restores the depth on the early return; a level left counted would make the next
        // expression look nested, and its budget would never be reset.
        DepthGuard guard(expr_depth_, expr_overflow_, errors, line_);
        if (expr_overflow_) return number_node(0);
        Expr left = parse_and();
        // "or" and "xor" share one level and group from the left: a or b xor c is (a or b) xor c.
        // The test of the flag, repeated in the loops of the other levels, lets them all unwind
        // without reading more tokens.
        while (!expr_overflow_ && (at(K::Or) || at(K::Xor))) {
            const BinOp op = at(K::Or) ? BinOp::Or : BinOp::Xor;
            advance();
            if (expr_budget_spent()) break;
            left = binop(std::move(left), op, parse_and());
        }
        result = fold_const_expr(std::move(left));
    }
    // Nested calls return with the flag still set and leave the tokens alone; the outermost one
    // discards the partial tree, skips the line once and yields 0.
    if (top && expr_overflow_) {
        // What is left of an expression over the limits would only give follow-on messages.
        skip_to_line_end();
        return number_node(0);
    }
    return result;
}

// Binds tighter than "or" and looser than shifts: a or b and c is a or (b and c).
Expr Parser::parse_and() {
    Expr left = parse_shift();
    while (!expr_overflow_ && at(K::And)) {
        advance();
        if (expr_budget_spent()) break;
        left = binop(std::move(left), BinOp::And, parse_shift());
    }
    return left;
}

// Both operands come from parse_unary, so sums and comparisons are grouped before the shift: 1
// shifted left by 2 + 1 is 8.
Expr Parser::parse_shift() {
    Expr left = parse_unary();
    while (!expr_overflow_ && (at(K::Shl) || at(K::Shr))) {
        const BinOp op = at(K::Shl) ? BinOp::Shl : BinOp::Shr;
        advance();
        if (expr_budget_spent()) break;
        left = binop(std::move(left), op, parse_unary());
    }
    return left;
}

Expr Parser::parse_unary() {
    if (at(K::Minus) || at(K::Not)) {
        const bool minus = at(K::Minus);
        advance();
        if (expr_budget_spent()) return number_node(0);
        // A run of prefix operators calls parse_unary again without passing through parse_expr, so
        // it needs a guard of its own to count toward the depth limit.
        DepthGuard guard(expr_depth_, expr_overflow_, errors, line_);
        if (expr_overflow_) return number_node(0);
        // The operand of "not" takes in a following comparison: not a = b negates the result of a
        // = b.
        Expr operand = parse_unary();
        if (!minus) return ex::Not{std::move(operand)};
        // A plain number is negated at once instead of becoming 0 - n. The value 32768 is held as
        // -32768, and negating that wraps back to -32768, so the lowest 16-bit number can be
        // written.
        if (const auto* n = operand.as<ex::Number>()) return number_node(-std::int64_t{n->value});
        return binop(number_node(0), BinOp::Sub, std::move(operand));
    }
    Expr left = parse_additive();
    while (!expr_overflow_) {
        const auto op = comparison(current().kind);
        if (!op) break;
        advance();
        if (expr_budget_spent()) break;
        // Comparisons chain from the left: a < b < c compares the result of a < b with c.
        left = binop(std::move(left), *op, parse_additive());
    }
    return left;
}

Expr Parser::parse_additive() {
    Expr left = parse_multiplicative();
    while (!expr_overflow_ && (at(K::Plus) || at(K::Minus))) {
        const bool plus = at(K::Plus);
        advance();
        if (expr_budget_spent()) break;
        // The right side is read into a variable first, because both sides must be looked at
        // before the kind of node is chosen.
        Expr right = parse_multiplicative();
        const auto* ls = left.as<ex::StringLit>();
        const auto* rs = right.as<ex::StringLit>();
        if (plus && ls && rs) {
            // Two literals are joined here because fold_const_expr handles numbers only. Just the
            // direct neighbours of one "+" are joined: in a + "b" + "c" the left side is already
            // an operator node, so both additions stay.
            left = ex::StringLit{ls->value + rs->value};
        } else {
            left = binop(std::move(left), plus ? BinOp::Add : BinOp::Sub, std::move(right));
        }
    }
    return left;
}

// Groups from the left, so 20 / 5 * 2 is 8.
Expr Parser::parse_multiplicative() {
    Expr left = parse_primary();
    while (!expr_overflow_ && (at(K::Star) || at(K::Slash) || at(K::Mod))) {
        const BinOp op = at(K::Star) ? BinOp::Mul : at(K::Slash) ? BinOp::Div : BinOp::Mod;
        advance();
        if (expr_budget_spent()) break;
        left = binop(std::move(left), op, parse_primary());
    }
    return left;
}

namespace {
// Operators after which a value must follow.
bool needs_operand(TokenKind kind) {
    // Read by parse_primary with the token before the current one, to tell a line that breaks off
    // after an operator. A new binary or prefix operator has to be added here to get that message.
    switch (kind) {
        case K::Plus:
        case K::Minus:
        case K::Star:
        case K::Slash:
        case K::Mod:
        case K::Eq:
        case K::NotEq:
        case K::Lt:
        case K::Gt:
        case K::LtEq:
        case K::GtEq:
        case K::And:
        case K::Or:
        case K::Xor:
        case K::Shl:
        case K::Shr:
        case K::Not:
            return true;
        default:
            return false;
    }
}
}  // namespace

Expr Parser::parse_primary() {
    // Each operand is counted here. Once over the limit no token is consumed, so a loop that waits
    // for progress must also test expr_overflow_.
    if (expr_budget_spent()) return number_node(0);
    // The test of pos_ keeps the look back inside the list when the expression begins at the very
    // first token.
    if ((at(K::Newline) || at(K::Eof)) && pos_ > 0 && needs_operand(tokens_[pos_ - 1].kind)) {
        // The line ends inside the expression; its end stays for the statement to finish on.
        add(line_, msg::format(msg::kLineEndsInExpression, {token_label(tokens_[pos_ - 1])}));
        return number_node(0);
    }
    // A copy, because its text is moved out below while the token list must stay whole: the check
    // above looks back into it.
    Token token = advance();
    switch (token.kind) {
        case K::Number:
            return ex::Number{token.number};
        case K::Addr:
            // The 16 bits are kept and only read as signed: 49152 becomes -16384.
            return ex::Number{static_cast<std::int16_t>(token.word)};
        case K::FixedLit:
            return ex::FixedLit{token.word};
        case K::StringLit:
            return ex::StringLit{std::move(token.text)};
        case K::LParen: {
            // The depth is already above 0 here, so this call counts as nested and keeps the
            // running budget. The closing parenthesis is taken if it is there, and its absence is
            // not reported.
            Expr inner = parse_expr();
            accept(K::RParen);
            return inner;
        }
        case K::Ident:
            return parse_ident_primary(std::move(token.text));
        default:
            return parse_builtin(token.kind);
    }
}

Expr Parser::parse_ident_primary(std::string name) {
    // Constants are looked up first, so a constant's name hides a variable, array or function of
    // the same name. Its value enters the tree as a number, which lets the expression around it
    // fold.
    if (auto it = consts.find(name); it != consts.end()) return ex::Number{it->second};
    if (at(K::LBracket)) {
        // While handler_expr_ is set, names are taken without the declaration check, here and for
        // plain variables below.
        if (!handler_expr_) check_declared(name);
        advance();
        Exprs indexes = parse_index_exprs();
        // The dot is a field access only after an element of a known struct array; otherwise it is
        // left for the caller.
        if (at(K::Dot) && struct_arrays.count(name)) {
            advance();
            Token field = advance();
            if (field.kind != K::Ident) {
                add(line_, msg::format(msg::kExpectedFieldName, {}));
                return number_node(0);
            }
            auto found = resolve_struct_field(name, field.text);
            if (!found) {
                add(line_, msg::format(msg::kUnknownField, {field.text, name}));
                // The field's token has been consumed by now, so the 0 stands in for the whole
                // access and parsing goes on behind it.
                return number_node(0);
            }
            return ex::StructGet{std::move(name), std::move(indexes.front()), found->offset,
                                 found->kind, found->elem_size};
        }
        Expr index = fold_flat_index(name, std::move(indexes));
        return ex::ArrayGet{std::move(name), std::move(index)};
    }
    if (at(K::LParen)) {
        advance();
        Exprs args;
        // Every round moves forward: away from the line's end, parse_expr consumes at least one
        // token unless the budget is spent, and the flag then stops the loop. Names called this
        // way are not checked as declared.
        while (!expr_overflow_ && !at(K::RParen) && !at(K::Newline) && !at(K::Eof)) {
            args.push_back(parse_expr());
            accept(K::Comma);
        }
        accept(K::RParen);
        return ex::FnCall{std::move(name), std::move(args)};
    }
    if (!handler_expr_) check_declared(name);
    return ex::Var{std::move(name)};
}

bool Parser::open_paren() {
    return accept(K::LParen);
}
void Parser::close_paren() {
    accept(K::RParen);
}

Expr Parser::parse_builtin(TokenKind kind) {
    // Reads `n` arguments with optional parentheses and optional commas between them.
    const auto args = [&](std::size_t n) {
        // Both parentheses are optional, and zero arguments still pass through here so that an
        // empty pair is consumed. The list always holds exactly n expressions, which is why the
        // cases below index it without checking its size.
        open_paren();
        Exprs out;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) accept(K::Comma);
            out.push_back(parse_expr());
        }
        close_paren();
        return out;
    };
    const auto one = [&] { return BoxExpr(std::move(args(1)[0])); };
    switch (kind) {
        case K::Getch:
            args(0);
            return ex::Getch{};
        case K::Inkey:
            args(0);
            return ex::Inkey{};
        case K::Waitkey:
            args(0);
            return ex::Waitkey{};
        case K::ReuDet:
            args(0);
            return ex::ReuPresent{};
        case K::Turbo:
            args(0);
            return ex::Turbo{};
        case K::SpriteHit:
            args(0);
            return ex::SpriteHit{};
        case K::SpriteBgHit:
            args(0);
            return ex::SpriteBgHit{};
        case K::MouseX:
            args(0);
            return ex::MouseX{};
        case K::MouseXHi:
            args(0);
            return ex::MouseXHi{};
        case K::MouseY:
            args(0);
            return ex::MouseY{};
        case K::MouseBtn:
            args(0);
            return ex::MouseBtn{};
        case K::Rnd: {
            // Unlike the other built-ins, an argument is read only after a parenthesis. Otherwise
            // the rest of rnd + 1 would be taken for the argument.
            if (!at(K::LParen)) return ex::Rnd{};
            advance();
            if (accept(K::RParen)) return ex::Rnd{};
            Expr n = parse_expr();
            close_paren();
            return ex::RndN{std::move(n)};
        }
        case K::StrLen:
            return ex::StrLen{one()};
        case K::Asc:
            return ex::Asc{one()};
        case K::SpriteX:
            return ex::SpriteX{one()};
        case K::SpriteY:
            return ex::SpriteY{one()};
        case K::StrN:
            return ex::StrN{one()};
        case K::Chr:
            return ex::ChrStr{one()};
        case K::Peek:
            return ex::Peek{one()};
        case K::Peek16:
            return ex::Peek16{one()};
        case K::Abs:
            return ex::Abs{one()};
        case K::Sgn:
            return ex::Sgn{one()};
        case K::Sin:
            return ex::Sin{one()};
        case K::Cos:
            return ex::Cos{one()};
        case K::Hex:
            return ex::HexFmt{one()};
        case K::Bin:
            return ex::BinFmt{one()};
        case K::Spc:
            return ex::Spc{one()};
        case K::Tab:
            return ex::Tab{one()};
        case K::Val:
            return ex::Val{one()};
        case K::Min: {
            Exprs a = args(2);
            return ex::Min{std::move(a[0]), std::move(a[1])};
        }
        case K::Max: {
            Exprs a = args(2);
            return ex::Max{std::move(a[0]), std::move(a[1])};
        }
        case K::Dec: {
            Exprs a = args(2);
            return ex::DecFmt{std::move(a[0]), std::move(a[1])};
        }
        case K::MapTile: {
            Exprs a = args(2);
            return ex::MapTile{std::move(a[0]), std::move(a[1])};
        }
        case K::MapColor: {
            Exprs a = args(2);
            return ex::MapColor{std::move(a[0]), std::move(a[1])};
        }
        case K::Clamp: {
            Exprs a = args(3);
            return ex::Clamp{std::move(a[0]), std::move(a[1]), std::move(a[2])};
        }
        case K::BoxHit: {
            Exprs a = args(8);
            return ex::BoxHit{std::move(a[0]), std::move(a[1]), std::move(a[2]), std::move(a[3]),
                              std::move(a[4]), std::move(a[5]), std::move(a[6]), std::move(a[7])};
        }
        case K::Int: {
            if (!at(K::LParen)) return number_node(0);
            advance();
            Expr arg = parse_expr();
            close_paren();
            return ex::FixedToInt{std::move(arg)};
        }
        case K::Bnot: {
            // bnot calls parse_primary directly, so a chain of them would recurse past the guards
            // of parse_expr and parse_unary.
            DepthGuard guard(expr_depth_, expr_overflow_, errors, line_);
            if (expr_overflow_) return number_node(0);
            // Flips the low byte and keeps the high one: bnot 5 is 250. The operand is a single
            // primary, so bnot a + 1 adds 1 to the flipped value.
            return binop(parse_primary(), BinOp::Xor, number_node(255));
        }
        case K::Joy: {
            open_paren();
            // The port is one token and not an expression: a literal 1 selects 1, any other token
            // 2.
            const Token port = advance();
            close_paren();
            const bool one_port = port.kind == K::Number && port.number == 1;
            return ex::Joy{static_cast<std::uint8_t>(one_port ? 1 : 2)};
        }
        case K::StrToInt: {
            open_paren();
            // Also a single token, as the text must be known while compiling. The result is a
            // plain number that can be folded further.
            const Token value = advance();
            close_paren();
            if (value.kind == K::StringLit) {
                if (auto v = parse_i16(value.text)) return ex::Number{*v};
            }
            // The conversion is made while compiling: anything but a number in quotes would
            // silently be 0 in the program.
            add(line_, std::string(msg::kStrToInt));
            return number_node(0);
        }
        default:
            return number_node(0);  // no expression starts with this token; it is dropped
    }
}

// Called after the opening bracket has been consumed. At least one expression is always returned,
// so callers may take front() unchecked.
Exprs Parser::parse_index_exprs() {
    Exprs out;
    out.push_back(parse_expr());
    while (accept(K::Comma)) out.push_back(parse_expr());
    accept(K::RBracket);
    return out;
}

// Turns the indexes of a multi-dimensional array into one row-major index, the last dimension
// varying fastest. A single index is passed through as a flat one, whatever the array's
// dimensions.
Expr Parser::fold_flat_index(const std::string& name, Exprs indexes) {
    if (indexes.size() == 1) return std::move(indexes.front());
    auto it = array_dims.find(name);
    // An unknown array counts as one-dimensional. As at least two indexes are left at this point,
    // it always fails the next check, so the iterator is valid where the dimensions are read.
    const std::size_t declared_count = it == array_dims.end() ? 1 : it->second.size();
    if (indexes.size() != declared_count) {
        add(line_,
            msg::format(msg::kDimensionMismatch, {name, static_cast<std::int64_t>(indexes.size()),
                                                  static_cast<std::int64_t>(declared_count)}));
        // After the message the first index alone is used, so that parsing can go on with a usable
        // node.
        return std::move(indexes.front());
    }
    const auto& dims = it->second;
    std::vector<std::uint16_t> strides(dims.size(), 1);
    // Runs from the second-last dimension down to the first, each stride being the product of the
    // dimensions after it: dimensions 3, 4, 5 give strides 20, 5, 1, and the indexes 1, 2, 3 give
    // 20 + 10 + 3 = 33.
    for (std::size_t i = dims.size() - 1; i-- > 0;) {
        strides[i] = static_cast<std::uint16_t>(dims[i + 1] * strides[i + 1]);
    }
    std::optional<Expr> sum;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        // A stride of 1 adds no multiplication, which spares the program one for the last index.
        Expr term = strides[i] == 1
                        ? std::move(indexes[i])
                        : binop(std::move(indexes[i]), BinOp::Mul, number_node(strides[i]));
        sum = sum ? binop(std::move(*sum), BinOp::Add, std::move(term)) : std::move(term);
    }
    // With constant indexes the whole sum folds to one number; with a variable, only the constant
    // parts that meet directly do.
    return fold_const_expr(std::move(*sum));
}

// Finds where a field lies inside one element, the fields being packed in declaration order
// without gaps. Gives nullopt when the array holds no structs, its type is unknown or has no
// fields, or no field has that name.
std::optional<Parser::StructField> Parser::resolve_struct_field(const std::string& array,
                                                                const std::string& field) const {
    auto sa = struct_arrays.find(array);
    if (sa == struct_arrays.end()) return std::nullopt;
    auto type = types.find(sa->second);
    if (type == types.end() || type->second.empty()) return std::nullopt;
    const auto size_of = [](const VarType& t) {
        return (t.kind == VarType::Kind::Word || t.kind == VarType::Kind::Float) ? 2 : 1;
    };
    // The size needs a full pass of its own, because the search below returns at the matching
    // field. Fields of one, two and one bytes lie at offsets 0, 1 and 3 in an element of 4.
    std::uint16_t elem_size = 0;
    for (const auto& f : type->second)
        elem_size = static_cast<std::uint16_t>(elem_size + size_of(f.type));
    std::uint16_t offset = 0;
    for (const auto& f : type->second) {
        if (f.name == field) {
            // Any type other than Float and Word is reported as Int, matching the single byte that
            // size_of gives it.
            const FieldKind kind = f.type.kind == VarType::Kind::Float  ? FieldKind::Float
                                   : f.type.kind == VarType::Kind::Word ? FieldKind::Word
                                                                        : FieldKind::Int;
            return StructField{offset, kind, elem_size};
        }
        offset = static_cast<std::uint16_t>(offset + size_of(f.type));
    }
    return std::nullopt;
}

}  // namespace orvane
