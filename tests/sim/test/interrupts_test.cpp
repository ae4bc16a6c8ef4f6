// Interrupts reach a program through the KERNAL's RAM vectors, and typed keys can be made to
// arrive only through the system interrupt's keyboard scan.
#include "support.h"

using c64sim::Exit;
using simtest::kReadLineToC000;
using simtest::runTass;
using simtest::typedKeys;

namespace {

c64sim::Options keysByInterrupt(uint64_t budget) {
    c64sim::Options opt;
    opt.keysThroughInterrupt = true;
    opt.maxCycles = budget;
    return opt;
}

}  // namespace

TEST(KeysThroughInterrupt, AKeyArrivesOnlyWhileTheSystemInterruptRuns) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Script script;
    script.keys = "Q";
    // Interrupts off: the key never reaches the buffer, so GETIN waits until the budget ends.
    const char* masked = R"(
        sei
-       jsr $ffe4
        beq -
        sta $02
        cli
        rts
)";
    c64sim::Result off = runTass(masked, keysByInterrupt(200000), script);
    EXPECT_EQ(off.exit, Exit::CycleLimit);
    EXPECT_EQ(off.ram[0xC6], 0);
    // The same loop with the system interrupt running gets it after the first scan.
    c64sim::Result on = runTass(R"(
-       jsr $ffe4
        beq -
        sta $02
        rts
)",
                                keysByInterrupt(200000), script);
    ASSERT_EQ(on.exit, Exit::Returned) << on.message;
    EXPECT_EQ(on.ram[2], 'Q');
    // Without the option the masked loop takes the key straight from the script.
    c64sim::Options direct;
    direct.maxCycles = 200000;
    EXPECT_EQ(runTass(masked, direct, script).exit, Exit::Returned);
}

TEST(KeysThroughInterrupt, ChrinGetsALineTypedWhileItWaits) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Result r =
        runTass(kReadLineToC000, keysByInterrupt(2000000), typedKeys("HI", 100000, "!\x0d"));
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    EXPECT_EQ(std::string(r.ram.begin() + 0xC000, r.ram.begin() + 0xC004), "HI!\r");
}

TEST(Interrupts, RasterAndCia2NmiEnterThroughTheRamVectors) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // A raster handler on line 100 counts in $02 and acknowledges; a CIA 2 timer NMI counts in
    // $03. Ten frames of 312 x 63 cycles give ten raster calls; the NMI timer runs every 5000.
    c64sim::Result r = runTass(R"(
        sei
        lda #$7f
        sta $dc0d
        lda $dc0d
        lda #<raster
        sta $0314
        lda #>raster
        sta $0315
        lda #<nmi
        sta $0318
        lda #>nmi
        sta $0319
        lda #100
        sta $d012
        lda $d011
        and #$7f
        sta $d011
        lda #1
        sta $d01a
        lda #<5000
        sta $dd04
        lda #>5000
        sta $dd05
        lda #$81
        sta $dd0d
        lda #$11
        sta $dd0e
        lda #0
        sta $02
        sta $03
        cli
-       lda $02
        cmp #10
        bne -
        sei
        lda #0
        sta $d01a
        lda #$7f
        sta $dd0d
        cli
        rts
raster  inc $02
        lda #1
        sta $d019
        jmp $ea81
nmi     pha
        inc $03
        lda $dd0d
        pla
        rti
)",
                               keysByInterrupt(1000000));
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    const uint64_t frame = 312 * 63;
    EXPECT_GE(r.cycles, 9 * frame);
    EXPECT_LE(r.cycles, 11 * frame);
    EXPECT_NEAR(double(r.ram[3]), double(r.cycles) / 5000.0, 2.0);
}
