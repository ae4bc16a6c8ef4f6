// Koala pictures: koala load hands the picture to the driver, which places it at $6000;
// koala show calls the routine that copies it into the shown bitmap, screen and colour RAM
// and switches to multicolour bitmap mode; koala hide switches back to text.
//
// $D011 is written with bit 7 clear: reading it gives the raster line's bit 8, and writing
// that back would move a raster interrupt's line by 256.
#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/routines.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

constexpr std::uint8_t kBitmapMode = 0x20, kMulticolor = 0x10, kRasterHigh = 0x80;
constexpr std::uint8_t kCopySource = 0x50, kCopyDestination = 0x52;

// Where the driver places the picture.
constexpr std::uint16_t kPictureBitmap = 0x6000, kPictureScreen = 0x7F40, kPictureColors = 0x8328;
constexpr std::uint16_t kBitmapBytes = 8000, kScreenBytes = 1000;

void set_bits(Emitter& em, std::uint16_t reg, std::uint8_t bits) {
    em.ins16(LDA_ABS, reg);
    em.ins(ORA_IMM, bits);
    em.ins16(STA_ABS, reg);
}
void clear_bits(Emitter& em, std::uint16_t reg, std::uint8_t bits) {
    em.ins16(LDA_ABS, reg);
    em.ins(AND_IMM, static_cast<std::uint8_t>(~bits));
    em.ins16(STA_ABS, reg);
}

}  // namespace

void KoalaStatements::operator()(const st::KoalaLoad& s) const {
    placed.koala = KoalaData{s.bitmap, s.screen, s.colors, s.background};
}

void KoalaStatements::operator()(const st::KoalaShow&) const {
    placed.call_routine(em, Routine::KoalaShow);
}

void KoalaStatements::operator()(const st::KoalaHide&) const {
    clear_bits(em, c64::kVicControl1, kBitmapMode | kRasterHigh);
    clear_bits(em, c64::kVicControl2, kMulticolor);
    em.ins(LDA_IMM, 0x14);  // screen at $0400, character ROM at $1000
    em.ins16(STA_ABS, c64::kVicMemory);
}

namespace {

// Copies `length` bytes (256 or more) through the pointers at $50 and $52.
void emit_koala_copy(Codegen& g, Emitter& em, std::uint16_t source, std::uint16_t destination,
                     std::uint16_t length) {
    const std::uint8_t pages = hi(length), rest = lo(length);
    g.emit_word_const(source, kCopySource, next(kCopySource));
    g.emit_word_const(destination, kCopyDestination, next(kCopyDestination));
    em.ins(LDX_IMM, pages);
    em.ins(LDY_IMM, 0);
    const int page = em.new_label();
    em.bind(page);
    em.ins(LDA_INDY, kCopySource);
    em.ins(STA_INDY, kCopyDestination);
    em.ins(INY);
    em.branch(BNE, page);
    em.ins(INC_ZP, next(kCopySource));
    em.ins(INC_ZP, next(kCopyDestination));
    em.ins(DEX);
    em.branch(BNE, page);
    if (rest == 0) return;
    em.ins(LDY_IMM, 0);
    const int tail = em.new_label();
    em.bind(tail);
    em.ins(LDA_INDY, kCopySource);
    em.ins(STA_INDY, kCopyDestination);
    em.ins(INY);
    em.ins(CPY_IMM, rest);
    em.branch(BNE, tail);
}

}  // namespace

void emit_koala_show_routine(Codegen& g, Emitter& em, Placement& placed) {
    emit_koala_copy(g, em, kPictureBitmap, c64::kBitmap, kBitmapBytes);
    emit_koala_copy(g, em, kPictureScreen, c64::kScreenRam, kScreenBytes);
    emit_koala_copy(g, em, kPictureColors, c64::kColorRam, kScreenBytes);
    em.ins16(LDA_ABS, c64::kVicControl1);
    em.ins(AND_IMM, static_cast<std::uint8_t>(~kRasterHigh));
    em.ins(ORA_IMM, kBitmapMode);
    em.ins16(STA_ABS, c64::kVicControl1);
    set_bits(em, c64::kVicControl2, kMulticolor);
    em.ins(LDA_IMM, 0x18);  // screen at $0400, bitmap at $2000
    em.ins16(STA_ABS, c64::kVicMemory);
    em.ins(LDA_IMM, placed.koala ? placed.koala->background & 0x0F : 0);
    em.ins16(STA_ABS, c64::kVicBackground);
    em.ins(RTS);
}

}  // namespace orvane::codegen
