// Declarations, assignments and memory: variables in their zero-page slots, poke, and the
// bytes a program places at the statement (asm bytes, asm blocks, incbin without address).
#include "codegen/families.hpp"
#include "codegen/inline_asm.hpp"

namespace orvane::codegen {

namespace {

bool is_array_kind(VarType::Kind kind) {
    return kind == VarType::Kind::Array || kind == VarType::Kind::WordArray ||
           kind == VarType::Kind::StructArray;
}

// The value of an expression into the variable at v: a word for word and float variables,
// a byte for int ones; other kinds are not compiled yet.
void store(const FamilyBase& f, VarType::Kind kind, const Expr& expr, std::uint8_t v) {
    if (kind == VarType::Kind::Word || kind == VarType::Kind::Float) {
        f.g.eval_expr_word(expr, v, zp_plus(v, 1));
    } else if (kind == VarType::Kind::Int) {
        f.g.eval_expr(expr);
        f.g.ins(op("STA", Mode::Zp), v);
    } else {
        f.g.not_compiled_yet(f.stmt);
    }
}

}  // namespace

void MemoryStatements::operator()(const st::VarDecl& s) const {
    const VarType type = s.vtype.value_or(VarType{});
    if (is_array_kind(type.kind)) return;  // storage placed by the driver
    g.var_types[s.name] = type;
    if (const auto v = g.alloc_var(s.name)) store(*this, type.kind, s.expr, *v);
}

void MemoryStatements::operator()(const st::Assign& s) const {
    if (const auto v = g.var_addr(s.name)) store(*this, g.var_kind(s.name), s.expr, *v);
}

void MemoryStatements::operator()(const st::Poke& s) const {
    if (const auto* n = s.addr.as<ex::Number>()) {
        g.eval_expr(s.value);
        g.ins16(op("STA", Mode::Abs), static_cast<std::uint16_t>(n->value));
        return;
    }
    const std::uint8_t t = g.temp(2);
    g.eval_expr_word(s.addr, t, zp_plus(t, 1));
    g.eval_expr(s.value);
    g.ins(op("LDY", Mode::Imm), 0);
    g.ins(op("STA", Mode::IndY), t);
}

void MemoryStatements::operator()(const st::AsmBytes& s) const {
    g.code.insert(g.code.end(), s.bytes.begin(), s.bytes.end());
}

void MemoryStatements::operator()(const st::AsmSource& s) const {
    std::vector<std::string> messages;
    const Bytes bytes = assemble_inline(s.text, g.here(), g.current_line(), messages);
    for (std::string& text : messages) g.add_message(std::move(text));
    g.code.insert(g.code.end(), bytes.begin(), bytes.end());
}

void MemoryStatements::operator()(const st::Incbin& s) const {
    if (s.address) return;  // placed at its address behind the code
    const std::size_t start = g.code.size();
    g.code.insert(g.code.end(), s.data.begin(), s.data.end());
    g.listing_data(start, "incbin_" + s.path);
}

}  // namespace orvane::codegen
