// Inside of the test machine: one class holds the CPU, memory, devices and the KERNAL model.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "c64sim/machine.h"

namespace c64sim::detail {

enum Flag : uint8_t { FC = 1, FZ = 2, FI = 4, FD = 8, FB = 16, FU = 32, FV = 64, FN = 128 };

// What the CPU sees in a 256-byte page under the current $01 setting.
enum class Area : uint8_t { Ram, ZeroPage, Basic, Kernal, CharRom, Io, CartLow };

// What a trapped ROM routine wants the CPU to do next.
enum class TrapEnd { Rts, Jump, Retry, Stop };

struct Timer {
    uint16_t latch = 0xFFFF;
    uint16_t counter = 0xFFFF;  // value while stopped
    bool running = false;
    bool oneShot = false;
    uint64_t underflowAt = 0;  // while running: cycle of the next underflow
};

struct Cia {
    std::array<uint8_t, 16> regs{};  // as last written
    uint8_t pra = 0xFF, prb = 0xFF, ddra = 0, ddrb = 0;
    Timer ta, tb;
    uint8_t flags = 0, mask = 0;
    bool lineActive = false;  // flags & mask, for the NMI edge of CIA 2
};

struct OpenFile {
    uint8_t lfn = 0, device = 0, sa = 0;
    std::string name;
    bool write = false;
    bool command = false;  // device 8, secondary address 15
    bool valid = true;     // false: reads give end of file at once, writes are dropped
    std::vector<uint8_t> data;
    size_t pos = 0;
};

class Machine {
  public:
    Machine(const Options& options, const Script& script);
    Result runPrg(std::span<const uint8_t> prg);
    Result runCartridge(std::span<const uint8_t> crt);

    // CPU view of memory (with device side effects).
    uint8_t read(uint16_t a) {
        switch (area_[a >> 8]) {
            case Area::Ram:
                return ram_[a];
            case Area::ZeroPage:
                return a >= 2 ? ram_[a] : readPort(a);
            case Area::Basic:
                return basic_[a & 0x1FFF];
            case Area::Kernal:
                return kernal_[a & 0x1FFF];
            case Area::CharRom:
                return charRom_[a & 0x0FFF];
            case Area::Io:
                return readIo(a);
            case Area::CartLow:
                return cart_.present[cart_.bank] ? cart_.banks[cart_.bank][a & 0x1FFF] : 0xFF;
        }
        return 0xFF;
    }
    void write(uint16_t a, uint8_t v) {
        if (guarded_ && !writable_[a]) return guardFault(a);
        Area ar = area_[a >> 8];
        if (ar == Area::Io) {
            writeIo(a, v);
        } else {
            ram_[a] = v;
            if (ar == Area::ZeroPage && a < 2) writePort(a, v);
            if (a == 0xFF00 && reuArmed_) reuExecute();
        }
    }

  private:
    // run.cpp
    Result failed(std::string message);
    std::optional<std::string> powerUp();
    Result execute(uint16_t start);

    // cartridge.cpp
    std::optional<std::string> plugCartridge(std::span<const uint8_t> crt);
    void writeCartridge(uint8_t v);

    // cpu.cpp
    void step();
    void interrupt(uint16_t vector);
    uint8_t pull() { return read(0x100 | ++sp_); }
    void push(uint8_t v) { write(0x100 | sp_--, v); }
    void setNZ(uint8_t v) { p_ = (p_ & ~(FN | FZ)) | (v & FN) | (v ? 0 : FZ); }
    void adc(uint8_t m);
    void sbc(uint8_t m);
    void compare(uint8_t r, uint8_t m);

    // memory.cpp
    uint8_t readPort(uint16_t a);
    void writePort(uint16_t a, uint8_t v);
    void remap();
    uint8_t readIo(uint16_t a);
    void writeIo(uint16_t a, uint8_t v);
    uint8_t readVic(uint8_t r);
    void writeVic(uint8_t r, uint8_t v);
    uint8_t peekVic(uint8_t r) const;
    uint8_t readCia(Cia& c, int n, uint8_t r);
    void writeCia(Cia& c, int n, uint8_t r, uint8_t v);
    uint16_t timerValue(const Timer& t) const;
    void updateTimers(Cia& c, int n);
    void updateCiaLine(Cia& c, int n);
    uint8_t readSid(uint8_t r);
    uint8_t readReu(uint8_t r);
    void writeReu(uint8_t r, uint8_t v);
    void reuExecute();
    void events();
    void scheduleNext();
    bool irqLine() const {
        return (vicFlags_ & vicMask_ & 0x0F) || (cia1_.flags & cia1_.mask & 0x1F) ||
               (reuStatus_ & 0x80);
    }
    int rasterLine() const { return int((cycles_ / 63) % 312); }
    uint16_t vicBank() const;

    // kernal.cpp
    void buildRoms();
    void resetMachine();
    TrapEnd trap(uint16_t addr);
    TrapEnd runTrap(uint16_t addr);
    void hostile(uint16_t addr);
    void hostileExit(uint16_t addr);
    uint8_t hostileByte();
    void putScreen(uint8_t c);
    void scrollUp();
    void clearScreen();
    void feedKeys();
    bool takeKey(uint8_t& k);
    TrapEnd chrin();
    TrapEnd chrout();
    TrapEnd getin();
    TrapEnd open();
    TrapEnd close();
    TrapEnd chkin(bool out);
    TrapEnd load();
    TrapEnd save();
    std::string fileName();
    OpenFile* findFile(uint8_t lfn);
    void commit(OpenFile& f);
    void driveCommand(const std::string& cmd);
    bool findOnDisk(const std::string& pattern, std::string& found) const;
    void kernalError(uint8_t code);
    void stop(Exit e, std::string message);
    void guardFault(uint16_t a);

  public:
    // Set up by runPrg, read by the result.
    Options opt_;
    Script script_;

    // CPU
    uint16_t pc_ = 0;
    uint8_t a_ = 0, x_ = 0, y_ = 0, sp_ = 0xFF, p_ = FU | FI;
    uint64_t cycles_ = 0;
    bool nmiPending_ = false;
    bool stopped_ = false;
    Exit exit_ = Exit::CycleLimit;
    std::string message_;
    uint16_t stopPc_ = 0;
    uint16_t opPc_ = 0;  // the instruction being run

    // write guard and watched address
    bool guarded_ = false;
    std::vector<bool> writable_ = std::vector<bool>(65536, false);
    std::optional<uint16_t> guardWrite_;
    std::vector<Registers> watchHits_;

    // memory
    std::vector<uint8_t> ram_ = std::vector<uint8_t>(65536, 0);
    std::vector<uint8_t> basic_ = std::vector<uint8_t>(8192, 0x02);
    std::vector<uint8_t> kernal_ = std::vector<uint8_t>(8192, 0x02);
    std::vector<uint8_t> charRom_ = std::vector<uint8_t>(4096, 0);
    std::array<uint8_t, 1024> color_{};
    std::array<Area, 256> area_{};
    uint8_t portDdr_ = 0x2F, portData_ = 0x37;
    std::map<uint16_t, int> traps_;

    // Cartridge port: a Magic Desk cartridge, ROML at $8000-$9FFF from the bank
    // selected in $DE00 (bits 0-6); bit 7 set switches the cartridge off.
    struct Cartridge {
        bool plugged = false;
        bool enabled = false;
        uint8_t bank = 0;
        std::vector<std::vector<uint8_t>> banks = std::vector<std::vector<uint8_t>>(128);
        std::array<bool, 128> present{};
    } cart_;

    // VIC-II
    std::array<uint8_t, 64> vic_{};
    uint8_t vicFlags_ = 0, vicMask_ = 0;
    uint16_t rasterCompare_ = 0;
    uint8_t collideSprite_ = 0, collideBack_ = 0;
    uint64_t nextLine_ = 63;

    // CIAs
    Cia cia1_, cia2_;
    std::array<uint8_t, 8> matrix_{};  // held keys: column (PA bit) -> rows (PB bits)
    uint8_t joy1_ = 0, joy2_ = 0;

    // SID
    std::array<uint8_t, 32> sid_{};
    std::vector<SidWrite> sidLog_;
    uint8_t potX_ = 0xFF, potY_ = 0xFF;
    size_t osc3Pos_ = 0;
    uint8_t noise_ = 0xA5;

    // REU
    std::vector<uint8_t> reuMem_;
    uint8_t reuStatus_ = 0, reuCommand_ = 0x10, reuIrqMask_ = 0, reuAddrCtrl_ = 0;
    uint16_t reuC64_ = 0, reuAddr_ = 0, reuLength_ = 0xFFFF;
    uint8_t reuBank_ = 0;
    bool reuArmed_ = false;

    // script
    std::vector<Event> pending_;  // sorted by cycle
    size_t nextPendingEvent_ = 0;
    uint64_t nextEvent_ = 0;
    std::deque<uint8_t> keyQueue_;

    // KERNAL
    std::string transcript_;
    std::deque<uint8_t> inputLine_;  // CHRIN: rest of the line typed at the keyboard
    std::map<std::string, std::vector<uint8_t>> disk_;
    std::vector<OpenFile> files_;
    std::string driveStatus_ = "00, OK,00,00\r";
    uint32_t hostileSeed_ = 0x1234567;
};

uint8_t petsciiToScreen(uint8_t c);
// Keyboard matrix place of a key name: column = CIA 1 port A bit, row = port B bit.
bool keyPosition(const std::string& name, int& col, int& row);

}  // namespace c64sim::detail
