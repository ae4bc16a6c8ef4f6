// Starting programs, the ways a run ends, banking and the I/O chips, each shown by a small
// program assembled with 64tass.
#include "support.h"

using c64sim::Exit;
using simtest::runTass;

namespace {

// Builds a program file with one BASIC line: load address $0801, a link of $0820 that stays the
// same whatever the length, line number 10, then the given tokens. The three zeros end the line
// and, as an empty link, the program.
std::vector<uint8_t> basicLine(const std::vector<uint8_t>& afterLineNumber) {
    std::vector<uint8_t> prg = {0x01, 0x08, 0x20, 0x08, 0x0A, 0x00};
    for (uint8_t b : afterLineNumber) prg.push_back(b);
    for (int i = 0; i < 3; ++i) prg.push_back(0);
    return prg;
}

// The port matters for joystick events and the text names the key of a KeyDown event, so other
// kinds can leave both at their defaults.
c64sim::Event event(uint64_t cycle, c64sim::Event::Kind kind, uint8_t value, int port = 2,
                    std::string text = "") {
    c64sim::Event e;
    e.cycle = cycle;
    e.kind = kind;
    e.value = value;
    e.port = port;
    e.text = std::move(text);
    return e;
}

}  // namespace

TEST(Start, RunsFromTheSysAddressOfTheBasicLine) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Result r = runTass("        lda #42\n        rts");
    EXPECT_EQ(r.exit, Exit::Returned) << r.message;
    // 2061 is $080D, 12 bytes past the start of BASIC at $0801; the addresses in the messages of
    // the exit test count from here.
    EXPECT_EQ(r.sysAddress, 2061);
    EXPECT_EQ(r.a, 42);
}

TEST(Start, RefusesWhatACommodoreCouldNotStart) {
    const std::vector<uint8_t> rts = {0x60};
    struct Case {
        const char* name;
        std::vector<uint8_t> prg;
        const char* message;
    };
    // $9E is the BASIC token for SYS and $99 the one for PRINT. The last row loads at $FFFF with
    // 32 data bytes, so only the first would fit.
    const std::vector<Case> cases = {
        {"empty file", {}, "shorter than its two-byte load address"},
        {"one byte", {0x01}, "shorter than its two-byte load address"},
        {"no BASIC line", {0x01, 0x08, 0x00, 0x00}, "has no BASIC line"},
        {"PRINT instead of SYS", basicLine({0x99, '2', '0', '6', '1'}), "does not begin with SYS"},
        {"SYS without digits", basicLine({0x9E, ' '}), "has no address"},
        {"SYS above 65535", basicLine({0x9E, '7', '0', '0', '0', '0'}), "above 65535"},
        {"garbage after the address", basicLine({0x9E, '2', '0', '6', '1', 'X'}), "goes on after"},
        {"not at $0801 without a start", {0x00, 0xC0, 0x60}, "give a start address"},
        {"past the end of memory", std::vector<uint8_t>(2 + 0x20, 0xFF), "runs past $FFFF"},
    };
    for (const Case& c : cases) {
        c64sim::Result r = c64sim::run(c.prg);
        EXPECT_EQ(r.exit, Exit::LoadError) << c.name;
        // All rows share one exit code, so the message is what shows that a file was refused for
        // the intended reason.
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.name << ": " << r.message;
    }
    // A SYS followed by a blank and a further statement is accepted, as BASIC would.
    std::vector<uint8_t> ok = basicLine({0x9E, ' ', '2', '0', '7', '0', ':', 0x80});
    // The file needs two header bytes plus everything from 2049 to 2070: 2 + 21 + 1 = 24 bytes.
    // The resize fills the gap with zeros, and the last byte, at offset 23, lands on address 2070.
    ok.resize(2 + 2070 - 0x0801 + 1);
    ok.back() = 0x60;  // RTS at 2070
    EXPECT_EQ(c64sim::run(ok).exit, Exit::Returned);
}

TEST(Exit, EachWayARunEndsIsReported) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    struct Case {
        const char* name;
        const char* code;
        Exit exit;
        const char* message;
    };
    // With $35 in the port the KERNAL is banked out, so the JSR reaches plain RAM at $FFD2; the
    // zero there is a BRK opcode, which is why that row expects Brk. The first row's NOP sits at
    // $080D and moves its BRK to $080E.
    const Case cases[] = {
        {"BRK", "        nop\n        brk", Exit::Brk, "BRK at $080E"},
        {"opcode not implemented", "        .byte $02", Exit::IllegalOpcode, "$02 at $080D"},
        {"endless loop", "-       jmp -", Exit::CycleLimit, "cycle budget"},
        {"BASIC warm start", "        jmp ($a002)", Exit::BasicReady, "BASIC"},
        {"missing KERNAL routine", "        jsr $ffa5", Exit::UnsupportedRom, "ACPTR"},
        {"missing ROM routine", "        jsr $e000", Exit::UnsupportedRom, "$E000"},
        {"reset", "        jmp ($fffc)", Exit::Reset, "reset"},
        {"KERNAL banked out", "        lda #$35\n        sta $01\n        jsr $ffd2", Exit::Brk,
         "$FFD2"},
    };
    c64sim::Options opt;
    // The budget is what ends the endless loop, so it is kept small; the other programs stop
    // within a few instructions.
    opt.maxCycles = 100000;
    for (const Case& c : cases) {
        c64sim::Result r = runTass(c.code, opt);
        EXPECT_EQ(r.exit, c.exit) << c.name << ": " << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.name << ": " << r.message;
    }
}

// Interrupts stay off because some of these settings remove the KERNAL and the I/O chips, and the
// system interrupt needs both. Port bits 0 to 2 pick BASIC, KERNAL, and I/O against character ROM.
TEST(Banking, PortBitsSwitchRomsIoAndCharacterRom) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Options opt;
    opt.charRom.assign(4096, 0);
    // A character takes eight bytes, so character 1 starts at offset 8, which the program reads at
    // $D008.
    opt.charRom[8] = 0x3C;  // first byte of character 1
    c64sim::Result r = runTass(R"(
        sei
        lda #$77
        sta $a000       ; under BASIC ROM
        lda $a000
        sta $02         ; ROM: its cold start vector byte
        lda #$36        ; BASIC out
        sta $01
        lda $a000
        sta $03
        lda #$33        ; character ROM in at $D000
        sta $01
        lda $d008
        sta $04
        lda #$34        ; all RAM
        sta $01
        lda #$05
        sta $d020       ; RAM, not the border
        lda $d020
        sta $05
        lda #$37
        sta $01
        lda $e000
        sta $06         ; KERNAL byte, not RAM
        rts
)",
                               opt);
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    EXPECT_EQ(r.ram[2], 0x94);
    // The first store to $A000 went to the RAM below the ROM and becomes readable once BASIC is
    // switched out.
    EXPECT_EQ(r.ram[3], 0x77);
    EXPECT_EQ(r.ram[4], 0x3C);
    EXPECT_EQ(r.ram[5], 0x05);
    // Just the low four bits of a colour register are meaningful. The store of 5 happened while
    // RAM was mapped at $D020, so it shows up in the RAM array and not in the chip.
    EXPECT_EQ(r.io(0xD020) & 15, 14) << "the border kept its colour";
    EXPECT_EQ(r.ram[0xD020], 0x05);
    EXPECT_EQ(r.ram[6], 0x02);
}

// The CIA interrupt is switched off and its pending flag cleared by a read, so the raster is the
// one IRQ source left. Bit 7 of $D011 is the ninth bit of the raster line and has to be cleared
// for line $80. The ASL writes back to $D019 and so acknowledges the interrupt; without that it
// would fire again right after the handler returns.
TEST(Vic, RasterInterruptFiresOnItsLine) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // The IRQ_SETUP sequence of the block editor, a handler that notes the raster line,
    // and a main loop that waits for three interrupts.
    c64sim::Result r = runTass(R"(
        sei
        lda #<irq
        sta $0314
        lda #>irq
        sta $0315
        lda #$80
        sta $d012
        lda $d011
        and #$7f
        sta $d011
        lda #$01
        sta $d019
        lda $d01a
        ora #$01
        sta $d01a
        lda #$7f
        sta $dc0d
        lda $dc0d
        cli
-       lda count
        cmp #3
        bne -
        sei
        rts
irq     ldx count
        lda $d012
        sta $c000,x
        inc count
        asl $d019
        jmp $ea81
count   .byte 0
)");
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    // The handler must read $D012 before the 63 cycles of the line are over, so a slow interrupt
    // entry would show $81 here.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.ram[0xC000 + i], 0x80) << "interrupt " << i;
    // Three hits on the same line span two whole frames, 2 x 312 x 63 = 39312 cycles.
    EXPECT_GT(r.cycles, 2u * 312 * 63) << "one interrupt a frame";
}

// The program leaves interrupts on, since the clock in $A2 moves with the system interrupt. Timer
// A of CIA 2 is one-shot, so a single NMI sets the flag that the second loop waits for.
TEST(Cia, SystemInterruptRunsTheClockAndTimerInterruptsArrive) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // Three ticks of the jiffy clock through the default interrupt, then an NMI from CIA 2
    // timer A chained to the KERNAL's NMI exit.
    c64sim::Result r = runTass(R"(
        lda $a2
        clc
        adc #3
-       cmp $a2
        bne -
        lda #<nmi
        sta $0318
        lda #>nmi
        sta $0319
        lda #<1000
        sta $dd04
        lda #>1000
        sta $dd05
        lda #$81
        sta $dd0d
        lda #$19        ; one-shot, force load, start
        sta $dd0e
-       lda hits
        beq -
        rts
nmi     inc hits
        jmp $fe47
hits    .byte 0
)");
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    EXPECT_GT(r.cycles, 3u * 16421) << "three system interrupts take three 1/60 s periods";
    // The two extra periods leave room for the 1000-cycle timer and the code around it.
    EXPECT_LT(r.cycles, 5u * 16421);
}

TEST(Vic, CollisionsComeFromTheScriptAndClearOnRead) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Script script;
    // The value is a mask of the sprites involved: $05 stands for sprites 0 and 2.
    script.events.push_back(event(5000, c64sim::Event::Kind::SpriteSprite, 0x05));
    c64sim::Result r = runTass(R"(
        sei
-       lda $d01e
        beq -
        sta $02
        lda $d01e
        sta $03
        lda $d019
        sta $04
        rts
)",
                               {}, script);
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    EXPECT_EQ(r.ram[2], 0x05);
    // The read that ended the wait loop also cleared the register, so a second read finds nothing.
    EXPECT_EQ(r.ram[3], 0x00);
    // Reading the collision register leaves the interrupt flag in $D019 set; that one is cleared
    // by writing to it.
    EXPECT_EQ(r.ram[4] & 0x04, 0x04) << "sprite-sprite interrupt flag";
    EXPECT_GE(r.cycles, 5000u);
}

// Keyboard and joysticks share the CIA 1 ports and pull bits low. Interrupts are off because the
// system keyboard scan would rewrite $DC00 between the store and the read.
TEST(Cia, KeyboardMatrixAndJoysticks) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Script script;
    script.joystick2 = c64sim::JoyFire | c64sim::JoyLeft;
    script.events.push_back(event(0, c64sim::Event::Kind::KeyDown, 0, 2, "A"));
    script.events.push_back(event(0, c64sim::Event::Kind::Joystick, c64sim::JoyUp, 1));
    c64sim::Result r = runTass(R"(
        sei
        lda #$fd        ; column 1 holds A at row 2
        sta $dc00
        lda $dc01
        sta $02
        lda #$ff
        sta $dc00
        lda $dc00       ; joystick 2
        sta $03
        lda $dc01       ; joystick 1
        sta $04
        rts
)",
                               {}, script);
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    // Row 2 low gives $FB, and joystick up also pulls bit 0 low, giving $FA.
    EXPECT_EQ(r.ram[2], 0xFA) << "A in row 2, and joystick 1 up shares the port (row 0)";
    // Left is bit 2 and fire bit 4, so $FF - $04 - $10 = $EB.
    EXPECT_EQ(r.ram[3], 0xEB);
    // With $FF in $DC00 no column is selected, so the held A drops out and joystick up remains.
    EXPECT_EQ(r.ram[4], 0xFE);
}

TEST(Sid, WritesAreLoggedAndReadsComeFromTheScript) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Script script;
    // Two values for three reads: the list starts over, so the third read gets 7 again.
    script.osc3 = {7, 9};
    script.potX = 0x40;
    c64sim::Result r = runTass(R"(
        sei
        lda #$0f
        sta $d418
        lda #$11
        sta $d404
        lda $d41b
        sta $02
        lda $d41b
        sta $03
        lda $d41b
        sta $04
        lda $d419
        sta $05
        rts
)",
                               {}, script);
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    // Registers are logged as offsets from $D400, and the four reads add no entries.
    ASSERT_EQ(r.sidLog.size(), 2u);
    EXPECT_EQ(r.sidLog[0].reg, 0x18);
    EXPECT_EQ(r.sidLog[0].value, 0x0F);
    EXPECT_EQ(r.sidLog[1].reg, 0x04);
    EXPECT_EQ(r.sidLog[1].cycle - r.sidLog[0].cycle, 6u);  // LDA # and STA abs
    EXPECT_EQ(r.ram[2], 7);
    EXPECT_EQ(r.ram[3], 9);
    EXPECT_EQ(r.ram[4], 7);
    EXPECT_EQ(r.ram[5], 0x40);
}

namespace {

// The REU detection sequence the block editor emits, leaving the flags in $02.
const char* kReuCheck = R"(
        lda #$55
        sta $df04
        lda $df04
        cmp #$55
        bne nope
        lda #$aa
        sta $df04
        lda $df04
        cmp #$aa
        bne nope
        lda #$00
        cmp #$ff
        bne done
nope    lda #$ff
        cmp #$ff
done    php
        pla
        sta $02
        rts
)";

}  // namespace

// The probe writes $55 and $AA to an REU address register and checks that both read back. It ends
// with a compare of unequal values if they do and equal ones if not, so Z, bit 1 of the pushed
// status, carries the answer.
TEST(Reu, DetectionFailsWithoutOneAndSucceedsWithOne) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Result plain = runTass(kReuCheck);
    ASSERT_EQ(plain.exit, Exit::Returned) << plain.message;
    EXPECT_EQ(plain.ram[2] & 0x02, 0x02) << "Z set: no REU";
    c64sim::Options opt;
    opt.reuKiB = 512;
    c64sim::Result withReu = runTass(kReuCheck, opt);
    EXPECT_EQ(withReu.ram[2] & 0x02, 0x00) << "Z clear: REU found";
}

// The C64 address, REU address and length are set again before each command, because a transfer
// without autoload leaves them advanced. Commands $90 and $91 start at once; $82 has bit 4 clear
// and so waits for the write to $FF00. The length $0100 is 256 bytes.
TEST(Reu, DmaStashesFetchesAndSwaps) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Options opt;
    opt.reuKiB = 512;
    // Stash $C000-$C0FF to bank 2, wipe it, fetch it back to $C100; then swap $C000 with the
    // REU copy, the last transfer started by a write to $FF00.
    c64sim::Result r = runTass(R"(
        sei
        ldx #0
-       txa
        sta $c000,x
        inx
        bne -
        lda #$00
        sta $df02
        lda #$c0
        sta $df03
        lda #$00
        sta $df04
        sta $df05
        lda #$02
        sta $df06
        lda #$00
        sta $df07
        lda #$01
        sta $df08
        lda #$90        ; stash now
        sta $df01
        ldx #0
        lda #0
-       sta $c000,x
        inx
        bne -
        lda #$00
        sta $df02
        lda #$c1
        sta $df03
        lda #$00
        sta $df04
        sta $df05
        lda #$00
        sta $df07
        lda #$01
        sta $df08
        lda #$02
        sta $df06
        lda #$91        ; fetch now
        sta $df01
        lda $df00
        sta $02         ; status: end of block
        lda #$00
        sta $df02
        lda #$c0
        sta $df03
        lda #$00
        sta $df04
        sta $df05
        lda #$02
        sta $df06
        lda #$00
        sta $df07
        lda #$01
        sta $df08
        lda #$82        ; swap, armed
        sta $df01
        lda $c000       ; not yet
        sta $03
        sta $ff00       ; go
        rts
)",
                               opt);
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    for (int i = 0; i < 256; ++i) {
        // Page $C100 can hold this pattern only through the fetch, and page $C000, wiped after the
        // stash, only through the swap.
        ASSERT_EQ(r.ram[0xC100 + i], i) << "fetched byte " << i;
        ASSERT_EQ(r.ram[0xC000 + i], i) << "swapped-in byte " << i;
    }
    EXPECT_EQ(r.ram[2] & 0x40, 0x40);
    // Read after the swap was armed but before $FF00 was written, so the wiped zero is still
    // there.
    EXPECT_EQ(r.ram[3], 0);
}

TEST(Reu, BadSizeIsRefused) {
    c64sim::Options opt;
    opt.reuKiB = 100;
    // This file has no BASIC line and no start address, which is a LoadError too, so the message
    // check below is what ties the refusal to the size.
    c64sim::Result r = c64sim::run(std::vector<uint8_t>{0x00, 0xC0, 0x60}, opt);
    EXPECT_EQ(r.exit, Exit::LoadError);
    EXPECT_NE(r.message.find("REU size"), std::string::npos);
}

// The bank bits in $DD00 are inverted, so %10 selects bank 1 at $4000. The high nibble of $D018
// counts steps of $0400, so $14 puts the screen at $4400, where the two codes were stored.
TEST(Vic, ScreenTextFollowsTheVicBankAndD018) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Result r = runTass(R"(
        lda #$08        ; H
        sta $4400
        lda #$09        ; I
        sta $4401
        lda $dd00
        and #$fc
        ora #$02        ; bank 1: $4000-$7FFF
        sta $dd00
        lda #$14        ; screen at +$0400
        sta $d018
        rts
)");
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    // Screen code 0 is the @ sign, so untouched cells do not read as blanks.
    EXPECT_EQ(r.screenLine(0).substr(0, 3), "HI@") << "the rest of that screen RAM holds zeros";
}
