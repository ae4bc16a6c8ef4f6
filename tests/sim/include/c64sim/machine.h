// c64sim: a small C64 used by the tests to run the programs our assembler and the Orvane
// compiler generate, so that a test can check what a user would see.
//
// One call does everything:
//
//     c64sim::Options opt;            // budget, REU, hostile KERNAL, disk files, ...
//     c64sim::Script script;          // typed keys, joystick, timed device events
//     c64sim::Result r = c64sim::run(prgBytes, opt, script);
//     EXPECT_EQ(r.exit, c64sim::Exit::Returned);
//     EXPECT_EQ(r.screenLine(0), "HELLO");
//     EXPECT_EQ(r.io(0xD020) & 15, 2);
//
// The PRG is started the way a C64 does: it is loaded at its load address; a program at $0801
// must begin with a BASIC line whose first statement is SYS <number>, and the machine jumps
// there with a return address on the stack (an RTS back ends the run as Exit::Returned).
// Options::start overrides the start address for programs without a BASIC line.
//
// What is emulated:
// - NMOS 6502 with every documented opcode (decimal mode included, cycle exact per
//   instruction, page-crossing and branch penalties) and the undocumented LAX, SAX, DCP, ISC,
//   SLO, RLA, SRE, RRA, ANC, ALR, ARR and AXS in all their addressing modes. Any other opcode
//   ends the run with Exit::IllegalOpcode.
// - 64 KiB RAM, the $00/$01 port (BASIC, KERNAL, I/O and character ROM in or out), colour RAM,
//   a character ROM made up for tests (Options::charRom, never the real ROM).
// - VIC-II registers with the raster counter (63 cycles a line, 312 lines), raster compare
//   interrupts, collision registers set by the script and cleared on read.
// - CIA 1: keyboard matrix, joysticks, timers A and B with interrupts (timer A starts as the
//   KERNAL leaves it: the 60 Hz system interrupt through $0314, default $EA31).
//   CIA 2: VIC bank bits in $DD00, timers with NMI through $0318.
// - SID: every write logged with its cycle; POTX/POTY/OSC3 reads come from the script.
// - REU at $DF00 (Options::reu; absent by default, so detection fails as on a plain C64).
// - KERNAL entry points run in C++: CHROUT into the screen (cursor, colours, reverse, case
//   switch, scrolling), GETIN/CHRIN from the script's keys, PLOT, the file calls on an
//   in-memory disk on device 8, RDTIM/SETTIM, the interrupt exits $EA31/$EA81/$FE47, and the
//   BASIC warm start ($A474, $E37B) ends the run as Exit::BasicReady. Options::hostileKernal
//   scribbles the KERNAL's zero-page work area on every call.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace c64sim {

// Why a run ended.
enum class Exit {
    Returned,        // RTS back to the caller of the program (its SYS)
    BasicReady,      // jumped to the BASIC warm start ("program ended")
    Brk,             // executed BRK
    IllegalOpcode,   // an opcode this machine does not implement
    CycleLimit,      // Options::maxCycles reached
    UnsupportedRom,  // called a ROM routine this machine does not provide
    Reset,           // jumped to the reset routine
    LoadError,       // the PRG could not be started (too short, no SYS line, ...)
    IdleLoop,        // a cartridge program sits in a JMP to itself (Options::stopAtIdleLoop)
    WriteGuard,      // wrote outside Options::allowedWrites (Result::guardWrite says where)
};

// Stable lower-case names used in JSON: "returned", "basic-ready", "brk", "illegal-opcode",
// "cycle-limit", "unsupported-rom", "reset", "load-error", "idle-loop", "write-guard".
const char* exitName(Exit e);

// Joystick bits as the program reads them inverted in $DC00/$DC01.
enum Joy : uint8_t { JoyUp = 1, JoyDown = 2, JoyLeft = 4, JoyRight = 8, JoyFire = 16 };

// Something the script does at a given cycle.
struct Event {
    enum class Kind {
        TypeKeys,          // text: PETSCII bytes appended to the key queue (GETIN, CHRIN)
        KeyDown,           // text: key name held in the keyboard matrix (see keyNames())
        KeyUp,             // text: key name released
        Joystick,          // port (1 or 2), value: Joy bits now held
        SpriteSprite,      // value: bits OR-ed into $D01E (interrupt bit 2 of $D019)
        SpriteBackground,  // value: bits OR-ed into $D01F (interrupt bit 1 of $D019)
        Pot,               // port unused; value: POTX, value2: POTY
    };
    uint64_t cycle = 0;
    Kind kind = Kind::TypeKeys;
    std::string text;
    int port = 2;
    uint8_t value = 0;
    uint8_t value2 = 0;
};

struct Script {
    // PETSCII bytes waiting to be typed from the start (RETURN is 13).
    std::string keys;
    // Held from the start: joystick bits of port 1 and 2, POTX/POTY.
    uint8_t joystick1 = 0, joystick2 = 0;
    uint8_t potX = 0xFF, potY = 0xFF;
    // Values returned by successive reads of OSC3 ($D41B), repeated from the start when used
    // up; empty means a fixed pseudo-random sequence.
    std::vector<uint8_t> osc3;
    // Timed events, in any order.
    std::vector<Event> events;
};

// An inclusive address range.
struct AddressRange {
    uint16_t first = 0, last = 0;
};

// The registers when the CPU reached a watched address (before that instruction ran).
struct Registers {
    uint16_t pc = 0;
    uint8_t a = 0, x = 0, y = 0, sp = 0, p = 0;
};

struct Options {
    uint64_t maxCycles = 20'000'000;
    // Start here instead of at the SYS address of the BASIC line (needed when the program
    // does not load at $0801).
    std::optional<uint16_t> start;
    // REU at $DF00 of this many KiB (128..16384, a power of two); 0 = no REU.
    unsigned reuKiB = 0;
    // Scribble the KERNAL's zero-page work area on every KERNAL call.
    bool hostileKernal = false;
    // Typed keys reach the keyboard buffer ($0277, count in $C6) only when the system
    // interrupt's keyboard scan runs ($EA31, or SCNKEY called by the program), as on a real
    // C64: a program that leaves the system interrupt off never sees a key. Off: GETIN and
    // CHRIN take the keys straight from the script.
    bool keysThroughInterrupt = false;
    // 4096 bytes of character ROM; empty = a made-up pattern (byte i of char c = c ^ i*17).
    std::vector<uint8_t> charRom;
    // Files on the disk in device 8, name (PETSCII as text) to file contents (a PRG file
    // begins with its load address).
    std::map<std::string, std::vector<uint8_t>> disk;
    // End the run at a JMP to its own address: how a program without a caller (a cartridge)
    // comes to rest. runCartridge always sets it.
    bool stopAtIdleLoop = false;
    // The write guard: when not empty, a CPU write outside these ranges (the stack and zero page
    // included, so list them) ends the run as Exit::WriteGuard before the byte is stored.
    std::vector<AddressRange> allowedWrites;
    // Record the registers each time the CPU is about to run the instruction at this address
    // (Result::watchHits, the first 10,000 arrivals).
    std::optional<uint16_t> watchPc;
};

struct SidWrite {
    uint64_t cycle;
    uint8_t reg;  // 0..$1F
    uint8_t value;
};

struct Result {
    Exit exit = Exit::LoadError;
    std::string message;  // one line saying why the run ended
    uint64_t cycles = 0;
    uint16_t pc = 0;  // where the run ended (the opcode's address for Brk/IllegalOpcode)
    uint8_t a = 0, x = 0, y = 0, sp = 0, p = 0;
    uint16_t sysAddress = 0;  // where the program was started

    std::vector<uint8_t> ram;       // 65536 bytes, the RAM under any ROM or I/O
    std::vector<uint8_t> colorRam;  // 1024 nibbles
    // VIC-II registers as last written; $D019 (with its bit 7), $D01A, $D01E and $D01F hold
    // the chip's own state.
    std::array<uint8_t, 64> vic{};
    std::array<uint8_t, 32> sid{};           // SID registers as last written
    std::array<uint8_t, 16> cia1{}, cia2{};  // CIA registers as last written
    std::vector<SidWrite> sidLog;
    std::string transcript;  // every byte sent to the screen through CHROUT, as PETSCII
    std::map<std::string, std::vector<uint8_t>> disk;  // disk contents at the end
    // After runCartridge: whether the cartridge was still switched on, and its bank.
    std::optional<bool> cartridgeOn;
    uint8_t cartridgeBank = 0;
    // After Exit::WriteGuard: the address written and the instruction that wrote it.
    std::optional<uint16_t> guardWrite, guardPc;
    std::vector<Registers> watchHits;

    // Screen memory as the VIC sees it ($DD00 bank and $D018), 1000 screen codes.
    std::vector<uint8_t> screenCodes() const;
    // One screen line decoded to text (upper or lower case set after $D018), with
    // trailing blanks removed; graphics characters show as '?', reverse ones as the plain one.
    std::string screenLine(int row) const;
    // All 25 lines joined with '\n', trailing empty lines removed.
    std::string screenText() const;
    // A byte of the I/O area as last written: $D000-$D3FF VIC, $D400-$D7FF SID,
    // $D800-$DBFF colour RAM, $DC00 CIA 1, $DD00 CIA 2; anything else reads RAM.
    uint8_t io(uint16_t addr) const;
};

// Runs a PRG file (two bytes load address, then the bytes).
Result run(std::span<const uint8_t> prg, const Options& options = {}, const Script& script = {});

// Switches the C64 on with a cartridge plugged in: a CRT image of hardware type 19 (Magic Desk,
// 8 KiB ROM banks at $8000 selected through $DE00, bit 7 switching the cartridge off); other
// types are a load error. Power-on goes through the KERNAL's check for "CBM80" at $8004 and
// jumps through the cold-start vector at $8000 with SP=$FF and interrupts off. The KERNAL calls
// a cartridge makes at start-up (IOINIT, RAMTAS, RESTOR, CINT at their $FDxx/$FF5B addresses)
// are done in C++. The run ends at a JMP to itself (Exit::IdleLoop).
Result runCartridge(std::span<const uint8_t> crt, Options options = {}, const Script& script = {});

// The key names KeyDown/KeyUp accept: "A".."Z", "0".."9", "SPACE", "RETURN", "DEL", "F1",
// "F3", "F5", "F7", "CRSR-DOWN", "CRSR-RIGHT", "LSHIFT", "RSHIFT", "CTRL", "C=", "RUNSTOP",
// "HOME", and the punctuation keys "+", "-", "£", "@", "*", "^", ":", ";", "=", ",", ".",
// "/", "<-".
std::vector<std::string> keyNames();

// Pixels read from RAM, one byte per pixel, row by row. With no base given, the picture is
// found as the VIC shows it: the bank from $DD00, the bitmap ($D018 bit 3) or the screen
// ($D018 bits 4-7) inside it.
// - hires: 320 x 200, 0 or 1 (bit 7 of a bitmap byte is its leftmost pixel);
// - multicolour: 160 x 200, the bit pair 0-3 (bits 7-6 are the leftmost pixel);
// - block: 80 x 50 quadrants of the 40 x 25 screen codes (bit 3 top left, 2 top right, 1 bottom
//   left, 0 bottom right; codes 16-255 show nothing).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
Picture hiresPicture(const Result& r, std::optional<uint16_t> base = {});
Picture multicolorPicture(const Result& r, std::optional<uint16_t> base = {});
Picture blockPicture(const Result& r, std::optional<uint16_t> screen = {});
// Where the VIC reads the bitmap and the screen after the run.
uint16_t vicBitmapBase(const Result& r);
uint16_t vicScreenBase(const Result& r);

// "" when the pictures are equal; otherwise the number of differing pixels, the first one, and
// a drawing of the pixels around it: '#' set in both, '.' clear in both, 'm' expected but
// missing, 'x' drawn but not expected (multicolour pairs show as "expected/actual" digits).
std::string pictureDiff(const Picture& expected, const Picture& actual);

// Screen code to the text screenLine shows for it (UTF-8: "£", "↑", "←" included).
std::string screenCodeToText(uint8_t code, bool lowerCase);

}  // namespace c64sim
