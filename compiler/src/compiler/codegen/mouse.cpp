// The 1351 mouse in proportional mode: the routine turns the differences between successive
// POT readings into a position (X in 16 bits, Y in 8), and the search that tells the driver
// whether a program reads the mouse at all.
#include <type_traits>

#include "codegen/c64.hpp"
#include "codegen/expr_kinds.hpp"
#include "codegen/idioms.hpp"
#include "codegen/routines.hpp"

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
void emit_mouse_read_helper(Codegen& g) {
    const std::uint8_t m = *g.slots.mouse_zp;
    std::vector<std::size_t> charge_calls;
    auto call_charge = [&] { charge_calls.push_back(g.ins16_fixup(JSR)); };

    // Y minus the half step in A, and the reading it was measured from.
    auto move_y = [&] {
        g.ins(EOR_IMM, 0xFF);
        g.ins(SEC);
        g.ins(ADC_ZP, next(m));
        g.ins(STA_ZP, next(m));
        g.ins(TXA);
        g.ins(STA_ZP, next(m, 3));
    };

    const int main = g.new_label();
    g.ins(LDA_ZP, next(m, 4));
    g.branch(BNE, main);
    // The first call sets the start position and takes the readings to measure from.
    call_charge();
    g.ins(LDA_IMM, 0x98);
    g.ins(STA_ZP, m);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, next(m, 6));
    g.ins(LDA_IMM, 0x64);
    g.ins(STA_ZP, next(m));
    g.ins16(LDA_ABS, c64::kSidPotX);
    g.ins(STA_ZP, next(m, 2));
    g.ins16(LDA_ABS, c64::kSidPotY);
    g.ins(STA_ZP, next(m, 3));
    g.ins(INC_ZP, next(m, 4));
    g.ins(LDA_ZP, m);
    g.ins(RTS);

    g.bind(main);
    for (int pass = 0; pass < 2; ++pass) {
        call_charge();
        g.ins16(LDA_ABS, c64::kSidPotX);
        g.ins(STA_ZP, next(m, 5));
        g.ins16(LDA_ABS, c64::kSidPotY);
        g.ins(TAX);
        // X: the 7-bit difference; below $40 to the right, else to the left. A half step
        // of 0 (or -1 to the left) keeps the older reading, so slow movement adds up.
        const int neg_x = g.new_label(), done_x = g.new_label();
        g.ins(LDA_ZP, next(m, 5));
        g.ins(SEC);
        g.ins(SBC_ZP, next(m, 2));
        g.ins(AND_IMM, 0x7F);
        g.ins(CMP_IMM, 0x40);
        g.branch(BCS, neg_x);
        g.ins(LSR_A);
        g.branch(BEQ, done_x);
        add_a_to_word(g, m, next(m, 6));
        g.ins(LDA_ZP, next(m, 5));
        g.ins(STA_ZP, next(m, 2));
        g.jmp(done_x);
        g.bind(neg_x);
        g.ins(ORA_IMM, 0xC0);
        g.ins(CMP_IMM, 0xFF);
        g.branch(BEQ, done_x);
        g.ins(SEC);
        g.ins(ROR_A);
        add_negative_a_to_word(g, m, next(m, 6));
        g.ins(LDA_ZP, next(m, 5));
        g.ins(STA_ZP, next(m, 2));
        g.bind(done_x);
        // Y: the same, subtracted, so a rising POT Y moves the pointer up.
        const int neg_y = g.new_label(), done_y = g.new_label();
        g.ins(TXA);
        g.ins(SEC);
        g.ins(SBC_ZP, next(m, 3));
        g.ins(AND_IMM, 0x7F);
        g.ins(CMP_IMM, 0x40);
        g.branch(BCS, neg_y);
        g.ins(LSR_A);
        g.branch(BEQ, done_y);
        move_y();
        g.jmp(done_y);
        g.bind(neg_y);
        g.ins(ORA_IMM, 0xC0);
        g.ins(CMP_IMM, 0xFF);
        g.branch(BEQ, done_y);
        g.ins(SEC);
        g.ins(ROR_A);
        move_y();
        g.bind(done_y);
    }
    g.ins(LDA_ZP, m);
    g.ins(RTS);

    // Connects control port 1's POT lines to the SID and waits for a measurement.
    const std::uint16_t charge = g.here();
    g.ins16(LDA_ABS, c64::kCia1PortA);
    g.ins(AND_IMM, 0x3F);
    g.ins(ORA_IMM, 0x40);
    g.ins16(STA_ABS, c64::kCia1PortA);
    g.ins(LDX_IMM, 0x67);
    const int wait = g.new_label();
    g.bind(wait);
    g.ins(DEX);
    g.branch(BNE, wait);
    g.ins(RTS);
    for (std::size_t at : charge_calls) g.patch_abs(at, charge);
}

}  // namespace orvane::codegen
