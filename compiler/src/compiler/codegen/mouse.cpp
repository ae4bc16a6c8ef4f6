// The 1351 mouse in proportional mode: the routine turns the differences between successive
// POT readings into a position (X in 16 bits, Y in 8), and the search that tells the driver
// whether a program reads the mouse at all.
#include <type_traits>

#include "codegen/c64.hpp"
#include "codegen/idioms.hpp"
#include "codegen/opcodes.hpp"
#include "codegen/routines.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

bool reads_mouse(const Expr& e) {
    return e.is<ex::MouseX>() || e.is<ex::MouseY>() || e.is<ex::MouseXHi>();
}

// Every expression of every statement, sub-expressions, bodies and case values included.
struct DeepSearch {
    bool (*pred)(const Expr&);
    bool found = false;

    void expr(const Expr& e) {
        if (found) return;
        if (pred(e)) {
            found = true;
            return;
        }
        e.visit([&](const auto& n) { n.each_field(*this); });
    }
    void body(const Body& b) {
        for (const Stmt& s : b) {
            if (found) return;
            s.visit([&](const auto& n) { n.each_field(*this); });
        }
    }
    template <class T>
    void operator()(std::string_view, const T& v) {
        if constexpr (std::is_same_v<T, Expr>) {
            expr(v);
        } else if constexpr (std::is_same_v<T, BoxExpr>) {
            expr(*v);
        } else if constexpr (std::is_same_v<T, OptExpr>) {
            if (v) expr(*v);
        } else if constexpr (std::is_same_v<T, Exprs>) {
            for (const Expr& e : v) expr(e);
        } else if constexpr (std::is_same_v<T, Body>) {
            body(v);
        } else if constexpr (std::is_same_v<T, OptBody>) {
            if (v) body(*v);
        } else if constexpr (std::is_same_v<T, Cases>) {
            for (const Case& c : v) {
                expr(c.value);
                body(c.body);
            }
        }
    }
};

}  // namespace

bool has_mouse_read(const Body& body) {
    DeepSearch search{reads_mouse};
    search.body(body);
    return search.found;
}

// M+0 X low, M+1 Y, M+2/M+3 previous POT X/Y, M+4 started, M+5 current POT X, M+6 X high.
void emit_mouse_read_helper(Emitter& em, ZeroPage& zp) {
    const std::uint8_t m = *zp.slots.mouse_zp;
    std::vector<std::size_t> charge_calls;
    auto call_charge = [&] { charge_calls.push_back(em.ins16_fixup(JSR)); };

    // Y minus the half step in A, and the reading it was measured from.
    auto move_y = [&] {
        em.ins(EOR_IMM, 0xFF);
        em.ins(SEC);
        em.ins(ADC_ZP, next(m));
        em.ins(STA_ZP, next(m));
        em.ins(TXA);
        em.ins(STA_ZP, next(m, 3));
    };

    const int main = em.new_label();
    em.ins(LDA_ZP, next(m, 4));
    em.branch(BNE, main);
    // The first call sets the start position and takes the readings to measure from.
    call_charge();
    em.ins(LDA_IMM, 0x98);
    em.ins(STA_ZP, m);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, next(m, 6));
    em.ins(LDA_IMM, 0x64);
    em.ins(STA_ZP, next(m));
    em.ins16(LDA_ABS, c64::kSidPotX);
    em.ins(STA_ZP, next(m, 2));
    em.ins16(LDA_ABS, c64::kSidPotY);
    em.ins(STA_ZP, next(m, 3));
    em.ins(INC_ZP, next(m, 4));
    em.ins(LDA_ZP, m);
    em.ins(RTS);

    em.bind(main);
    for (int pass = 0; pass < 2; ++pass) {
        call_charge();
        em.ins16(LDA_ABS, c64::kSidPotX);
        em.ins(STA_ZP, next(m, 5));
        em.ins16(LDA_ABS, c64::kSidPotY);
        em.ins(TAX);
        // X: the 7-bit difference; below $40 to the right, else to the left. A half step
        // of 0 (or -1 to the left) keeps the older reading, so slow movement adds up.
        const int neg_x = em.new_label(), done_x = em.new_label();
        em.ins(LDA_ZP, next(m, 5));
        em.ins(SEC);
        em.ins(SBC_ZP, next(m, 2));
        em.ins(AND_IMM, 0x7F);
        em.ins(CMP_IMM, 0x40);
        em.branch(BCS, neg_x);
        em.ins(LSR_A);
        em.branch(BEQ, done_x);
        add_a_to_word(em, m, next(m, 6));
        em.ins(LDA_ZP, next(m, 5));
        em.ins(STA_ZP, next(m, 2));
        em.jmp(done_x);
        em.bind(neg_x);
        em.ins(ORA_IMM, 0xC0);
        em.ins(CMP_IMM, 0xFF);
        em.branch(BEQ, done_x);
        em.ins(SEC);
        em.ins(ROR_A);
        add_negative_a_to_word(em, m, next(m, 6));
        em.ins(LDA_ZP, next(m, 5));
        em.ins(STA_ZP, next(m, 2));
        em.bind(done_x);
        // Y: the same, subtracted, so a rising POT Y moves the pointer up.
        const int neg_y = em.new_label(), done_y = em.new_label();
        em.ins(TXA);
        em.ins(SEC);
        em.ins(SBC_ZP, next(m, 3));
        em.ins(AND_IMM, 0x7F);
        em.ins(CMP_IMM, 0x40);
        em.branch(BCS, neg_y);
        em.ins(LSR_A);
        em.branch(BEQ, done_y);
        move_y();
        em.jmp(done_y);
        em.bind(neg_y);
        em.ins(ORA_IMM, 0xC0);
        em.ins(CMP_IMM, 0xFF);
        em.branch(BEQ, done_y);
        em.ins(SEC);
        em.ins(ROR_A);
        move_y();
        em.bind(done_y);
    }
    em.ins(LDA_ZP, m);
    em.ins(RTS);

    // Connects control port 1's POT lines to the SID and waits for a measurement.
    const std::uint16_t charge = em.here();
    em.ins16(LDA_ABS, c64::kCia1PortA);
    em.ins(AND_IMM, 0x3F);
    em.ins(ORA_IMM, 0x40);
    em.ins16(STA_ABS, c64::kCia1PortA);
    em.ins(LDX_IMM, 0x67);
    const int wait = em.new_label();
    em.bind(wait);
    em.ins(DEX);
    em.branch(BNE, wait);
    em.ins(RTS);
    for (std::size_t at : charge_calls) em.patch_abs(at, charge);
}

}  // namespace orvane::codegen
