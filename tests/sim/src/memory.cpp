// Banking, the I/O chips and the script's timed events.
#include <algorithm>

#include "machine_impl.h"

namespace c64sim::detail {

// Each bit of $01 comes from portData_ where the direction register makes it an output, and from
// the pull-ups where it is an input. With the initial values 0x2F and 0x37, the outputs give 0x27
// and the input bit 4 adds 0x10, so a program reads 0x37.
uint8_t Machine::readPort(uint16_t a) {
    if (a == 0) return portDdr_;
    // Inputs: bits 0-2 are pulled up, bit 4 reads 1 (no cassette button pressed).
    return (portData_ & portDdr_) | (0x17 & ~portDdr_);
}

void Machine::writePort(uint16_t a, uint8_t v) {
    if (a == 0)
        portDdr_ = v;
    else
        portData_ = v;
    // The banking bits depend on both registers, since turning a bit into an input makes it read
    // 1, so a write to either one has to rebuild the page map.
    remap();
}

// Rebuilds area_, which read() and write() consult on each access, so a change to the port or to
// cart_.enabled takes effect only after this runs. The map starts as plain RAM and later steps
// overwrite earlier ones. Bits 7 give BASIC, KERNAL and I/O; bits 5 keep the I/O but put RAM at
// $A000 and $E000.
void Machine::remap() {
    uint8_t bits = readPort(1) & 7;
    bool loram = bits & 1, hiram = bits & 2, charen = bits & 4;
    for (int p = 0; p < 256; ++p) area_[p] = Area::Ram;
    area_[0] = Area::ZeroPage;
    if (loram && hiram)
        for (int p = 0xA0; p < 0xC0; ++p) area_[p] = Area::Basic;
    if (hiram)
        for (int p = 0xE0; p < 0x100; ++p) area_[p] = Area::Kernal;
    // With both bits clear, $D000-$DFFF stays RAM whatever charen says.
    if (loram || hiram)
        for (int p = 0xD0; p < 0xE0; ++p) area_[p] = charen ? Area::Io : Area::CharRom;
    // 8 KiB cartridge (EXROM low, GAME high): ROML where BASIC's neighbour RAM was
    if (cart_.enabled && loram && hiram)
        for (int p = 0x80; p < 0xA0; ++p) area_[p] = Area::CartLow;
}

uint16_t Machine::vicBank() const {
    // Port bits set as inputs count as 1, and the bank number is inverted: bits 3 select $0000,
    // bits 2 select $4000, bits 0 select $C000.
    uint8_t bits = (cia2_.pra | ~cia2_.ddra) & 3;
    return uint16_t((3 - bits) * 0x4000);
}

uint8_t Machine::readIo(uint16_t a) {
    // Only the page's low nibble picks the chip, and the masks below fold the rest of the address.
    // The VIC registers therefore repeat every 64 bytes, the SID's every 32 and each CIA's every
    // 16.
    switch ((a >> 8) & 0x0F) {
        case 0x0:
        case 0x1:
        case 0x2:
        case 0x3:
            return readVic(a & 0x3F);
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7:
            return readSid(a & 0x1F);
        case 0x8:
        case 0x9:
        case 0xA:
        case 0xB:
            // Colour RAM is four bits wide; the upper bits are whatever is on the bus.
            return color_[a & 0x3FF] | 0xF0;
        case 0xC:
            return readCia(cia1_, 1, a & 0x0F);
        case 0xD:
            return readCia(cia2_, 2, a & 0x0F);
        case 0xF:
            // An empty reuMem_ means that no REU is attached, and its register page then reads
            // 0xFF and ignores writes.
            if (!reuMem_.empty()) return readReu(a & 0x1F);
            return 0xFF;
        default:
            return 0xFF;
    }
}

void Machine::writeIo(uint16_t a, uint8_t v) {
    switch ((a >> 8) & 0x0F) {
        case 0x0:
        case 0x1:
        case 0x2:
        case 0x3:
            writeVic(a & 0x3F, v);
            break;
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7:
            sid_[a & 0x1F] = v;
            // Each write is logged with its cycle, even when the value is unchanged, and under the
            // folded register number, so a write through a mirror looks the same as a direct one.
            sidLog_.push_back({cycles_, uint8_t(a & 0x1F), v});
            break;
        case 0x8:
        case 0x9:
        case 0xA:
        case 0xB:
            color_[a & 0x3FF] = v & 0x0F;
            break;
        case 0xC:
            writeCia(cia1_, 1, a & 0x0F, v);
            break;
        case 0xD:
            writeCia(cia2_, 2, a & 0x0F, v);
            break;
        case 0xE:
            if (cart_.plugged) writeCartridge(v);
            break;
        case 0xF:
            if (!reuMem_.empty()) writeReu(a & 0x1F, v);
            break;
        default:
            break;
    }
}

// ---- VIC-II ----

uint8_t Machine::peekVic(uint8_t r) const {
    int line = rasterLine();
    switch (r) {
        case 0x11:
            return uint8_t((vic_[0x11] & 0x7F) | ((line & 0x100) ? 0x80 : 0));
        case 0x12:
            return uint8_t(line);
        case 0x16:
            return vic_[r] | 0xC0;
        case 0x18:
            return vic_[r] | 0x01;
        case 0x19:
            // Bit 7 is computed from flags and mask at read time, so it drops by itself once the
            // enabled flags are acknowledged.
            return vicFlags_ | 0x70 | ((vicFlags_ & vicMask_) ? 0x80 : 0);
        case 0x1A:
            return vicMask_ | 0xF0;
        case 0x1E:
            return collideSprite_;
        case 0x1F:
            return collideBack_;
        default:
            if (r >= 0x2F) return 0xFF;
            if (r >= 0x20) return vic_[r] | 0xF0;
            return vic_[r];
    }
}

uint8_t Machine::readVic(uint8_t r) {
    uint8_t v = peekVic(r);
    // The collision registers clear on reading, after v has been taken, so a program sees each
    // recorded collision once.
    if (r == 0x1E) collideSprite_ = 0;
    if (r == 0x1F) collideBack_ = 0;
    return v;
}

void Machine::writeVic(uint8_t r, uint8_t v) {
    switch (r) {
        case 0x11:
        case 0x12: {
            vic_[r] = v;
            // The compare value has nine bits, the top one in bit 7 of $D011: 0x9B there and 0x2C
            // in $D012 make 300. Writing the two registers one after the other passes through an
            // intermediate value, which can itself match the current line.
            rasterCompare_ = uint16_t(vic_[0x12] | ((vic_[0x11] & 0x80) << 1));
            // A compare value set to the current line matches at once.
            if (rasterCompare_ == rasterLine()) vicFlags_ |= 1;
            break;
        }
        case 0x19:
            // Writing a 1 acknowledges that flag and a 0 leaves it alone: flags 5 with v = 1 leave
            // 4.
            vicFlags_ &= ~v & 0x0F;
            break;
        case 0x1A:
            vicMask_ = v & 0x0F;
            vic_[r] = v;
            break;
        case 0x1E:
        case 0x1F:
            break;
        default:
            vic_[r] = v;
    }
}

// ---- CIA ----

uint16_t Machine::timerValue(const Timer& t) const {
    if (!t.running) return t.counter;
    // A running timer isn't counted down; its value follows from the underflow cycle. It reads 0
    // one cycle before underflowAt. Call updateTimers first, because once cycles_ reaches
    // underflowAt the subtraction wraps to 0xFFFF.
    return uint16_t(t.underflowAt - 1 - cycles_);
}

// Brings both timers up to cycles_, however many cycles have passed since the last call. Several
// underflows of one timer in that time leave a single flag.
void Machine::updateTimers(Cia& c, int n) {
    Timer* timers[2] = {&c.ta, &c.tb};
    for (int i = 0; i < 2; ++i) {
        Timer& t = *timers[i];
        if (!t.running || cycles_ < t.underflowAt) continue;
        c.flags |= uint8_t(1 << i);
        if (t.oneShot) {
            t.running = false;
            t.counter = t.latch;
            // The start bit in the stored control register is cleared too, so a program reading it
            // back sees that the one-shot timer has stopped.
            c.regs[0x0E + i] &= ~1;
        } else {
            // The next underflow must end up after cycles_. With latch 99, an underflow due at
            // 1000 and cycles_ at 1250, the period is 100, two more were missed, and underflowAt
            // becomes 1300.
            uint64_t period = uint64_t(t.latch) + 1;
            uint64_t missed = (cycles_ - t.underflowAt) / period;
            t.underflowAt += (missed + 1) * period;
        }
    }
    updateCiaLine(c, n);
}

void Machine::updateCiaLine(Cia& c, int n) {
    bool active = (c.flags & c.mask & 0x1F) != 0;
    // CIA 2 raises an NMI only when its line goes from inactive to active, so a second flag gives
    // no new NMI while the first is pending. CIA 1 needs no edge: irqLine() looks at its flags
    // directly.
    if (n == 2 && active && !c.lineActive) nmiPending_ = true;
    c.lineActive = active;
}

uint8_t Machine::readCia(Cia& c, int n, uint8_t r) {
    // Timer values and flags are only valid after this catch-up, so it comes before the register
    // is looked at.
    updateTimers(c, n);
    switch (r) {
        case 0x0: {
            uint8_t v = (c.pra & c.ddra) | ~c.ddra;
            if (n == 1) v &= ~joy2_;
            return v;
        }
        case 0x1: {
            uint8_t v = (c.prb & c.ddrb) | ~c.ddrb;
            if (n == 1) {
                // Keys pull row bits low in every column whose port A bit is 0. With port A at
                // 0xFE only column 0 is scanned, and matrix_[0] = 0x02 makes this register read
                // 0xFD. Joystick 1 shares the rows and shows up whichever column is selected.
                uint8_t cols = (c.pra & c.ddra) | ~c.ddra;
                for (int col = 0; col < 8; ++col)
                    if (!(cols & (1 << col))) v &= ~matrix_[col];
                v &= ~joy1_;
            }
            return v;
        }
        case 0x2:
            return c.ddra;
        case 0x3:
            return c.ddrb;
        case 0x4:
            return uint8_t(timerValue(c.ta));
        case 0x5:
            return uint8_t(timerValue(c.ta) >> 8);
        case 0x6:
            return uint8_t(timerValue(c.tb));
        case 0x7:
            return uint8_t(timerValue(c.tb) >> 8);
        case 0xD: {
            // Reading returns the flags and clears them all. The line update that follows records
            // the line as inactive, which lets the next enabled flag trigger an NMI again.
            uint8_t v = c.flags | ((c.flags & c.mask & 0x1F) ? 0x80 : 0);
            c.flags = 0;
            updateCiaLine(c, n);
            return v;
        }
        case 0xE:
            return c.regs[0xE] & ~0x10;
        case 0xF:
            return c.regs[0xF] & ~0x10;
        default:
            return c.regs[r];  // time of day and serial port are not emulated
    }
}

void Machine::writeCia(Cia& c, int n, uint8_t r, uint8_t v) {
    // Elapsed cycles are settled under the old latch and mode before this write changes them.
    updateTimers(c, n);
    Timer& t = (r == 0x6 || r == 0x7 || r == 0xF) ? c.tb : c.ta;
    switch (r) {
        case 0x0:
            c.pra = v;
            break;
        case 0x1:
            c.prb = v;
            break;
        case 0x2:
            c.ddra = v;
            break;
        case 0x3:
            c.ddrb = v;
            break;
        case 0x4:
        case 0x6:
            t.latch = uint16_t((t.latch & 0xFF00) | v);
            break;
        case 0x5:
        case 0x7:
            t.latch = uint16_t((t.latch & 0x00FF) | (v << 8));
            // Writing the high byte loads a stopped timer, so low then high is the order that
            // works: 0x34, then 0x12, starts from 0x1234. A running timer takes the new latch at
            // its next underflow.
            if (!t.running) t.counter = t.latch;
            break;
        case 0xD:
            if (v & 0x80)
                c.mask |= v & 0x1F;
            else
                c.mask &= ~(v & 0x1F);
            // Enabling a source whose flag is already set can make the line active here, without
            // waiting for another underflow.
            updateCiaLine(c, n);
            break;
        case 0xE:
        case 0xF: {
            // The value is taken before running changes, since timerValue depends on it. Writing
            // the register again without bit 4 keeps the count: now + 1 added to cycles_ gives the
            // same underflowAt.
            uint16_t now = timerValue(t);
            if (v & 0x10) now = t.latch;
            t.oneShot = v & 0x08;
            bool run = v & 0x01;
            if (run) {
                t.running = true;
                t.underflowAt = cycles_ + now + 1;
            } else {
                t.running = false;
                t.counter = now;
            }
            break;
        }
        default:
            break;
    }
    c.regs[r] = v;
    // The write may have started a timer that underflows before the scheduled nextEvent_.
    scheduleNext();
}

// ---- SID ----

uint8_t Machine::readSid(uint8_t r) {
    switch (r) {
        case 0x19:
            return potX_;
        case 0x1A:
            return potY_;
        case 0x1B: {
            if (!script_.osc3.empty()) {
                // The scripted values repeat from the start once they run out.
                uint8_t v = script_.osc3[osc3Pos_ % script_.osc3.size()];
                ++osc3Pos_;
                return v;
            }
            // Galois LFSR: a fixed sequence, so runs repeat exactly.
            noise_ = uint8_t((noise_ >> 1) ^ ((noise_ & 1) ? 0xB8 : 0));
            // From the initial 0xA5 the first read gives 0x52 ^ 0xB8 = 0xEA. A state of zero would
            // stay zero, but no nonzero state leads there.
            return noise_;
        }
        default:
            return 0;
    }
}

// ---- REU (1700/1764/1750 family registers) ----

uint8_t Machine::readReu(uint8_t r) {
    switch (r) {
        case 0x00: {
            uint8_t v = reuStatus_ | (reuMem_.size() > 128 * 1024 ? 0x10 : 0);
            // Reading drops the interrupt, end and fault bits, which also releases the REU's part
            // of irqLine().
            reuStatus_ &= ~0xE0;
            return v;
        }
        case 0x01:
            return reuCommand_;
        case 0x02:
            return uint8_t(reuC64_);
        case 0x03:
            return uint8_t(reuC64_ >> 8);
        case 0x04:
            return uint8_t(reuAddr_);
        case 0x05:
            return uint8_t(reuAddr_ >> 8);
        case 0x06: {
            unsigned banks = unsigned(reuMem_.size() >> 16);
            // Bank bits beyond the memory size read as 1: with 8 banks, bank 3 reads 0xFB.
            return uint8_t(reuBank_ | (banks >= 256 ? 0 : ~(banks - 1)));
        }
        case 0x07:
            return uint8_t(reuLength_);
        case 0x08:
            return uint8_t(reuLength_ >> 8);
        case 0x09:
            return reuIrqMask_ | 0x1F;
        case 0x0A:
            return reuAddrCtrl_ | 0x3F;
        default:
            return 0xFF;
    }
}

void Machine::writeReu(uint8_t r, uint8_t v) {
    switch (r) {
        case 0x01:
            reuCommand_ = v;
            if (v & 0x80) {
                if (v & 0x10)
                    reuExecute();
                else
                    reuArmed_ = true;  // starts on the next write to $FF00
            }
            break;
        case 0x02:
            reuC64_ = uint16_t((reuC64_ & 0xFF00) | v);
            break;
        case 0x03:
            reuC64_ = uint16_t((reuC64_ & 0x00FF) | (v << 8));
            break;
        case 0x04:
            reuAddr_ = uint16_t((reuAddr_ & 0xFF00) | v);
            break;
        case 0x05:
            reuAddr_ = uint16_t((reuAddr_ & 0x00FF) | (v << 8));
            break;
        case 0x06:
            // The mask relies on a power-of-two number of banks; with 8 of them, 0x0B selects bank
            // 3.
            reuBank_ = uint8_t(v & ((reuMem_.size() >> 16) - 1));
            break;
        case 0x07:
            reuLength_ = uint16_t((reuLength_ & 0xFF00) | v);
            break;
        case 0x08:
            reuLength_ = uint16_t((reuLength_ & 0x00FF) | (v << 8));
            break;
        case 0x09:
            reuIrqMask_ = v & 0xE0;
            break;
        case 0x0A:
            reuAddrCtrl_ = v & 0xC0;
            break;
        default:
            break;
    }
}

void Machine::reuExecute() {
    // Disarming comes first because the transfer itself may write to $FF00, and write() would then
    // start it again from inside the loop.
    reuArmed_ = false;
    const uint16_t c64Start = reuC64_, addrStart = reuAddr_, lenStart = reuLength_;
    const uint8_t bankStart = reuBank_;
    const size_t size = reuMem_.size();
    // A length of 0 means the full 65536 bytes.
    uint32_t count = reuLength_ ? reuLength_ : 0x10000;
    uint32_t reu = (uint32_t(reuBank_) << 16 | reuAddr_) % size;
    uint16_t c64 = reuC64_;
    const int type = reuCommand_ & 3;
    bool fault = false;
    uint32_t done = 0;
    while (done < count) {
        // Bytes on the computer's side pass through read() and write(), so banking, device side
        // effects and the write guard apply to a transfer as they do to the CPU.
        uint8_t m = read(c64);
        switch (type) {
            case 0:
                reuMem_[reu] = m;
                break;
            case 1:
                write(c64, reuMem_[reu]);
                break;
            case 2:
                write(c64, reuMem_[reu]);
                reuMem_[reu] = m;
                break;
            case 3:
                fault = m != reuMem_[reu];
                break;
        }
        ++done;
        if (!(reuAddrCtrl_ & 0x80)) ++c64;
        if (!(reuAddrCtrl_ & 0x40)) reu = uint32_t((reu + 1) % size);
        // The test comes after the counters move, so a mismatch leaves both addresses one past the
        // differing byte.
        if (fault) break;
    }
    // The CPU is halted one cycle per byte (two when swapping).
    cycles_ += done * (type == 2 ? 2 : 1);
    reuStatus_ |= 0x40;
    if (fault) reuStatus_ |= 0x20;
    if ((reuIrqMask_ & 0x80) && (reuIrqMask_ & (fault ? 0x20 : 0x40))) reuStatus_ |= 0x80;
    reuCommand_ = uint8_t((reuCommand_ & ~0x80) | 0x10);
    if (reuCommand_ & 0x20) {  // autoload: the registers return to their start values
        reuC64_ = c64Start;
        reuAddr_ = addrStart;
        reuBank_ = bankStart;
        reuLength_ = lenStart;
    } else {
        reuC64_ = c64;
        reuAddr_ = uint16_t(reu);
        reuBank_ = uint8_t(reu >> 16);
        // A complete transfer leaves 1, not 0. If a verify of 10 bytes fails on the third, 7
        // remain; if it fails on the last, the result is again 1.
        reuLength_ = uint16_t(count - done + (done == count ? 1 : 0));
    }
}

// ---- time ----

void Machine::events() {
    while (nextLine_ <= cycles_) {
        if (int((nextLine_ / 63) % 312) == rasterCompare_) vicFlags_ |= 1;
        nextLine_ += 63;
    }
    updateTimers(cia1_, 1);
    updateTimers(cia2_, 2);
    while (nextPendingEvent_ < pending_.size() && pending_[nextPendingEvent_].cycle <= cycles_) {
        const Event& e = pending_[nextPendingEvent_++];
        switch (e.kind) {
            case Event::Kind::TypeKeys:
                for (char ch : e.text) keyQueue_.push_back(uint8_t(ch));
                break;
            case Event::Kind::KeyDown:
            case Event::Kind::KeyUp: {
                int col = 0, row = 0;
                if (!keyPosition(e.text, col, row)) break;  // checked when the script starts
                if (e.kind == Event::Kind::KeyDown)
                    matrix_[col] |= uint8_t(1 << row);
                else
                    matrix_[col] &= ~uint8_t(1 << row);
                break;
            }
            // A port other than 1 goes to joystick 2. Set bits mean pressed here; readCia turns
            // them into low port bits.
            case Event::Kind::Joystick:
                (e.port == 1 ? joy1_ : joy2_) = e.value & 0x1F;
                break;
            case Event::Kind::SpriteSprite:
                if (e.value) {
                    // Collisions add up until the program reads the register, while an event with
                    // value 0 raises no flag.
                    collideSprite_ |= e.value;
                    vicFlags_ |= 4;
                }
                break;
            case Event::Kind::SpriteBackground:
                if (e.value) {
                    collideBack_ |= e.value;
                    vicFlags_ |= 2;
                }
                break;
            case Event::Kind::Pot:
                potX_ = e.value;
                potY_ = e.value2;
                break;
        }
    }
    // Everything due has been consumed by now, so the new nextEvent_ lies after cycles_.
    scheduleNext();
}

void Machine::scheduleNext() {
    // The next raster line is the upper limit, so there is a finite next event even with all
    // timers stopped and the script used up.
    uint64_t next = nextLine_;
    for (const Cia* c : {&cia1_, &cia2_})
        for (const Timer* t : {&c->ta, &c->tb})
            if (t->running) next = std::min(next, t->underflowAt);
    if (nextPendingEvent_ < pending_.size())
        next = std::min(next, pending_[nextPendingEvent_].cycle);
    nextEvent_ = next;
}

}  // namespace c64sim::detail
