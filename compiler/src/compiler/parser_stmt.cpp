// Statement dispatch, assignments and declarations.
#include "lexer.hpp"
#include "parser.hpp"

namespace orvane {

namespace {
using K = TokenKind;

// Keeps the block nesting count right on every way out of a statement.
class BlockDepth {
  public:
    // The count goes up here and down in the destructor, so the many early returns in
    // parse_stmt_inner need no code for it. Copying is forbidden because a second object would
    // lower the count twice.
    explicit BlockDepth(int& depth) : depth_(depth) { ++depth_; }
    ~BlockDepth() { --depth_; }
    BlockDepth(const BlockDepth&) = delete;
    BlockDepth& operator=(const BlockDepth&) = delete;

  private:
    // A reference to the parser's own counter, which must outlive this object.
    int& depth_;
};
}  // namespace

// Reads one operand and the comma after it, if there is one, so "plot 10 20" and "plot 10, 20"
// read the same. Use parse_expr for the last operand instead: a comma there must stay visible,
// either to introduce an optional operand or to be noticed by expect_newline.
Expr Parser::arg() {
    Expr e = parse_expr();
    accept(K::Comma);
    return e;
}

// The fallback for a token that cannot begin a statement. It gives up the rest of the line and
// returns no statement, so one bad line normally costs one message.
std::optional<Stmt> Parser::unexpected() {
    const Token token = advance();
    // a line that uses a refused name as its variable was told of at the declaration
    if (!refused_names_.count(token.kind))
        add(line_, msg::format(msg::kUnexpected, {token_label(token)}));
    skip_to_line_end();
    expect_newline();
    return std::nullopt;
}

// Reads one statement by looking at the current token. The parsers called from here find the
// keyword still unread and take it themselves. A result of nullopt means there is no statement to
// add, which is not the same as the end of the input.
std::optional<Stmt> Parser::parse_stmt_inner() {
    skip_newlines();
    // Must stand before the limit test, since the count includes the statement being read now.
    // Statements inside a block are counted on top of the one that holds them.
    BlockDepth depth(block_depth_);
    // A depth equal to kMaxBlockDepth is still accepted; the first one beyond it is refused. This
    // bounds the recursion, so deeply nested source gives a message rather than using up the
    // stack.
    if (block_depth_ > kMaxBlockDepth) {
        add(line_, msg::format(msg::kBlocksTooDeep, {std::int64_t{kMaxBlockDepth}}));
        blocks_too_deep_ = true;
        // Takes at least one token before the skip, so the refused statement is not met again at
        // the same place.
        advance();
        skip_to_line_end();
        expect_newline();
        return std::nullopt;
    }
    // For statements that consist of their keyword alone: takes it, then checks that the line
    // ends.
    const auto simple = [&](Stmt s) -> std::optional<Stmt> {
        advance();
        expect_newline();
        return s;
    };
    switch (current().kind) {
        // Assignments, declarations and calls.
        case K::Ident:
            return parse_ident_stmt();
        case K::Var:
            return parse_var();
        case K::Const:
            return parse_const();
        case K::TypeKw:
            return parse_type();
        case K::Inc:
            return parse_inc_dec(true);
        case K::Dec:
            return parse_inc_dec(false);
        // Control flow and procedures.
        case K::Sub:
            return parse_proc(false);
        case K::Fn:
            return parse_proc(true);
        case K::Call:
            return parse_call_stmt();
        case K::Return:
            return parse_return();
        case K::If:
            return parse_if();
        case K::While:
            return parse_while();
        case K::Repeat:
            return parse_repeat();
        case K::Loop:
            return parse_loop();
        case K::Times:
            return parse_times();
        case K::For:
            return parse_for();
        case K::Select:
            return parse_select();
        case K::Break:
            return simple(st::Break{});
        case K::Continue:
            return simple(st::Continue{});
        case K::Bye:
            return simple(st::Bye{});
        case K::Goto:
        case K::Gosub:
        case K::Label:
        case K::OnErr:
            // One parser serves four keywords, so it is told which one brought it here.
            return parse_jump(current().kind);
        // Screen, graphics, sprites and sound.
        case K::Print:
            return parse_print();
        case K::Cls: {
            advance();
            const bool fast = accept(K::Fast);
            expect_newline();
            return st::Cls{fast};
        }
        case K::Color:
            return parse_color();
        case K::Screen: {
            advance();
            Expr col = arg();
            Expr row = arg();
            // The last required operand, so its comma is left for the test below, which uses it to
            // decide whether a colour follows.
            Expr ch = parse_expr();
            OptExpr color;
            if (accept(K::Comma)) color = parse_expr();
            expect_newline();
            return st::Screen{std::move(col), std::move(row), std::move(ch), std::move(color)};
        }
        case K::Cursor: {
            advance();
            Expr x = arg();
            Expr y = parse_expr();
            expect_newline();
            return st::Cursor{std::move(x), std::move(y)};
        }
        case K::Lowercase:
            return simple(st::Lowercase{});
        case K::Uppercase:
            return simple(st::Uppercase{});
        case K::Graphics:
            return parse_graphics();
        case K::Gcls:
            return simple(st::Gcls{});
        case K::Flip:
            return simple(st::Flip{});
        case K::Display:
            return parse_on_off_default(true);
        case K::Badlines:
            return parse_on_off_default(false);
        case K::Speed:
            return parse_speed();
        case K::Plot:
        case K::Plot4:
        case K::Mplot:
        case K::Line:
        case K::Rect:
        case K::Circle:
        case K::Circle4:
        case K::Paint:
            // The kind is read before parse_draw takes the keyword, and it later selects both the
            // allowed mode words and the operand count.
            return parse_draw(current().kind);
        case K::Sprite:
            return parse_sprite();
        case K::SpriteFrame: {
            advance();
            Expr id = arg();
            // Read with parse_expr for the sake of the optional frame: arg() would take the comma
            // that announces it.
            Expr addr = parse_expr();
            OptExpr frame;
            if (accept(K::Comma)) frame = parse_expr();
            expect_newline();
            return st::SpriteFrame{std::move(id), std::move(addr), std::move(frame)};
        }
        case K::Sprdef:
            return parse_shape_def(true);
        case K::Chardef:
            return parse_shape_def(false);
        case K::Charset:
            return parse_charset();
        case K::Sound: {
            advance();
            Expr channel = arg();
            Expr freq = arg();
            Expr duration = parse_expr();
            expect_newline();
            return st::Sound{std::move(channel), std::move(freq), std::move(duration)};
        }
        case K::Music:
            return parse_music();
        case K::Sid:
            return parse_sid();
        case K::Scroll:
            return parse_scroll();
        case K::Wait:
            return parse_wait();
        case K::Delay: {
            advance();
            Expr value = parse_expr();
            expect_newline();
            return st::Delay{std::move(value)};
        }
        case K::Waitkey: {
            advance();
            // Accepts the statement with or without an empty pair of parentheses. The closing one
            // is looked for only after an opening one.
            if (accept(K::LParen)) accept(K::RParen);
            expect_newline();
            return st::WaitKey{};
        }
        case K::Map:
            return parse_map();
        case K::Koala:
            return parse_koala();
        case K::Fill:
            return parse_fill();
        // Files, data, memory, interrupts and expansion memory.
        case K::Load:
            return parse_load();
        case K::Save:
            return parse_save();
        case K::Open:
            return parse_open();
        case K::Close: {
            advance();
            Expr channel = parse_expr();
            expect_newline();
            return st::Close{std::move(channel)};
        }
        case K::PrintHash:
            return parse_print_hash();
        case K::Input:
            return parse_input();
        case K::Data:
            return parse_data();
        case K::Read:
            return parse_read();
        case K::Poke:
        case K::Poke16: {
            // Has to be asked before advance(), because afterwards the current token belongs to
            // the address.
            const bool wide = at(K::Poke16);
            advance();
            Expr addr = arg();
            Expr value = parse_expr();
            expect_newline();
            if (wide) return st::Poke16{std::move(addr), std::move(value)};
            return st::Poke{std::move(addr), std::move(value)};
        }
        case K::Memcopy: {
            advance();
            Expr src = arg();
            Expr dst = arg();
            Expr len = parse_expr();
            expect_newline();
            return st::Memcopy{std::move(src), std::move(dst), std::move(len)};
        }
        case K::DrawMem: {
            advance();
            Expr src = arg();
            Expr dst = arg();
            Expr width = arg();
            Expr height = arg();
            Expr stride = parse_expr();
            expect_newline();
            return st::DrawMem{std::move(src), std::move(dst), std::move(width), std::move(height),
                               std::move(stride)};
        }
        case K::Sys:
            return parse_sys();
        case K::NumStr:
            return parse_numstr();
        case K::Irq:
        case K::Nmi:
        case K::CiaTimer:
            return parse_irq(current().kind);
        case K::IrqExit:
            return simple(st::IrqExit{});
        case K::NmiExit:
            return simple(st::NmiExit{});
        case K::Reu:
            return parse_reu();
        case K::Incbin:
            return parse_incbin();
        // Inline assembly.
        case K::Asm:
            return parse_asm_keyword();
        case K::AsmSource:
            return parse_asm_token();
        default:
            return unexpected();
    }
}

// Handles a line that starts with a name. The token after the name decides: a bracket means an
// array or struct element, an operator means a compound assignment, '=' a plain one, and anything
// else is read as a call with arguments.
std::optional<Stmt> Parser::parse_ident_stmt() {
    std::string name = advance().text;
    // A name directly followed by a parenthesis is left out of the check, since it can be a
    // procedure being called and not a variable.
    if (!at(K::LParen)) check_declared(name);
    if (at(K::LBracket)) {
        advance();
        Exprs indexes = parse_index_exprs();
        // The dot is taken as a field access only for names that parse_var entered in
        // struct_arrays. For other arrays it is left unread.
        if (at(K::Dot) && struct_arrays.count(name)) {
            advance();
            const Token field = advance();
            if (field.kind != K::Ident) return reject_stmt(msg::kRejectExpectedFieldName);
            // Turns the field name into an offset, a kind and an element size now, so
            // st::StructSet carries numbers and no field name.
            auto found = resolve_struct_field(name, field.text);
            if (!found) {
                add(line_, msg::format(msg::kUnknownField, {field.text, name}));
                return std::nullopt;
            }
            accept(K::Assign);
            Expr value = parse_expr();
            expect_newline();
            // An empty index list stands for element 0. Otherwise the first index is used.
            Expr idx = indexes.empty() ? number_node(0) : std::move(indexes.front());
            return st::StructSet{std::move(name), std::move(idx),   found->offset,
                                 found->kind,     found->elem_size, std::move(value)};
        }
        // Several indexes become a single expression here, so st::ArraySet has just one index
        // whatever the number of dimensions. The name is passed before it is moved into the
        // statement below.
        Expr index = fold_flat_index(name, std::move(indexes));
        accept(K::Assign);
        Expr value = parse_expr();
        expect_newline();
        return st::ArraySet{std::move(name), std::move(index), std::move(value)};
    }
    // Stays empty unless a compound operator is found, and the rest of the method relies on that
    // to tell the forms apart.
    std::optional<BinOp> op;
    switch (current().kind) {
        case K::PlusEq:
            op = BinOp::Add;
            break;
        case K::MinusEq:
            op = BinOp::Sub;
            break;
        case K::MulEq:
            op = BinOp::Mul;
            break;
        case K::DivEq:
            op = BinOp::Div;
            break;
        default:
            break;
    }
    if (op) {
        // The symbol forms such as "+=" are one token, so one step is enough here; the word forms
        // below need two.
        advance();
    } else if (peek_at(1).kind == K::Assign) {
        // "x and = 3": the word and the '=' are two tokens.
        switch (current().kind) {
            case K::And:
                op = BinOp::And;
                break;
            case K::Or:
                op = BinOp::Or;
                break;
            case K::Xor:
                op = BinOp::Xor;
                break;
            case K::Shl:
                op = BinOp::Shl;
                break;
            case K::Shr:
                op = BinOp::Shr;
                break;
            default:
                break;
        }
        if (op) {
            advance();
            advance();
        }
    }
    if (op) {
        // The whole right side is read before it is combined, so it acts as if in parentheses.
        // With x = 4, "x *= 2 + 1" gives 4 * 3 = 12, not 9.
        Expr value = parse_expr();
        expect_newline();
        // There is no compound statement in the tree: "x += 3" is stored as x = x + 3. The name is
        // copied, not moved, because it is needed both as target and as operand.
        return st::Assign{name, ex::BinOp{Expr(ex::Var{name}), *op, std::move(value)}};
    }
    if (accept(K::Assign)) {
        Expr value = parse_expr();
        expect_newline();
        return st::Assign{std::move(name), std::move(value)};
    }
    // Nothing matched as an assignment, so the line is a call. Its line number is noted before the
    // arguments are read, as reading them may move on.
    const Line line = line_;
    return parse_call_args(std::move(name), line);
}

// Takes the token only on success. On nullopt the input is untouched, which lets parse_var try the
// same token as the name of a struct type.
std::optional<VarType> Parser::parse_scalar_type() {
    std::optional<VarType> type;
    switch (current().kind) {
        case K::Int:
            type = VarType{VarType::Kind::Int, {}};
            break;
        case K::Str:
            type = VarType{VarType::Kind::Str, {}};
            break;
        case K::Float:
            type = VarType{VarType::Kind::Float, {}};
            break;
        case K::Word:
            type = VarType{VarType::Kind::Word, {}};
            break;
        default:
            return std::nullopt;
    }
    advance();
    return type;
}

// Reports a keyword used as a name and returns true if it did. The token itself is not taken, so
// the caller has to skip the rest of the line.
bool Parser::refuse_word_as_name(Line line, std::string_view message) {
    const std::string_view word = keyword_word(current().kind);
    // An identifier is a proper name, and a token without a keyword spelling cannot be reported as
    // a word; both are left to the caller.
    if (at(K::Ident) || word.empty()) return false;
    // Remembered so that unexpected() stays quiet when a later line begins with the same word. One
    // bad declaration then does not bring a message for each use.
    refused_names_.insert(current().kind);
    add(line, msg::format(message, {word}));
    return true;
}

// Reads scalar variables, arrays and arrays of structs. Besides returning the declaration it fills
// declared, struct_arrays and array_dims, which other methods look up when the name is used, so a
// change to what is stored here reaches them too.
std::optional<Stmt> Parser::parse_var() {
    // Taken before the first advance(), so that messages name the line of the declaration.
    const Line line = line_;
    advance();
    // A keyword as the name is said once; any other var without a name gives no statement, and
    // what stands there is read as the next one.
    if (!at(K::Ident)) {
        if (!refuse_word_as_name(line, msg::kWordOfLanguage)) return std::nullopt;
        skip_to_line_end();
        expect_newline();
        return std::nullopt;
    }
    const Token name_token = advance();
    const std::string& name = name_token.text;
    // Done before the type and the value are read, so the name counts as declared even if the line
    // is refused further down.
    declared.insert(name);
    OptVarType vtype;
    if (accept(K::Colon)) {
        vtype = parse_scalar_type();
        // The scalar types are tried first. A struct name must already be in types, which
        // parse_type fills at the end of its block.
        if (!vtype && at(K::Ident) && types.count(current().text)) {
            vtype = VarType{VarType::Kind::StructArray, advance().text};
        }
    }
    accept(K::Assign);
    if (vtype && vtype->kind == VarType::Kind::StructArray) {
        if (!at(K::Array)) {
            // The code generator has no storage for a single struct value, so the declaration
            // is refused here rather than handed on.
            add(line, msg::format(msg::kStructVarNeedsArray, {name}));
            skip_to_line_end();
            expect_newline();
            return std::nullopt;
        }
        advance();
        const ArrayDims dims = parse_array_dims();
        // An int field takes 1 byte and a word or float field 2. A type with one int and one word
        // has size 3, so an array of 10 such elements is declared with 30 bytes.
        std::uint16_t elem_size = 0;
        for (const auto& f : types[vtype->struct_name]) {
            const bool wide =
                f.type.kind == VarType::Kind::Word || f.type.kind == VarType::Kind::Float;
            elem_size = static_cast<std::uint16_t>(elem_size + (wide ? 2 : 1));
        }
        // Marks the name as a struct array, so that parse_ident_stmt accepts a field after the
        // index. The declaration itself no longer shows this, as it becomes a plain byte array.
        struct_arrays[name] = vtype->struct_name;
        expect_newline();
        // Widening to 64 bits first keeps the size from being cut to 16 bits in the
        // multiplication: 30000 * 3 gives 90000.
        return st::VarDecl{name, VarType{VarType::Kind::Array, {}},
                           number_node(std::int64_t{dims.product} * elem_size)};
    }
    if (at(K::Array) || at(K::ArrayWord)) {
        const bool word = at(K::ArrayWord);
        advance();
        ArrayDims dims = parse_array_dims();
        // Recorded from two dimensions up, because a single index already is the flat position. A
        // one-dimensional array has no entry, and code that looks here has to allow for that.
        if (dims.dims.size() >= 2) array_dims[name] = dims.dims;
        expect_newline();
        // The number is the count of elements, also for word arrays; unlike the struct case above,
        // it is not multiplied by an element size.
        return st::VarDecl{name,
                           VarType{word ? VarType::Kind::WordArray : VarType::Kind::Array, {}},
                           number_node(dims.product)};
    }
    Expr value = parse_expr();
    expect_newline();
    // Arrays have returned by now, so this concerns variables with a value and no type. The
    // message does not stop the declaration from being built. The test must come before vtype is
    // moved from.
    if (!vtype && explicit_) add(line, msg::format(msg::kExplicitVar, {name, name}));
    return st::VarDecl{name, std::move(vtype), std::move(value)};
}

// Reads one or more sizes with optional parentheses and keeps both the list and its product. For
// "(4, 10)" the product goes from 1 to 4 to 40.
Parser::ArrayDims Parser::parse_array_dims() {
    ArrayDims out{{}, 1};
    accept(K::LParen);
    do {
        // Folding lets a size be written as a calculation, as long as it comes down to a number.
        Expr e = fold_const_expr(parse_expr());
        // A size that is not constant stays 0 and makes the product 0 too. Reading goes on, so the
        // remaining sizes and the closing parenthesis are still taken.
        std::uint16_t dim = 0;
        if (const auto* n = e.as<ex::Number>()) {
            dim = static_cast<std::uint16_t>(n->value);
        } else {
            add(line_, msg::format(msg::kArrayDimNotConst, {}));
        }
        out.dims.push_back(dim);
        out.product = static_cast<std::uint16_t>(out.product * dim);
    } while (accept(K::Comma));
    accept(K::RParen);
    return out;
}

// A constant whose value is a number node is also stored in consts under its name. Other values
// are kept in the statement alone.
std::optional<Stmt> Parser::parse_const() {
    const Line line = line_;
    advance();
    // a keyword as the name is said once, as for var, and the rest of the line is passed over
    if (refuse_word_as_name(line, msg::kWordOfLanguageConst)) {
        skip_to_line_end();
        expect_newline();
        return std::nullopt;
    }
    const Token name = advance();
    if (name.kind != K::Ident) return std::nullopt;
    accept(K::Assign);
    Expr value = parse_expr();
    // Must come before the return, because n points into value and value is moved from there.
    if (const auto* n = value.as<ex::Number>()) consts[name.text] = n->value;
    expect_newline();
    return st::Const{name.text, std::move(value)};
}

// Reads a block of field declarations up to its end token or the end of the input. A faulty field
// is reported and left out, while the rest of the type is kept.
std::optional<Stmt> Parser::parse_type() {
    advance();
    const Token name_token = advance();
    if (name_token.kind != K::Ident) return reject_stmt(msg::kExpectedTypeName);
    const std::string& type_name = name_token.text;
    expect_newline();
    TypeFields fields;
    for (;;) {
        skip_newlines();
        // Tested on every turn after the empty lines are skipped. The end of the input must stop
        // the loop too, or an unclosed type would keep it running.
        if (at(K::EndType) || at(K::Eof)) break;
        if (!at(K::Var)) {
            advance();  // lines without "var" are passed over token by token
            continue;
        }
        advance();
        if (!at(K::Ident)) {
            add(line_, msg::format(msg::kTypeExpectedFieldName, {type_name}));
            // The token in place of the name is not taken here; the next turn of the loop deals
            // with it. Progress is certain because var itself has been taken.
            continue;
        }
        const std::string field = advance().text;
        if (!accept(K::Colon)) {
            add(line_, msg::format(msg::kTypeFieldNeedsAnnotation, {type_name, field}));
            expect_newline();
            continue;
        }
        VarType type;
        // Int, float and word are the field types supported, the same ones for which parse_var
        // works out an element size. A new kind here needs a matching width there.
        switch (current().kind) {
            case K::Int:
                type.kind = VarType::Kind::Int;
                break;
            case K::Float:
                type.kind = VarType::Kind::Float;
                break;
            case K::Word:
                type.kind = VarType::Kind::Word;
                break;
            default:
                add(line_, msg::format(msg::kTypeFieldUnsupported,
                                       {type_name, field, token_debug(current())}));
                expect_newline();
                // Inside the switch this continues the outer loop, so the unsupported field is not
                // added to the list.
                continue;
        }
        advance();
        if (accept(K::Assign)) parse_expr();  // a default value has no meaning in a type
        expect_newline();
        fields.push_back(TypeField{field, type});
    }
    accept(K::EndType);
    expect_newline();
    // Stores a copy, since the next line moves the list into the statement. The type is registered
    // even if some fields were refused, so later declarations still find its name.
    types[type_name] = fields;
    return st::TypeDef{type_name, std::move(fields)};
}

// Serves both keywords, which differ in the message and in the statement built. The operand must
// be a plain name, so an array element cannot be given here.
std::optional<Stmt> Parser::parse_inc_dec(bool inc) {
    advance();
    const Token name = advance();
    if (name.kind != K::Ident) {
        return reject_stmt(inc ? msg::kExpectedVarAfterInc : msg::kExpectedVarAfterDec);
    }
    // The name is checked after its kind is known, so a token that is no identifier gets the
    // message above and not one about a missing declaration.
    check_declared(name.text);
    expect_newline();
    if (inc) return st::Inc{name.text};
    return st::Dec{name.text};
}

}  // namespace orvane
