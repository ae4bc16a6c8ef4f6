// The KERNAL routines the machine runs in C++: screen output, keyboard input, files.
#include "support.h"

using c64sim::Exit;
using simtest::kReadLineToC000;
using simtest::runTass;
using simtest::typedKeys;

namespace {

// Prints the zero-terminated PETSCII text at `text` through CHROUT, like the PRINT block.
std::string printing(const std::string& petsciiBytes) {
    // X is both the index and the loop guard, so CHROUT must hand X back unchanged. The closing
    // BNE falls through to RTS when X wraps to 0, which caps a text at 256 bytes. The argument is
    // assembler source for a .byte list, not raw bytes, and a $00 inside it would end the output
    // early.
    return R"(
        ldx #0
-       lda text,x
        beq +
        jsr $ffd2
        inx
        bne -
+       rts
text    .byte )" +
           petsciiBytes + ", 0\n";
}

}  // namespace

// Each table row runs as its own program, so no cursor, colour or quote state carries over from
// one case to the next.
TEST(Chrout, PrintsTextWithColourReverseAndCursorMoves) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    struct Case {
        const char* name;
        const char* bytes;
        std::vector<std::string> lines;  // expected first lines
    };
    // Expected lines follow from replaying the bytes. In the insert case $9D moves back onto B,
    // $94 pushes B right and X fills the gap, giving AXB. The wrap case has exactly 40 $41 bytes,
    // so $42 lands on row 1. In the quote case the second $22 closes the quote, so the next $93
    // really clears and A stands alone.
    const Case cases[] = {
        {"plain text", "$48, $45, $4c, $4c, $4f", {"HELLO"}},
        {"return starts a new line", "$41, $0d, $42", {"A", "B"}},
        {"clear screen and home", "$41, $93, $42, $13, $43", {"C"}},
        {"cursor down and right", "$11, $1d, $1d, $58", {"", "  X"}},
        {"delete pulls the line left", "$41, $42, $43, $14, $44", {"ABD"}},
        {"insert opens a gap", "$41, $42, $9d, $94, $58", {"AXB"}},
        {"40 characters wrap",
         "$41, $41, $41, $41, $41, $41, $41, $41, $41, $41, $41, $41, "
         "$41, $41, $41, $41, $41, $41, $41, $41, $41, $41, $41, $41, "
         "$41, $41, $41, $41, $41, $41, $41, $41, $41, $41, $41, $41, "
         "$41, $41, $41, $41, $42",
         {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "B"}},
        {"lower case set", "$0e, $48, $49, $c1", {"hiA"}},
        {"case switch locked", "$08, $0e, $48", {"H"}},
        {"quote mode shows control codes", "$22, $93, $1c, $22, $93, $41", {"A"}},
    };
    for (const Case& c : cases) {
        c64sim::Result r = runTass(printing(c.bytes));
        ASSERT_EQ(r.exit, Exit::Returned) << c.name << ": " << r.message;
        // Rows after the listed ones are not compared, so a case has to list each row it cares
        // about, including empty ones such as the first row of the cursor case.
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(r.screenLine(int(i)), c.lines[i]) << c.name << ", line " << i;
    }

    // Colour codes and reverse: red, reverse on, "A", reverse off, "B".
    c64sim::Result r = runTass(printing("$1c, $12, $41, $92, $42"));
    // Colour RAM is four bits wide, so the upper half of the byte is masked off before comparing
    // with 2, red.
    EXPECT_EQ(r.io(0xD800) & 15, 2);
    // Screen RAM holds screen codes, not PETSCII: A is 1, and bit 7 marks reverse, so 1 + $80 =
    // $81.
    EXPECT_EQ(r.ram[0x0400], 0x81) << "reversed A";
    EXPECT_EQ(r.ram[0x0401], 0x02) << "plain B";
    // The transcript keeps the bytes as they were sent to CHROUT, control codes included, without
    // the terminating zero that the print loop stops on.
    EXPECT_EQ(r.transcript, std::string("\x1c\x12\x41\x92\x42"));

    // Inside quotes CLR and RED print as reversed characters; RETURN ends the quote.
    r = runTass(printing("$22, $93, $1c, $22"));
    // The opening quote occupies $0400, so the codes start one cell later. A control code from $80
    // up shows as code + $40 ($93 gives $D3), a low one as code + $80 ($1C gives $9C).
    EXPECT_EQ(r.ram[0x0401], 0xD3);
    EXPECT_EQ(r.ram[0x0402], 0x9C);
    r = runTass(printing("$22, $0d, $93, $41"));
    // No closing quote was sent, so a CLR still in quote mode would have left the quote and a
    // reversed character on the screen.
    EXPECT_EQ(r.screenText(), "A") << "after RETURN a CLR acts again";
}

// The counter in $FB runs in decimal mode, so its two nibbles are the two digits to print and the
// loop ends when 29 + 1 gives $30. Decimal mode stays on during the CHROUT calls, so this also
// runs the output and scroll code with that flag set.
TEST(Chrout, ScrollsWhenTheScreenIsFull) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // Thirty lines "LINE nn"; the screen keeps the last 24 and the cursor line.
    c64sim::Result r = runTass(R"(
        lda #0
        sta $fb
        sed
next    ldx #0
-       lda word,x
        jsr $ffd2
        inx
        cpx #5
        bne -
        lda $fb
        lsr
        lsr
        lsr
        lsr
        ora #$30
        jsr $ffd2
        lda $fb
        and #$0f
        ora #$30
        jsr $ffd2
        lda #$0d
        jsr $ffd2
        lda $fb
        clc
        adc #1
        sta $fb
        cmp #$30
        bne next
        cld
        rts
word    .byte $4c, $49, $4e, $45, $20
)");
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    EXPECT_EQ(r.screenLine(0), "LINE 06");
    EXPECT_EQ(r.screenLine(23), "LINE 29");
    EXPECT_EQ(r.screenLine(24), "");
}

// GETIN does not block: it returns 0 when no key is ready, hence the compare and branch after each
// call.
TEST(Input, GetinReadsTheScriptedKeysAndWaitsForLateOnes) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // The WAIT_KEY block twice: the first key is typed ahead, the second comes later.
    c64sim::Result r = runTass(R"(
-       jsr $ffe4
        cmp #$00
        beq -
        sta $02
-       jsr $ffe4
        cmp #$00
        beq -
        sta $03
        rts
)",
                               {}, typedKeys("Q", 200000, "\x0d"));
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    EXPECT_EQ(r.ram[2], 'Q');
    EXPECT_EQ(r.ram[3], 0x0D);
    // The second key is not due before cycle 200000, so a shorter run would mean it was delivered
    // too early.
    EXPECT_GE(r.cycles, 200000u);
}

TEST(Input, ChrinReturnsATypedLineAndEchoesIt) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Script script;
    // The hex escape ends at L because L is not a hex digit; a letter from A to F there would be
    // swallowed into the escape.
    script.keys = "HELP\x14LO\x0d";  // a typo corrected with DEL
    c64sim::Result r = runTass(kReadLineToC000, {}, script);
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    // CHRIN returns the line as edited on the screen, not the keystrokes: HELP, DEL and LO become
    // HELLO. The sixth byte is the closing RETURN.
    EXPECT_EQ(std::string(r.ram.begin() + 0xC000, r.ram.begin() + 0xC006), "HELLO\r");
    EXPECT_EQ(r.screenLine(0), "HELLO");
}

TEST(Input, WaitingForInputThatNeverComesEndsAtTheBudget) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Options opt;
    opt.maxCycles = 50000;
    c64sim::Script script;
    // CHRIN holds its caller until RETURN ends the line. These keys contain none, so the first
    // call uses up the 50000 cycles.
    script.keys = "NO RETURN";
    c64sim::Result r = runTass("        jsr $ffcf\n        rts", opt, script);
    EXPECT_EQ(r.exit, Exit::CycleLimit);
}

// PLOT takes the row in X and the column in Y; carry clear sets the cursor and carry set reads it
// back. Printing one character in between moves it from column 10 to 11, which shows that the
// second call reports the live position.
TEST(Plot, SetsAndReadsTheCursor) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Result r = runTass(R"(
        ldx #5
        ldy #10
        clc
        jsr $fff0
        lda #$58
        jsr $ffd2
        sec
        jsr $fff0
        stx $02
        sty $03
        rts
)");
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    EXPECT_EQ(r.screenLine(5), "          X");
    EXPECT_EQ(r.ram[2], 5);
    EXPECT_EQ(r.ram[3], 11);
}

// SAVE gets the zero-page address of the start pointer in A and the end address, one past the last
// byte, in X and Y. LOAD runs with secondary address 1, so the data goes where the file's own
// header says. Wiping the range in between proves that the bytes come from the file.
TEST(Files, SaveThenLoadRoundTrips) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // SAVE $C000-$C00F as "DATA", wipe it, then the LOADFILE block's sequence loads it back.
    c64sim::Result r = runTass(R"(
        ldx #15
-       txa
        sta $c000,x
        dex
        bpl -
        lda #4
        ldx #<name
        ldy #>name
        jsr $ffbd
        lda #1
        ldx #8
        ldy #0
        jsr $ffba
        lda #$00
        sta $fb
        lda #$c0
        sta $fc
        lda #$fb
        ldx #$10
        ldy #$c0
        jsr $ffd8
        ldx #15
        lda #0
-       sta $c000,x
        dex
        bpl -
        lda #4
        ldx #<name
        ldy #>name
        jsr $ffbd
        lda #$01
        ldx #$08
        ldy #$01
        jsr $ffba
        lda #$00
        jsr $ffd5
        bcs *
        stx $02
        sty $03
        rts
name    .text "DATA"
)");
    // After a failed LOAD the program spins on its BCS, so the run cannot end as Returned.
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    ASSERT_EQ(r.disk.count("DATA"), 1u);
    // A saved program starts with its load address, low byte first, so 16 data bytes make an
    // 18-byte file.
    std::vector<uint8_t> want = {0x00, 0xC0};
    for (int i = 0; i < 16; ++i) want.push_back(uint8_t(i));
    EXPECT_EQ(r.disk.at("DATA"), want);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.ram[0xC000 + i], i);
    EXPECT_EQ(r.ram[2] | r.ram[3] << 8, 0xC010) << "LOAD returns the end address";
}

TEST(Files, LoadReportsErrorsWithCarry) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    struct Case {
        const char* name;
        int nameLength;
        int device;
        int error;
    };
    const Case cases[] = {
        {"file not found", 4, 8, 4},
        {"device not present", 4, 9, 5},
        {"no file name", 0, 8, 8},
    };
    c64sim::Options opt;
    // The disk is not empty, so the first case fails because the name does not match and not for
    // want of files.
    opt.disk["OTHER"] = {0x00, 0xC0, 0x01};
    for (const Case& c : cases) {
        // The name length and the device are spliced into the source. The text NONE stays in place
        // even for length 0, so the third case rests on the length alone.
        c64sim::Result r = runTass("        lda #" + std::to_string(c.nameLength) + R"(
        ldx #<name
        ldy #>name
        jsr $ffbd
        lda #1
        ldx #)" + std::to_string(c.device) +
                                       R"(
        ldy #1
        jsr $ffba
        lda #0
        jsr $ffd5
        php
        sta $02
        pla
        sta $03
        rts
name    .text "NONE"
)",
                                   opt);
        ASSERT_EQ(r.exit, Exit::Returned) << c.name << ": " << r.message;
        // PHP saves the flags before PLA changes them, and A is stored first because PLA
        // overwrites it. Carry is bit 0 of the saved status.
        EXPECT_EQ(r.ram[3] & 1, 1) << c.name << ": carry set";
        EXPECT_EQ(r.ram[2], c.error) << c.name;
    }
}

// End of file is flagged together with the last byte, so the loop stores and counts a byte before
// it tests bit 6 of the status. Testing first would lose the C.
TEST(Files, SequentialFileWrittenThenReadBack) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // OPEN 2,8,2,"LOG,S,W": PRINT#2,"ABC": CLOSE 2, then read it back to $C000 until the
    // status says end of file.
    c64sim::Result r = runTass(R"(
        lda #9
        ldx #<wname
        ldy #>wname
        jsr $ffbd
        lda #2
        ldx #8
        ldy #2
        jsr $ffba
        jsr $ffc0
        ldx #2
        jsr $ffc9
        lda #$41
        jsr $ffd2
        lda #$42
        jsr $ffd2
        lda #$43
        jsr $ffd2
        jsr $ffcc
        lda #2
        jsr $ffc3
        lda #3
        ldx #<rname
        ldy #>rname
        jsr $ffbd
        lda #3
        ldx #8
        ldy #3
        jsr $ffba
        jsr $ffc0
        ldx #3
        jsr $ffc6
        ldy #0
-       jsr $ffcf
        sta $c000,y
        iny
        jsr $ffb7
        and #$40
        beq -
        sty $02
        jsr $ffcc
        lda #3
        jsr $ffc3
        rts
wname   .text "LOG,S,W"
        .text "XX"
rname   .text "LOG"
)");
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    ASSERT_EQ(r.disk.count("LOG"), 1u);
    // The part of the name after the comma is not in the disk key, and a sequential file has no
    // load address in front of its data.
    EXPECT_EQ(r.disk.at("LOG"), (std::vector<uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(r.ram[2], 3);
    EXPECT_EQ(std::string(r.ram.begin() + 0xC000, r.ram.begin() + 0xC003), "ABC");
    // CHKOUT sends CHROUT to the file until CLRCHN restores the screen, so stray text here would
    // mean the redirection failed.
    EXPECT_EQ(r.screenText(), "") << "nothing went to the screen";
}

TEST(Kernal, HostileModeScribblesTheKernalWorkArea) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // A program that keeps a counter in $A3 (KERNAL work space) and one in $FB (free).
    const char* body = R"(
        lda #$5a
        sta $a3
        sta $fb
        lda #$41
        jsr $ffd2
        lda $a3
        sta $02
        lda $fb
        sta $03
        ldx #7
        jsr $ffe4       ; GETIN may change X
        stx $04
        rts
)";
    // The polite run is the baseline: $A3 and X survive here, so a change in the second run comes
    // from the hostile option.
    c64sim::Result polite = runTass(body);
    EXPECT_EQ(polite.ram[2], 0x5A);
    EXPECT_EQ(polite.ram[4], 7);
    c64sim::Options opt;
    opt.hostileKernal = true;
    c64sim::Result hostile = runTass(body, opt);
    ASSERT_EQ(hostile.exit, Exit::Returned) << hostile.message;
    EXPECT_NE(hostile.ram[2], 0x5A) << "the collision shows";
    EXPECT_EQ(hostile.ram[3], 0x5A) << "free zero page is left alone";
    EXPECT_NE(hostile.ram[4], 7) << "a register the routine may change is changed";
    EXPECT_EQ(hostile.screenLine(0), "A") << "the KERNAL itself still works";
}

// The first loop ends only if the system interrupt advances the clock. The hook saves the old
// vector before replacing it and leaves A, the character, untouched on its way to the old routine.
TEST(Kernal, ClockRoutinesAndVectorHooks) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // SETTIM, then wait for the system interrupt to tick it; CHROUT through a hooked $0326
    // that counts calls before passing them on.
    c64sim::Result r = runTass(R"(
        lda #0
        ldx #0
        ldy #0
        jsr $ffdb
-       jsr $ffde
        cmp #2
        bne -
        lda $0326
        sta old
        lda $0327
        sta old+1
        lda #<hook
        sta $0326
        lda #>hook
        sta $0327
        lda #$4f
        jsr $ffd2
        lda #$4b
        jsr $ffd2
        rts
hook    inc $02
        jmp (old)
old     .word 0
)");
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    // The program does not clear $02 first, so this count relies on that byte being zero at the
    // start.
    EXPECT_EQ(r.ram[2], 2);
    EXPECT_EQ(r.screenLine(0), "OK");
}
