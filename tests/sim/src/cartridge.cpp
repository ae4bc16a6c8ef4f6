// The cartridge port: a CRT image read into ROM banks, the Magic Desk bank
// register at $DE00, and the power-on of a C64 with the cartridge plugged in.
#include <algorithm>
#include <cstring>
#include <string>

#include "machine_impl.h"

namespace c64sim::detail {
namespace {

constexpr unsigned kMagicDesk = 19;

unsigned be16(std::span<const uint8_t> b, size_t at) {
    return unsigned(b[at] << 8 | b[at + 1]);
}
uint32_t be32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

}  // namespace

std::optional<std::string> Machine::plugCartridge(std::span<const uint8_t> crt) {
    if (crt.size() < 0x40 || std::memcmp(crt.data(), "C64 CARTRIDGE   ", 16) != 0)
        return "not a CRT image: it does not begin with \"C64 CARTRIDGE\"";
    const uint32_t headerLength = be32(crt, 0x10);
    if (headerLength < 0x40 || headerLength > crt.size())
        return "the CRT header length " + std::to_string(headerLength) + " does not fit the file";
    const unsigned type = be16(crt, 0x16);
    if (type != kMagicDesk)
        return "cartridge hardware type " + std::to_string(type) +
               " is not supported (only Magic Desk, type 19)";
    if (crt[0x18] != 0 || crt[0x19] != 1) return "a Magic Desk cartridge has EXROM 0 and GAME 1";
    size_t at = headerLength;
    while (at < crt.size()) {
        const std::string where = "CHIP packet at offset " + std::to_string(at);
        if (crt.size() - at < 16 || std::memcmp(crt.data() + at, "CHIP", 4) != 0)
            return where + " is not a CHIP packet";
        const uint32_t length = be32(crt, at + 4);
        const unsigned bank = be16(crt, at + 10), load = be16(crt, at + 12),
                       size = be16(crt, at + 14);
        if (length < 16 + size || length > crt.size() - at) return where + " runs past the file";
        if (load != 0x8000 || size != 0x2000) return where + " is not an 8 KiB ROM at $8000";
        if (bank >= cart_.banks.size()) return where + " names bank " + std::to_string(bank);
        cart_.banks[bank].assign(crt.begin() + long(at) + 16, crt.begin() + long(at) + 16 + size);
        cart_.present[bank] = true;
        at += length;
    }
    if (!cart_.present[0]) return "the cartridge has no bank 0";
    cart_.plugged = true;
    cart_.enabled = true;
    cart_.bank = 0;
    return std::nullopt;
}

void Machine::writeCartridge(uint8_t v) {
    cart_.bank = v & 0x7F;
    cart_.enabled = !(v & 0x80);
    remap();
}

Result Machine::runCartridge(std::span<const uint8_t> crt) {
    opt_.stopAtIdleLoop = true;
    if (auto error = powerUp()) return failed(*error);
    // RAM as it comes up: blocks of $00 and $FF, in the KERNAL's work area too, so a
    // start that leaves out RAMTAS or RESTOR shows
    for (size_t a = 2; a < ram_.size(); ++a) {
        if (a >= 0x0400 && a < 0x0800) continue;  // the screen as the KERNAL clears it
        ram_[a] = (a / 64) % 2 ? 0xFF : 0x00;
    }
    if (auto error = plugCartridge(crt)) return failed(*error);
    remap();
    // the KERNAL's reset: LDX #$FF, SEI, TXS, CLD, then the cartridge check
    sp_ = 0xFF;
    p_ = FU | FI;
    static constexpr uint8_t kCbm80[] = {0xC3, 0xC2, 0xCD, 0x38, 0x30};
    for (int i = 0; i < 5; ++i) {
        if (read(uint16_t(0x8004 + i)) != kCbm80[i]) {
            Result r = failed("no CBM80 signature at $8004: the C64 starts BASIC instead");
            r.exit = Exit::Reset;
            return r;
        }
    }
    const uint16_t start = uint16_t(read(0x8000) | read(0x8001) << 8);
    pc_ = start;
    return execute(start);
}

}  // namespace c64sim::detail

namespace c64sim {

Result runCartridge(std::span<const uint8_t> crt, Options options, const Script& script) {
    detail::Machine m(options, script);
    return m.runCartridge(crt);
}

}  // namespace c64sim
