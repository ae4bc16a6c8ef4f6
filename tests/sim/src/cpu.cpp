// The NMOS 6502 core: table-driven addressing, one switch over the operations.
#include <cstdio>
#include <cstring>

#include "c64sim/opcodes.h"
#include "machine_impl.h"

namespace c64sim::detail {
namespace {

// The numeric value of an entry is its index in kOpNames, so a new operation has to go in at the
// same place in both lists, and it also needs a case in step(). None must stay 0, because a
// default-built Decoded means an opcode that is not implemented.
enum class Op : uint8_t {
    None,
    ADC,
    AND,
    ASL,
    BCC,
    BCS,
    BEQ,
    BIT,
    BMI,
    BNE,
    BPL,
    BRK,
    BVC,
    BVS,
    CLC,
    CLD,
    CLI,
    CLV,
    CMP,
    CPX,
    CPY,
    DEC,
    DEX,
    DEY,
    EOR,
    INC,
    INX,
    INY,
    JMP,
    JSR,
    LDA,
    LDX,
    LDY,
    LSR,
    NOP,
    ORA,
    PHA,
    PHP,
    PLA,
    PLP,
    ROL,
    ROR,
    RTI,
    RTS,
    SBC,
    SEC,
    SED,
    SEI,
    STA,
    STX,
    STY,
    TAX,
    TAY,
    TSX,
    TXA,
    TXS,
    TYA,
    LAX,
    SAX,
    DCP,
    ISC,
    SLO,
    RLA,
    SRE,
    RRA,
    ANC,
    ALR,
    ARR,
    AXS,
};

// Entry 0 belongs to Op::None. It is an empty string, and decodeTable starts its search at 1, so
// no mnemonic is ever compared with it.
constexpr const char* kOpNames[] = {
    "",    "ADC", "AND", "ASL", "BCC", "BCS", "BEQ", "BIT", "BMI", "BNE", "BPL", "BRK",
    "BVC", "BVS", "CLC", "CLD", "CLI", "CLV", "CMP", "CPX", "CPY", "DEC", "DEX", "DEY",
    "EOR", "INC", "INX", "INY", "JMP", "JSR", "LDA", "LDX", "LDY", "LSR", "NOP", "ORA",
    "PHA", "PHP", "PLA", "PLP", "ROL", "ROR", "RTI", "RTS", "SBC", "SEC", "SED", "SEI",
    "STA", "STX", "STY", "TAX", "TAY", "TSX", "TXA", "TXS", "TYA", "LAX", "SAX", "DCP",
    "ISC", "SLO", "RLA", "SRE", "RRA", "ANC", "ALR", "ARR", "AXS",
};

// One row per opcode byte, with the mnemonic already turned into an Op, so that step() switches on
// a number instead of comparing strings for every instruction.
struct Decoded {
    Op op = Op::None;
    Mode mode = Mode::Implied;
    uint8_t cycles = 0;
    bool penalty = false;
};

std::array<Decoded, 256> decodeTable() {
    std::array<Decoded, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const OpcodeInfo& info = opcodeInfo(uint8_t(i));
        if (!info.mnemonic) continue;
        // A mnemonic that kOpNames lacks leaves op at None. The opcode then stops the run as not
        // implemented instead of running as something else.
        for (size_t k = 1; k < std::size(kOpNames); ++k)
            if (std::strcmp(kOpNames[k], info.mnemonic) == 0) t[i].op = Op(k);
        t[i].mode = info.mode;
        t[i].cycles = info.cycles;
        t[i].penalty = info.pagePenalty;
    }
    return t;
}

// Built on first use: the opcode table of another file must be ready first.
const std::array<Decoded, 256>& decoded() {
    static const std::array<Decoded, 256> table = decodeTable();
    return table;
}

}  // namespace

// The carry flag is bit 0 of p_, so the masked value serves directly as the 0 or 1 to add. RRA
// also comes through here, with the carry that its rotate has just produced.
void Machine::adc(uint8_t m) {
    unsigned c = p_ & FC;
    unsigned bin = a_ + m + c;
    if (!(p_ & FD)) {
        uint8_t r = uint8_t(bin);
        p_ &= ~(FC | FV);
        if (bin > 0xFF) p_ |= FC;
        // Overflow means that both operands have the same sign and the result has the other one.
        // $50 + $50 = $A0 sets V, while $50 + $D0 = $20 with a carry out does not.
        if (~(a_ ^ m) & (a_ ^ r) & 0x80) p_ |= FV;
        a_ = r;
        setNZ(r);
        return;
    }
    // NMOS decimal mode: Z from the binary sum, N and V from the half-adjusted sum.
    int lo = (a_ & 0x0F) + (m & 0x0F) + int(c);
    // Worked example: $58 + $46 with carry set. The low digits give 8 + 6 + 1 = $0F, adjusted to
    // $15. The sum is $50 + $40 + $15 = $A5, which sets N, and adding $60 makes it $105. That
    // leaves $05 in A with carry set, for decimal 58 + 46 + 1 = 105.
    if (lo >= 0x0A) lo = ((lo + 0x06) & 0x0F) + 0x10;
    int sum = (a_ & 0xF0) + (m & 0xF0) + lo;
    // The high nibbles are taken as signed here, purely to work out V. The stored result comes
    // from the unsigned sum.
    int ssum = int(int8_t(a_ & 0xF0)) + int(int8_t(m & 0xF0)) + lo;
    p_ &= ~(FC | FV | FN | FZ);
    if (uint8_t(bin) == 0) p_ |= FZ;
    if (sum & 0x80) p_ |= FN;
    if (ssum < -128 || ssum > 127) p_ |= FV;
    if (sum >= 0xA0) sum += 0x60;
    if (sum >= 0x100) p_ |= FC;
    a_ = uint8_t(sum);
}

// Carry works as an inverted borrow: a set carry on entry subtracts nothing extra, and a set carry
// on exit means that no borrow was needed.
void Machine::sbc(uint8_t m) {
    unsigned borrow = (p_ & FC) ? 0 : 1;
    unsigned bin = unsigned(a_) - m - borrow;
    uint8_t r = uint8_t(bin);
    uint8_t flags = p_ & ~(FC | FV | FN | FZ);
    // An unsigned subtraction that goes below zero wraps to a huge number, so anything under $100
    // means no borrow. $05 - $06 wraps and leaves carry clear.
    if (bin < 0x100) flags |= FC;
    if ((a_ ^ m) & (a_ ^ r) & 0x80) flags |= FV;
    flags |= (r & FN) | (r ? 0 : FZ);
    if (p_ & FD) {
        // NMOS decimal mode: the flags are those of the binary subtraction.
        int lo = (a_ & 0x0F) - (m & 0x0F) - int(borrow);
        // Worked example: $12 - $05 with carry set. The low digit is 2 - 5 = -3, which becomes 7 -
        // $10 = -9, and $10 - 9 gives $07. For $00 - $01 the low part is -7, the $60 correction
        // makes it -$67, and the byte stored is $99.
        if (lo < 0) lo = ((lo - 0x06) & 0x0F) - 0x10;
        int res = (a_ & 0xF0) - (m & 0xF0) + lo;
        if (res < 0) res -= 0x60;
        r = uint8_t(res);
    }
    a_ = r;
    p_ = flags;
}

// V is left alone and decimal mode plays no part, unlike in sbc. Carry set means that the register
// is greater than or equal to the operand, both taken as unsigned.
void Machine::compare(uint8_t r, uint8_t m) {
    p_ = (p_ & ~FC) | (r >= m ? FC : 0);
    setNZ(uint8_t(r - m));
}

void Machine::interrupt(uint16_t vector) {
    push(uint8_t(pc_ >> 8));
    push(uint8_t(pc_));
    push((p_ & ~FB) | FU);
    p_ |= FI;
    pc_ = read(vector) | uint16_t(read(vector + 1) << 8);
    cycles_ += 7;
}

// Runs one instruction: fetch, work out the effective address, charge the cycles, then perform the
// operation. ROM routines branch off early into trap(). Nothing here looks at stopped_, so the
// caller has to check it between steps.
void Machine::step() {
    static const std::array<Decoded, 256>& kDecode = decoded();
    const uint16_t opPc = pc_;
    // Kept in a member as well, because guardFault names this instruction when a write made
    // further down is refused.
    opPc_ = opPc;
    // The registers are recorded as they stand before the watched instruction runs. The cap keeps
    // a tight loop from growing the list without end.
    if (opt_.watchPc && *opt_.watchPc == opPc && watchHits_.size() < 10'000)
        watchHits_.push_back({opPc, a_, x_, y_, sp_, p_});
    const uint8_t opcode = read(pc_++);
    const Decoded& d = kDecode[opcode];

    if (d.op == Op::None) {
        Area ar = area_[opPc >> 8];
        // This test sits inside the Op::None branch, so the opcode table must leave $02 without a
        // mnemonic or the ROM routines would not be reached. In RAM the same byte is reported as
        // not implemented.
        if (opcode == 0x02 && (ar == Area::Kernal || ar == Area::Basic)) {
            // ROM routines of this machine are marked with this opcode and run in C++.
            pc_ = opPc;
            switch (trap(opPc)) {
                // Does the work of an RTS, because the program arrived by JSR or by a jump that
                // left its caller's return address on the stack. The pulled address is that of the
                // last byte of the JSR, hence the + 1.
                case TrapEnd::Rts: {
                    uint16_t lo = pull();
                    pc_ = uint16_t((lo | (pull() << 8)) + 1);
                    cycles_ += 30;
                    break;
                }
                // The trap has set pc_ itself, so the stack stays untouched.
                case TrapEnd::Jump:
                    cycles_ += 10;
                    break;
                // The same trap runs again on the next step. The cycles are still charged, so time
                // moves on while the routine waits for input.
                case TrapEnd::Retry:
                    pc_ = opPc;
                    cycles_ += 30;
                    break;
                case TrapEnd::Stop:
                    stopPc_ = opPc;
                    break;
            }
            return;
        }
        char msg[96];
        std::snprintf(msg, sizeof msg, "opcode $%02X at $%04X is not implemented", opcode, opPc);
        stopPc_ = opPc;
        stop(Exit::IllegalOpcode, msg);
        return;
    }

    // Every mode with an operand reduces to an address, even Immediate, where it is the address of
    // the operand byte itself. The operations below can therefore all use read(ea) without knowing
    // the mode.
    uint16_t ea = 0;
    bool crossed = false;
    switch (d.mode) {
        case Mode::Implied:
        case Mode::Accumulator:
            break;
        case Mode::Immediate:
            ea = pc_++;
            break;
        case Mode::ZeroPage:
            ea = read(pc_++);
            break;
        case Mode::ZeroPageX:
            // The cast keeps the sum in the zero page: operand $F0 with X = $20 addresses $10, not
            // $0110.
            ea = uint8_t(read(pc_++) + x_);
            break;
        case Mode::ZeroPageY:
            ea = uint8_t(read(pc_++) + y_);
            break;
        case Mode::Absolute:
            ea = read(pc_) | uint16_t(read(uint16_t(pc_ + 1)) << 8);
            pc_ += 2;
            break;
        case Mode::AbsoluteX:
        case Mode::AbsoluteY: {
            uint16_t base = read(pc_) | uint16_t(read(uint16_t(pc_ + 1)) << 8);
            pc_ += 2;
            ea = uint16_t(base + (d.mode == Mode::AbsoluteX ? x_ : y_));
            // Comparing the high bytes before and after indexing finds a page crossing: $12F0 +
            // $20 = $1310 counts as one. The extra cycle is charged below only if the opcode's
            // table entry asks for it.
            crossed = (base ^ ea) & 0xFF00;
            break;
        }
        case Mode::IndirectX: {
            uint8_t zp = uint8_t(read(pc_++) + x_);
            // Both halves of the pointer come from the zero page, so a pointer at $FF takes its
            // high byte from $00.
            ea = read(zp) | uint16_t(read(uint8_t(zp + 1)) << 8);
            break;
        }
        case Mode::IndirectY: {
            uint8_t zp = read(pc_++);
            uint16_t base = read(zp) | uint16_t(read(uint8_t(zp + 1)) << 8);
            ea = uint16_t(base + y_);
            crossed = (base ^ ea) & 0xFF00;
            break;
        }
        case Mode::Indirect: {
            uint16_t ptr = read(pc_) | uint16_t(read(uint16_t(pc_ + 1)) << 8);
            pc_ += 2;
            // The NMOS pointer fetch does not carry into the high byte: JMP ($10FF) reads
            // $10FF and $1000.
            ea = read(ptr) | uint16_t(read((ptr & 0xFF00) | uint8_t(ptr + 1)) << 8);
            break;
        }
        case Mode::Relative: {
            // The offset must be read before pc_ is used, because it counts from the instruction
            // after the branch. At $1000 an offset of $FE is -2, and $1002 - 2 leads back to the
            // branch itself.
            int8_t off = int8_t(read(pc_++));
            ea = uint16_t(pc_ + off);
            break;
        }
    }
    // Charged before the operation runs, so the reads and writes below already see the clock moved
    // on by the whole instruction.
    cycles_ += d.cycles + (d.penalty && crossed ? 1 : 0);

    // A taken branch costs one cycle more, or two if the target is on another page. The comparison
    // needs pc_ to be still the address of the next instruction, so it has to come before the
    // assignment.
    auto branch = [&](bool taken) {
        if (!taken) return;
        cycles_ += ((pc_ ^ ea) & 0xFF00) ? 2 : 1;
        pc_ = ea;
    };
    // Read-modify-write writes the old value back before the new one, as the NMOS part does
    // (INC $D019 acknowledges a VIC interrupt this way).
    auto rmw = [&](auto f) {
        // There is no memory address in this mode and ea is still 0, so going on would change
        // location 0 instead of A. The new value is returned in both cases, because SLO, RLA, DCP
        // and their kind combine it with A.
        if (d.mode == Mode::Accumulator) {
            a_ = f(a_);
            return a_;
        }
        uint8_t m = read(ea);
        write(ea, m);
        m = f(m);
        write(ea, m);
        return m;
    };
    auto asl = [&](uint8_t m) {
        p_ = (p_ & ~FC) | (m >> 7);
        m = uint8_t(m << 1);
        setNZ(m);
        return m;
    };
    auto lsr = [&](uint8_t m) {
        p_ = (p_ & ~FC) | (m & 1);
        m >>= 1;
        setNZ(m);
        return m;
    };
    auto rol = [&](uint8_t m) {
        // The old carry has to be saved first, since the next line replaces it with the bit
        // shifted out. $80 with carry set becomes $01, again with carry set.
        uint8_t c = p_ & FC;
        p_ = (p_ & ~FC) | (m >> 7);
        m = uint8_t((m << 1) | c);
        setNZ(m);
        return m;
    };
    auto ror = [&](uint8_t m) {
        uint8_t c = p_ & FC;
        p_ = (p_ & ~FC) | (m & 1);
        m = uint8_t((m >> 1) | (c << 7));
        setNZ(m);
        return m;
    };

    switch (d.op) {
        case Op::None:
            break;
        case Op::ADC:
            adc(read(ea));
            break;
        case Op::SBC:
            sbc(read(ea));
            break;
        case Op::AND:
            a_ &= read(ea);
            setNZ(a_);
            break;
        case Op::ORA:
            a_ |= read(ea);
            setNZ(a_);
            break;
        case Op::EOR:
            a_ ^= read(ea);
            setNZ(a_);
            break;
        case Op::ASL:
            rmw(asl);
            break;
        case Op::LSR:
            rmw(lsr);
            break;
        case Op::ROL:
            rmw(rol);
            break;
        case Op::ROR:
            rmw(ror);
            break;
        case Op::BCC:
            branch(!(p_ & FC));
            break;
        case Op::BCS:
            branch(p_ & FC);
            break;
        case Op::BNE:
            branch(!(p_ & FZ));
            break;
        case Op::BEQ:
            branch(p_ & FZ);
            break;
        case Op::BPL:
            branch(!(p_ & FN));
            break;
        case Op::BMI:
            branch(p_ & FN);
            break;
        case Op::BVC:
            branch(!(p_ & FV));
            break;
        case Op::BVS:
            branch(p_ & FV);
            break;
        // N and V are bits 7 and 6 of the memory byte itself; only Z depends on A.
        case Op::BIT: {
            uint8_t m = read(ea);
            p_ = (p_ & ~(FN | FV | FZ)) | (m & (FN | FV)) | ((a_ & m) ? 0 : FZ);
            break;
        }
        // BRK ends the run here and does not go through the interrupt vector. pc_ is put back so
        // that it points at the BRK.
        case Op::BRK: {
            char msg[64];
            std::snprintf(msg, sizeof msg, "BRK at $%04X", opPc);
            stopPc_ = opPc;
            pc_ = opPc;
            stop(Exit::Brk, msg);
            break;
        }
        case Op::CLC:
            p_ &= ~FC;
            break;
        case Op::CLD:
            p_ &= ~FD;
            break;
        case Op::CLI:
            p_ &= ~FI;
            break;
        case Op::CLV:
            p_ &= ~FV;
            break;
        case Op::SEC:
            p_ |= FC;
            break;
        case Op::SED:
            p_ |= FD;
            break;
        case Op::SEI:
            p_ |= FI;
            break;
        case Op::CMP:
            compare(a_, read(ea));
            break;
        case Op::CPX:
            compare(x_, read(ea));
            break;
        case Op::CPY:
            compare(y_, read(ea));
            break;
        case Op::DEC:
            rmw([&](uint8_t m) {
                m--;
                setNZ(m);
                return m;
            });
            break;
        case Op::INC:
            rmw([&](uint8_t m) {
                m++;
                setNZ(m);
                return m;
            });
            break;
        case Op::DEX:
            setNZ(--x_);
            break;
        case Op::DEY:
            setNZ(--y_);
            break;
        case Op::INX:
            setNZ(++x_);
            break;
        case Op::INY:
            setNZ(++y_);
            break;
        case Op::JMP:
            pc_ = ea;
            // A jump to itself can also be a main loop that leaves the work to interrupts, so it
            // ends the run only when the option asks for it.
            if (ea == opPc && opt_.stopAtIdleLoop) {
                stopPc_ = opPc;
                char msg[64];
                std::snprintf(msg, sizeof msg, "the program came to rest in a JMP to $%04X", opPc);
                stop(Exit::IdleLoop, msg);
            }
            break;
        case Op::JSR: {
            // The address pushed is that of the JSR's last byte: a JSR at $1000 pushes $1002, and
            // RTS adds the 1 that leads to $1003.
            uint16_t ret = uint16_t(pc_ - 1);
            push(uint8_t(ret >> 8));
            push(uint8_t(ret));
            pc_ = ea;
            break;
        }
        case Op::RTS: {
            uint16_t lo = pull();
            pc_ = uint16_t((lo | (pull() << 8)) + 1);
            break;
        }
        case Op::RTI: {
            // B exists only in the copies on the stack, so it is dropped here, and bit 5 is kept
            // set. Unlike RTS, the address pulled next is used as it is.
            p_ = (pull() & ~FB) | FU;
            uint16_t lo = pull();
            pc_ = uint16_t(lo | (pull() << 8));
            break;
        }
        case Op::LDA:
            a_ = read(ea);
            setNZ(a_);
            break;
        case Op::LDX:
            x_ = read(ea);
            setNZ(x_);
            break;
        case Op::LDY:
            y_ = read(ea);
            setNZ(y_);
            break;
        case Op::STA:
            write(ea, a_);
            break;
        case Op::STX:
            write(ea, x_);
            break;
        case Op::STY:
            write(ea, y_);
            break;
        case Op::NOP:
            break;
        case Op::PHA:
            push(a_);
            break;
        case Op::PHP:
            push(p_ | FB | FU);
            break;
        case Op::PLA:
            a_ = pull();
            setNZ(a_);
            break;
        case Op::PLP:
            p_ = (pull() & ~FB) | FU;
            break;
        case Op::TAX:
            x_ = a_;
            setNZ(x_);
            break;
        case Op::TAY:
            y_ = a_;
            setNZ(y_);
            break;
        case Op::TSX:
            x_ = sp_;
            setNZ(x_);
            break;
        case Op::TXA:
            a_ = x_;
            setNZ(a_);
            break;
        case Op::TXS:
            sp_ = x_;
            break;
        case Op::TYA:
            a_ = y_;
            setNZ(a_);
            break;

        // Undocumented opcodes.
        case Op::LAX:
            // The immediate form mixes in a chip-dependent constant; $EE is the common one.
            a_ = x_ = d.mode == Mode::Immediate ? uint8_t((a_ | 0xEE) & read(ea)) : read(ea);
            setNZ(a_);
            break;
        case Op::SAX:
            write(ea, a_ & x_);
            break;
        case Op::DCP:
            // rmw returns the decremented byte after storing it, and the flags come from the
            // comparison alone.
            compare(a_, rmw([](uint8_t m) { return uint8_t(m - 1); }));
            break;
        case Op::ISC:
            sbc(rmw([](uint8_t m) { return uint8_t(m + 1); }));
            break;
        case Op::SLO:
            a_ |= rmw(asl);
            setNZ(a_);
            break;
        case Op::RLA:
            a_ &= rmw(rol);
            setNZ(a_);
            break;
        case Op::SRE:
            a_ ^= rmw(lsr);
            setNZ(a_);
            break;
        case Op::RRA:
            // The bit rotated out becomes the carry of the addition. With memory $03, carry clear
            // and A = $10, memory becomes $01, carry is set and A ends as $12.
            adc(rmw(ror));
            break;
        case Op::ANC:
            a_ &= read(ea);
            setNZ(a_);
            p_ = (p_ & ~FC) | (a_ >> 7);
            break;
        case Op::ALR:
            a_ &= read(ea);
            a_ = lsr(a_);
            break;
        case Op::ARR: {
            // Both t and the old carry are needed after A and the flags have changed, so they are
            // saved first.
            uint8_t t = a_ & read(ea);
            uint8_t c = p_ & FC;
            a_ = uint8_t((t >> 1) | (c << 7));
            setNZ(a_);
            p_ &= ~(FC | FV);
            if (!(p_ & FD)) {
                if (a_ & 0x40) p_ |= FC;
                if (((a_ >> 6) ^ (a_ >> 5)) & 1) p_ |= FV;
            } else {
                // Decimal ARR: V from the AND result, then a BCD fix-up of each nibble.
                if ((t ^ a_) & 0x40) p_ |= FV;
                // Worked example in decimal mode: t = $55 with carry clear rotates to $2A. The low
                // digit test gives 5 + 1 > 5, so A becomes $20. The high one gives $50 + $10 >
                // $50, so A becomes $80 and carry is set.
                if ((t & 0x0F) + (t & 0x01) > 5) a_ = uint8_t((a_ & 0xF0) | ((a_ + 6) & 0x0F));
                if ((t & 0xF0) + (t & 0x10) > 0x50) {
                    a_ = uint8_t(a_ + 0x60);
                    p_ |= FC;
                }
            }
            break;
        }
        case Op::AXS: {
            uint8_t m = read(ea);
            // This subtraction takes no borrow from the carry flag and ignores decimal mode. With
            // A = $0F, X = $3C and operand $04, X becomes $0C - $04 = $08 and carry is set.
            uint8_t ax = a_ & x_;
            p_ = (p_ & ~FC) | (ax >= m ? FC : 0);
            x_ = uint8_t(ax - m);
            setNZ(x_);
            break;
        }
    }
}

}  // namespace c64sim::detail
