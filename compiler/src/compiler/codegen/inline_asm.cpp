/*
 * Turns the text of an inline assembly block into 6502 machine code, and maps opcode bytes back to
 * mnemonics for listings. assemble_inline makes two passes: the first reads lines into Items,
 * fixing each one's addressing mode and offset and recording labels; the second resolves
 * references and writes bytes. Sizes settled in the first pass must hold in the second, or label
 * addresses would be wrong. Errors are appended to the caller's messages and assembly carries on,
 * so one run can report several.
 */
#include "codegen/inline_asm.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "codegen/codegen.hpp"

namespace orvane::codegen {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only; other bytes stay as they are, so labels ignore case just for a-z.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

bool is_label_char(char c) {
    // Plain char may be signed, so the cast is needed for the 0x80 test, which admits the bytes of
    // UTF-8 names.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

// One data byte or one instruction, placed by the first pass and encoded by the second.
struct Item {
    std::string mnemonic;  // empty: a data byte
    // Upper-case label name or "*", with a leading < or > when an immediate takes one half of the
    // address; when set, it replaces `value`.
    std::optional<std::string> ref;
    std::uint32_t value = 0;
    // Distance from the block's base address, which the second pass adds back for "*" and
    // branches.
    std::uint16_t offset = 0;
    Mode mode = Mode::Imp;
    std::uint32_t line = 0;
};

// The opcode byte plus its operand; the second pass writes exactly this many bytes for an
// instruction.
int item_size(Mode mode) {
    return 1 + operand_size(mode);
}

// An operand that is a number keeps it, anything else becomes a reference in upper case.
void number_or_ref(Item& item, std::string_view text, bool low_byte) {
    if (auto n = asm_parse_num(text)) {
        item.value = low_byte ? (n->first & 0xFF) : (n->first & 0xFFFF);
    } else {
        item.ref = upper(trim(text));
    }
}

}  // namespace

// Reads decimal, $ hex or % binary, giving the value and whether it was written wide; nullopt
// means the text is no number, and callers then often try it as a label.
std::optional<std::pair<std::uint32_t, bool>> asm_parse_num(std::string_view raw) {
    const std::string_view text = trim(raw);
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    int radix = 10;
    if (text[0] == '$' || text[0] == '%') {
        radix = text[0] == '$' ? 16 : 2;
        digits.remove_prefix(1);
    }
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0 || d >= radix) return std::nullopt;
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
        // Checked at each digit, so the 64-bit product cannot overflow however long the text is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (radix != 10 && value > 0xFFFF) return std::nullopt;
    // Hex width goes by the digits written: $20 is narrow, but $0020 is wide and so asks for an
    // absolute address. Decimal and binary go by value.
    const bool wide = radix == 16 ? text.size() > 3 : value > 255;
    return std::pair{static_cast<std::uint32_t>(value), wide};
}

std::optional<std::uint8_t> asm_opcode(std::string_view mnemonic, Mode mode) {
    // A shift without an operand arrives as implied, yet its opcode is filed under accumulator
    // mode; this makes "ASL" and "ASL A" the same.
    if (mode == Mode::Imp &&
        (mnemonic == "ASL" || mnemonic == "LSR" || mnemonic == "ROL" || mnemonic == "ROR"))
        return opcode_of(mnemonic, Mode::Acc);
    return opcode_of(mnemonic, mode);
}

bool asm_is_branch(std::string_view m) {
    return m == "BCC" || m == "BCS" || m == "BEQ" || m == "BMI" || m == "BNE" || m == "BPL" ||
           m == "BVC" || m == "BVS";
}

std::optional<ListingOp> listing_opcode(std::uint8_t byte) {
    struct Named {
        Mode mode;
        std::string_view name;
    };
    // The accumulator form first, so that $0A reads as "asl a" rather than as implied.
    static constexpr Named kOrder[] = {
        {Mode::Acc, "acc"}, {Mode::Imp, "imp"}, {Mode::Imm, "imm"},  {Mode::Zp, "zp"},
        {Mode::ZpX, "zpx"}, {Mode::ZpY, "zpy"}, {Mode::IndX, "izx"}, {Mode::IndY, "izy"},
        {Mode::Rel, "rel"}, {Mode::Abs, "abs"}, {Mode::AbsX, "abx"}, {Mode::AbsY, "aby"},
        {Mode::Ind, "ind"},
    };
    // The first mnemonic and mode, in that order, whose opcode is the byte: built once.
    static const std::array<std::optional<ListingOp>, 256> table = [] {
        std::array<std::optional<ListingOp>, 256> t{};
        std::size_t count = 0;
        const std::string_view* names = mnemonics(count);
        for (std::size_t i = 0; i < count; ++i) {
            for (const Named& m : kOrder) {
                const auto code = asm_opcode(names[i], m.mode);
                // The first match keeps the slot. ASL reaches $0A through both accumulator and
                // implied mode, so the order of kOrder decides the name shown. Bytes without an
                // opcode stay empty.
                if (code && !t[*code])
                    t[*code] = ListingOp{names[i], m.name, m.mode, 1 + operand_size(m.mode)};
            }
        }
        return t;
    }();
    return table[byte];
}

std::vector<std::uint8_t> assemble_inline(std::string_view source, std::uint16_t base,
                                          std::uint32_t first_line,
                                          std::vector<Message>& messages) {
    std::unordered_map<std::string, std::uint16_t> labels;
    std::vector<Item> items;
    std::uint32_t offset = 0;
    std::uint32_t line_no = first_line;
    // The <= lets a final line without a newline be read, and line_no advances in the loop header
    // so that `continue` still counts the line.
    for (std::size_t pos = 0; pos <= source.size(); ++line_no) {
        std::size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t semi = line.find(';'), slashes = line.find("//");
        // A missing marker gives npos, the largest value, so min picks whichever comment starts
        // first, or the whole line.
        line = trim(line.substr(0, std::min(semi, slashes)));
        if (line.empty()) continue;
        if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            const std::string_view name = trim(line.substr(0, colon));
            bool ok = !name.empty();
            for (char c : name) ok = ok && is_label_char(c);
            if (ok) {
                // A label stands for the address of whatever comes next: base $C000 with 3 bytes
                // placed gives $C003. Code may follow on the same line.
                labels[upper(name)] = static_cast<std::uint16_t>(base + offset);
                line = trim(line.substr(colon + 1));
                if (line.empty()) continue;
            }
        }
        std::size_t ws = line.find_first_of(" \t");
        const std::string mnemonic = upper(line.substr(0, ws));
        const std::string_view operand = ws == std::string_view::npos ? "" : trim(line.substr(ws));
        // Safe to index, as the line is trimmed and not empty, so the first word has at least one
        // character.
        const char lead = mnemonic[0];
        if ((lead >= '0' && lead <= '9') || lead == '$' || lead == '%') {
            // The split at the first blank is undone, so "1, 2 3" and "1,2,3" both yield three
            // bytes; empty pieces between separators are skipped.
            std::string joined = mnemonic + " " + std::string(operand);
            std::size_t p = 0;
            while (p < joined.size()) {
                const std::size_t q = joined.find_first_of(" \t,", p);
                const std::string_view piece =
                    std::string_view(joined).substr(p, q == std::string::npos ? q : q - p);
                if (!piece.empty()) {
                    if (auto n = asm_parse_num(piece)) {
                        Item item;
                        item.value = n->first & 0xFF;
                        item.offset = static_cast<std::uint16_t>(offset++);
                        item.line = line_no;
                        items.push_back(std::move(item));
                    } else {
                        messages.push_back({line_no, fmt("asm: '{}' is not a byte value", piece)});
                    }
                }
                if (q == std::string::npos) break;
                p = q + 1;
            }
            continue;
        }
        Item item;
        item.mnemonic = mnemonic;
        item.line = line_no;
        const bool branch = asm_is_branch(mnemonic);
        const auto has = [&](Mode m) { return asm_opcode(mnemonic, m).has_value(); };
        if (operand.empty()) {
            item.mode = Mode::Imp;
        } else if (operand == "A" || operand == "a") {
            // A lone A is the accumulator, so a label of that name cannot be a plain operand.
            item.mode = Mode::Acc;
        } else if (operand == "*") {
            item.mode = branch ? Mode::Rel : Mode::Abs;
            item.ref = "*";
        } else if (operand[0] == '#') {
            item.mode = Mode::Imm;
            const std::string_view t = trim(operand.substr(1));
            if (!t.empty() && (t[0] == '<' || t[0] == '>')) {
                item.ref = std::string(1, t[0]) + upper(t.substr(1));
            } else if (auto n = asm_parse_num(t)) {
                item.value = n->first & 0xFF;
            } else {
                // A label without < or > gives the low byte of its address.
                item.ref = "<" + upper(t);
            }
        } else if (operand[0] == '(' && operand.find(')') != std::string_view::npos) {
            const std::size_t close = operand.rfind(')');
            const std::string_view inside = operand.substr(1, close - 1);
            const std::string_view after = trim(operand.substr(close + 1));
            const std::string inside_up = upper(inside);
            // The X index sits inside the parentheses and the Y index after them: ($20,X) is IndX,
            // ($20),Y is IndY, and with neither it is a plain indirect operand.
            if (inside_up.size() >= 2 && inside_up.ends_with(",X")) {
                item.mode = Mode::IndX;
                number_or_ref(item, trim(inside.substr(0, inside.size() - 2)), true);
            } else if (after == ",Y" || after == ",y") {
                item.mode = Mode::IndY;
                number_or_ref(item, inside, true);
            } else {
                item.mode = Mode::Ind;
                number_or_ref(item, inside, false);
            }
        } else if (const std::size_t comma = operand.find(',');
                   comma != std::string_view::npos &&
                   (upper(trim(operand.substr(comma + 1))) == "X" ||
                    upper(trim(operand.substr(comma + 1))) == "Y")) {
            const bool x = upper(trim(operand.substr(comma + 1))) == "X";
            const std::string_view base_text = trim(operand.substr(0, comma));
            const Mode zp = x ? Mode::ZpX : Mode::ZpY, abs = x ? Mode::AbsX : Mode::AbsY;
            if (auto n = asm_parse_num(base_text)) {
                item.value = n->first & 0xFFFF;
                // The short form needs a narrow number and an instruction that has it: LDA $20,X
                // takes two bytes, but LDA $20,Y takes three, since LDA has no zero-page,Y form.
                item.mode = (!n->second && n->first <= 255 && has(zp)) ? zp : abs;
            } else {
                item.ref = upper(base_text);
                // Labels take the absolute form even if they turn out to lie in zero page, because
                // the size must be known before a later label has an address.
                item.mode = abs;
            }
        } else if (auto n = asm_parse_num(operand)) {
            item.value = n->first & 0xFFFF;
            // A number after a branch is the target address, not the displacement.
            if (branch)
                item.mode = Mode::Rel;
            else
                item.mode = (!n->second && n->first <= 255 && has(Mode::Zp)) ? Mode::Zp : Mode::Abs;
        } else {
            item.ref = upper(operand);
            item.mode = branch ? Mode::Rel : Mode::Abs;
        }
        // The offset is taken before the size is added, so it marks the opcode byte.
        item.offset = static_cast<std::uint16_t>(offset);
        offset += static_cast<std::uint32_t>(item_size(item.mode));
        items.push_back(std::move(item));
    }

    std::vector<std::uint8_t> out;
    out.reserve(offset);
    for (const Item& item : items) {
        const std::uint16_t addr = static_cast<std::uint16_t>(base + item.offset);
        if (item.mnemonic.empty()) {
            out.push_back(static_cast<std::uint8_t>(item.value));
            continue;
        }
        std::uint32_t v = item.value;
        if (item.ref) {
            std::string_view name = *item.ref;
            const bool high = !name.empty() && name[0] == '>';
            while (!name.empty() && (name[0] == '<' || name[0] == '>')) name.remove_prefix(1);
            name = trim(name);
            if (name == "*") {
                // "*" is the address of the instruction itself, so "JMP *" loops in place and "BNE
                // *" has displacement -2, written $FE.
                v = addr;
            } else if (const auto it = labels.find(std::string(name)); it != labels.end()) {
                v = it->second;
            } else {
                v = 0;
                messages.push_back({item.line, fmt("asm: undefined label '{}'", name)});
            }
            // Only immediates pick a half here; other modes keep the full address and are cut to
            // the operand size when written.
            if (item.mode == Mode::Imm) v = high ? (v >> 8) & 0xFF : v & 0xFF;
        }
        if (item.mode == Mode::Rel) {
            // The CPU counts from the instruction after the two-byte branch: from $C010 to $C000
            // is $C000 - $C012 = -18, written $EE.
            const long disp = static_cast<long>(v) - static_cast<long>(addr + 2);
            if (disp < -128 || disp > 127)
                messages.push_back({item.line, "asm: branch target out of range"});
            v = static_cast<std::uint32_t>(disp) & 0xFF;
        }
        const auto opcode = asm_opcode(item.mnemonic, item.mode);
        if (!opcode) {
            std::size_t count = 0;
            const std::string_view* known = mnemonics(count);
            // Tells a misspelt mnemonic from a known one that lacks this addressing mode.
            if (std::find(known, known + count, item.mnemonic) == known + count) {
                messages.push_back(
                    {item.line, fmt("asm: unknown instruction '{}'", item.mnemonic)});
            } else {
                messages.push_back(
                    {item.line, fmt("asm: {} cannot take this operand", item.mnemonic)});
            }
        }
        // After an error a NOP opcode stands in, and the operand bytes still follow, so later code
        // stays at the addresses its labels were given.
        out.push_back(opcode.value_or(0xEA));
        const int size = operand_size(item.mode);
        // Operands go low byte first, as the 6502 expects.
        if (size >= 1) out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        if (size == 2) out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return out;
}

}  // namespace orvane::codegen
