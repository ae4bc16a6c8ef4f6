// The pictures read back after a run, the write guard and the watched address.
#include "support.h"

using c64sim::Exit;
using simtest::runTass;

TEST(WriteGuard, EndsTheRunAtTheFirstWriteOutsideItsRanges) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Options opt;
    opt.allowedWrites = {{0x0000, 0x01FF}, {0x2000, 0x3FFF}};
    // The program starts at $080D: lda (2), sta $2000 (3), sta $3FFF (3), then the stray store.
    const char* code =
        "        lda #$55\n        sta $2000\n        sta $3fff\n        sta $4000\n"
        "        sta $4001\n        rts";
    c64sim::Result r = runTass(code, opt);
    EXPECT_EQ(r.exit, Exit::WriteGuard) << r.message;
    ASSERT_TRUE(r.guardWrite && r.guardPc);
    EXPECT_EQ(*r.guardWrite, 0x4000);
    EXPECT_EQ(*r.guardPc, 0x0815);
    EXPECT_NE(r.message.find("$0815 wrote $4000"), std::string::npos) << r.message;
    EXPECT_EQ(r.ram[0x2000], 0x55);
    EXPECT_EQ(r.ram[0x3FFF], 0x55);
    EXPECT_EQ(r.ram[0x4000], 0x00);  // the stray byte is not stored
    EXPECT_STREQ(c64sim::exitName(r.exit), "write-guard");

    // The stack is guarded too: a JSR with the stack page left out stops at once.
    opt.allowedWrites = {{0x2000, 0x3FFF}};
    r = runTass("        jsr sub\n        rts\nsub     rts", opt);
    EXPECT_EQ(r.exit, Exit::WriteGuard) << r.message;
    EXPECT_EQ(r.guardWrite.value_or(0) >> 8, 0x01);
}

TEST(WatchPc, RecordsTheRegistersAtEveryArrival) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    c64sim::Options opt;
    opt.watchPc = 0x081A;  // sub: $080D + ldx, ldy, lda (2 each), jsr, jsr (3 each), rts (1)
    c64sim::Result r = runTass(
        "        ldx #5\n        ldy #7\n        lda #9\n        jsr sub\n        jsr sub\n"
        "        rts\nsub     inx\n        rts",
        opt);
    EXPECT_EQ(r.exit, Exit::Returned) << r.message;
    ASSERT_EQ(r.watchHits.size(), 2u);
    EXPECT_EQ(r.watchHits[0].pc, 0x081A);
    EXPECT_EQ(r.watchHits[0].a, 9);
    EXPECT_EQ(r.watchHits[0].x, 5);
    EXPECT_EQ(r.watchHits[0].y, 7);
    EXPECT_EQ(r.watchHits[1].x, 6);
}

TEST(Pictures, ReadTheBitmapsAndTheBlockScreenAsTheVicShowsThem) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    // Bank 1 ($DD00 bits 1-0 = %10), $D018 = $18: bitmap $6000, screen $4400.
    c64sim::Result r = runTass(
        "        lda #$80\n        sta $6000\n        lda #$01\n        sta $7f3f\n"
        "        lda #$01\n        sta $6141\n"  // (7, 9): cell column 0, row 1, line 1
        "        lda #$1b\n        sta $2000\n"  // multicolour pairs 0 1 2 3
        "        lda #$09\n        sta $4400\n        lda #$2f\n        sta $4401\n"
        "        lda #$06\n        sta $47e7\n"
        "        lda $dd02\n        ora #3\n        sta $dd02\n"
        "        lda $dd00\n        and #$fc\n        ora #2\n        sta $dd00\n"
        "        lda #$18\n        sta $d018\n        rts");
    ASSERT_EQ(r.exit, Exit::Returned) << r.message;
    EXPECT_EQ(c64sim::vicBitmapBase(r), 0x6000);
    EXPECT_EQ(c64sim::vicScreenBase(r), 0x4400);

    const c64sim::Picture hires = c64sim::hiresPicture(r);
    ASSERT_EQ(hires.pixels.size(), 64000u);
    int set = 0;
    for (uint8_t p : hires.pixels) set += p;
    EXPECT_EQ(set, 3);
    EXPECT_EQ(hires.at(0, 0), 1);
    EXPECT_EQ(hires.at(319, 199), 1);
    EXPECT_EQ(hires.at(7, 9), 1);

    const c64sim::Picture multi = c64sim::multicolorPicture(r, 0x2000);
    EXPECT_EQ(multi.width, 160);
    EXPECT_EQ((std::vector<int>{multi.at(0, 0), multi.at(1, 0), multi.at(2, 0), multi.at(3, 0)}),
              (std::vector<int>{0, 1, 2, 3}));

    const c64sim::Picture block = c64sim::blockPicture(r);
    EXPECT_EQ(block.width, 80);
    // Code 9: top left and bottom right; code $2F is no block character; code 6 at the end.
    EXPECT_EQ(
        (std::vector<int>{block.at(0, 0), block.at(1, 0), block.at(0, 1), block.at(1, 1),
                          block.at(2, 0), block.at(3, 1), block.at(79, 48), block.at(78, 49)}),
        (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 1}));
}

TEST(Pictures, DiffDrawsTheDifferingPixels) {
    c64sim::Picture a{320, 200, std::vector<uint8_t>(64000, 0)};
    c64sim::Picture b = a;
    EXPECT_EQ(c64sim::pictureDiff(a, b), "");
    a.pixels[3 * 320 + 5] = 1;  // expected, missing
    b.pixels[4 * 320 + 6] = 1;  // drawn, not expected
    a.pixels[0] = b.pixels[0] = 1;
    const std::string d = c64sim::pictureDiff(a, b);
    EXPECT_NE(d.find("2 pixels differ; the first at (5, 3)"), std::string::npos) << d;
    EXPECT_NE(d.find("   3 .....m"), std::string::npos) << d;
    EXPECT_NE(d.find("   4 ......x"), std::string::npos) << d;
    EXPECT_NE(c64sim::pictureDiff(a, c64sim::Picture{160, 200, {}}).find("size"),
              std::string::npos);
}
