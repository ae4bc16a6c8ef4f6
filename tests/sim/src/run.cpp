// Starting a PRG the way a C64 does, running it, and the result a test reads.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "machine_impl.h"

namespace c64sim {
namespace detail {

std::vector<std::string> keyNamesList();

namespace {

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "$%04X", v & 0xFFFF);
    return buf;
}

}  // namespace

Machine::Machine(const Options& options, const Script& script) : opt_(options), script_(script) {}

// Used for errors found before execute() starts. The result still carries RAM and colour RAM as
// they stand, while the registers and logs keep the defaults of Result.
Result Machine::failed(std::string message) {
    Result r;
    r.exit = Exit::LoadError;
    r.message = std::move(message);
    r.ram = ram_;
    r.colorRam.assign(color_.begin(), color_.end());
    return r;
}

// Returns the message of the first bad setting, or nothing when the machine is ready. The checks
// come before the state is built, so a refused setting leaves the machine untouched.
std::optional<std::string> Machine::powerUp() {
    // Zero means no REU. A power of two has no bit in common with the number below it: 256 & 255
    // is 0, but 192 & 191 is 128, so 192 is refused.
    if (opt_.reuKiB != 0 &&
        (opt_.reuKiB < 128 || opt_.reuKiB > 16384 || (opt_.reuKiB & (opt_.reuKiB - 1)) != 0))
        return "REU size must be a power of two from 128 to 16384 KiB, not " +
               std::to_string(opt_.reuKiB);
    if (!opt_.charRom.empty() && opt_.charRom.size() != 4096)
        return "the character ROM must be 4096 bytes, not " + std::to_string(opt_.charRom.size());
    for (const Event& e : script_.events) {
        int col = 0, row = 0;
        if ((e.kind == Event::Kind::KeyDown || e.kind == Event::Kind::KeyUp) &&
            !keyPosition(e.text, col, row))
            return "script: unknown key name \"" + e.text + "\"";
        if (e.kind == Event::Kind::Joystick && e.port != 1 && e.port != 2)
            return "script: joystick port must be 1 or 2, not " + std::to_string(e.port);
    }

    buildRoms();
    // Without ranges the guard stays off. Both ends of a range are writable, and the counter is
    // wider than 16 bits so that a range ending at $FFFF terminates.
    guarded_ = !opt_.allowedWrites.empty();
    for (const AddressRange& range : opt_.allowedWrites)
        for (unsigned a = range.first; a <= range.last; ++a) writable_[a] = true;
    reuMem_.assign(size_t(opt_.reuKiB) * 1024, 0);
    disk_ = opt_.disk;
    pending_ = script_.events;
    // The sort is stable, so events given for the same cycle keep their order in the script.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Event& a, const Event& b) { return a.cycle < b.cycle; });
    for (char c : script_.keys) keyQueue_.push_back(uint8_t(c));
    joy1_ = script_.joystick1 & 0x1F;
    joy2_ = script_.joystick2 & 0x1F;
    potX_ = script_.potX;
    potY_ = script_.potY;
    resetMachine();
    return std::nullopt;
}

Result Machine::runPrg(std::span<const uint8_t> prg) {
    if (auto error = powerUp()) return failed(*error);
    auto fail = [&](std::string msg) { return failed(std::move(msg)); };

    if (prg.size() < 2) return fail("the PRG file is shorter than its two-byte load address");
    const uint16_t load = uint16_t(prg[0] | prg[1] << 8);
    const size_t length = prg.size() - 2;
    // The sum may reach $10000, which is a program whose last byte is at $FFFF. In that case the
    // 16-bit end address below wraps to 0.
    if (load + length > 0x10000)
        return fail("the PRG loads at " + hex4(load) + " and runs past $FFFF (" +
                    std::to_string(length) + " bytes)");
    std::copy(prg.begin() + 2, prg.end(), ram_.begin() + load);
    const uint16_t end = uint16_t(load + length);
    // LOAD leaves the address after the last byte in $AE/$AF, and BASIC keeps the start of its
    // variables in $2D/$2E. Both pairs are stored low byte first.
    ram_[0x2D] = ram_[0xAE] = uint8_t(end);
    ram_[0x2E] = ram_[0xAF] = uint8_t(end >> 8);

    uint16_t start = 0;
    // A given start address wins even for a PRG at $0801, and the BASIC line is then not looked
    // at.
    if (opt_.start) {
        start = *opt_.start;
    } else if (load != 0x0801) {
        return fail("the PRG loads at " + hex4(load) +
                    ", not $0801, so it has no BASIC start line; give a start address");
    } else {
        // 10 SYS2061: link, line number, the SYS token, blanks, the decimal address.
        size_t i = 4;
        // Reads past the end give -1, which is neither a blank, a digit nor a line end. A
        // truncated line therefore stops the scanning loops and ends in one of the messages below.
        auto at = [&](size_t k) { return k < length ? prg[2 + k] : -1; };
        if (length < 6 || (at(0) == 0 && at(1) == 0))
            return fail("the PRG at $0801 has no BASIC line");
        while (at(i) == 0x20) ++i;
        if (at(i) != 0x9E) return fail("the BASIC start line does not begin with SYS");
        ++i;
        while (at(i) == 0x20) ++i;
        unsigned value = 0;
        size_t digits = 0;
        while (at(i) >= '0' && at(i) <= '9') {
            value = value * 10 + unsigned(at(i) - '0');
            // Testing after each digit keeps value small: it is at most 65535 before a step and
            // 655359 after it, so a long row of digits can't overflow.
            if (value > 0xFFFF) return fail("the SYS address of the start line is above 65535");
            ++i;
            ++digits;
        }
        if (digits == 0) return fail("the SYS of the start line has no address");
        while (at(i) == 0x20) ++i;
        // Only the end of the line or a colon may follow, so SYS2061+5 is refused rather than
        // started at 2061.
        if (at(i) != 0 && at(i) != ':') return fail("the start line goes on after the SYS address");
        start = uint16_t(value);
    }

    sp_ = 0xF8;
    push(0xE1);  // RTS from the program lands at $E147, back in the SYS command
    push(0x46);
    pc_ = start;
    // The interrupt-disable flag is clear here, so execute() can take an IRQ before the program's
    // first instruction.
    p_ = FU;
    return execute(start);
}

Result Machine::execute(uint16_t start) {
    Result r;
    r.sysAddress = start;
    scheduleNext();

    while (!stopped_) {
        // Instructions take several cycles, so an event runs at the first instruction boundary at
        // or after its time. Events come before the interrupt checks, so an interrupt they raise
        // is seen before the next instruction.
        if (cycles_ >= nextEvent_) events();
        if (nmiPending_) {
            // The pending NMI is cleared as it is taken, so one request gives one interrupt. The
            // IRQ is a level instead: it is asked for again on each pass and is masked by the
            // processor flag.
            nmiPending_ = false;
            interrupt(0xFFFA);
        } else if (!(p_ & FI) && irqLine()) {
            interrupt(0xFFFE);
        }
        // The budget is tested between instructions, so the final count can pass maxCycles by the
        // length of the last instruction or interrupt entry.
        if (cycles_ >= opt_.maxCycles) {
            stopPc_ = pc_;
            stop(Exit::CycleLimit, "the cycle budget of " + std::to_string(opt_.maxCycles) +
                                       " cycles ran out at " + hex4(pc_));
            break;
        }
        step();
    }

    r.exit = exit_;
    r.message = message_;
    r.cycles = cycles_;
    r.pc = stopPc_;
    r.a = a_;
    r.x = x_;
    r.y = y_;
    r.sp = sp_;
    r.p = p_;
    r.ram = ram_;
    r.colorRam.assign(color_.begin(), color_.end());
    r.vic = vic_;
    // These four registers are kept outside vic_, so they must be filled in after the array is
    // copied or the copy would overwrite them.
    r.vic[0x19] = peekVic(0x19);
    r.vic[0x1A] = vicMask_;
    r.vic[0x1E] = collideSprite_;
    r.vic[0x1F] = collideBack_;
    r.sid = sid_;
    r.cia1 = cia1_.regs;
    r.cia2 = cia2_.regs;
    // The result holds the port's output latch here, because vicBank() and screenCodes() combine
    // it with the direction register themselves.
    r.cia2[0] = cia2_.pra;
    // The logs and the disk are moved out, not copied, so a Machine can deliver them once. run()
    // builds a new one for each program.
    r.sidLog = std::move(sidLog_);
    r.transcript = std::move(transcript_);
    r.disk = std::move(disk_);
    r.guardWrite = guardWrite_;
    if (guardWrite_) r.guardPc = stopPc_;
    r.watchHits = std::move(watchHits_);
    if (cart_.plugged) {
        r.cartridgeOn = cart_.enabled;
        r.cartridgeBank = cart_.bank;
    }
    return r;
}

}  // namespace detail

const char* exitName(Exit e) {
    switch (e) {
        case Exit::Returned:
            return "returned";
        case Exit::BasicReady:
            return "basic-ready";
        case Exit::Brk:
            return "brk";
        case Exit::IllegalOpcode:
            return "illegal-opcode";
        case Exit::CycleLimit:
            return "cycle-limit";
        case Exit::UnsupportedRom:
            return "unsupported-rom";
        case Exit::Reset:
            return "reset";
        case Exit::LoadError:
            return "load-error";
        case Exit::IdleLoop:
            return "idle-loop";
        case Exit::WriteGuard:
            return "write-guard";
    }
    return "unknown";
}

Result run(std::span<const uint8_t> prg, const Options& options, const Script& script) {
    detail::Machine m(options, script);
    return m.runPrg(prg);
}

std::vector<std::string> keyNames() {
    return detail::keyNamesList();
}

std::string screenCodeToText(uint8_t code, bool lowerCase) {
    // Bit 7 is dropped, so a reversed character reads like the plain one: $81 gives the same
    // letter as $01.
    code &= 0x7F;
    if (code == 0) return "@";
    if (code <= 26) return std::string(1, char((lowerCase ? 'a' : 'A') + code - 1));
    switch (code) {
        case 27:
            return "[";
        case 28:
            return "£";
        case 29:
            return "]";
        case 30:
            return "↑";
        case 31:
            return "←";
        case 96:
            return " ";
        default:
            break;
    }
    if (code < 64) return std::string(1, char(code));
    if (lowerCase && code >= 65 && code <= 90) return std::string(1, char('A' + code - 65));
    return "?";
}

std::vector<uint8_t> Result::screenCodes() const {
    if (ram.size() != 65536) return std::vector<uint8_t>(1000, 0x20);
    uint16_t bank = uint16_t((3 - ((cia2[0] | ~cia2[2]) & 3)) * 0x4000);
    uint16_t base = uint16_t(bank + (vic[0x18] >> 4) * 0x400);
    std::vector<uint8_t> codes(1000);
    for (int i = 0; i < 1000; ++i) codes[i] = ram[uint16_t(base + i)];
    return codes;
}

std::string Result::screenLine(int row) const {
    if (row < 0 || row > 24) return {};
    std::vector<uint8_t> codes = screenCodes();
    bool lower = vic[0x18] & 0x02;
    std::string line;
    // The pound sign and the arrows take more than one byte in UTF-8, so a line can be longer than
    // 40 bytes and a byte index is not always a column.
    for (int c = 0; c < 40; ++c) line += screenCodeToText(codes[row * 40 + c], lower);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Blank rows between texts stay as empty lines so that rows keep their numbers; only those after
// the last text are dropped.
std::string Result::screenText() const {
    std::string text;
    for (int row = 0; row < 25; ++row) {
        if (row) text += '\n';
        text += screenLine(row);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Register blocks repeat through their address ranges, so $D060 gives the same value as $D020.
// Addresses outside the listed ranges, $DE00 to $DFFF among them, come from RAM.
uint8_t Result::io(uint16_t addr) const {
    if (addr >= 0xD000 && addr < 0xD400) return vic[addr & 0x3F];
    if (addr >= 0xD400 && addr < 0xD800) return sid[addr & 0x1F];
    if (addr >= 0xD800 && addr < 0xDC00) return colorRam.empty() ? 0 : colorRam[addr & 0x3FF];
    if (addr >= 0xDC00 && addr < 0xDD00) return cia1[addr & 0x0F];
    if (addr >= 0xDD00 && addr < 0xDE00) return cia2[addr & 0x0F];
    return ram.empty() ? 0 : ram[addr];
}

}  // namespace c64sim
