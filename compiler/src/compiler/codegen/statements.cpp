// Statement generation. Each statement kind has its arm here; kinds whose code is not written
// yet say so in a message instead of vanishing from the program without a word.
#include <type_traits>

#include "codegen/codegen.hpp"
#include "codegen/inline_asm.hpp"

namespace orvane::codegen {

namespace {

bool is_array_kind(VarType::Kind kind) {
    return kind == VarType::Kind::Array || kind == VarType::Kind::WordArray ||
           kind == VarType::Kind::StructArray;
}

}  // namespace

void Codegen::gen_stmt_inner(const Stmt& stmt) {
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, st::VarDecl>) {
                const VarType type = s.vtype.value_or(VarType{});
                if (is_array_kind(type.kind)) return;  // storage placed by the driver
                var_types[s.name] = type;
                const auto v = alloc_var(s.name);
                if (!v) return;
                if (type.kind == VarType::Kind::Word || type.kind == VarType::Kind::Float) {
                    eval_expr_word(s.expr, *v, static_cast<std::uint8_t>(*v + 1));
                } else if (type.kind == VarType::Kind::Int) {
                    eval_expr(s.expr);
                    ins(op("STA", Mode::Zp), *v);
                } else {
                    add_line_message(fmt("{} is not compiled yet", span_text(stmt)));
                }
            } else if constexpr (std::is_same_v<T, st::Assign>) {
                const auto v = var_addr(s.name);
                if (!v) return;
                const VarType::Kind kind = var_kind(s.name);
                if (kind == VarType::Kind::Word || kind == VarType::Kind::Float) {
                    eval_expr_word(s.expr, *v, static_cast<std::uint8_t>(*v + 1));
                } else if (kind == VarType::Kind::Int) {
                    eval_expr(s.expr);
                    ins(op("STA", Mode::Zp), *v);
                } else {
                    add_line_message(fmt("{} is not compiled yet", span_text(stmt)));
                }
            } else if constexpr (std::is_same_v<T, st::Poke>) {
                if (const auto* n = s.addr.template as<ex::Number>()) {
                    eval_expr(s.value);
                    ins16(op("STA", Mode::Abs), static_cast<std::uint16_t>(n->value));
                } else {
                    const std::uint8_t t = temp(2);
                    eval_expr_word(s.addr, t, static_cast<std::uint8_t>(t + 1));
                    eval_expr(s.value);
                    ins(op("LDY", Mode::Imm), 0);
                    ins(op("STA", Mode::IndY), t);
                }
            } else if constexpr (std::is_same_v<T, st::Label>) {
                label_map[s.name] = here();
            } else if constexpr (std::is_same_v<T, st::AsmBytes>) {
                code.insert(code.end(), s.bytes.begin(), s.bytes.end());
            } else if constexpr (std::is_same_v<T, st::AsmSource>) {
                const Bytes bytes = assemble_inline(s.text, here(), current_line_, messages_);
                code.insert(code.end(), bytes.begin(), bytes.end());
            } else if constexpr (std::is_same_v<T, st::Incbin>) {
                if (s.address) return;  // placed at its address behind the code
                const std::size_t start = code.size();
                code.insert(code.end(), s.data.begin(), s.data.end());
                listing_data(start, "incbin_" + s.path);
            } else if constexpr (std::is_same_v<T, st::Const> || std::is_same_v<T, st::TypeDef> ||
                                 std::is_same_v<T, st::Data> || std::is_same_v<T, st::LoadSid>) {
                // No code at the statement's place: the driver collects and places their data.
            } else if (!gen_text_stmt(stmt)) {
                add_line_message(fmt("{} is not compiled yet", span_text(stmt)));
            }
        },
        stmt.node);
}

}  // namespace orvane::codegen
