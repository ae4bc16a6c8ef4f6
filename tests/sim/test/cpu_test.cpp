// The CPU against the reference tools: opcode bytes against 64tass, behaviour and cycle counts
// against sim65.
#include <cstring>
#include <sstream>

#include "c64sim/opcodes.h"
#include "support.h"

using c64sim::Mode;

namespace {

// Gives the operand as 64tass source. The values must match operandBytes(): $12 for one byte,
// $1234 for two, and for a branch the address right after it.
std::string operandText(Mode m) {
    switch (m) {
        case Mode::Implied:
            return "";
        case Mode::Accumulator:
            return " a";
        case Mode::Immediate:
            return " #$12";
        case Mode::ZeroPage:
            return " $12";
        case Mode::ZeroPageX:
            return " $12,x";
        case Mode::ZeroPageY:
            return " $12,y";
        case Mode::Absolute:
            return " $1234";
        case Mode::AbsoluteX:
            return " $1234,x";
        case Mode::AbsoluteY:
            return " $1234,y";
        case Mode::IndirectX:
            return " ($12,x)";
        case Mode::IndirectY:
            return " ($12),y";
        case Mode::Indirect:
            return " ($1234)";
        case Mode::Relative:
            return " *+2";
    }
    return "";
}

std::vector<uint8_t> operandBytes(Mode m) {
    switch (c64sim::operandSize(m)) {
        case 0:
            return {};
        case 1:
            // A branch offset counts from the next instruction, two bytes after the opcode, so the
            // target *+2 is stored as 0.
            return {uint8_t(m == Mode::Relative ? 0x00 : 0x12)};
        default:
            return {0x34, 0x12};
    }
}

}  // namespace

TEST(OpcodeTable, EveryOpcodeIsWhat64tassAssembles) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    std::ostringstream src;
    // The 6502i setting makes 64tass accept the undocumented mnemonics as well.
    src << "        .cpu \"6502i\"\n        * = $1000\n";
    std::vector<int> ops;
    for (int op = 0; op < 256; ++op) {
        const c64sim::OpcodeInfo& info = c64sim::opcodeInfo(uint8_t(op));
        if (!info.mnemonic) continue;
        ops.push_back(op);
        std::string mn = info.mnemonic;
        for (char& c : mn) c = char(std::tolower(c));
        // Each opcode gets a slot of four bytes, one more than the longest instruction, so its
        // place doesn't depend on the lengths before it. The third opcode is at $1008, which is
        // offset 10 in the PRG after the two-byte load address.
        src << "        * = $1000 + " << (ops.size() - 1) * 4 << "\n";
        src << "        " << mn << operandText(info.mode) << "\n";
    }
    std::vector<uint8_t> prg = simtest::tass(src.str());
    ASSERT_GE(prg.size(), 2 + (ops.size() - 1) * 4 + 1);
    for (size_t i = 0; i < ops.size(); ++i) {
        const c64sim::OpcodeInfo& info = c64sim::opcodeInfo(uint8_t(ops[i]));
        std::vector<uint8_t> expect = {uint8_t(ops[i])};
        for (uint8_t b : operandBytes(info.mode)) expect.push_back(b);
        std::vector<uint8_t> got(prg.begin() + 2 + long(i) * 4,
                                 prg.begin() + 2 + long(i) * 4 + long(expect.size()));
        EXPECT_EQ(got, expect) << info.mnemonic << operandText(info.mode);
    }
}

TEST(OpcodeTable, HoldsTheNmosSetAndTheCataloguedUndocumentedOnes) {
    int documented = 0, undocumented = 0;
    std::set<std::string> extra;
    for (int op = 0; op < 256; ++op) {
        const c64sim::OpcodeInfo& info = c64sim::opcodeInfo(uint8_t(op));
        if (!info.mnemonic) continue;
        (info.documented ? documented : undocumented)++;
        // A set drops repeats, so this collects the mnemonics and not the opcodes. The comparison
        // below fails for a missing name as well as for an additional one.
        if (!info.documented) extra.insert(info.mnemonic);
    }
    EXPECT_EQ(documented, 151);
    EXPECT_EQ(extra, (std::set<std::string>{"LAX", "SAX", "DCP", "ISC", "SLO", "RLA", "SRE", "RRA",
                                            "ANC", "ALR", "ARR", "AXS"}));
    // The sum is 57. Its first term stands for the six mnemonics that change memory and then use
    // the result, DCP, ISC, SLO, RLA, SRE and RRA, in seven addressing modes each.
    EXPECT_EQ(undocumented, 6 * 7 + 7 + 4 + 4);
}

namespace {

// Assembles the shared differential program with ca65 and links it for sim65 or as a raw
// binary at $3F00 for the test machine (the exercise itself at $4000 in both); `body` false leaves
// the exercise out, so that the difference of two runs is the cycle count of the exercise alone.
std::string buildDiff(const simtest::TempDir& dir, bool forSim65, bool body) {
    const std::string d = DIFF_DIR;
    // The four builds of a test share one directory, so the name has to tell both the target and
    // the variant, or one build would overwrite another.
    const std::string name = std::string(forSim65 ? "sim65" : "c64") + (body ? "-body" : "-empty");
    const std::string wrap = dir.file(name + "-wrap.o"), ex = dir.file(name + "-ex.o");
    const std::string out = dir.file(name + ".bin");
    const std::string ca65 = simtest::tool(CA65_PATH);
    std::string cmd = ca65 + " " + d + (forSim65 ? "/diff_sim65.s" : "/diff_c64.s") + " -o " +
                      wrap + " && " + ca65 + (body ? " -D BODY " : " ") + d + "/diff_body.s -o " +
                      ex + " && " + simtest::tool(LD65_PATH) + " -C " + d +
                      (forSim65 ? "/diff_sim65.cfg " : "/diff_c64.cfg ") + wrap + " " + ex +
                      (forSim65 ? " sim6502.lib" : "") + " -o " + out;
    simtest::Output o = simtest::shell(cmd);
    // An ASSERT can't be used in a function that returns a value. After a failed build the path is
    // still returned, and the caller goes on to run it.
    EXPECT_EQ(o.status, 0) << cmd << "\n" << o.out;
    return out;
}

struct Sim65Run {
    std::vector<uint8_t> results;
    uint64_t cycles = 0;
};

Sim65Run runSim65(const std::string& bin) {
    simtest::Output o = simtest::shell(simtest::tool(SIM65_PATH) + " -c " + bin);
    Sim65Run r;
    EXPECT_EQ(o.status, 0) << o.out;
    // The output is 64 raw result bytes followed by the cycle count as text. Shorter output leaves
    // results empty, which the size check in the test reports.
    if (o.out.size() < 64) return r;
    r.results.assign(o.out.begin(), o.out.begin() + 64);
    r.cycles = std::stoull(o.out.substr(64));
    return r;
}

c64sim::Result runOurs(const std::string& bin) {
    // The load address $3F00, low byte first, turns the raw binary into a PRG. It is not $0801, so
    // the start address has to be set in the options too.
    std::vector<uint8_t> prg = {0x00, 0x3F};
    std::vector<uint8_t> code = simtest::readFile(bin);
    prg.insert(prg.end(), code.begin(), code.end());
    c64sim::Options opt;
    opt.start = 0x3F00;
    opt.maxCycles = 500'000'000;
    return c64sim::run(prg, opt);
}

}  // namespace

TEST(CpuAgainstSim65, ArithmeticComparesShiftsBranchesAndCyclesAgree) {
    REQUIRE_TOOL(CA65_PATH, "ca65");
    REQUIRE_TOOL(LD65_PATH, "ld65");
    REQUIRE_TOOL(SIM65_PATH, "sim65");
    simtest::TempDir dir;
    // The runs without the exercise measure the wrapper alone. Each simulator has its own wrapper,
    // so total counts can't be compared, only the differences between its two runs.
    Sim65Run refBody = runSim65(buildDiff(dir, true, true));
    Sim65Run refEmpty = runSim65(buildDiff(dir, true, false));
    c64sim::Result body = runOurs(buildDiff(dir, false, true));
    c64sim::Result empty = runOurs(buildDiff(dir, false, false));
    ASSERT_EQ(body.exit, c64sim::Exit::Returned) << body.message;
    ASSERT_EQ(empty.exit, c64sim::Exit::Returned) << empty.message;
    ASSERT_EQ(refBody.results.size(), 64u);

    // Decimal SBC is left out: sim65 gets it wrong ($00 - $80 with borrow gives $79, not
    // $19); DecimalSubtraction below checks it against BCD arithmetic instead.
    const char* groups[] = {"ADC binary",
                            "SBC binary",
                            "ADC decimal",
                            "CMP",
                            "CPX",
                            "CPY",
                            "BIT",
                            "ASL",
                            "LSR",
                            "ROL",
                            "ROR",
                            "branches",
                            "indexed addressing"};
    for (size_t g = 0; g < std::size(groups); ++g) {
        // Each group leaves a 16-bit checksum, low byte first, in the order of the names. CMP is
        // group 3, so it is at offset 6 in the sim65 output and at $3006 in the test machine.
        uint16_t want = uint16_t(refBody.results[2 * g] | refBody.results[2 * g + 1] << 8);
        uint16_t got = uint16_t(body.ram[0x3000 + 2 * g] | body.ram[0x3001 + 2 * g] << 8);
        EXPECT_EQ(got, want) << groups[g] << " checksum differs from sim65";
    }
    EXPECT_EQ(body.cycles - empty.cycles, refBody.cycles - refEmpty.cycles)
        << "cycles of the exercise differ from sim65 (sim65 also charges a page crossing to a "
           "branch whose opcode sits at $xxFF; keep the exercise's branches off page ends)";
}

TEST(Cpu, JmpIndirectDoesNotCarryIntoThePointerHighByte) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Result r = simtest::runTass(R"(
        lda #<good
        sta $10ff
        lda #>good
        sta $1000
        lda #>bad
        sta $1100
        jmp ($10ff)
bad     lda #1
        rts
good    lda #2
        rts
)");
    ASSERT_EQ(r.exit, c64sim::Exit::Returned) << r.message;
    EXPECT_EQ(r.a, 2);
}

// The undocumented opcodes, each with inputs whose results are known from the NMOS part.
TEST(Cpu, UndocumentedOpcodes) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    struct Case {
        const char* name;
        const char* code;      // leaves the value to check in A, X or memory $02
        int a, x, mem, carry;  // -1 = not checked
    };
    // Traced examples: SLO shifts $81 to $02 with carry 1, and $10 | $02 gives $12. RRA rotates
    // $02 with carry 1 to $81 with carry 0, and 1 + $81 gives $82. AXS takes $0F & $03 = 3 and
    // subtracts 1. Decimal ARR rotates $FF with carry 0 to $7F, corrects the low digit to $75 and
    // the high one to $D5 with carry 1.
    const Case cases[] = {
        {"LAX zp", "lda #$5a\n sta $02\n lax $02", 0x5A, 0x5A, -1, -1},
        {"LAX (zp),y",
         "lda #$33\n sta $c005\n lda #0\n sta $fb\n lda #$c0\n sta $fc\n ldy #5\n lax ($fb),y",
         0x33, 0x33, -1, -1},
        {"SAX", "lda #$f0\n ldx #$3c\n sax $02", -1, -1, 0x30, -1},
        {"DCP", "lda #5\n sta $02\n lda #4\n dcp $02", 4, -1, 4, 1},
        {"ISC", "lda #$ff\n sta $02\n lda #5\n sec\n isc $02", 5, -1, 0, 1},
        {"SLO", "lda #$81\n sta $02\n lda #$10\n slo $02", 0x12, -1, 0x02, 1},
        {"RLA", "lda #$81\n sta $02\n lda #$03\n clc\n rla $02", 0x02, -1, 0x02, 1},
        {"SRE", "lda #$03\n sta $02\n lda #$ff\n sre $02", 0xFE, -1, 0x01, 1},
        {"RRA", "lda #$02\n sta $02\n lda #$01\n sec\n rra $02", 0x82, -1, 0x81, 0},
        {"ANC", "lda #$ff\n anc #$80", 0x80, -1, -1, 1},
        {"ALR", "lda #$ff\n alr #$03", 0x01, -1, -1, 1},
        {"ARR", "lda #$ff\n sec\n arr #$ff", 0xFF, -1, -1, 1},
        {"ARR decimal", "sed\n lda #$ff\n clc\n arr #$ff\n cld", 0xD5, -1, -1, 1},
        {"AXS", "lda #$0f\n ldx #$03\n axs #$01", -1, 0x02, -1, 1},
        {"ISC decimal", "sed\n lda #$10\n sta $02\n lda #$25\n sec\n isc $02\n cld", 0x14, -1, 0x11,
         1},
    };
    for (const Case& c : cases) {
        // PHP must come directly after the tested code, before other instructions change the
        // flags. They end up in $03, while A waits in $04 and is loaded again before the return. X
        // is not touched.
        c64sim::Result r =
            simtest::runTass(std::string("        .cpu \"6502i\"\n        sei\n        ") + c.code +
                             "\n        php\n        sta $04\n        pla\n        sta $03\n       "
                             " lda $04\n        rts");
        ASSERT_EQ(r.exit, c64sim::Exit::Returned) << c.name << ": " << r.message;
        if (c.a >= 0) {
            EXPECT_EQ(r.a, c.a) << c.name;
        }
        if (c.x >= 0) {
            EXPECT_EQ(r.x, c.x) << c.name;
        }
        if (c.mem >= 0) {
            EXPECT_EQ(r.ram[2], c.mem) << c.name;
        }
        // Carry is bit 0 of the saved flag byte.
        if (c.carry >= 0) {
            EXPECT_EQ(r.ram[3] & 1, c.carry) << c.name;
        }
    }
}

TEST(Cpu, CycleCountsOfALoopWithPageCrossings) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Result base = simtest::runTass("        sei\n        rts");
    c64sim::Result loop = simtest::runTass(R"(
        sei
        ldx #0
-       lda $10ff,x
        dex
        bne -
        rts
)");
    ASSERT_EQ(loop.exit, c64sim::Exit::Returned);
    // X runs 0, 255..1: LDA crosses a page for every X but 0.
    uint64_t expected = 2 + (4 + 2 + 3) + 254 * (5 + 2 + 3) + (5 + 2 + 2);
    // LDX takes 2 cycles. The pass with X = 0 takes 9, the 254 passes from 255 down to 2 take 10
    // each, and the last, with X = 1, takes 9 because its BNE is not taken. That makes 2560. SEI
    // and RTS cancel out with the base run.
    EXPECT_EQ(loop.cycles - base.cycles, expected);
}

// Every pair of valid BCD bytes, with and without borrow: the result is the decimal difference
// modulo 100, carry means no borrow, and N, V and Z come from the binary subtraction as on the
// NMOS part.
TEST(Cpu, DecimalSubtraction) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // The loops store two bytes, result and flags, for each of the 20000 cases, from $2000 to
    // $BC3F. The upper part lies under the BASIC ROM, where writes reach the RAM that the result
    // holds. LSR moves the case's 0 or 1 into carry, and neither the table load nor SED changes it
    // before SBC.
    c64sim::Result r = simtest::runTass(R"(
ia = $02
im = $03
cf = $04
ptr = $fb
        sei
        lda #0
        sta ptr
        lda #$20
        sta ptr+1
        lda #0
        sta ia
la      lda #0
        sta im
lm      lda #0
        sta cf
lc      ldx ia
        ldy im
        lda cf
        lsr a
        lda bcd,x
        sed
        sbc bcd,y
        cld
        php
        ldy #0
        sta (ptr),y
        pla
        iny
        sta (ptr),y
        clc
        lda ptr
        adc #2
        sta ptr
        bcc +
        inc ptr+1
+       inc cf
        lda cf
        cmp #2
        bne lc
        inc im
        lda im
        cmp #100
        bne lm
        inc ia
        lda ia
        cmp #100
        bne la
        rts
bcd     .for i = 0, i < 100, i += 1
        .byte (i / 10) * 16 + i % 10
        .next
)");
    ASSERT_EQ(r.exit, c64sim::Exit::Returned) << r.message;
    auto bcd = [](int v) { return uint8_t((v / 10) * 16 + v % 10); };
    int wrong = 0;
    for (int a = 0; a < 100; ++a)
        for (int m = 0; m < 100; ++m)
            for (int c = 0; c < 2; ++c) {
                // The index follows the nesting of the assembly loops, with carry innermost. For a
                // = 1, m = 2 and c = 1 it is (102 * 2 + 1) * 2 = 410, which is address $219A.
                size_t at = 0x2000 + size_t(((a * 100 + m) * 2 + c) * 2);
                // Carry 0 means a borrow, which takes off one more. For 0 - 80 with borrow diff is
                // -81, and the expected byte is $19.
                int diff = a - m - (1 - c);
                int bin = bcd(a) - bcd(m) - (1 - c);
                // The 100 is added first because the remainder of a negative number is negative in
                // C++. diff is never below -100, so one addition is enough.
                uint8_t want = bcd((diff + 100) % 100);
                uint8_t binByte = uint8_t(bin);
                // Carry is bit 0, Z bit 1, V bit 6 and N bit 7, the same bits that the mask $C3
                // keeps below. V is set when the operands differ in sign and the binary result
                // differs in sign from the first one.
                uint8_t wantFlags =
                    uint8_t((diff >= 0 ? 1 : 0) | (binByte == 0 ? 2 : 0) | (binByte & 0x80) |
                            (((bcd(a) ^ bcd(m)) & (bcd(a) ^ binByte) & 0x80) ? 0x40 : 0));
                uint8_t got = r.ram[at], flags = r.ram[at + 1] & 0xC3;
                // wrong is raised only for a mismatch, since the right side of && is not evaluated
                // otherwise. The first five are printed and the rest only counted.
                if ((got != want || flags != wantFlags) && ++wrong <= 5)
                    ADD_FAILURE() << std::hex << "$" << a << " - $" << m << " carry " << c
                                  << ": got $" << int(got) << " flags $" << int(flags) << ", want $"
                                  << int(want) << " flags $" << int(wantFlags);
            }
    EXPECT_EQ(wrong, 0);
}

// A taken branch costs one more cycle when its target lies in another page than the next
// instruction; where the branch opcode itself sits does not matter.
TEST(Cpu, BranchPageCrossingCountsFromTheNextInstruction) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    struct Case {
        const char* name;
        const char* at;  // address of the BCS
        const char* target;
        uint64_t cycles;  // of the BCS
    };
    // The second case has its opcode at $20FF, but the next instruction is at $2101, in the page
    // of the target $2104, so it costs 3. In the third the next instruction is at $20F2 and the
    // target in page $21, so it costs 4.
    const Case cases[] = {
        {"same page", "$20f0", "$20f8", 3},
        {"opcode at a page end, target beside the next instruction", "$20ff", "$2104", 3},
        {"forward into the next page", "$20f0", "$2110", 4},
        {"backward into the previous page", "$2102", "$20f0", 4},
    };
    c64sim::Result base =
        simtest::runTass("        sei\n        jmp $2000\n        * = $2000\n        rts");
    for (const Case& c : cases) {
        // SEC takes one byte, so placing it one below the wanted address puts BCS exactly there.
        // It also sets the carry, so the branch is taken in each case.
        std::string body =
            std::string("        sei\n        jmp $2000\n        * = $2000\n        jmp setc\n") +
            "        * = " + c.at + " - 1\nsetc    sec\n        bcs " + c.target + "\n" +
            "        * = " + c.target + "\n        rts\n";
        c64sim::Result r = simtest::runTass(body);
        ASSERT_EQ(r.exit, c64sim::Exit::Returned) << c.name << ": " << r.message;
        // The base run has the same SEI, JMP $2000 and RTS, so only the three added instructions
        // remain in the difference.
        EXPECT_EQ(r.cycles - base.cycles, 3 + 2 + c.cycles) << c.name;  // JMP setc, SEC, BCS
    }
}
