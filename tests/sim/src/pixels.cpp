// Pictures read back from a finished run: the hires and multicolour bitmaps and the block
// screen as pixel arrays, and a drawing of where two pictures differ.
#include <algorithm>
#include <cstdio>

#include "c64sim/machine.h"

namespace c64sim {

namespace {

// The two bank bits of CIA 2 port A are inverted: 3 selects $0000 and 0 selects $C000. A bit whose
// direction bit is 0 is an input and counts as 1.
uint16_t vicBank(const Result& r) {
    return uint16_t((3 - ((r.cia2[0] | ~r.cia2[2]) & 3)) * 0x4000);
}

// Addresses wrap at $FFFF, and a result without a full 64 KiB of RAM reads as 0, which gives an
// empty picture instead of a read out of bounds.
uint8_t ramAt(const Result& r, unsigned addr) {
    return r.ram.size() == 65536 ? r.ram[addr & 0xFFFF] : 0;
}

// Byte of the 40 x 25 cell bitmap that holds pixel row y of cell column `column`.
unsigned bitmapByte(uint16_t base, int column, int y) {
    // A cell's eight rows are successive bytes and a line of 40 cells takes 320. Row 10 of column
    // 2 is 320 + 16 + 2 = 338 bytes past the base.
    return base + unsigned(y / 8) * 320 + unsigned(column) * 8 + unsigned(y % 8);
}

}  // namespace

uint16_t vicBitmapBase(const Result& r) {
    return uint16_t(vicBank(r) + ((r.vic[0x18] & 0x08) ? 0x2000 : 0));
}

uint16_t vicScreenBase(const Result& r) {
    return uint16_t(vicBank(r) + (r.vic[0x18] >> 4) * 0x400);
}

Picture hiresPicture(const Result& r, std::optional<uint16_t> base) {
    const uint16_t b = base.value_or(vicBitmapBase(r));
    Picture p{320, 200, std::vector<uint8_t>(64000)};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            p.pixels[size_t(y) * 320 + size_t(x)] =
                (ramAt(r, bitmapByte(b, x / 8, y)) >> (7 - x % 8)) & 1;
    return p;
}

Picture multicolorPicture(const Result& r, std::optional<uint16_t> base) {
    const uint16_t b = base.value_or(vicBitmapBase(r));
    Picture p{160, 200, std::vector<uint8_t>(32000)};
    // Two bits make a pixel, the leftmost pair highest: x = 5 reads column 1 and shifts by 4. The
    // values 0 to 3 are bit pairs, not colours.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 160; ++x)
            p.pixels[size_t(y) * 160 + size_t(x)] =
                (ramAt(r, bitmapByte(b, x / 4, y)) >> (6 - 2 * (x % 4))) & 3;
    return p;
}

Picture blockPicture(const Result& r, std::optional<uint16_t> screen) {
    const uint16_t s = screen.value_or(vicScreenBase(r));
    Picture p{80, 50, std::vector<uint8_t>(4000)};
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint8_t code = ramAt(r, s + unsigned(y / 2) * 40 + unsigned(x / 2));
            // Bit 3 is the upper left quarter, 2 the upper right, 1 the lower left and 0 the lower
            // right, so code 6 sets upper right and lower left. Codes from 16 up count as empty.
            const int bit = 3 - (x % 2) - 2 * (y % 2);
            p.pixels[size_t(y) * 80 + size_t(x)] = code < 16 ? (code >> bit) & 1 : 0;
        }
    return p;
}

std::string pictureDiff(const Picture& expected, const Picture& actual) {
    if (expected.width != actual.width || expected.height != actual.height)
        return "the pictures differ in size: " + std::to_string(expected.width) + "x" +
               std::to_string(expected.height) + " expected, " + std::to_string(actual.width) +
               "x" + std::to_string(actual.height) + " read";
    long count = 0;
    int fx = -1, fy = -1;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (expected.at(x, y) != actual.at(x, y)) {
                if (count++ == 0) fx = x, fy = y;
            }
    if (count == 0) return "";
    // max_element must not be given an empty range; the return for no differences has already
    // ruled that out. One value above 1 in either picture switches the drawing to digits.
    const bool pairs = std::max(*std::max_element(expected.pixels.begin(), expected.pixels.end()),
                                *std::max_element(actual.pixels.begin(), actual.pixels.end())) > 1;
    char head[128];
    std::snprintf(head, sizeof head, "%ld pixels differ; the first at (%d, %d)\n", count, fx, fy);
    std::string out = head;
    const int x0 = std::max(0, fx - 12), x1 = std::min(expected.width - 1, fx + 12);
    const int y0 = std::max(0, fy - 6), y1 = std::min(expected.height - 1, fy + 6);
    char label[32];
    std::snprintf(label, sizeof label, "x from %d\n", x0);
    out += label;
    for (int y = y0; y <= y1; ++y) {
        std::snprintf(label, sizeof label, "%4d ", y);
        out += label;
        for (int x = x0; x <= x1; ++x) {
            const uint8_t e = expected.at(x, y), a = actual.at(x, y);
            if (pairs) {
                out += char('0' + e);
                out += e == a ? ' ' : '/';
                out += e == a ? ' ' : char('0' + a);
            } else {
                // Where the pictures differ, m is a pixel that was expected but not read and x is
                // one that was read but not expected.
                out += e == a ? (e ? '#' : '.') : (e ? 'm' : 'x');
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace c64sim
