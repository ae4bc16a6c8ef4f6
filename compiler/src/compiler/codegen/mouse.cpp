// The 1351 mouse in proportional mode: the routine turns the differences between successive
// POT readings into a position (X in 16 bits, Y in 8), and the search that tells the driver
// whether a program reads the mouse at all.
#include <type_traits>

#include "codegen/c64.hpp"
#include "codegen/expr_kinds.hpp"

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

bool Codegen::has_mouse_read(const Body& body) {
    DeepSearch search{reads_mouse};
    search.body(body);
    return search.found;
}

// M+0 X low, M+1 Y, M+2/M+3 previous POT X/Y, M+4 started, M+5 current POT X, M+6 X high.
void Codegen::emit_mouse_read_helper() {
    const std::uint8_t m = *slots.mouse_zp;
    std::vector<std::size_t> charge_calls;
    auto call_charge = [&] { charge_calls.push_back(ins16_fixup(JSR)); };
    auto skip_two = [&](std::uint8_t branch_op, std::uint8_t skipped_op, std::uint8_t operand) {
        const int over = new_label();
        branch(branch_op, over);
        ins(skipped_op, operand);
        bind(over);
    };

    // Y minus the half step in A, and the reading it was measured from.
    auto move_y = [&] {
        ins(EOR_IMM, 0xFF);
        ins(SEC);
        ins(ADC_ZP, next(m));
        ins(STA_ZP, next(m));
        ins(TXA);
        ins(STA_ZP, next(m, 3));
    };

    const int main = new_label();
    ins(LDA_ZP, next(m, 4));
    branch(BNE, main);
    // The first call sets the start position and takes the readings to measure from.
    call_charge();
    ins(LDA_IMM, 0x98);
    ins(STA_ZP, m);
    ins(LDA_IMM, 0);
    ins(STA_ZP, next(m, 6));
    ins(LDA_IMM, 0x64);
    ins(STA_ZP, next(m));
    ins16(LDA_ABS, c64::kSidPotX);
    ins(STA_ZP, next(m, 2));
    ins16(LDA_ABS, c64::kSidPotY);
    ins(STA_ZP, next(m, 3));
    ins(INC_ZP, next(m, 4));
    ins(LDA_ZP, m);
    ins(RTS);

    bind(main);
    for (int pass = 0; pass < 2; ++pass) {
        call_charge();
        ins16(LDA_ABS, c64::kSidPotX);
        ins(STA_ZP, next(m, 5));
        ins16(LDA_ABS, c64::kSidPotY);
        ins(TAX);
        // X: the 7-bit difference; below $40 to the right, else to the left. A half step
        // of 0 (or -1 to the left) keeps the older reading, so slow movement adds up.
        const int neg_x = new_label(), done_x = new_label();
        ins(LDA_ZP, next(m, 5));
        ins(SEC);
        ins(SBC_ZP, next(m, 2));
        ins(AND_IMM, 0x7F);
        ins(CMP_IMM, 0x40);
        branch(BCS, neg_x);
        ins(LSR_A);
        branch(BEQ, done_x);
        ins(CLC);
        ins(ADC_ZP, m);
        ins(STA_ZP, m);
        skip_two(BCC, INC_ZP, next(m, 6));
        ins(LDA_ZP, next(m, 5));
        ins(STA_ZP, next(m, 2));
        jmp(done_x);
        bind(neg_x);
        ins(ORA_IMM, 0xC0);
        ins(CMP_IMM, 0xFF);
        branch(BEQ, done_x);
        ins(SEC);
        ins(ROR_A);
        ins(CLC);
        ins(ADC_ZP, m);
        ins(STA_ZP, m);
        skip_two(BCS, DEC_ZP, next(m, 6));
        ins(LDA_ZP, next(m, 5));
        ins(STA_ZP, next(m, 2));
        bind(done_x);
        // Y: the same, subtracted, so a rising POT Y moves the pointer up.
        const int neg_y = new_label(), done_y = new_label();
        ins(TXA);
        ins(SEC);
        ins(SBC_ZP, next(m, 3));
        ins(AND_IMM, 0x7F);
        ins(CMP_IMM, 0x40);
        branch(BCS, neg_y);
        ins(LSR_A);
        branch(BEQ, done_y);
        move_y();
        jmp(done_y);
        bind(neg_y);
        ins(ORA_IMM, 0xC0);
        ins(CMP_IMM, 0xFF);
        branch(BEQ, done_y);
        ins(SEC);
        ins(ROR_A);
        move_y();
        bind(done_y);
    }
    ins(LDA_ZP, m);
    ins(RTS);

    // Connects control port 1's POT lines to the SID and waits for a measurement.
    const std::uint16_t charge = here();
    ins16(LDA_ABS, c64::kCia1PortA);
    ins(AND_IMM, 0x3F);
    ins(ORA_IMM, 0x40);
    ins16(STA_ABS, c64::kCia1PortA);
    ins(LDX_IMM, 0x67);
    const int wait = new_label();
    bind(wait);
    ins(DEX);
    branch(BNE, wait);
    ins(RTS);
    for (std::size_t at : charge_calls) patch_abs(at, charge);
}

}  // namespace orvane::codegen
