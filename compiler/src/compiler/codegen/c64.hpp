// The C64's fixed addresses the generated code and the runtime routines use: video chip,
// sound chip and interface adapter registers, screen memory, KERNAL entries and the few
// zero-page bytes of the system that the programs touch.
#pragma once

#include <array>
#include <cstdint>

namespace orvane::c64 {

// Memory the program writes directly (bank 0, never queried).
inline constexpr std::uint16_t kScreenRam = 0x0400;
inline constexpr std::uint16_t kColorRam = 0xD800;
inline constexpr std::uint16_t kBitmap = 0x2000;
inline constexpr std::uint16_t kTextColor = 0x0286;       // the KERNAL's current character colour
inline constexpr std::uint16_t kErrorVector = 0x0300;     // BASIC's error message vector
inline constexpr std::uint16_t kSpritePointers = 0x07F8;  // behind the screen at $0400
// A whole screen (or its colours) written by one loop of X over four stores: the 1,000 cells
// and nothing behind them, where the sprite pointers are. The last store overlaps the third.
inline constexpr std::array<std::uint16_t, 4> kScreenLoopOffsets = {0x000, 0x100, 0x200,
                                                                    1000 - 0x100};

// Zero page.
inline constexpr std::uint8_t kKeyCount = 0xC6;     // keys waiting in the keyboard buffer
inline constexpr std::uint8_t kStopKeyFlag = 0x91;  // $FF: STOP not pressed
inline constexpr std::uint8_t kFreeZp = 0xFB;       // $FB-$FE: free for user programs
inline constexpr std::uint8_t kRandomSeed = 0xFE;

// VIC-II.
inline constexpr std::uint16_t kVicSprite0X = 0xD000;     // X, Y pairs of the eight sprites
inline constexpr std::uint16_t kVicSpriteXHigh = 0xD010;  // bit 8 of each sprite's X
inline constexpr std::uint16_t kVicControl1 = 0xD011;     // vertical fine scroll in bits 0-2
inline constexpr std::uint16_t kVicRaster = 0xD012;
inline constexpr std::uint16_t kVicSpriteEnable = 0xD015;
inline constexpr std::uint16_t kVicControl2 = 0xD016;  // horizontal fine scroll in bits 0-2
inline constexpr std::uint16_t kVicSpriteExpandY = 0xD017;
inline constexpr std::uint16_t kVicMemory = 0xD018;  // screen matrix and character set or bitmap
inline constexpr std::uint16_t kVicSpritePriority = 0xD01B;
inline constexpr std::uint16_t kVicSpriteMulticolor = 0xD01C;
inline constexpr std::uint16_t kVicSpriteExpandX = 0xD01D;
inline constexpr std::uint16_t kVicSpriteSpriteHit = 0xD01E;
inline constexpr std::uint16_t kVicSpriteBgHit = 0xD01F;
inline constexpr std::uint16_t kVicBorder = 0xD020;
inline constexpr std::uint16_t kVicBackground = 0xD021;
inline constexpr std::uint16_t kVicSpriteColor0 = 0xD027;  // the colours of the eight sprites
inline constexpr std::uint16_t kTurboControl = 0xD031;     // speed register of turbo machines

// SID.
inline constexpr std::uint16_t kSid = 0xD400;
inline constexpr std::uint16_t kSidVolume = 0xD418;
inline constexpr std::uint16_t kSidPotX = 0xD419, kSidPotY = 0xD41A;  // the paddles, the mouse

// CIA 1: keyboard matrix and joysticks (port A: joystick 2, port B: joystick 1).
inline constexpr std::uint16_t kCia1PortA = 0xDC00;
inline constexpr std::uint16_t kCia1PortB = 0xDC01;

// CIA 2: the video chip's 16K bank in bits 0-1 of port A.
inline constexpr std::uint16_t kCia2PortA = 0xDD00;

// Interrupts: the KERNAL's RAM vectors, the video chip's and CIA 1's interrupt registers and
// CIA 1's timer A, CIA 2's interrupt control, and the KERNAL's full end of an interrupt (clock,
// keyboard scan, CIA 1 acknowledge, registers back).
inline constexpr std::uint16_t kIrqVector = 0x0314;
inline constexpr std::uint16_t kNmiVector = 0x0318;
inline constexpr std::uint16_t kVicIrqFlags = 0xD019;
inline constexpr std::uint16_t kVicIrqMask = 0xD01A;
inline constexpr std::uint16_t kCia1TimerA = 0xDC04;
inline constexpr std::uint16_t kCia1Icr = 0xDC0D;
inline constexpr std::uint16_t kCia1Cra = 0xDC0E;
inline constexpr std::uint16_t kCia2Icr = 0xDD0D;
inline constexpr std::uint16_t kKernalIrqEnd = 0xEA31;

// RAM expansion unit: the DMA controller's command, the C64 address, the expansion's address
// and bank, and the length of a transfer.
inline constexpr std::uint16_t kReuCommand = 0xDF01;
inline constexpr std::uint16_t kReuC64Address = 0xDF02;
inline constexpr std::uint16_t kReuAddress = 0xDF04;
inline constexpr std::uint16_t kReuBank = 0xDF06;
inline constexpr std::uint16_t kReuLength = 0xDF07;

// KERNAL.
inline constexpr std::uint16_t kBasicRom = 0xA000;
// BASIC's warm start: channels reset, stack emptied, READY through the error vector.
inline constexpr std::uint16_t kBasicWarmStart = 0xE37B;
inline constexpr std::uint16_t kClearScreen = 0xE544;
inline constexpr std::uint16_t kHomeCursor = 0xE566;
inline constexpr std::uint16_t kSetlfs = 0xFFBA;
inline constexpr std::uint16_t kSetnam = 0xFFBD;
inline constexpr std::uint16_t kOpen = 0xFFC0;
inline constexpr std::uint16_t kClose = 0xFFC3;
inline constexpr std::uint16_t kChkout = 0xFFC9;
inline constexpr std::uint16_t kClrchn = 0xFFCC;
inline constexpr std::uint16_t kChrin = 0xFFCF;
inline constexpr std::uint16_t kChrout = 0xFFD2;
inline constexpr std::uint16_t kLoad = 0xFFD5;
inline constexpr std::uint16_t kSave = 0xFFD8;
inline constexpr std::uint16_t kGetin = 0xFFE4;
inline constexpr std::uint16_t kPlot = 0xFFF0;

}  // namespace orvane::c64
