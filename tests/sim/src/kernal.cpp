// The KERNAL as the tests need it: a made-up ROM whose entry points run in C++, a screen
// editor, the keyboard queue and a disk drive on device 8 that holds its files in memory.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "machine_impl.h"

namespace c64sim::detail {
namespace {

// Names the work to do, not the address: several ROM addresses can share one entry, as $FF84 and
// $FDA3 do for IOINIT.
enum Trap : int {
    TReturn,
    TBasicReady,
    TReset,
    TChrout,
    TChrin,
    TGetin,
    TOpen,
    TClose,
    TChkin,
    TChkout,
    TClrchn,
    TClall,
    TLoad,
    TSave,
    TSetlfs,
    TSetnam,
    TReadst,
    TRdtim,
    TSettim,
    TUdtim,
    TStop,
    TScnkey,
    TScreen,
    TPlot,
    TPlotSet,
    TClearScreen,
    THome,
    TIobase,
    TMemtop,
    TMembot,
    TSetmsg,
    TCint,
    TIoinit,
    TRestor,
    TRamtas,
    TIrqDefault,
    TScreenOut,
    TUnsupported,
};

// The name is there for people: runTrap puts it into the message when a routine ends the run.
struct RomTrap {
    uint16_t addr;
    Trap trap;
    const char* name;
};

// traps_ maps each address to its index in this table, so an address may appear only once; a
// second row would replace the first. Routines called through a RAM vector are listed at the
// address the vector points to, not at their jump-table entry.
constexpr RomTrap kTraps[] = {
    {0xE147, TReturn, "return from SYS"},
    {0xA474, TBasicReady, "BASIC READY"},
    {0xA483, TBasicReady, "BASIC main loop"},
    {0xE37B, TBasicReady, "BASIC warm start"},
    {0xE386, TBasicReady, "BASIC READY"},
    {0xFE66, TBasicReady, "warm start"},
    {0xE394, TReset, "BASIC cold start"},
    {0xFCE2, TReset, "reset"},
    {0xF34A, TOpen, "OPEN"},
    {0xF291, TClose, "CLOSE"},
    {0xF20E, TChkin, "CHKIN"},
    {0xF250, TChkout, "CHKOUT"},
    {0xF333, TClrchn, "CLRCHN"},
    {0xF157, TChrin, "CHRIN"},
    {0xF1CA, TChrout, "CHROUT"},
    {0xF6ED, TStop, "STOP"},
    {0xF13E, TGetin, "GETIN"},
    {0xF32F, TClall, "CLALL"},
    {0xF4A5, TLoad, "LOAD"},
    {0xF5ED, TSave, "SAVE"},
    {0xE544, TClearScreen, "clear screen"},
    {0xE566, THome, "cursor home"},
    {0xE50A, TPlot, "PLOT"},
    {0xE50C, TPlotSet, "set cursor"},
    {0xE716, TScreenOut, "screen output"},
    {0xEA31, TIrqDefault, "system interrupt"},
    {0xFF81, TCint, "CINT"},
    {0xFF84, TIoinit, "IOINIT"},
    {0xFF87, TRamtas, "RAMTAS"},
    // the routines behind the jump table that a cartridge calls while it starts
    {0xFDA3, TIoinit, "IOINIT"},
    {0xFD50, TRamtas, "RAMTAS"},
    {0xFD15, TRestor, "RESTOR"},
    {0xFF5B, TCint, "CINT"},
    {0xFF8A, TRestor, "RESTOR"},
    {0xFF8D, TUnsupported, "VECTOR"},
    {0xFF90, TSetmsg, "SETMSG"},
    {0xFF93, TUnsupported, "SECOND"},
    {0xFF96, TUnsupported, "TKSA"},
    {0xFF99, TMemtop, "MEMTOP"},
    {0xFF9C, TMembot, "MEMBOT"},
    {0xFF9F, TScnkey, "SCNKEY"},
    {0xFFA2, TUnsupported, "SETTMO"},
    {0xFFA5, TUnsupported, "ACPTR"},
    {0xFFA8, TUnsupported, "CIOUT"},
    {0xFFAB, TUnsupported, "UNTLK"},
    {0xFFAE, TUnsupported, "UNLSN"},
    {0xFFB1, TUnsupported, "LISTEN"},
    {0xFFB4, TUnsupported, "TALK"},
    {0xFFB7, TReadst, "READST"},
    {0xFFBA, TSetlfs, "SETLFS"},
    {0xFFBD, TSetnam, "SETNAM"},
    {0xFFDB, TSettim, "SETTIM"},
    {0xFFDE, TRdtim, "RDTIM"},
    {0xFFEA, TUdtim, "UDTIM"},
    {0xFFED, TScreen, "SCREEN"},
    {0xFFF0, TPlot, "PLOT"},
    {0xFFF3, TIobase, "IOBASE"},
};

// Jump-table entries that go through the RAM vectors, as on the real machine, so that a
// program hooking a vector sees the calls.
constexpr std::pair<uint16_t, uint16_t> kVectored[] = {
    {0xFFC0, 0x031A}, {0xFFC3, 0x031C}, {0xFFC6, 0x031E}, {0xFFC9, 0x0320},
    {0xFFCC, 0x0322}, {0xFFCF, 0x0324}, {0xFFD2, 0x0326}, {0xFFD5, 0x0330},
    {0xFFD8, 0x0332}, {0xFFE1, 0x0328}, {0xFFE4, 0x032A}, {0xFFE7, 0x032C},
};

// The default contents of $0314 to $0333, in memory order, written by both resetMachine and
// RESTOR. Entry i belongs at $0314 + 2 * i: entry 9 is $F1CA at $0326, which the jump-table entry
// $FFD2 goes through. Each address here needs something behind it in ROM, either a row in kTraps
// or code from buildRoms.
constexpr uint16_t kRamVectors[] = {
    0xEA31, 0xFE66, 0xFE47, 0xF34A, 0xF291, 0xF20E, 0xF250, 0xF333,
    0xF157, 0xF1CA, 0xF6ED, 0xF13E, 0xF32F, 0xFE66, 0xF4A5, 0xF5ED,
};

// Registers a routine may change without returning anything in them (A=1, X=2, Y=4); the
// hostile KERNAL scrambles these.
uint8_t clobbers(int trap) {
    // When a routine starts to return something in a register, its bit has to go from here, or the
    // hostile KERNAL would destroy the result.
    switch (trap) {
        case TScnkey:
        case TOpen:
        case TClose:
        case TSave:
            return 7;
        case TGetin:
            return 6;  // the key comes back in A
        case TChrin:
        case TStop:
            return 2;
        case TChkin:
        case TChkout:
        case TClrchn:
        case TUdtim:
            return 3;
        case TClall:
            return 3;
        // Covers routines that return values, such as LOAD with its end address in X and Y, and
        // those whose registers are simply left alone.
        default:
            return 0;
    }
}

// KERNAL zero page that the routines use as work space. The hostile KERNAL scribbles these;
// it spares what holds state a program may read ($90 status, $A0-$A2 clock, $AE/$AF load
// end, $B7-$BC file parameters, $C5-$C7 keyboard, $D1-$D6 cursor, $F3/$F4 colour pointer).
bool kernalWorkByte(uint8_t a) {
    // $FB to $FE lie outside the range, so pointers a program keeps there survive a hostile
    // KERNAL.
    if (a < 0x92 || a > 0xFA) return false;
    static constexpr uint8_t keep[] = {0x98, 0x99, 0x9A, 0x9D, 0xA0, 0xA1, 0xA2, 0xAE, 0xAF,
                                       0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xC5, 0xC6, 0xC7,
                                       0xD1, 0xD2, 0xD3, 0xD4, 0xD6, 0xF3, 0xF4};
    return std::find(std::begin(keep), std::end(keep), a) == std::end(keep);
}

// col indexes matrix_, and row is the bit within that column's byte, which is how STOP looks up
// its key.
struct KeyPos {
    const char* name;
    int col, row;
};
// Lookups go by name, so the order matters only to keyNamesList, which hands the names out as they
// stand here.
constexpr KeyPos kKeys[] = {
    {"DEL", 0, 0},    {"RETURN", 0, 1}, {"CRSR-RIGHT", 0, 2}, {"F7", 0, 3},      {"F1", 0, 4},
    {"F3", 0, 5},     {"F5", 0, 6},     {"CRSR-DOWN", 0, 7},  {"3", 1, 0},       {"W", 1, 1},
    {"A", 1, 2},      {"4", 1, 3},      {"Z", 1, 4},          {"S", 1, 5},       {"E", 1, 6},
    {"LSHIFT", 1, 7}, {"5", 2, 0},      {"R", 2, 1},          {"D", 2, 2},       {"6", 2, 3},
    {"C", 2, 4},      {"F", 2, 5},      {"T", 2, 6},          {"X", 2, 7},       {"7", 3, 0},
    {"Y", 3, 1},      {"G", 3, 2},      {"8", 3, 3},          {"B", 3, 4},       {"H", 3, 5},
    {"U", 3, 6},      {"V", 3, 7},      {"9", 4, 0},          {"I", 4, 1},       {"J", 4, 2},
    {"0", 4, 3},      {"M", 4, 4},      {"K", 4, 5},          {"O", 4, 6},       {"N", 4, 7},
    {"+", 5, 0},      {"P", 5, 1},      {"L", 5, 2},          {"-", 5, 3},       {".", 5, 4},
    {":", 5, 5},      {"@", 5, 6},      {",", 5, 7},          {"£", 6, 0},       {"*", 6, 1},
    {";", 6, 2},      {"HOME", 6, 3},   {"RSHIFT", 6, 4},     {"=", 6, 5},       {"^", 6, 6},
    {"/", 6, 7},      {"1", 7, 0},      {"<-", 7, 1},         {"CTRL", 7, 2},    {"2", 7, 3},
    {"SPACE", 7, 4},  {"C=", 7, 5},     {"Q", 7, 6},          {"RUNSTOP", 7, 7},
};

// Disk names match with the drive's wildcards: '*' ends the pattern, '?' is any character.
bool nameMatches(const std::string& pattern, const std::string& name) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        // This test comes before the length check so that a star may also stand for nothing: "AB*"
        // matches "AB".
        if (pattern[i] == '*') return true;
        if (i >= name.size()) return false;
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    // Without a star the lengths must agree, so "A?" matches "AB" but not "ABC", and an empty
    // pattern does not match a file that has a name.
    return pattern.size() == name.size();
}

}  // namespace

// For an unknown name the result is false and col and row keep the values they had.
bool keyPosition(const std::string& name, int& col, int& row) {
    for (const KeyPos& k : kKeys)
        if (name == k.name) {
            col = k.col;
            row = k.row;
            return true;
        }
    return false;
}

uint8_t petsciiToScreen(uint8_t c) {
    if (c < 0x20) return c | 0x80;  // control codes print reversed in quote mode
    if (c < 0x40) return c;
    // The letter A typed without shift is $41 and becomes screen code $01; the shifted letter $C1
    // becomes $41 in the last range.
    if (c < 0x60) return c - 0x40;
    if (c < 0x80) return c - 0x20;
    if (c < 0xA0) return c | 0x40;
    if (c < 0xC0) return c - 0x40;
    // Has to come before the last range, which would turn $FF into $7F.
    if (c == 0xFF) return 0x5E;
    if (c < 0xE0) return c - 0x80;
    return c - 0x80;
}

void Machine::buildRoms() {
    // The made-up character ROM unless the test brings one.
    if (opt_.charRom.size() == 4096)
        std::copy(opt_.charRom.begin(), opt_.charRom.end(), charRom_.begin());
    else
        for (int i = 0; i < 4096; ++i) charRom_[i] = uint8_t((i >> 3) ^ ((i & 7) * 17));

    // The mask turns an address from $E000 to $FFFF into an offset in the 8 KiB ROM, so the lines
    // below can use the real addresses.
    auto k = [&](uint16_t addr, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) kernal_[(addr++) & 0x1FFF] = b;
    };
    // Stores the row number, which runTrap and hostileExit use to get back to the routine and its
    // name.
    for (const RomTrap& t : kTraps) traps_[t.addr] = int(&t - kTraps);
    for (auto [entry, vector] : kVectored)
        k(entry, {0x6C, uint8_t(vector), uint8_t(vector >> 8)});  // JMP (vector)
    // IRQ/BRK entry: save registers, then JMP ($0316) for BRK, JMP ($0314) for IRQ.
    k(0xFF48, {0x48, 0x8A, 0x48, 0x98, 0x48, 0xBA, 0xBD, 0x04, 0x01, 0x29, 0x10, 0xF0, 0x03, 0x6C,
               0x16, 0x03, 0x6C, 0x14, 0x03});
    // These three bytes end exactly where the register restore at $EA81 begins, so the code runs
    // on into it. The system interrupt trap continues here after its C++ part.
    k(0xEA7E, {0xAD, 0x0D, 0xDC});                    // LDA $DC0D (acknowledge CIA 1)
    k(0xEA81, {0x68, 0xA8, 0x68, 0xAA, 0x68, 0x40});  // restore registers, RTI
    k(0xFE43, {0x78, 0x6C, 0x18, 0x03});              // NMI: SEI, JMP ($0318)
    k(0xFE47, {0x48, 0x8A, 0x48, 0x98, 0x48, 0xAD, 0x0D, 0xDD, 0x4C, 0xBC, 0xFE});
    k(0xFEBC, {0x68, 0xA8, 0x68, 0xAA, 0x68, 0x40});
    k(0xFFFA, {0x43, 0xFE, 0xE2, 0xFC, 0x48, 0xFF});
    // BASIC ROM: its cold and warm start vectors.
    basic_[0] = 0x94;
    // With the byte before it this makes $E394, and the next two make $E37B, low byte first. Both
    // addresses are in kTraps, so a program that jumps through these vectors ends the run in an
    // orderly way.
    basic_[1] = 0xE3;
    basic_[2] = 0x7B;
    basic_[3] = 0xE3;
}

// Takes the screen page from $0288 and the text colour from $0286, so both have to be set before
// the call. The colour memory does not move with the screen and is indexed from 0.
void Machine::clearScreen() {
    uint16_t base = uint16_t(ram_[0x288] << 8);
    for (int i = 0; i < 1000; ++i) {
        ram_[uint16_t(base + i)] = 0x20;
        color_[i] = ram_[0x286] & 0x0F;
    }
    ram_[0xD3] = 0;
    ram_[0xD6] = 0;
}

void Machine::resetMachine() {
    // Memory and chips as the KERNAL leaves them once RUN has started a program.
    portDdr_ = 0x2F;
    portData_ = 0x37;
    ram_[0] = 0x2F;
    ram_[1] = 0x37;
    // Comes after the processor port has been set, since the port decides which ROMs are visible.
    remap();
    for (int i = 0; i < 16; ++i) {
        ram_[0x314 + 2 * i] = uint8_t(kRamVectors[i]);
        ram_[0x315 + 2 * i] = uint8_t(kRamVectors[i] >> 8);
    }
    ram_[0x288] = 0x04;  // screen at $0400
    ram_[0x286] = 0x0E;  // light blue text
    ram_[0x289] = 10;    // keyboard buffer size
    ram_[0x281] = 0x00;  // MEMBOT $0800
    ram_[0x282] = 0x08;
    ram_[0x283] = 0x00;  // MEMTOP $A000
    ram_[0x284] = 0xA0;
    // Output goes to the screen, device 3. The current device at $BA starts as 8, the disk drive.
    ram_[0x9A] = 3;
    ram_[0xBA] = 8;
    ram_[0x2B] = 0x01;
    ram_[0x2C] = 0x08;
    ram_[0x37] = 0x00;
    ram_[0x38] = 0xA0;
    ram_[0xD1] = 0x00;
    ram_[0xD2] = 0x04;
    ram_[0xF3] = 0x00;
    ram_[0xF4] = 0xD8;
    // Depends on the screen page and the colour stored above; moving it up would clear the wrong
    // memory.
    clearScreen();

    vic_[0x11] = 0x1B;
    vic_[0x16] = 0xC8;
    vic_[0x18] = 0x15;
    vic_[0x20] = 0x0E;
    vic_[0x21] = 0x06;
    vic_[0x22] = 0x01;
    vic_[0x23] = 0x02;
    vic_[0x24] = 0x03;
    rasterCompare_ = 0;

    cia1_ = Cia{};
    cia1_.ddra = 0xFF;
    cia1_.pra = 0x7F;
    cia1_.regs[0x0] = 0x7F;
    cia1_.regs[0x2] = 0xFF;
    // The 60 Hz system interrupt: timer A, continuous, interrupt enabled.
    cia1_.ta.latch = 0x4025;
    cia1_.ta.running = true;
    // A timer period is the latch plus one: $4025 is 16421, so the first underflow comes 16422
    // cycles from now.
    cia1_.ta.underflowAt = cycles_ + 0x4025 + 1;
    cia1_.mask = 0x01;
    // The register copies have to agree with the timer fields above: $25 and $40 are the two
    // halves of the latch.
    cia1_.regs[0x4] = 0x25;
    cia1_.regs[0x5] = 0x40;
    cia1_.regs[0xE] = 0x01;
    cia2_ = Cia{};
    cia2_.pra = 0x97;
    cia2_.ddra = 0x3F;
    cia2_.regs[0x0] = 0x97;
    cia2_.regs[0x2] = 0x3F;
}

// Only records the end; nothing is unwound, so the current instruction or ROM routine still runs
// to its own end. A second call would replace the reason and the message.
void Machine::stop(Exit e, std::string message) {
    stopped_ = true;
    exit_ = e;
    message_ = std::move(message);
}

void Machine::guardFault(uint16_t a) {
    if (stopped_) return;  // only the first stray write is reported
    char msg[96];
    std::snprintf(msg, sizeof msg,
                  "the instruction at $%04X wrote $%04X, outside the allowed ranges", opPc_, a);
    // For a write made by a ROM routine, such as LOAD, opPc_ is the address of that routine and
    // not of the program's call.
    guardWrite_ = a;
    stopPc_ = opPc_;
    stop(Exit::WriteGuard, msg);
}

uint8_t Machine::hostileByte() {
    // A linear congruential generator: the same seed gives the same bytes, so a failing run can be
    // repeated. The result is taken from bits 16 to 23 because the low bits of such a generator
    // repeat after very short periods.
    hostileSeed_ = hostileSeed_ * 1103515245u + 12345u;
    return uint8_t(hostileSeed_ >> 16);
}

// Runs before the routine does its work, so whatever the routine takes as input from the zero page
// has to be among the bytes kernalWorkByte spares.
void Machine::hostile(uint16_t) {
    for (int zp = 0x92; zp <= 0xFA; ++zp)
        if (kernalWorkByte(uint8_t(zp))) ram_[zp] = hostileByte();
}

// The registers a routine may change are scrambled on its way out: they are its inputs on the
// way in (CLOSE's file in A, SAVE's end in X/Y). A routine that failed keeps its error code.
void Machine::hostileExit(uint16_t addr) {
    if (p_ & FC) return;
    // The subscript would add an entry for an unknown address, so trap() checks that the address
    // is in the map before it calls this.
    uint8_t mask = clobbers(kTraps[traps_[addr]].trap);
    if (mask & 1) a_ = hostileByte();
    if (mask & 2) x_ = hostileByte();
    if (mask & 4) y_ = hostileByte();
}

// ---- keyboard ----

void Machine::feedKeys() {
    // A reference into RAM: the program sees the count change at $C6 and may change it itself, for
    // example to 0 to drop waiting keys.
    uint8_t& count = ram_[0xC6];
    // The buffer has ten bytes, $0277 to $0280, so a larger size set by a program is cut to 10. A
    // size of 0 lets no key in.
    uint8_t size = std::min<uint8_t>(ram_[0x289], 10);
    while (!keyQueue_.empty() && count < size) {
        ram_[0x277 + count++] = keyQueue_.front();
        keyQueue_.pop_front();
    }
}

bool Machine::takeKey(uint8_t& k) {
    // In direct mode the buffer is filled on demand, so a program can read keys with interrupts
    // off. Otherwise keys arrive only through the system interrupt or SCNKEY, and a program that
    // blocks both gets none.
    const bool direct = !opt_.keysThroughInterrupt;
    if (direct) feedKeys();
    uint8_t& count = ram_[0xC6];
    if (count == 0) return false;
    // A program can store any value at $C6; without this limit the shift below would run past the
    // buffer.
    if (count > 10) count = 10;
    k = ram_[0x277];
    for (int i = 0; i + 1 < count; ++i) ram_[0x277 + i] = ram_[0x278 + i];
    --count;
    if (direct) feedKeys();
    return true;
}

// ---- screen editor ----

void Machine::scrollUp() {
    uint16_t base = uint16_t(ram_[0x288] << 8);
    for (int i = 0; i < 960; ++i) {
        // The source lies 40 cells ahead and the loop goes upward, so no cell is read after it has
        // been overwritten.
        ram_[uint16_t(base + i)] = ram_[uint16_t(base + i + 40)];
        color_[i] = color_[i + 40];
    }
    for (int i = 960; i < 1000; ++i) {
        ram_[uint16_t(base + i)] = 0x20;
        color_[i] = ram_[0x286] & 0x0F;
    }
}

void Machine::putScreen(uint8_t c) {
    // Every byte is recorded before it is interpreted, control codes included, so the transcript
    // shows what was sent and not what the screen looks like.
    transcript_.push_back(char(c));
    uint8_t& col = ram_[0xD3];
    uint8_t& row = ram_[0xD6];
    // Programs can set the cursor through PLOT or by writing to $D3 and $D6, and neither way
    // checks the range. The limits keep the screen and colour indexes below within 1000 cells.
    if (col > 39) col = 39;
    if (row > 24) row = 24;
    uint16_t base = uint16_t(ram_[0x288] << 8);
    auto newline = [&] {
        col = 0;
        if (row == 24)
            scrollUp();
        else
            ++row;
    };
    // In quote mode (after an odd number of '"') control codes other than RETURN and DEL
    // show as reversed characters instead of acting, as they do when typed into a string.
    bool control = c < 0x20 || (c >= 0x80 && c < 0xA0);
    if (ram_[0xD4] && control && c != 0x0D && c != 0x8D && c != 0x14) {
        // The two control ranges land in different places: $13 (home) shows as $93, and $93
        // (clear) shows as $D3.
        uint8_t code = c < 0x20 ? uint8_t(c | 0x80) : uint8_t((c & 0x7F) | 0xC0);
        ram_[uint16_t(base + row * 40 + col)] = code;
        color_[row * 40 + col] = ram_[0x286] & 0x0F;
        if (++col == 40) newline();
        return;
    }
    // The quote goes on to be printed like any other character. The colour codes and the switch
    // come after the quote mode test, so inside quotes they are shown and not carried out.
    if (c == '"') ram_[0xD4] ^= 1;
    static constexpr std::pair<uint8_t, uint8_t> kColours[] = {
        {0x90, 0},  {0x05, 1},  {0x1C, 2},  {0x9F, 3}, {0x9C, 4},  {0x1E, 5},
        {0x1F, 6},  {0x9E, 7},  {0x81, 8},  {0x95, 9}, {0x96, 10}, {0x97, 11},
        {0x98, 12}, {0x99, 13}, {0x9A, 14}, {0x9B, 15}};
    for (auto [code, colour] : kColours)
        if (c == code) {
            ram_[0x286] = colour;
            return;
        }
    switch (c) {
        case 0x0D:
        case 0x8D:
            // RETURN ends both reverse and quote mode, so an unclosed quote does not reach into
            // the next line.
            ram_[0xC7] = 0;
            ram_[0xD4] = 0;
            newline();
            return;
        case 0x93:
            clearScreen();
            return;
        case 0x13:
            col = row = 0;
            return;
        case 0x11:
            if (row == 24)
                scrollUp();
            else
                ++row;
            return;
        case 0x91:
            if (row > 0) --row;
            return;
        case 0x1D:
            if (++col == 40) newline();
            return;
        case 0x9D:
            if (col > 0)
                --col;
            else if (row > 0) {
                --row;
                col = 39;
            }
            return;
        case 0x12:
            ram_[0xC7] = 1;
            return;
        case 0x92:
            ram_[0xC7] = 0;
            return;
        case 0x0E:
            // Bit 7 of $0291 locks the character set; code $08 sets it and $09 clears it.
            if (!(ram_[0x291] & 0x80)) vic_[0x18] |= 0x02;
            return;
        case 0x8E:
            if (!(ram_[0x291] & 0x80)) vic_[0x18] &= ~0x02;
            return;
        case 0x08:
            ram_[0x291] = 0x80;
            return;
        case 0x09:
            ram_[0x291] = 0x00;
            return;
        case 0x14: {  // DEL: pull the rest of the line one place left
            // At the left edge the cursor first goes to column 40 of the row above. The loop then
            // has nothing to move, the cell at 39 is blanked and the cursor ends on it. From
            // column 5, cells 5 to 39 move to 4 to 38 and the cursor ends at 4.
            if (col == 0) {
                if (row == 0) return;
                --row;
                col = 40;
            }
            uint16_t line = uint16_t(base + row * 40);
            for (int i = col - 1; i < 39; ++i) {
                ram_[uint16_t(line + i)] = ram_[uint16_t(line + i + 1)];
                color_[row * 40 + i] = color_[row * 40 + i + 1];
            }
            ram_[uint16_t(line + 39)] = 0x20;
            --col;
            return;
        }
        case 0x94: {  // INST: push the rest of the line one place right
            uint16_t line = uint16_t(base + row * 40);
            // Runs from right to left so that each cell is copied before it is overwritten; the
            // character in column 39 is lost.
            for (int i = 39; i > col; --i) {
                ram_[uint16_t(line + i)] = ram_[uint16_t(line + i - 1)];
                color_[row * 40 + i] = color_[row * 40 + i - 1];
            }
            ram_[uint16_t(line + col)] = 0x20;
            return;
        }
        default:
            break;
    }
    if (control) return;  // other control codes do nothing
    // Reverse mode sets bit 7 of the screen code, so an A becomes $81 instead of $01.
    uint8_t code = petsciiToScreen(c) | (ram_[0xC7] ? 0x80 : 0);
    ram_[uint16_t(base + row * 40 + col)] = code;
    color_[row * 40 + col] = ram_[0x286] & 0x0F;
    if (++col == 40) newline();
}

// ---- traps ----

TrapEnd Machine::trap(uint16_t addr) {
    // The registers are scrambled only after a plain return. A retry will need its inputs again,
    // and a jump or a stop has not come back to the caller.
    const TrapEnd end = runTrap(addr);
    if (opt_.hostileKernal && end == TrapEnd::Rts && traps_.count(addr)) hostileExit(addr);
    return end;
}

TrapEnd Machine::runTrap(uint16_t addr) {
    auto it = traps_.find(addr);
    if (it == traps_.end()) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "called ROM at $%04X, which this machine does not provide",
                      addr);
        stop(Exit::UnsupportedRom, msg);
        return TrapEnd::Stop;
    }
    const RomTrap& t = kTraps[it->second];
    // The routines left out either end the run or, like the system interrupt, can come between any
    // two instructions, where scribbling would hit a program that had called nothing.
    if (opt_.hostileKernal && t.trap != TReturn && t.trap != TBasicReady && t.trap != TReset &&
        t.trap != TIrqDefault)
        hostile(addr);
    auto setCarry = [&](bool c) { p_ = c ? (p_ | FC) : (p_ & ~FC); };
    switch (t.trap) {
        case TReturn:
            stop(Exit::Returned, "the program returned");
            return TrapEnd::Stop;
        case TBasicReady:
            stop(Exit::BasicReady, std::string("the program ended in the ") + t.name);
            return TrapEnd::Stop;
        case TReset:
            stop(Exit::Reset, std::string("the program jumped to the ") + t.name);
            return TrapEnd::Stop;
        case TUnsupported:
            stop(Exit::UnsupportedRom,
                 std::string("KERNAL routine ") + t.name + " is not provided by this machine");
            return TrapEnd::Stop;
        case TChrout:
            return chrout();
        case TScreenOut:
            putScreen(a_);
            return TrapEnd::Rts;
        case TChrin:
            return chrin();
        case TGetin:
            return getin();
        case TOpen:
            return open();
        case TClose:
            return close();
        case TChkin:
            return chkin(false);
        case TChkout:
            return chkin(true);
        case TClrchn:
            ram_[0x99] = 0;
            ram_[0x9A] = 3;
            return TrapEnd::Rts;
        case TClall:
            // The table is emptied without commit, so data written to a file that is still open
            // does not reach the disk. A program has to CLOSE its files first.
            files_.clear();
            ram_[0x98] = 0;
            ram_[0x99] = 0;
            ram_[0x9A] = 3;
            return TrapEnd::Rts;
        case TLoad:
            return load();
        case TSave:
            return save();
        case TSetlfs:
            ram_[0xB8] = a_;
            ram_[0xBA] = x_;
            ram_[0xB9] = y_;
            return TrapEnd::Rts;
        case TSetnam:
            // Just the length and the address are kept. The name is read when OPEN, LOAD or SAVE
            // needs it, so the program must leave it in memory until then.
            ram_[0xB7] = a_;
            ram_[0xBB] = x_;
            ram_[0xBC] = y_;
            return TrapEnd::Rts;
        case TReadst:
            // Reading the status does not clear it; LOAD and SAVE set it to 0 when they start.
            a_ = ram_[0x90];
            setNZ(a_);
            return TrapEnd::Rts;
        case TRdtim:
            // The clock is stored high byte first, from $A0 to $A2, so A gets the low byte from
            // the last address.
            a_ = ram_[0xA2];
            x_ = ram_[0xA1];
            y_ = ram_[0xA0];
            return TrapEnd::Rts;
        case TSettim:
            ram_[0xA2] = a_;
            ram_[0xA1] = x_;
            ram_[0xA0] = y_;
            return TrapEnd::Rts;
        case TUdtim:
        case TIrqDefault: {
            uint32_t jiffies = ram_[0xA0] << 16 | ram_[0xA1] << 8 | ram_[0xA2];
            // 24 hours at 60 per second are 5184000 jiffies, or $4F1A00. The clock reaches that
            // value and goes to 0 on the next tick.
            if (++jiffies >= 0x4F1A01) jiffies = 0;  // 24 hours
            ram_[0xA0] = uint8_t(jiffies >> 16);
            ram_[0xA1] = uint8_t(jiffies >> 8);
            ram_[0xA2] = uint8_t(jiffies);
            // Both traps advance the clock. The interrupt then also moves waiting keys into the
            // buffer and leaves through the ROM code that acknowledges CIA 1, restores the
            // registers and returns with RTI.
            if (t.trap == TUdtim) return TrapEnd::Rts;
            feedKeys();
            pc_ = 0xEA7E;
            return TrapEnd::Jump;
        }
        case TStop: {
            int col = 0, row = 0;
            keyPosition("RUNSTOP", col, row);
            bool pressed = matrix_[col] & (1 << row);
            a_ = pressed ? 0x7F : 0xFF;
            // The answer is in Z, so a BEQ after the call is taken when the key is down.
            p_ = pressed ? (p_ | FZ) : (p_ & ~FZ);
            return TrapEnd::Rts;
        }
        case TScnkey:
            feedKeys();
            return TrapEnd::Rts;
        case TScreen:
            x_ = 40;
            y_ = 25;
            return TrapEnd::Rts;
        case TPlot:
            // Carry set asks for the cursor position and carry clear sets it. X is the row and Y
            // the column, the reverse of the usual x and y.
            if (p_ & FC) {
                x_ = ram_[0xD6];
                y_ = ram_[0xD3];
                return TrapEnd::Rts;
            }
            [[fallthrough]];
        case TPlotSet:
            ram_[0xD6] = x_;
            ram_[0xD3] = y_;
            return TrapEnd::Rts;
        case TClearScreen:
            clearScreen();
            return TrapEnd::Rts;
        case THome:
            ram_[0xD3] = ram_[0xD6] = 0;
            return TrapEnd::Rts;
        case TIobase:
            x_ = 0x00;
            y_ = 0xDC;
            return TrapEnd::Rts;
        case TMemtop:
        case TMembot: {
            uint16_t at = t.trap == TMemtop ? 0x283 : 0x281;
            // The same convention as PLOT: carry set reads the limit, carry clear stores a new
            // one, with the low byte in X.
            if (p_ & FC) {
                x_ = ram_[at];
                y_ = ram_[at + 1];
            } else {
                ram_[at] = x_;
                ram_[at + 1] = y_;
            }
            return TrapEnd::Rts;
        }
        case TSetmsg:
            ram_[0x9D] = a_;
            return TrapEnd::Rts;
        case TCint:
            vic_[0x18] = 0x15;
            vic_[0x20] = 0x0E;
            vic_[0x21] = 0x06;
            ram_[0x288] = 0x04;
            ram_[0x286] = 0x0E;
            ram_[0x289] = 10;  // the keyboard buffer's size: after RAMTAS, no key fits until CINT
            // Comes last because it uses the screen page and the colour that were just set.
            clearScreen();
            return TrapEnd::Rts;
        case TRamtas:
            // clears the zero page, the stack page's first two bytes and pages 2 and 3, and
            // finds the top of RAM: $8000 when a cartridge's ROM sits there
            std::fill(ram_.begin() + 0x02, ram_.begin() + 0x102, 0);
            // This also wipes the vectors at $0314 to $0333, so a start has to call RESTOR after
            // RAMTAS, not before it.
            std::fill(ram_.begin() + 0x200, ram_.begin() + 0x400, 0);
            ram_[0xB2] = 0x3C;
            ram_[0xB3] = 0x03;
            ram_[0x281] = 0x00;
            ram_[0x282] = 0x08;
            ram_[0x283] = 0x00;
            // Looks at what is mapped at page $80 now, so a cartridge that has switched itself off
            // counts as absent.
            ram_[0x284] = area_[0x80] == Area::CartLow ? 0x80 : 0xA0;
            ram_[0x288] = 0x04;
            return TrapEnd::Rts;
        case TIoinit:
        case TRestor:
            if (t.trap == TRestor) {
                for (int i = 0; i < 16; ++i) {
                    ram_[0x314 + 2 * i] = uint8_t(kRamVectors[i]);
                    ram_[0x315 + 2 * i] = uint8_t(kRamVectors[i] >> 8);
                }
            } else {
                cia1_.mask = 0x01;
                cia1_.ta.latch = 0x4025;
                cia1_.ta.running = true;
                cia1_.ta.oneShot = false;
                // One full period from now, the latch plus one, as in resetMachine.
                cia1_.ta.underflowAt = cycles_ + 0x4026;
                cia2_.mask = 0;
                scheduleNext();
            }
            setCarry(false);
            return TrapEnd::Rts;
    }
    return TrapEnd::Rts;
}

// ---- channels and files ----

OpenFile* Machine::findFile(uint8_t lfn) {
    for (OpenFile& f : files_)
        if (f.lfn == lfn) return &f;
    return nullptr;
}

// The KERNAL convention: carry set and the code in A. It does not end the routine, so the caller
// must still return, and every routine that may call this clears carry first.
void Machine::kernalError(uint8_t code) {
    a_ = code;
    p_ |= FC;
}

std::string Machine::fileName() {
    std::string name;
    uint16_t at = uint16_t(ram_[0xBB] | ram_[0xBC] << 8);
    // Goes through read(), so the name may also lie in a ROM that is mapped in. A length of 0
    // gives an empty string, which callers treat as a missing name.
    for (int i = 0; i < ram_[0xB7]; ++i) name.push_back(char(read(uint16_t(at + i))));
    return name;
}

// The first match in the order of disk_ wins, so a pattern such as "*" picks the first entry there
// and not the file loaded last.
bool Machine::findOnDisk(const std::string& pattern, std::string& found) const {
    for (const auto& [name, data] : disk_)
        if (nameMatches(pattern, name)) {
            found = name;
            return true;
        }
    return false;
}

TrapEnd Machine::chrout() {
    p_ &= ~FC;
    uint8_t dev = ram_[0x9A];
    if (dev == 3) {
        putScreen(a_);
        return TrapEnd::Rts;
    }
    // The output channel is the file CHKOUT chose (kept first in the table).
    for (OpenFile& f : files_)
        if (f.device == dev && f.write) {
            // The bytes collect in memory and reach the disk when CLOSE commits them. A file that
            // failed to open swallows them without an error, since the drive has already put its
            // message in driveStatus_.
            if (f.valid) f.data.push_back(a_);
            return TrapEnd::Rts;
        }
    ram_[0x90] |= 0x80;  // device not present
    return TrapEnd::Rts;
}

TrapEnd Machine::chrin() {
    p_ &= ~FC;
    uint8_t dev = ram_[0x99];
    if (dev == 0) {
        // A typed line is handed out one character per call. New keys are taken only when the
        // previous line has been used up, including its RETURN.
        if (inputLine_.empty()) {
            // The screen editor collects a whole line before the first character comes back;
            // until RETURN is typed the machine waits here.
            std::string line;
            std::deque<uint8_t> saved = keyQueue_;
            uint8_t k = 0;
            bool complete = false;
            std::vector<uint8_t> taken;
            while (takeKey(k)) {
                taken.push_back(k);
                if (k == 0x0D) {
                    complete = true;
                    break;
                }
            }
            if (!complete) {
                // Put the keys back in front of the queue and wait for more (they were in the
                // buffer already, so they go back there whichever way keys arrive).
                std::deque<uint8_t> rest;
                // The buffer must get back just the keys taken from it. With A and B taken and C
                // still queued, C is set aside, A and B go back into the buffer, and C returns to
                // the queue to wait for an interrupt.
                if (opt_.keysThroughInterrupt) rest.swap(keyQueue_);
                // Going backwards while pushing to the front keeps the keys in the order they were
                // typed.
                for (auto it = taken.rbegin(); it != taken.rend(); ++it) keyQueue_.push_front(*it);
                ram_[0xC6] = 0;
                feedKeys();
                for (uint8_t r : rest) keyQueue_.push_back(r);
                return TrapEnd::Retry;
            }
            for (uint8_t ch : taken) {
                // DEL removes the last character from the line and from the screen. On an empty
                // line it does nothing, so it cannot rub out a prompt printed before the input.
                if (ch == 0x14) {
                    if (!inputLine_.empty()) {
                        inputLine_.pop_back();
                        putScreen(ch);
                    }
                    continue;
                }
                if (ch == 0x0D) break;
                if (ch < 0x20 || (ch >= 0x80 && ch < 0xA0)) continue;
                inputLine_.push_back(ch);
                putScreen(ch);
            }
            putScreen(0x0D);
            // The RETURN is part of what the program reads, so the queue holds at least one
            // character here, even for an empty line.
            inputLine_.push_back(0x0D);
        }
        a_ = inputLine_.front();
        inputLine_.pop_front();
        return TrapEnd::Rts;
    }
    if (dev == 3) {
        a_ = 0x0D;
        return TrapEnd::Rts;
    }
    for (OpenFile& f : files_)
        if (f.device == dev && !f.write) {
            if (f.command) {
                if (f.pos >= driveStatus_.size()) {
                    a_ = 0x0D;
                    ram_[0x90] |= 0x40;
                } else {
                    a_ = uint8_t(driveStatus_[f.pos++]);
                    // The end flag comes together with the last byte, not after it. Reading the
                    // whole message also resets the status to OK, so an error is reported once.
                    if (f.pos == driveStatus_.size()) {
                        ram_[0x90] |= 0x40;
                        driveStatus_ = "00, OK,00,00\r";
                    }
                }
                return TrapEnd::Rts;
            }
            // A file that was not found looks like an empty one: RETURN comes back, with the end
            // flag $40 and the time-out bit $02 both set.
            if (!f.valid || f.pos >= f.data.size()) {
                a_ = 0x0D;
                ram_[0x90] |= 0x42;
                return TrapEnd::Rts;
            }
            a_ = f.data[f.pos++];
            if (f.pos == f.data.size()) ram_[0x90] |= 0x40;
            return TrapEnd::Rts;
        }
    a_ = 0x0D;
    ram_[0x90] |= 0x42;
    return TrapEnd::Rts;
}

TrapEnd Machine::getin() {
    p_ &= ~FC;
    // Any input device other than the keyboard is read exactly as by CHRIN. For the keyboard this
    // does not wait or echo: with no key there, A is 0 and Z is set.
    if (ram_[0x99] != 0) return chrin();
    uint8_t k = 0;
    a_ = takeKey(k) ? k : 0;
    setNZ(a_);
    return TrapEnd::Rts;
}

TrapEnd Machine::open() {
    p_ &= ~FC;
    // The parameters come from SETLFS and SETNAM, which must have been called before.
    const uint8_t lfn = ram_[0xB8], dev = ram_[0xBA], sa = ram_[0xB9];
    if (findFile(lfn)) {
        kernalError(2);  // FILE OPEN
        return TrapEnd::Rts;
    }
    if (files_.size() >= 10) {
        kernalError(1);  // TOO MANY FILES
        return TrapEnd::Rts;
    }
    OpenFile f;
    f.lfn = lfn;
    f.device = dev;
    f.sa = sa;
    if (dev == 0 || dev == 3) {
        f.write = dev == 3;
        files_.push_back(f);
        ram_[0x98] = uint8_t(files_.size());
        return TrapEnd::Rts;
    }
    if (dev != 8) {
        kernalError(5);  // DEVICE NOT PRESENT
        return TrapEnd::Rts;
    }
    std::string name = fileName();
    if (sa == 15) {
        f.command = true;
        f.write = true;
        files_.push_back(f);
        OpenFile reader = f;
        reader.write = false;
        // The command channel takes two of the table's entries, one per direction: file 15 gets a
        // reading twin with number $8F. chkin and close find the twin by the same rule.
        reader.lfn = uint8_t(lfn | 0x80);  // the status side of the same channel
        files_.push_back(reader);
        ram_[0x98] = uint8_t(files_.size());
        // A command given as the file name runs at once. It is not put into the file's data, so
        // CLOSE does not run it again.
        if (!name.empty()) driveCommand(name);
        return TrapEnd::Rts;
    }
    if (name.empty()) {
        kernalError(8);  // MISSING FILE NAME
        return TrapEnd::Rts;
    }
    // "@0:NAME,S,W": replace flag, drive number, then type and mode after commas.
    bool replace = false;
    if (name[0] == '@') {
        replace = true;
        name.erase(0, 1);
    }
    // A colon counts as the end of a drive prefix only in the first two places: "0:NAME" and
    // ":NAME" both become "NAME".
    if (auto colon = name.find(':'); colon != std::string::npos && colon <= 1)
        name.erase(0, colon + 1);
    std::string mode = sa == 1 ? "W" : "R";
    if (auto comma = name.find(','); comma != std::string::npos) {
        std::string rest = name.substr(comma);
        name.erase(comma);
        // For "NAME,S,W" rest is ",S,W": the S is passed over and the W sets the mode. If several
        // modes are given, the last one wins.
        for (size_t i = 0; i + 1 < rest.size(); ++i)
            if (rest[i] == ',' && (rest[i + 1] == 'W' || rest[i + 1] == 'R' || rest[i + 1] == 'A'))
                mode = rest.substr(i + 1, 1);
    }
    f.name = name;
    if (mode == "R") {
        std::string found;
        if (findOnDisk(name, found)) {
            // The file gets its own copy, so saving or scratching it on the disk does not disturb
            // a reader that is already open.
            f.data = disk_[found];
            f.name = found;
        } else {
            // OPEN still succeeds, with carry clear. The program learns of the failure from READST
            // after its first read, or from the error channel.
            f.valid = false;
            driveStatus_ = "62,FILE NOT FOUND,00,00\r";
        }
    } else {
        f.write = true;
        bool exists = disk_.count(name) > 0;
        // The old contents are loaded first because commit replaces the whole file; the new bytes
        // then follow them.
        if (mode == "A") {
            if (exists)
                f.data = disk_[name];
            else {
                f.valid = false;
                driveStatus_ = "62,FILE NOT FOUND,00,00\r";
            }
        } else if (exists && !replace) {
            f.valid = false;
            driveStatus_ = "63,FILE EXISTS,00,00\r";
        }
    }
    files_.push_back(f);
    ram_[0x98] = uint8_t(files_.size());
    return TrapEnd::Rts;
}

void Machine::commit(OpenFile& f) {
    // Invalid files stop here, so a refused open for writing leaves the existing file as it was.
    if (!f.write || !f.valid || f.device != 8) return;
    if (f.command) {
        // What was printed to the command channel is run when the channel is closed, as a single
        // command without its trailing RETURNs.
        std::string cmd(f.data.begin(), f.data.end());
        while (!cmd.empty() && cmd.back() == '\r') cmd.pop_back();
        if (!cmd.empty()) driveCommand(cmd);
        return;
    }
    disk_[f.name] = f.data;
}

void Machine::driveCommand(const std::string& cmd) {
    auto colon = cmd.find(':');
    // Everything up to the colon is skipped and only the first letter is looked at, so "S0:A*" and
    // "SCRATCH:A*" both scratch the files that match "A*".
    std::string arg = colon == std::string::npos ? "" : cmd.substr(colon + 1);
    if (!cmd.empty() && cmd[0] == 'S' && colon != std::string::npos) {
        int n = 0;
        for (auto it = disk_.begin(); it != disk_.end();)
            if (nameMatches(arg, it->first)) {
                it = disk_.erase(it);
                ++n;
            } else {
                ++it;
            }
        char buf[40];
        std::snprintf(buf, sizeof buf, "01,FILES SCRATCHED,%02d,00\r", n);
        driveStatus_ = buf;
    } else if (!cmd.empty() && cmd[0] == 'R' && colon != std::string::npos) {
        // Rename has the form new=old. The test for the equals sign comes first below, since
        // without one there is no old name to look up.
        auto eq = arg.find('=');
        std::string to = arg.substr(0, eq),
                    from = eq == std::string::npos ? "" : arg.substr(eq + 1);
        if (eq == std::string::npos || !disk_.count(from)) {
            driveStatus_ = "62,FILE NOT FOUND,00,00\r";
        } else if (disk_.count(to)) {
            driveStatus_ = "63,FILE EXISTS,00,00\r";
        } else {
            // The check above has made sure that the new name is free. This also rules out
            // renaming a file to itself, where the erase would delete it.
            disk_[to] = disk_[from];
            disk_.erase(from);
            driveStatus_ = "00, OK,00,00\r";
        }
    } else if (!cmd.empty() && cmd[0] == 'I') {
        driveStatus_ = "00, OK,00,00\r";
    } else {
        driveStatus_ = "31,SYNTAX ERROR,00,00\r";
    }
}

TrapEnd Machine::close() {
    p_ &= ~FC;
    uint8_t lfn = a_;
    for (size_t i = 0; i < files_.size(); ++i)
        if (files_[i].lfn == lfn) {
            // Must come before the erase, which destroys the data still to be written. The command
            // flag is saved below for the same reason.
            commit(files_[i]);
            bool command = files_[i].command;
            files_.erase(files_.begin() + long(i));
            if (command)
                if (OpenFile* reader = findFile(uint8_t(lfn | 0x80)))
                    files_.erase(files_.begin() + (reader - files_.data()));
            // The loop has to end here, because the indexes no longer fit the shortened table. A
            // number that is not open is no error.
            break;
        }
    ram_[0x98] = uint8_t(files_.size());
    return TrapEnd::Rts;
}

// Serves both CHKIN and CHKOUT, with the file number in X. Reading from the command channel is
// redirected to its status twin.
TrapEnd Machine::chkin(bool out) {
    p_ &= ~FC;
    OpenFile* f = findFile(x_);
    if (!f) {
        kernalError(3);  // FILE NOT OPEN
        return TrapEnd::Rts;
    }
    if (f->command && !out) f = findFile(uint8_t(x_ | 0x80));
    if (out && !f->write && f->device != 3) {
        kernalError(7);  // NOT OUTPUT FILE
        return TrapEnd::Rts;
    }
    if (!out && f->write && f->device != 0) {
        kernalError(6);  // NOT INPUT FILE
        return TrapEnd::Rts;
    }
    // Only one file per device is the channel; keep the chosen one first.
    std::rotate(files_.begin(), files_.begin() + (f - files_.data()),
                files_.begin() + (f - files_.data()) + 1);
    // Each CHKIN starts the status message from its beginning, even if an earlier read stopped
    // halfway.
    if (f->command && !out) files_.front().pos = 0;
    // The channel is remembered only as a device number. chrin and chrout take the first suitable
    // file on that device, which is why the chosen file was moved to the front: with A, B, C open,
    // choosing C gives C, A, B.
    ram_[out ? 0x9A : 0x99] = files_.front().device;
    return TrapEnd::Rts;
}

TrapEnd Machine::load() {
    p_ &= ~FC;
    const bool verify = a_ != 0;
    const uint8_t dev = ram_[0xBA];
    ram_[0x90] = 0;
    if (dev != 8) {
        kernalError(dev == 1 ? 9 : 5);  // no tape; DEVICE NOT PRESENT
        return TrapEnd::Rts;
    }
    std::string name = fileName();
    if (name.empty()) {
        kernalError(8);
        return TrapEnd::Rts;
    }
    if (auto colon = name.find(':'); colon != std::string::npos && colon <= 1)
        name.erase(0, colon + 1);
    std::string found;
    // A file needs at least its two address bytes, so a shorter one counts as not found.
    if (!findOnDisk(name, found) || disk_[found].size() < 2) {
        ram_[0x90] = 0x42;
        driveStatus_ = "62,FILE NOT FOUND,00,00\r";
        kernalError(4);
        return TrapEnd::Rts;
    }
    const std::vector<uint8_t>& data = disk_[found];
    // Secondary address 0 loads to the address in X and Y; any other value uses the one in the
    // file's first two bytes, which are skipped in both cases.
    uint16_t at = ram_[0xB9] == 0 ? uint16_t(x_ | y_ << 8) : uint16_t(data[0] | data[1] << 8);
    // Wider than an address so that it can reach $10000. The loop ends there, and a file that is
    // too long does not wrap round into the zero page.
    uint32_t end = at;
    for (size_t i = 2; i < data.size() && end <= 0xFFFF; ++i, ++end) {
        if (verify) {
            if (read(uint16_t(end)) != data[i]) ram_[0x90] |= 0x10;
        } else {
            write(uint16_t(end), data[i]);
        }
    }
    ram_[0x90] |= 0x40;
    // The address after the last byte: three data bytes loaded at $0801 give $0804.
    ram_[0xAE] = x_ = uint8_t(end);
    ram_[0xAF] = y_ = uint8_t(end >> 8);
    return TrapEnd::Rts;
}

TrapEnd Machine::save() {
    p_ &= ~FC;
    const uint8_t dev = ram_[0xBA];
    ram_[0x90] = 0;
    // A holds the zero page address of a pointer to the start, not the start itself. X and Y hold
    // the end, which is one past the last byte saved.
    uint16_t start = uint16_t(ram_[a_] | ram_[uint8_t(a_ + 1)] << 8);
    uint16_t end = uint16_t(x_ | y_ << 8);
    if (dev != 8) {
        kernalError(dev == 1 ? 9 : 5);
        return TrapEnd::Rts;
    }
    std::string name = fileName();
    if (name.empty()) {
        kernalError(8);
        return TrapEnd::Rts;
    }
    bool replace = name[0] == '@';
    if (replace) name.erase(0, 1);
    if (auto colon = name.find(':'); colon != std::string::npos && colon <= 1)
        name.erase(0, colon + 1);
    if (auto comma = name.find(','); comma != std::string::npos) name.erase(comma);
    if (disk_.count(name) && !replace) {
        // The drive refuses and says so on its error channel; SAVE itself reports no error.
        driveStatus_ = "63,FILE EXISTS,00,00\r";
        return TrapEnd::Rts;
    }
    std::vector<uint8_t> data = {uint8_t(start), uint8_t(start >> 8)};
    // An end at or below the start saves just the two address bytes. As the end is a 16-bit value
    // and not included, the byte at $FFFF cannot be saved.
    for (uint32_t a = start; a < end; ++a) data.push_back(read(uint16_t(a)));
    disk_[name] = std::move(data);
    driveStatus_ = "00, OK,00,00\r";
    return TrapEnd::Rts;
}

std::vector<std::string> keyNamesList() {
    std::vector<std::string> names;
    for (const KeyPos& k : kKeys) names.push_back(k.name);
    return names;
}

}  // namespace c64sim::detail
