#include "codegen/codegen.hpp"

#include <algorithm>
#include <type_traits>

namespace orvane::codegen {

Codegen::Codegen(std::uint16_t load_address) : em(load_address, *this), zp(*this) {}

// Out of line: inlined into every generator, GCC 12 warns falsely about the string's copy.
void Codegen::add_line_message(std::string_view text) {
    messages_.push_back({current_line_, std::string(text)});
}

void Codegen::not_compiled_yet(const Stmt& stmt) {
    add_line_message(fmt(msg::kNotCompiledYet, span_text(stmt)));
}

std::optional<std::uint8_t> Codegen::alloc_var(const std::string& name) {
    if (auto known = names.var_addr(name)) return known;
    auto slot = zp.alloc_zp(2, fmt(msg::kVariableSlot, name));
    if (slot) names.var_map.emplace(name, *slot);
    return slot;
}

void Codegen::gen_body(const Body& body) {
    for (const Stmt& stmt : body) {
        zp.temp_counter = zp.temp_base;
        gen_stmt(stmt);
    }
}

void Codegen::gen_stmt(const Stmt& stmt) {
    const Line saved = current_line_;
    current_line_ = stmt.line ? stmt.line : 1;
    const Line line = current_line_;
    const std::size_t start = em.code.size();
    gen_stmt_inner(stmt);
    if (em.code.size() > start)
        placed.spans.push_back({span_text(stmt), start, em.code.size(), line, stmt.file});
    current_line_ = saved;
}

std::vector<Message> Codegen::messages() const {
    std::vector<Message> found;
    for (const RefEntry& ref : placed.call_refs) {
        if (!names.sub_map.contains(ref.name))
            found.push_back({ref.line, fmt(msg::kUndefinedSubroutine, ref.name)});
    }
    for (const auto* list : {&placed.goto_refs, &placed.gosub_refs}) {
        for (const RefEntry& ref : *list) {
            if (!names.label_map.contains(ref.name))
                found.push_back({ref.line, fmt(msg::kUndefinedLabel, ref.name)});
        }
    }
    for (const SplitRefEntry& ref : placed.onerr_refs) {
        if (!names.label_map.contains(ref.name))
            found.push_back({ref.line, fmt(msg::kOnErrUndefinedLabel, ref.name)});
    }
    // An interrupt vector left at $0000 would crash the machine on the first interrupt.
    for (const auto* list : {&placed.irq_refs, &placed.nmi_refs}) {
        for (const SplitRefEntry& ref : *list) {
            if (!names.sub_map.contains(ref.name))
                found.push_back({ref.line, fmt(msg::kUndefinedSubroutine, ref.name)});
        }
    }
    if (program_message_) found.push_back({std::nullopt, *program_message_});
    found.insert(found.end(), messages_.begin(), messages_.end());
    return found;
}

MemoryMap Codegen::memory_map() const {
    MemoryMap map;
    for (const auto& [name, zp] : names.var_map) {
        const auto it = names.var_types.find(name);
        std::string type = "int";
        if (it != names.var_types.end()) {
            switch (it->second.kind) {
                case VarType::Kind::Str:
                    type = "string";
                    break;
                case VarType::Kind::Float:
                    type = "float";
                    break;
                case VarType::Kind::Word:
                    type = "word";
                    break;
                case VarType::Kind::Array:
                    type = "array";
                    break;
                case VarType::Kind::WordArray:
                    type = "word_array";
                    break;
                default:
                    break;
            }
        }
        map.variables.push_back({name, type, zp});
    }
    for (const auto& [name, addr] : names.sub_map) map.subroutines.push_back({name, addr});
    for (const auto& [name, addr] : names.label_map) map.labels.push_back({name, addr});
    for (const auto& [name, addr] : names.array_map) {
        const auto size = names.array_sizes.find(name);
        map.arrays.push_back(
            {name, addr, size == names.array_sizes.end() ? std::uint16_t{0} : size->second});
    }
    // By address; equal addresses by name, so that the outputs do not depend on hashing.
    auto by_address = [](const auto& a, const auto& b) {
        return a.address != b.address ? a.address < b.address : a.name < b.name;
    };
    std::sort(map.variables.begin(), map.variables.end(), by_address);
    std::sort(map.subroutines.begin(), map.subroutines.end(), by_address);
    std::sort(map.labels.begin(), map.labels.end(), by_address);
    std::sort(map.arrays.begin(), map.arrays.end(), by_address);
    map.code = em.code;
    map.spans = placed.spans;
    map.symbols = placed.symbols;
    map.data_regions = placed.regions;
    map.code_size = em.code.size();
    map.sin_table = zp.slots.sin_table_addr;
    map.plot_zp = zp.slots.plot_zp;
    map.line_zp = zp.slots.line_zp;
    map.rect_zp = zp.slots.rect_zp;
    map.data_zp = zp.slots.data_zp;
    map.load_address = em.origin;
    return map;
}

std::uint8_t ascii_to_petscii(char32_t ch, bool lowercase) {
    if (ch >= 'A' && ch <= 'Z') return static_cast<std::uint8_t>(lowercase ? ch + 32 : ch);
    if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(lowercase ? ch - 32 : ch);
    if (ch >= '0' && ch <= '9') return static_cast<std::uint8_t>(ch);
    if (ch >= ' ' && ch <= '@') return static_cast<std::uint8_t>(ch);
    if (ch == '[' || ch == ']' || ch == '^') return static_cast<std::uint8_t>(ch);
    return 0x3F;
}

std::string expr_listing(const Expr& expr) {
    if (const auto* n = expr.as<ex::Number>()) return std::to_string(n->value);
    if (const auto* v = expr.as<ex::Var>()) return v->name;
    if (const auto* s = expr.as<ex::StringLit>()) {
        std::string out = "\"";
        for (char c : s->value) {
            out += c;
            if (c == '"') out += '"';
        }
        return out + "\"";
    }
    return "...";
}

std::string span_text(const Stmt& stmt) {
    return stmt.visit([](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, st::VarDecl>)
            return "var " + s.name;
        else if constexpr (std::is_same_v<T, st::Assign>)
            return s.name + " = ...";
        else if constexpr (std::is_same_v<T, st::Print>) {
            std::string out = "print";
            if (!s.args.empty()) out += ' ';
            for (std::size_t i = 0; i < s.args.size(); ++i) {
                if (i) out += ", ";
                out += expr_listing(s.args[i]);
            }
            if (s.no_newline) out += ';';
            return out;
        } else if constexpr (std::is_same_v<T, st::PrintAt>)
            return "print at";
        else if constexpr (std::is_same_v<T, st::Goto>)
            return "goto " + s.name;
        else if constexpr (std::is_same_v<T, st::Gosub>)
            return "gosub " + s.name;
        else if constexpr (std::is_same_v<T, st::Call>)
            return "call " + s.name;
        else if constexpr (std::is_same_v<T, st::SubDef>)
            return "sub " + s.name;
        else if constexpr (std::is_same_v<T, st::FnDef>)
            return "fn " + s.name;
        else if constexpr (std::is_same_v<T, st::Label>)
            return "label " + s.name;
        else if constexpr (std::is_same_v<T, st::Color>) {
            std::string target(color_target_name(s.target));
            for (char& c : target) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            return "color " + target + " " + expr_listing(s.expr);
        } else if constexpr (std::is_same_v<T, st::AsmBytes>)
            return "asm bytes";
        else if constexpr (std::is_same_v<T, st::AsmSource>)
            return "asm { ... }";
        else {
            std::string out;
            for (std::size_t i = 0; i < T::kind.size(); ++i) {
                const char c = T::kind[i];
                if (c >= 'A' && c <= 'Z') {
                    if (i) out += ' ';
                    out += static_cast<char>(c + 32);
                } else {
                    out += c;
                }
            }
            return out;
        }
    });
}

}  // namespace orvane::codegen
