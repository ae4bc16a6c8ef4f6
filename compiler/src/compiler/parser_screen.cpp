// Screen, graphics, sprite, sound, raster, scrolling, map and picture display statements.
#include "parser.hpp"

namespace orvane {

namespace {
using K = TokenKind;
}  // namespace

// The first expression is read outside the loop, so every further one needs a comma before it. A
// semicolon that ends the list is left unread for parse_print, which gives it a meaning; with
// semicolon_ends false it is no end mark here.
Exprs Parser::parse_print_args(bool semicolon_ends) {
    // The end tokens are looked at but not taken, because parse_print still has to run
    // expect_newline after the list.
    const auto ends = [&] {
        return at(K::Colon) || at(K::Newline) || at(K::Eof) || (semicolon_ends && at(K::Semicolon));
    };
    Exprs args;
    // A bare print is valid and gives an empty list. Without this test parse_expr would be asked
    // to read the end of the line.
    if (ends()) return args;
    args.push_back(parse_expr());
    while (accept(K::Comma)) {
        if (ends()) break;  // a trailing comma is allowed
        args.push_back(parse_expr());
    }
    return args;
}

std::optional<Stmt> Parser::parse_print() {
    advance();
    if (accept(K::At)) {
        Expr col = arg();
        // The row is read with parse_expr, not arg(), because arg() would take the comma after it
        // and the test below would then miss the argument list.
        Expr row = parse_expr();
        Exprs args;
        if (accept(K::Comma)) args = parse_print_args(false);
        expect_newline();
        return st::PrintAt{std::move(col), std::move(row), std::move(args)};
    }
    Exprs args = parse_print_args(true);
    // Has to come before expect_newline, as the semicolon is the last token of the statement:
    // "print a;" sets no_newline and "print a" leaves it false.
    const bool no_newline = accept(K::Semicolon);
    expect_newline();
    return st::Print{std::move(args), no_newline};
}

// Two statements share the keyword. With the word screen it colours one position given by column
// and row; otherwise it sets one of three targets to a single value.
std::optional<Stmt> Parser::parse_color() {
    advance();
    if (accept(K::Screen)) {
        Expr col = arg();
        Expr row = arg();
        Expr color = parse_expr();
        expect_newline();
        return st::ColorScreen{std::move(col), std::move(row), std::move(color)};
    }
    // Text stands when no target word follows, so "color 5" and "color text 5" build the same
    // statement.
    ColorTarget target = ColorTarget::Text;
    if (accept(K::Border)) {
        target = ColorTarget::Border;
    } else if (accept(K::Bg)) {
        target = ColorTarget::Bg;
    } else {
        accept(K::Text);
    }
    Expr value = parse_expr();
    expect_newline();
    return st::Color{target, std::move(value)};
}

// Tells three forms apart by the word after the keyword: screen, color, or a plain address, length
// and value.
std::optional<Stmt> Parser::parse_fill() {
    advance();
    if (accept(K::Screen) || at(K::Color)) {
        // If screen was taken above, there is normally no color token here and the flag is true.
        // For "fill color 3" the condition above only looked at the word, so this accept takes it
        // and the flag becomes false.
        const bool screen = !accept(K::Color);
        Expr value = parse_expr();
        expect_newline();
        if (screen) return st::FillScreen{std::move(value)};
        return st::FillColor{std::move(value)};
    }
    Expr addr = arg();
    Expr len = arg();
    Expr val = parse_expr();
    expect_newline();
    return st::Fill{std::move(addr), std::move(len), std::move(val)};
}

// The word on may be left out, so the bare keyword switches graphics on. At most one mode word is
// read, which means multi, block and dbuf are not set together by this method.
std::optional<Stmt> Parser::parse_graphics() {
    advance();
    if (accept(K::Off)) {
        expect_newline();
        return st::Graphics{false, false, false, false};
    }
    accept(K::On);
    st::Graphics g{true, false, false, false};
    if (accept(K::Multi)) {
        g.multi = true;
    } else if (accept(K::Block)) {
        // "double" is matched by its text as an identifier, unlike multi and block, which have
        // token kinds of their own. That is why it needs a separate advance().
        g.block = true;
    } else if (at_ident("double")) {
        advance();
        g.dbuf = true;
    }
    expect_newline();
    return g;
}

// Shared by display and badlines, which have the same grammar. A missing word counts as on; the
// flag passed in picks the statement that is built.
std::optional<Stmt> Parser::parse_on_off_default(bool display) {
    advance();
    bool on = true;
    if (accept(K::Off)) {
        on = false;
    } else {
        accept(K::On);
    }
    expect_newline();
    if (display) return st::Display{on};
    return st::Badlines{on};
}

// The words off and max are turned into number nodes, 0 and 48, so st::Speed carries an ordinary
// expression in all three cases and needs no extra flag.
std::optional<Stmt> Parser::parse_speed() {
    advance();
    Expr value;
    if (accept(K::Off)) {
        value = ex::Number{0};
    } else if (accept(K::Max)) {
        value = ex::Number{48};
    } else {
        value = parse_expr();
    }
    expect_newline();
    return st::Speed{std::move(value)};
}

// Reads every drawing statement in three groups by operand count: two, three or four expressions.
// The kind is passed in because the keyword is taken at once and can no longer be asked for.
std::optional<Stmt> Parser::parse_draw(TokenKind kind) {
    advance();
    // The accept stands last in the chain, so the word erase is taken only for plot, plot4, line
    // and rect. For the other kinds it stays in the input and goes to the operand parser.
    const bool erase = kind != K::Mplot && kind != K::Circle && kind != K::Circle4 &&
                       kind != K::Paint && accept(K::Erase);
    // Tested after erase and skipped when that was found, so the two modes exclude each other.
    // Plot4 has an erase form but no xor form, hence its absence from this list.
    const bool xor_mode =
        !erase && (kind == K::Plot || kind == K::Line || kind == K::Rect) && accept(K::Xor);
    // The operands are already inside the statement when this runs, so the check for the end of
    // the line comes after the last of them has been read.
    const auto done = [&](Stmt s) -> std::optional<Stmt> {
        expect_newline();
        return s;
    };
    switch (kind) {
        case K::Plot:
        case K::Plot4:
        case K::Paint: {
            Expr x = arg();
            Expr y = parse_expr();
            if (kind == K::Paint) return done(st::Paint{std::move(x), std::move(y)});
            if (kind == K::Plot4) {
                if (erase) return done(st::Plot4Erase{std::move(x), std::move(y)});
                return done(st::Plot4{std::move(x), std::move(y)});
            }
            if (erase) return done(st::PlotErase{std::move(x), std::move(y)});
            if (xor_mode) return done(st::PlotXor{std::move(x), std::move(y)});
            return done(st::Plot{std::move(x), std::move(y)});
        }
        case K::Mplot:
        case K::Circle:
        case K::Circle4: {
            Expr a = arg();
            Expr b = arg();
            Expr c = parse_expr();
            if (kind == K::Mplot) return done(st::Mplot{std::move(a), std::move(b), std::move(c)});
            if (kind == K::Circle)
                return done(st::Circle{std::move(a), std::move(b), std::move(c)});
            return done(st::Circle4{std::move(a), std::move(b), std::move(c)});
        }
        // Whatever is not handled above lands here, and everything that is not a line is built as
        // a rect. A new drawing keyword sent to this method therefore needs its own case.
        default: {  // line and rect
            Expr x1 = arg();
            Expr y1 = arg();
            Expr x2 = arg();
            Expr y2 = parse_expr();
            if (kind == K::Line) {
                if (erase)
                    return done(
                        st::LineErase{std::move(x1), std::move(y1), std::move(x2), std::move(y2)});
                if (xor_mode)
                    return done(
                        st::LineXor{std::move(x1), std::move(y1), std::move(x2), std::move(y2)});
                return done(st::Line{std::move(x1), std::move(y1), std::move(x2), std::move(y2)});
            }
            if (erase)
                return done(
                    st::RectErase{std::move(x1), std::move(y1), std::move(x2), std::move(y2)});
            if (xor_mode)
                return done(
                    st::RectXor{std::move(x1), std::move(y1), std::move(x2), std::move(y2)});
            return done(st::Rect{std::move(x1), std::move(y1), std::move(x2), std::move(y2)});
        }
    }
}

// Takes one token whatever it is and reports true for on alone, so off needs no test of its own.
bool Parser::parse_flag_token() {
    return advance().kind == K::On;
}

// The word after the keyword selects the form. If none matches, the statement is the placing form
// with id, x, y and an optional data expression.
std::optional<Stmt> Parser::parse_sprite() {
    advance();
    const auto done = [&](Stmt s) -> std::optional<Stmt> {
        expect_newline();
        return s;
    };
    if (accept(K::Color)) {
        Expr id = arg();
        Expr color = parse_expr();
        return done(st::SpriteColor{std::move(id), std::move(color)});
    }
    if (at(K::On) || at(K::Off)) {
        // One call both takes the word and tells which of the two it was; the id comes after it,
        // so the answer has to be kept until the statement is built.
        const bool on = advance().kind == K::On;
        Expr id = parse_expr();
        if (on) return done(st::SpriteOn{std::move(id)});
        return done(st::SpriteOff{std::move(id)});
    }
    if (at(K::Multi) || at(K::Priority)) {
        const bool multi = advance().kind == K::Multi;
        // arg() lets the comma between the id and the on or off word be left out: "sprite multi 1,
        // on" and "sprite multi 1 on" read alike.
        Expr id = arg();
        const bool on = parse_flag_token();
        if (multi) return done(st::SpriteMulticolor{std::move(id), on});
        return done(st::SpritePriority{std::move(id), on});
    }
    if (accept(K::Expand)) {
        const Token axis = advance();
        const bool y_axis = axis.kind == K::Ident && axis.text != "x";
        Expr id = arg();
        const bool on = parse_flag_token();
        if (y_axis) return done(st::SpriteExpandY{std::move(id), on});
        return done(st::SpriteExpandX{std::move(id), on});
    }
    Expr id = arg();
    Expr x = arg();
    Expr y = parse_expr();
    // Stays empty when no comma follows y. This works because y was read with parse_expr, which
    // leaves the comma in place.
    OptExpr data;
    if (accept(K::Comma)) data = parse_expr();
    return done(st::Sprite{std::move(id), std::move(x), std::move(y), std::move(data)});
}

// Reads a sprite or character definition: an id on the first line, then byte values up to "end".
// The values must be number nodes at parse time, since they go into the statement as raw bytes and
// not as expressions.
std::optional<Stmt> Parser::parse_shape_def(bool sprite) {
    advance();
    bool bad = false;
    const Expr id = parse_expr();
    // Points into id, so id must stay alive and unchanged until the last use of id_value near the
    // end of the method.
    const auto* id_value = id.as<ex::Number>();
    if (!id_value) {
        add(line_, std::string(sprite ? msg::kSprdefIdNotConst : msg::kChardefIdNotConst));
        bad = true;
    }
    expect_newline();
    Bytes bytes;
    // After a bad value the rest of the block is still read up to its "end", so that the "end"
    // is not taken for a statement of its own.
    for (;;) {
        // Line ends inside the block are skipped, so the bytes may be spread over as many lines as
        // wanted.
        if (accept(K::Newline)) continue;
        if (accept(K::End)) {
            expect_newline();
            break;
        }
        if (at(K::Eof)) break;
        // Remembered so that the end of the loop can tell whether parse_expr took anything at all.
        const std::size_t start = pos_;
        const Line line = line_;
        const Expr value = parse_expr();
        if (const auto* n = value.as<ex::Number>()) {
            // Only the low eight bits are kept: 300 becomes 44, because 300 - 256 = 44.
            bytes.push_back(static_cast<std::uint8_t>(n->value & 0xFF));
        } else if (!bad) {
            // The flag limits this to one message per block, and a bad id already reported keeps
            // it quiet altogether.
            add(line, std::string(sprite ? msg::kSprdefBytesNotConst : msg::kChardefBytesNotConst));
            bad = true;
        }
        accept(K::Comma);
        // Forces progress. If neither parse_expr nor the comma moved the position, the same token
        // would be read again without end.
        if (pos_ == start) advance();
    }
    if (bad) return std::nullopt;
    // id_value cannot be null here, because a missing number set bad and the method has already
    // returned.
    const auto id_byte = static_cast<std::uint8_t>(id_value->value & 0xFF);
    if (sprite) return st::SpriteDef{id_byte, std::move(bytes)};
    return st::Chardef{id_byte, std::move(bytes)};
}

// The address must be a number when parsed, because the statement stores it as a 16-bit value
// rather than an expression.
std::optional<Stmt> Parser::parse_charset() {
    advance();
    const Expr addr = parse_expr();
    const auto* n = addr.as<ex::Number>();
    if (!n) add(line_, std::string(msg::kCharsetNotConst));
    // Runs before the early return as well, so a refused charset line is still finished before the
    // next statement is read.
    expect_newline();
    if (!n) return std::nullopt;
    return st::CharsetBase{static_cast<std::uint16_t>(n->value)};
}

std::optional<Stmt> Parser::parse_music() {
    advance();
    std::optional<Stmt> result;
    if (accept(K::Play)) {
        // The song number may be left out, and then song 0 is used: "music play" equals "music
        // play 0".
        Expr song = (at(K::Newline) || at(K::Eof)) ? Expr(ex::Number{0}) : parse_expr();
        result = st::MusicPlay{std::move(song)};
    } else if (accept(K::Stop)) {
        result = st::MusicStop{};
    } else if (accept(K::Pause)) {
        result = st::MusicPause{};
    } else if (accept(K::Resume)) {
        result = st::MusicResume{};
    }
    // Common to all four words. If none of them matched, result is still empty and the caller gets
    // no statement.
    expect_newline();
    return result;
}

std::optional<Stmt> Parser::parse_sid() {
    advance();
    if (accept(K::Volume)) {
        Expr value = parse_expr();
        expect_newline();
        return st::SidVolume{std::move(value)};
    }
    if (accept(K::Stop)) {
        expect_newline();
        return st::SidStop{};
    }
    add(std::string(msg::kSidExpected));
    return std::nullopt;
}

// "wait key" builds st::WaitGetch, a different statement from the st::WaitKey that the waitkey
// keyword gives in parse_stmt_inner.
std::optional<Stmt> Parser::parse_wait() {
    advance();
    // Tested before any expression is read, so a variable called key cannot be the start of the
    // value here.
    if (at_ident("key")) {
        advance();
        expect_newline();
        return st::WaitGetch{};
    }
    const bool raster = accept(K::Raster);
    Expr value = parse_expr();
    expect_newline();
    return st::Wait{raster, std::move(value)};
}

// Handles the row form first, then an optional axis word. Without an axis word the scroll is along
// x.
std::optional<Stmt> Parser::parse_scroll() {
    advance();
    if (at_ident("row")) {
        advance();
        Expr row = parse_expr();
        if (at_ident("right")) return reject_stmt(msg::kScrollRowRight);
        // Left is the one direction the statement has, so the word adds nothing and may be
        // omitted.
        if (at_ident("left")) advance();
        expect_newline();
        return st::ScrollRowLeft{std::move(row)};
    }
    bool y_axis = false;
    if (at_ident("y")) {
        advance();
        y_axis = true;
    } else if (at_ident("x")) {
        advance();
    }
    Expr value = parse_expr();
    // Three states are needed: no word gives st::ScrollX, while wide and narrow give
    // st::ScrollXMode with true or false. A plain bool could not tell narrow from nothing.
    std::optional<bool> wide;
    if (at_ident("wide") || at_ident("narrow")) wide = advance().text == "wide";
    expect_newline();
    if (y_axis) return st::ScrollY{std::move(value)};
    if (wide) return st::ScrollXMode{std::move(value), *wide};
    return st::ScrollX{std::move(value)};
}

std::optional<Stmt> Parser::parse_map() {
    advance();
    const auto done = [&](Stmt s) -> std::optional<Stmt> {
        expect_newline();
        return s;
    };
    if (at(K::Load)) {
        advance();
        // Noted before the name is taken, so the message keeps the line of the statement whatever
        // advance() does to line_.
        const Line line = line_;
        const Token name = advance();
        if (name.kind != K::StringLit) {
            add(line, msg::format(msg::kMapLoadNeedsName, {token_label(name)}));
            expect_newline();
            return std::nullopt;
        }
        // The statement is finished before the file is handled, so parse_map_file needs just the
        // name and its result is returned unchanged.
        expect_newline();
        return parse_map_file(name.text);
    }
    if (at_ident("draw")) {
        advance();
        Expr x = arg();
        Expr y = parse_expr();
        return done(st::MapDraw{std::move(x), std::move(y)});
    }
    if (at_ident("set") || at(K::Color)) {
        // "set" is an identifier while color is a keyword, so the token kind tells the two words
        // apart.
        bool set = advance().kind == K::Ident;
        if (set && accept(K::Color)) set = false;  // map set color x, y, c
        Expr x = arg();
        Expr y = arg();
        Expr v = parse_expr();
        if (set) return done(st::MapSet{std::move(x), std::move(y), std::move(v)});
        return done(st::MapSetColor{std::move(x), std::move(y), std::move(v)});
    }
    add(line_, msg::format(msg::kMapExpectedWord, {token_label(current())}));
    expect_newline();
    return std::nullopt;
}

// Same pattern as parse_map: load needs a string literal and hands it to the file reader, and show
// and hide take no operands.
std::optional<Stmt> Parser::parse_koala() {
    advance();
    if (at(K::Load)) {
        advance();
        const Line line = line_;
        const Token name = advance();
        if (name.kind != K::StringLit) {
            add(line, msg::format(msg::kKoalaLoadNeedsName, {token_label(name)}));
            expect_newline();
            return std::nullopt;
        }
        expect_newline();
        return parse_koala_file(name.text);
    }
    if (at_ident("show") || at_ident("hide")) {
        // The text has to be compared in the same step that takes the token, as the next current()
        // is already the end of the line.
        const bool show = advance().text == "show";
        expect_newline();
        if (show) return st::KoalaShow{};
        return st::KoalaHide{};
    }
    add(line_, msg::format(msg::kKoalaExpectedWord, {token_label(current())}));
    expect_newline();
    return std::nullopt;
}

}  // namespace orvane
