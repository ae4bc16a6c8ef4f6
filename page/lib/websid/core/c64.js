// The C64 a tune runs on: 64 KiB of RAM with the processor port's banking
// of I/O and a small KERNAL of our own (the interrupt entry $FF48 and the
// exits $EA31/$EA81), the VIC's raster counter and raster interrupt, CIA 1's
// timers and interrupt, and the SID; a PAL machine, or an NTSC one for a
// tune that names only NTSC. A tune is loaded from its PSID or RSID bytes,
// its init routine called with the song number in A, and then either its
// play routine called every frame (or at CIA 1's rate) or its own interrupt
// left to drive it; an RSID's init runs on with the tune, as a program does.
// A PSID routine that never returns, a routine that runs wild into BRK or a
// jamming opcode, or one that keeps the processor busy stops at a cycle budget.
import { Cpu6502 } from './cpu6502.js';
import { SidChip, PAL_CLOCK } from './sid-chip.js';
import { parseSidHeader, songUsesCia } from './psid.js';

/** The two machines: processor clock, raster lines, cycles per line, and the KERNAL's 60 Hz timer value. */
export const VIDEO = Object.freeze({
  pal: Object.freeze({ clock: PAL_CLOCK, lines: 312, lineCycles: 63, kernalTimer: 0x4025 }),
  ntsc: Object.freeze({ clock: 1022727, lines: 263, lineCycles: 65, kernalTimer: 0x4295 }),
});
export const FRAME_CYCLES = VIDEO.pal.lines * VIDEO.pal.lineCycles;
/** The header's clock field (bits 2-3 of the flags) that names NTSC alone. */
const CLOCK_NTSC = 2;
/** PC value the processor rests at between calls: a return here ends init or play. */
export const IDLE = 0xff80;
const INIT_BUDGET = 4 * PAL_CLOCK;
const PLAY_BUDGET = 10 * FRAME_CYCLES;
/** An interrupt-driven tune may keep the processor busy this long at most. */
const BUSY_BUDGET = PAL_CLOCK / 2;

function kernalImage() {
  const rom = new Uint8Array(0x2000).fill(0x60); // every routine we do not have returns at once
  const put = (address, bytes) => rom.set(bytes, address - 0xe000);
  // interrupt entry: save A, X, Y and go through the vector at $0314 (BRK stops the processor before it gets here)
  put(0xff48, [0x48, 0x8a, 0x48, 0x98, 0x48, 0x6c, 0x14, 0x03]);
  put(0xea31, [0xad, 0x0d, 0xdc, 0x4c, 0x81, 0xea]); // acknowledge CIA 1, then the exit below
  put(0xea81, [0x68, 0xa8, 0x68, 0xaa, 0x68, 0x40]); // restore Y, X, A; RTI
  put(0xfe43, [0x40]); // NMI: return
  put(IDLE, [0x4c, IDLE & 0xff, IDLE >> 8]);
  put(0xfffa, [0x43, 0xfe, 0x00, 0xfc, 0x48, 0xff]);
  return rom;
}
const KERNAL = kernalImage();

// a PSID's init and play may lie under ROM or I/O: each call is made with the
// banks its address needs, as the tune format asks of a player
function psidPort(address) {
  if (address >= 0xa000 && address < 0xc000) return 0x36;
  if (address >= 0xd000 && address < 0xe000) return 0x34;
  if (address >= 0xe000) return 0x35;
  return 0x37;
}

class Cia {
  constructor() {
    this.latchA = 0xffff;
    this.latchB = 0xffff;
    this.timerA = 0xffff;
    this.timerB = 0xffff;
    this.cra = 0;
    this.crb = 0;
    this.icr = 0;
    this.mask = 0;
    this.regs = new Uint8Array(16);
  }

  get irq() { return (this.icr & this.mask & 0x1f) !== 0; }

  clock(cycles) {
    if (this.cra & 1) {
      this.timerA -= cycles;
      while (this.timerA < 0) {
        this.icr |= 1;
        this.timerA += this.latchA + 1;
        if (this.cra & 8) { this.cra &= ~1; this.timerA = this.latchA; break; }
      }
    }
    if ((this.crb & 1) && !(this.crb & 0x60)) {
      this.timerB -= cycles;
      while (this.timerB < 0) {
        this.icr |= 2;
        this.timerB += this.latchB + 1;
        if (this.crb & 8) { this.crb &= ~1; this.timerB = this.latchB; break; }
      }
    }
  }

  read(r) {
    switch (r) {
      case 0x0: case 0x1: return 0xff;
      case 0x4: return this.timerA & 0xff;
      case 0x5: return (this.timerA >> 8) & 0xff;
      case 0x6: return this.timerB & 0xff;
      case 0x7: return (this.timerB >> 8) & 0xff;
      case 0xd: {
        const v = this.icr | (this.irq ? 0x80 : 0);
        this.icr = 0;
        return v;
      }
      case 0xe: return this.cra;
      case 0xf: return this.crb;
      default: return this.regs[r];
    }
  }

  write(r, v) {
    this.regs[r] = v;
    switch (r) {
      case 0x4: this.latchA = (this.latchA & 0xff00) | v; break;
      case 0x5:
        this.latchA = (this.latchA & 0xff) | (v << 8);
        if (!(this.cra & 1)) this.timerA = this.latchA;
        break;
      case 0x6: this.latchB = (this.latchB & 0xff00) | v; break;
      case 0x7:
        this.latchB = (this.latchB & 0xff) | (v << 8);
        if (!(this.crb & 1)) this.timerB = this.latchB;
        break;
      case 0xd:
        if (v & 0x80) this.mask |= v & 0x1f;
        else this.mask &= ~(v & 0x1f);
        break;
      case 0xe:
        if (v & 0x10) this.timerA = this.latchA;
        this.cra = v & ~0x10;
        break;
      case 0xf:
        if (v & 0x10) this.timerB = this.latchB;
        this.crb = v & ~0x10;
        break;
      default: break;
    }
  }
}

export class C64 {
  constructor({ sampleRate = 48000, traceSID = false } = {}) {
    this.ram = new Uint8Array(0x10000);
    this.color = new Uint8Array(0x400);
    this.port = 0x37;
    this.ddr = 0x2f;
    this.vic = new Uint8Array(0x40);
    this.rasterCompare = 0;
    this.vicIrq = 0;
    this.vicMask = 0;
    this.frameCycle = 0;
    this.cia1 = new Cia();
    this.cia2 = new Cia();
    this.sid = new SidChip(sampleRate);
    this.cpu = new Cpu6502(this);
    this.cycles = 0;
    this.trace = traceSID ? [] : null;
    this.video = VIDEO.pal;
    this.frameLength = FRAME_CYCLES;
    this.tune = null;
    this.error = null;
    this.busy = 0;
    /** The cycle the output has asked the machine to reach. */
    this.due = 0;
    /** Cycles spent in the play call under way, or null between calls. */
    this.inPlay = null;
  }

  ioVisible() { return (this.port & 3) !== 0 && (this.port & 4) !== 0; }

  read(a) {
    if (a < 2) return a === 0 ? this.ddr : this.port;
    if (a >= 0xd000 && a < 0xe000 && this.ioVisible()) return this.readIo(a);
    if (a >= 0xe000 && (this.port & 2)) return KERNAL[a - 0xe000];
    return this.ram[a];
  }

  write(a, v) {
    if (a < 2) {
      if (a === 0) this.ddr = v;
      else this.port = v;
      this.ram[a] = v;
      return;
    }
    if (a >= 0xd000 && a < 0xe000 && this.ioVisible()) {
      this.writeIo(a, v);
      return;
    }
    this.ram[a] = v;
  }

  get rasterLine() { return Math.floor(this.frameCycle / this.video.lineCycles); }

  readIo(a) {
    if (a < 0xd400) {
      const r = a & 0x3f;
      if (r === 0x11) return (this.vic[0x11] & 0x7f) | ((this.rasterLine & 0x100) >> 1);
      if (r === 0x12) return this.rasterLine & 0xff;
      if (r === 0x19) return this.vicIrq | 0x70 | (this.vicIrq & this.vicMask ? 0x80 : 0);
      if (r === 0x1a) return this.vicMask | 0xf0;
      return this.vic[r];
    }
    if (a < 0xd800) return this.sid.read(a & 0x1f);
    if (a < 0xdc00) return this.color[a & 0x3ff] | 0xf0;
    if (a < 0xdd00) return this.cia1.read(a & 0x0f);
    if (a < 0xde00) return (a & 0x0f) === 0x0d ? 0 : this.cia2.read(a & 0x0f);
    return 0;
  }

  writeIo(a, v) {
    if (a < 0xd400) {
      const r = a & 0x3f;
      this.vic[r] = v;
      if (r === 0x11) this.rasterCompare = (this.rasterCompare & 0xff) | ((v & 0x80) << 1);
      else if (r === 0x12) this.rasterCompare = (this.rasterCompare & 0x100) | v;
      else if (r === 0x19) this.vicIrq &= ~v & 0x0f;
      else if (r === 0x1a) this.vicMask = v & 0x0f;
      return;
    }
    if (a < 0xd800) {
      const reg = a & 0x1f;
      this.sid.write(reg, v);
      if (this.trace) this.trace.push([this.cycles, reg, v]);
      return;
    }
    if (a < 0xdc00) { this.color[a & 0x3ff] = v & 0x0f; return; }
    if (a < 0xdd00) { this.cia1.write(a & 0x0f, v); return; }
    if (a < 0xde00) this.cia2.write(a & 0x0f, v);
  }

  /** Moves the chips on by `cycles`. */
  advance(cycles) {
    this.cycles += cycles;
    this.sid.clock(cycles);
    this.cia1.clock(cycles);
    const before = this.frameCycle;
    let after = before + cycles;
    // every raster line started in this stretch is compared with the interrupt line
    const { lineCycles, lines } = this.video;
    const firstLine = Math.floor(before / lineCycles) + 1;
    const lastLine = Math.floor(after / lineCycles);
    for (let line = firstLine; line <= lastLine; line++) {
      if (line % lines === this.rasterCompare) this.vicIrq |= 1;
    }
    if (after >= this.frameLength) after -= this.frameLength;
    this.frameCycle = after;
  }

  get irqLine() { return (this.vicIrq & this.vicMask) !== 0 || this.cia1.irq; }

  /** One instruction, or an idle stretch; answers the cycles used. */
  stepOnce(maxIdle) {
    const cpu = this.cpu;
    if (this.irqLine && !(cpu.p & 0x04)) {
      const c = cpu.irq();
      this.advance(c);
      return c;
    }
    if (cpu.pc === IDLE) {
      const c = Math.max(1, Math.min(maxIdle, this.video.lineCycles));
      this.advance(c);
      return c;
    }
    const c = cpu.step();
    if (c === 0) return 0;
    this.advance(c);
    return c;
  }

  /** Runs until the processor rests at IDLE; false when it stopped or the budget ran out. */
  runCall(budget) {
    let used = 0;
    while (this.cpu.pc !== IDLE) {
      const c = this.stepOnce(this.video.lineCycles);
      if (c === 0) return false;
      used += c;
      if (used > budget) return false;
    }
    return true;
  }

  /** Loads a tune; {ok: true, tune} or {ok: false, error}. */
  load(bytes, { track = -1 } = {}) {
    const parsed = parseSidHeader(bytes);
    if (!parsed.ok) return parsed;
    const tune = parsed.tune;
    this.tune = tune;
    this.video = tune.clock === CLOCK_NTSC ? VIDEO.ntsc : VIDEO.pal;
    this.frameLength = this.video.lines * this.video.lineCycles;
    const kernalTimer = this.video.kernalTimer;
    this.song = track >= 1 && track <= tune.songs ? track : tune.startSong;
    this.ram.set(tune.data, tune.load);
    this.ram[0x0314] = 0x31; this.ram[0x0315] = 0xea;
    this.ram[0x0316] = 0x66; this.ram[0x0317] = 0xfe;
    this.ram[0x0318] = 0x43; this.ram[0x0319] = 0xfe;
    // the system's 60 Hz timer interrupt runs as on a C64 at the BASIC prompt
    this.cia1.write(0x4, kernalTimer & 0xff);
    this.cia1.write(0x5, kernalTimer >> 8);
    this.cia1.write(0xe, 0x11);
    this.cia1.write(0xd, 0x81);
    const init = tune.init;
    if (!tune.rsid) this.port = psidPort(init);
    const cpu = this.cpu;
    cpu.sp = 0xff;
    cpu.a = (this.song - 1) & 0xff;
    cpu.x = 0;
    cpu.y = 0;
    cpu.p = 0x24;
    if (tune.rsid) cpu.p = 0x20;
    cpu.callAt(init, IDLE);
    this.useCia = songUsesCia(tune, this.song);
    // an RSID's init is a C64 program: it may stay in a loop of its own, so it
    // runs as the tune plays, from its first cycle
    if (!tune.rsid) {
      const returned = this.runCall(INIT_BUDGET);
      if (cpu.fault) return { ok: false, error: `init stopped: ${cpu.fault}` };
      if (!returned) return { ok: false, error: 'init did not return' };
    }
    this.nextPlay = this.cycles + this.playPeriod();
    if (!tune.rsid && tune.play !== 0 && !this.callPlay()) return { ok: false, error: this.error };
    this.due = this.cycles;
    return { ok: true, tune };
  }

  playPeriod() {
    if (!this.useCia) return this.frameLength;
    return (this.cia1.latchA || this.video.kernalTimer) + 1;
  }

  /** Starts a call of play; the processor then runs it as the clock goes on, as a C64 does. */
  enterPlay() {
    const cpu = this.cpu;
    if (!this.tune.rsid) this.port = psidPort(this.tune.play);
    cpu.p |= 0x04;
    cpu.callAt(this.tune.play, IDLE);
    this.inPlay = 0;
  }

  /** The first call of play, at load: run to its end. */
  callPlay() {
    this.enterPlay();
    this.inPlay = null;
    if (this.runCall(PLAY_BUDGET)) return true;
    this.error = this.cpu.fault ? `play stopped: ${this.cpu.fault}` : 'play did not return';
    return false;
  }

  /** Runs the machine `cycles` further; false (with `error`) once the tune has stopped. */
  run(cycles) {
    if (this.error) return false;
    // the machine keeps pace with the clock asked for in all: an instruction
    // that ends past one stretch is taken off the next, so that neither the
    // pitch nor the tempo of a busy tune runs ahead of the output
    this.due += cycles;
    const end = this.due;
    const cpu = this.cpu;
    while (this.cycles < end) {
      if (this.tune.play !== 0 && cpu.pc === IDLE && this.cycles >= this.nextPlay) {
        this.nextPlay += this.playPeriod();
        this.enterPlay();
        continue;
      }
      let room = end - this.cycles;
      if (this.tune.play !== 0) room = Math.min(room, Math.max(1, this.nextPlay - this.cycles));
      const c = this.stepOnce(room);
      if (c === 0) {
        this.error = `${this.inPlay === null ? 'stopped' : 'play stopped'}: ${cpu.fault}`;
        return false;
      }
      if (this.inPlay !== null) {
        if (cpu.pc === IDLE) {
          this.inPlay = null;
        } else if ((this.inPlay += c) > PLAY_BUDGET) {
          this.error = 'play did not return';
          return false;
        }
      }
      if (cpu.pc === IDLE || this.tune.rsid) {
        this.busy = 0;
      } else if ((this.busy += c) > BUSY_BUDGET) {
        this.error = 'the tune keeps the processor busy';
        return false;
      }
    }
    return true;
  }

  /** Fills `out` with samples at the chip's sample rate; silence once the tune has stopped. */
  render(out) {
    const perSample = this.video.clock / this.sid.sampleRate;
    for (let i = 0; i < out.length; i++) {
      this.carry = (this.carry ?? 0) + perSample;
      const whole = Math.floor(this.carry);
      this.carry -= whole;
      if (!this.run(whole)) {
        out.fill(0, i);
        return false;
      }
      out[i] = this.sid.takeSample();
    }
    return true;
  }
}

/** Loads a tune into a fresh machine after a trial run of `trialCycles` on another one. */
export function loadTune(bytes, { sampleRate = 48000, track = -1, traceSID = false, trialCycles = PAL_CLOCK } = {}) {
  const trial = new C64({ sampleRate });
  const tried = trial.load(bytes, { track });
  if (!tried.ok) return tried;
  if (!trial.run(trialCycles)) return { ok: false, error: trial.error };
  const machine = new C64({ sampleRate, traceSID });
  const loaded = machine.load(bytes, { track });
  return loaded.ok ? { ok: true, machine, tune: loaded.tune } : loaded;
}
