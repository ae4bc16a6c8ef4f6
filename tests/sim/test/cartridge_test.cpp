// The cartridge port: CRT images of the Magic Desk type start through CBM80 and the cold-start
// vector, $DE00 selects banks and bit 7 switches the cartridge off; other images are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "c64sim/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, unsigned v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}

// A CRT image with the given banks (bank number -> contents at $8000).
Bytes crt(const std::map<int, Bytes>& banks, unsigned type = 19) {
    Bytes out(64, 0);
    std::memcpy(out.data(), "C64 CARTRIDGE   ", 16);
    put32(out, 0x10, 0x40);
    put16(out, 0x14, 0x0100);
    put16(out, 0x16, type);
    out[0x19] = 1;
    for (const auto& [bank, contents] : banks) {
        Bytes chip(16 + 0x2000, 0);
        std::memcpy(chip.data(), "CHIP", 4);
        put32(chip, 4, 16 + 0x2000);
        put16(chip, 10, unsigned(bank));
        put16(chip, 12, 0x8000);
        put16(chip, 14, 0x2000);
        std::copy(contents.begin(), contents.end(), chip.begin() + 16);
        out.insert(out.end(), chip.begin(), chip.end());
    }
    return out;
}

// Bank 0: CBM80, then RAMTAS and RESTOR, then a RAM routine that reads $8000 from bank 3 and
// with the cartridge off, and rests in a JMP to itself.
Bytes bankZero() {
    Bytes b(0x2000, 0);
    const Bytes code = {
        0x09, 0x80, 0x09, 0x80, 0xC3, 0xC2, 0xCD, 0x38, 0x30,  // vectors, CBM80
        0x20, 0x50, 0xFD,                                      // $8009 JSR RAMTAS
        0x20, 0x15, 0xFD,                                      // JSR RESTOR
        0xA2, 0x16,                                            // LDX #22
        0xBD, 0x20, 0x80,                                      // LDA $8020,X
        0x9D, 0x00, 0x02,                                      // STA $0200,X
        0xCA, 0x10, 0xF7,                                      // DEX, BPL
        0x4C, 0x00, 0x02,                                      // JMP $0200
    };
    const Bytes ram = {
        0xA9, 0x03, 0x8D, 0x00, 0xDE,  // bank 3
        0xAD, 0x00, 0x80, 0x85, 0x10,  // $10 = $8000
        0xA9, 0x80, 0x8D, 0x00, 0xDE,  // cartridge off
        0xAD, 0x00, 0x80, 0x85, 0x11,  // $11 = $8000
        0x4C, 0x14, 0x02,              // JMP $0214
    };
    std::copy(code.begin(), code.end(), b.begin());
    std::copy(ram.begin(), ram.end(), b.begin() + 0x20);
    return b;
}

TEST(Cartridge, StartsBanksAndSwitchesOff) {
    const c64sim::Result r = c64sim::runCartridge(crt({{0, bankZero()}, {3, Bytes(0x2000, 0x33)}}));
    ASSERT_EQ(r.exit, c64sim::Exit::IdleLoop) << r.message;
    EXPECT_EQ(r.pc, 0x0214);
    EXPECT_EQ(r.sysAddress, 0x8009);
    EXPECT_EQ(r.ram[0x10], 0x33) << "bank 3 at $8000";
    EXPECT_EQ(r.ram[0x11], 0x00) << "RAM at $8000 once the cartridge is off";
    EXPECT_EQ(r.cartridgeOn, false);
    EXPECT_EQ(r.cartridgeBank, 0) << "the switching-off write selects bank 0 too";
    // RAMTAS found the cartridge's ROM at $8000; RESTOR put the vectors back
    EXPECT_EQ(r.ram[0x0284], 0x80);
    EXPECT_EQ(r.ram[0x0314] | r.ram[0x0315] << 8, 0xEA31);
    EXPECT_EQ(r.ram[0x02A7], 0x00) << "RAMTAS cleared page 2";
}

TEST(Cartridge, ImagesThatCannotStart) {
    const struct {
        const char* name;
        Bytes image;
        c64sim::Exit exit;
        const char* message;
    } cases[] = {
        {"another type", crt({{0, bankZero()}}, 0), c64sim::Exit::LoadError,
         "cartridge hardware type 0 is not supported (only Magic Desk, type 19)"},
        {"not a CRT", Bytes(100, 0x41), c64sim::Exit::LoadError,
         "not a CRT image: it does not begin with \"C64 CARTRIDGE\""},
        {"no bank 0", crt({{1, bankZero()}}), c64sim::Exit::LoadError,
         "the cartridge has no bank 0"},
        {"cut short",
         [] {
             Bytes b = crt({{0, bankZero()}});
             b.resize(b.size() - 100);
             return b;
         }(),
         c64sim::Exit::LoadError, "CHIP packet at offset 64 runs past the file"},
        {"no CBM80", crt({{0, Bytes(0x2000, 0)}}), c64sim::Exit::Reset,
         "no CBM80 signature at $8004: the C64 starts BASIC instead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const c64sim::Result r = c64sim::runCartridge(c.image);
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_EQ(r.message, c.message);
    }
}

}  // namespace
