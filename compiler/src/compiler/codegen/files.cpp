// Files on disk drive 8 through the KERNAL jump table: open, close, print#, load and save.
// File names are stored in the code behind a JMP, in the PETSCII the drive's directory holds,
// so a name typed in lower case finds the file the disk export wrote in upper case.
#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/word_bytes.hpp"
#include "lexer.hpp"

namespace orvane::codegen {

namespace {

constexpr std::uint8_t kDrive = 8;
constexpr std::uint8_t kLoadSaveFile = 1;  // the logical file load and save use

constexpr std::uint8_t RETURN = 0x0D;

// The name as the drive's directory spells it: letters in either case become PETSCII upper
// case. A character without a PETSCII form would turn into "?", a wildcard that loads
// whichever file matches, so it is refused with a message.
Bytes file_name_bytes(Codegen& g, std::string_view name, std::string_view statement) {
    Bytes bytes;
    bool unknown = false;
    for (char32_t c : decode_utf8(name)) {
        const std::uint8_t b =
            c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 0x20) : ascii_to_petscii(c, false);
        unknown = unknown || (b == '?' && c != '?');
        bytes.push_back(b);
    }
    if (unknown) g.add_line_message(fmt(msg::kFileNameChar, statement, name));
    if (bytes.size() > 255) g.add_line_message(fmt(msg::kFileNameTooLong, statement, bytes.size()));
    return bytes;
}

// JMP over the name, the name (a data region for the listing), then SETNAM with its address
// and length.
void emit_setnam(Emitter& em, Placement& placed, const Bytes& name, std::string_view region) {
    const int skip = em.new_label();
    em.jmp(skip);
    const std::uint16_t at = em.here();
    const std::size_t start = em.code.size();
    em.code.insert(em.code.end(), name.begin(), name.end());
    if (!name.empty()) placed.listing_data(em, start, placed.unique_data_name(region));
    em.bind(skip);
    em.ins(LDA_IMM, lo(static_cast<int>(name.size())));
    em.ins(LDX_IMM, lo(at));
    em.ins(LDY_IMM, hi(at));
    em.ins16(JSR, c64::kSetnam);
}

void emit_setlfs_drive(Emitter& em, std::uint8_t secondary) {
    em.ins(LDA_IMM, kLoadSaveFile);
    em.ins(LDX_IMM, kDrive);
    em.ins(LDY_IMM, secondary);
    em.ins16(JSR, c64::kSetlfs);
}

// How an address or length names a word variable: not at all, or with its zero-page pair
// (`slot`, or none when zero page had no room for it).
struct WordVar {
    bool is_word = false;
    bool has_slot = false;
    std::uint8_t slot = 0;
};
WordVar word_var(const Symbols& names, const Expr& expr) {
    WordVar w;
    const auto* v = expr.as<ex::Var>();
    if (!v || names.var_kind(v->name) != VarType::Kind::Word) return w;
    w.is_word = true;
    if (const auto a = names.var_addr(v->name)) {
        w.has_slot = true;
        w.slot = *a;
    }
    return w;
}

// After a KERNAL call that reports an error in the carry: in a program with onerr goto, goes
// to the label of the onerr last run (before any ran, the program goes on).
void emit_kernal_error_check(Emitter& em, ZeroPage& zp) {
    if (!zp.slots.error_vector_zp) return;
    const std::uint8_t saved = *zp.slots.error_vector_zp;
    const int ok = em.new_label(), go = em.new_label();
    em.branch(BCC, ok);
    // The vector still holding what the program found there means no onerr has run yet.
    em.ins16(LDA_ABS, c64::kErrorVector);
    em.ins(CMP_ZP, saved);
    em.branch(BNE, go);
    em.ins16(LDA_ABS, c64::kErrorVector + 1);
    em.ins(CMP_ZP, next(saved));
    em.branch(BEQ, ok);
    em.bind(go);
    em.ins16(JMP_IND, c64::kErrorVector);
    em.bind(ok);
}

}  // namespace

void FileStatements::operator()(const st::Open& s) const {
    if (s.filename) {
        emit_setnam(em, placed, file_name_bytes(g, *s.filename, "open"), "nq_open_filename");
    } else {
        em.ins(LDA_IMM, 0);
        em.ins(LDX_IMM, 0);
        em.ins(LDY_IMM, 0);
        em.ins16(JSR, c64::kSetnam);
    }
    const std::uint8_t t = zp.temp(2);
    g.eval_expr(s.device);
    em.ins(STA_ZP, t);
    g.eval_expr(s.secondary);
    em.ins(STA_ZP, next(t));
    g.eval_expr(s.channel);
    em.ins(LDX_ZP, t);
    em.ins(LDY_ZP, next(t));
    em.ins16(JSR, c64::kSetlfs);
    em.ins16(JSR, c64::kOpen);
    emit_kernal_error_check(em, zp);
}

void FileStatements::operator()(const st::Close& s) const {
    g.eval_expr(s.channel);
    em.ins16(JSR, c64::kClose);
}

void FileStatements::operator()(const st::PrintHash& s) const {
    g.eval_expr(s.channel);
    em.ins(TAX);
    em.ins16(JSR, c64::kChkout);
    emit_kernal_error_check(em, zp);
    for (const Expr& arg : s.args) g.print_single_arg(arg);
    em.ins(LDA_IMM, RETURN);
    em.ins16(JSR, c64::kChrout);
    em.ins16(JSR, c64::kClrchn);
}

// Secondary address 1 loads to the file's own address; 0 to the address given.
void FileStatements::operator()(const st::Load& s) const {
    emit_setnam(em, placed, file_name_bytes(g, s.filename, "load"), "nq_load_filename");
    emit_setlfs_drive(em, s.addr ? 0 : 1);
    const WordVar w = s.addr ? word_var(names, *s.addr) : WordVar{};
    const auto* literal = s.addr ? s.addr->as<ex::Number>() : nullptr;
    if (!s.addr || literal || w.is_word) {
        em.ins(LDA_IMM, 0);  // load, not verify
        if (literal) {
            em.ins(LDX_IMM, lo(literal->value));
            em.ins(LDY_IMM, hi(literal->value));
        } else if (w.has_slot) {
            em.ins(LDX_ZP, w.slot);
            em.ins(LDY_ZP, next(w.slot));
        } else {
            em.ins(LDX_IMM, 0);
            em.ins(LDY_IMM, 0);
        }
    } else {
        // A computed address is worked out first: A must hold 0 at the call, or the KERNAL
        // verifies instead of loading.
        const std::uint8_t t = zp.temp(2);
        g.eval_expr_word(*s.addr, t, next(t));
        em.ins(LDA_IMM, 0);
        em.ins(LDX_ZP, t);
        em.ins(LDY_ZP, next(t));
    }
    em.ins16(JSR, c64::kLoad);
    emit_kernal_error_check(em, zp);
}

// Saves the bytes from the start up to, not including, start + length.
void FileStatements::operator()(const st::Save& s) const {
    if (!s.addr || !s.len) {
        // Without both, SAVE would take its start from whatever the pointer at $00 holds.
        g.add_line_message(msg::kSaveNeedsRange);
        return;
    }
    emit_setnam(em, placed, file_name_bytes(g, s.filename, "save"), "nq_save_filename");
    emit_setlfs_drive(em, 0);
    const std::uint8_t t = zp.temp(4);
    const WordVar w = word_var(names, *s.addr);
    if (const auto* n = s.addr->as<ex::Number>()) {
        g.emit_word_const(n->value, t, next(t));
    } else if (w.is_word) {
        if (w.has_slot) {
            em.ins(LDA_ZP, w.slot);
            em.ins(STA_ZP, t);
            em.ins(LDA_ZP, next(w.slot));
            em.ins(STA_ZP, next(t));
        }
    } else {
        g.eval_expr_word(*s.addr, t, next(t));
    }
    if (const auto* n = s.len->as<ex::Number>()) {
        em.ins(CLC);
        em.ins(LDA_ZP, t);
        em.ins(ADC_IMM, lo(n->value));
        em.ins(STA_ZP, next(t, 2));
        em.ins(LDA_ZP, next(t));
        em.ins(ADC_IMM, hi(n->value));
        em.ins(STA_ZP, next(t, 3));
    } else if (!g.can_be_word_result(*s.len)) {
        const std::uint8_t u = zp.temp();
        g.eval_expr(*s.len);
        em.ins(STA_ZP, u);
        em.ins(CLC);
        em.ins(LDA_ZP, t);
        em.ins(ADC_ZP, u);
        em.ins(STA_ZP, next(t, 2));
        em.ins(LDA_ZP, next(t));
        em.ins(ADC_IMM, 0);
        em.ins(STA_ZP, next(t, 3));
    } else {
        // A length that can pass 255 (a word variable, a sum with one) adds all 16 bits.
        const std::uint8_t u = zp.temp(2);
        g.eval_expr_word(*s.len, u, next(u));
        em.ins(CLC);
        em.ins(LDA_ZP, t);
        em.ins(ADC_ZP, u);
        em.ins(STA_ZP, next(t, 2));
        em.ins(LDA_ZP, next(t));
        em.ins(ADC_ZP, next(u));
        em.ins(STA_ZP, next(t, 3));
    }
    em.ins(LDX_ZP, next(t, 2));
    em.ins(LDY_ZP, next(t, 3));
    em.ins(LDA_IMM, t);
    em.ins16(JSR, c64::kSave);
    emit_kernal_error_check(em, zp);
}

}  // namespace orvane::codegen
