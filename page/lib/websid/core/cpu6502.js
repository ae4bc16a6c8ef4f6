// An NMOS 6502: every documented instruction with decimal mode and the cycle
// counts of the real chip (page crossings and taken branches included), and
// the undocumented instructions tunes use. BRK and the jamming opcodes stop
// the processor with a reason instead of running on.

// opcode table: "mnemonic mode cycles", a "*" after the cycles adds one on a page crossing
const TABLE = `
BRK imp 7|ORA izx 6|JAM imp 2|SLO izx 8|NOP zp 3|ORA zp 3|ASL zp 5|SLO zp 5|PHP imp 3|ORA imm 2|ASL acc 2|ANC imm 2|NOP abs 4|ORA abs 4|ASL abs 6|SLO abs 6
BPL rel 2|ORA izy 5*|JAM imp 2|SLO izy 8|NOP zpx 4|ORA zpx 4|ASL zpx 6|SLO zpx 6|CLC imp 2|ORA aby 4*|NOP imp 2|SLO aby 7|NOP abx 4*|ORA abx 4*|ASL abx 7|SLO abx 7
JSR abs 6|AND izx 6|JAM imp 2|RLA izx 8|BIT zp 3|AND zp 3|ROL zp 5|RLA zp 5|PLP imp 4|AND imm 2|ROL acc 2|ANC imm 2|BIT abs 4|AND abs 4|ROL abs 6|RLA abs 6
BMI rel 2|AND izy 5*|JAM imp 2|RLA izy 8|NOP zpx 4|AND zpx 4|ROL zpx 6|RLA zpx 6|SEC imp 2|AND aby 4*|NOP imp 2|RLA aby 7|NOP abx 4*|AND abx 4*|ROL abx 7|RLA abx 7
RTI imp 6|EOR izx 6|JAM imp 2|SRE izx 8|NOP zp 3|EOR zp 3|LSR zp 5|SRE zp 5|PHA imp 3|EOR imm 2|LSR acc 2|ALR imm 2|JMP abs 3|EOR abs 4|LSR abs 6|SRE abs 6
BVC rel 2|EOR izy 5*|JAM imp 2|SRE izy 8|NOP zpx 4|EOR zpx 4|LSR zpx 6|SRE zpx 6|CLI imp 2|EOR aby 4*|NOP imp 2|SRE aby 7|NOP abx 4*|EOR abx 4*|LSR abx 7|SRE abx 7
RTS imp 6|ADC izx 6|JAM imp 2|RRA izx 8|NOP zp 3|ADC zp 3|ROR zp 5|RRA zp 5|PLA imp 4|ADC imm 2|ROR acc 2|ARR imm 2|JMP ind 5|ADC abs 4|ROR abs 6|RRA abs 6
BVS rel 2|ADC izy 5*|JAM imp 2|RRA izy 8|NOP zpx 4|ADC zpx 4|ROR zpx 6|RRA zpx 6|SEI imp 2|ADC aby 4*|NOP imp 2|RRA aby 7|NOP abx 4*|ADC abx 4*|ROR abx 7|RRA abx 7
NOP imm 2|STA izx 6|NOP imm 2|SAX izx 6|STY zp 3|STA zp 3|STX zp 3|SAX zp 3|DEY imp 2|NOP imm 2|TXA imp 2|XAA imm 2|STY abs 4|STA abs 4|STX abs 4|SAX abs 4
BCC rel 2|STA izy 6|JAM imp 2|AHX izy 6|STY zpx 4|STA zpx 4|STX zpy 4|SAX zpy 4|TYA imp 2|STA aby 5|TXS imp 2|TAS aby 5|SHY abx 5|STA abx 5|SHX aby 5|AHX aby 5
LDY imm 2|LDA izx 6|LDX imm 2|LAX izx 6|LDY zp 3|LDA zp 3|LDX zp 3|LAX zp 3|TAY imp 2|LDA imm 2|TAX imp 2|LXA imm 2|LDY abs 4|LDA abs 4|LDX abs 4|LAX abs 4
BCS rel 2|LDA izy 5*|JAM imp 2|LAX izy 5*|LDY zpx 4|LDA zpx 4|LDX zpy 4|LAX zpy 4|CLV imp 2|LDA aby 4*|TSX imp 2|LAS aby 4*|LDY abx 4*|LDA abx 4*|LDX aby 4*|LAX aby 4*
CPY imm 2|CMP izx 6|NOP imm 2|DCP izx 8|CPY zp 3|CMP zp 3|DEC zp 5|DCP zp 5|INY imp 2|CMP imm 2|DEX imp 2|AXS imm 2|CPY abs 4|CMP abs 4|DEC abs 6|DCP abs 6
BNE rel 2|CMP izy 5*|JAM imp 2|DCP izy 8|NOP zpx 4|CMP zpx 4|DEC zpx 6|DCP zpx 6|CLD imp 2|CMP aby 4*|NOP imp 2|DCP aby 7|NOP abx 4*|CMP abx 4*|DEC abx 7|DCP abx 7
CPX imm 2|SBC izx 6|NOP imm 2|ISC izx 8|CPX zp 3|SBC zp 3|INC zp 5|ISC zp 5|INX imp 2|SBC imm 2|NOP imp 2|SBC imm 2|CPX abs 4|SBC abs 4|INC abs 6|ISC abs 6
BEQ rel 2|SBC izy 5*|JAM imp 2|ISC izy 8|NOP zpx 4|SBC zpx 4|INC zpx 6|ISC zpx 6|SED imp 2|SBC aby 4*|NOP imp 2|ISC aby 7|NOP abx 4*|SBC abx 4*|INC abx 7|ISC abx 7`;

const OPS = TABLE.trim().split(/[|\n]/).map((entry) => {
  const [name, mode, cycles] = entry.trim().split(' ');
  return { name, mode, cycles: parseInt(cycles, 10), cross: cycles.endsWith('*') };
});

export const OPCODES = Object.freeze(OPS.map((o) => Object.freeze(o)));

const C = 0x01;
const Z = 0x02;
const I = 0x04;
const D = 0x08;
const B = 0x10;
const U = 0x20;
const V = 0x40;
const N = 0x80;

export class Cpu6502 {
  /** `bus` has read(address) and write(address, value). */
  constructor(bus) {
    this.bus = bus;
    this.a = 0;
    this.x = 0;
    this.y = 0;
    this.sp = 0xff;
    this.p = U | I;
    this.pc = 0;
    /** Why the processor stopped (BRK or a jamming opcode), or null. */
    this.fault = null;
  }

  read(a) { return this.bus.read(a & 0xffff); }
  write(a, v) { this.bus.write(a & 0xffff, v & 0xff); }
  read16(a) { return this.read(a) | (this.read(a + 1) << 8); }
  push(v) { this.bus.write(0x100 | this.sp, v & 0xff); this.sp = (this.sp - 1) & 0xff; }
  pull() { this.sp = (this.sp + 1) & 0xff; return this.bus.read(0x100 | this.sp); }

  nz(v) {
    this.p = (this.p & ~(N | Z)) | (v & N) | (v === 0 ? Z : 0);
    return v;
  }

  setFlag(flag, on) { this.p = on ? this.p | flag : this.p & ~flag; }

  /** Calls `address` as a subroutine that returns to `returnTo`. */
  callAt(address, returnTo) {
    this.push((returnTo - 1) >> 8);
    this.push((returnTo - 1) & 0xff);
    this.pc = address & 0xffff;
  }

  /** Takes an interrupt request when interrupts are enabled; answers the cycles used. */
  irq() {
    if (this.p & I) return 0;
    this.push(this.pc >> 8);
    this.push(this.pc & 0xff);
    this.push((this.p | U) & ~B);
    this.p |= I;
    this.pc = this.read16(0xfffe);
    return 7;
  }

  adc(v) {
    const c = this.p & C;
    if (this.p & D) {
      let lo = (this.a & 0x0f) + (v & 0x0f) + c;
      if (lo > 9) lo += 6;
      let hi = (this.a >> 4) + (v >> 4) + (lo > 0x0f ? 1 : 0);
      const bin = (this.a + v + c) & 0xff;
      this.setFlag(Z, bin === 0);
      this.setFlag(N, hi & 0x08);
      this.setFlag(V, ~(this.a ^ v) & (this.a ^ (hi << 4)) & 0x80);
      if (hi > 9) hi += 6;
      this.setFlag(C, hi > 0x0f);
      this.a = ((hi << 4) | (lo & 0x0f)) & 0xff;
      return;
    }
    const sum = this.a + v + c;
    this.setFlag(V, ~(this.a ^ v) & (this.a ^ sum) & 0x80);
    this.setFlag(C, sum > 0xff);
    this.a = this.nz(sum & 0xff);
  }

  sbc(v) {
    const borrow = (this.p & C) ? 0 : 1;
    const diff = this.a - v - borrow;
    const bin = diff & 0xff;
    this.setFlag(V, (this.a ^ v) & (this.a ^ bin) & 0x80);
    if (this.p & D) {
      let lo = (this.a & 0x0f) - (v & 0x0f) - borrow;
      let hi = (this.a >> 4) - (v >> 4);
      if (lo & 0x10) { lo -= 6; hi--; }
      if (hi & 0x10) hi -= 6;
      this.setFlag(C, diff >= 0);
      this.nz(bin);
      this.a = ((hi << 4) | (lo & 0x0f)) & 0xff;
      return;
    }
    this.setFlag(C, diff >= 0);
    this.a = this.nz(bin);
  }

  compare(reg, v) {
    this.setFlag(C, reg >= v);
    this.nz((reg - v) & 0xff);
  }

  asl(v) { this.setFlag(C, v & 0x80); return this.nz((v << 1) & 0xff); }
  lsr(v) { this.setFlag(C, v & 1); return this.nz(v >> 1); }
  rol(v) { const r = ((v << 1) | (this.p & C)) & 0xff; this.setFlag(C, v & 0x80); return this.nz(r); }
  ror(v) { const r = (v >> 1) | ((this.p & C) << 7); this.setFlag(C, v & 1); return this.nz(r); }

  /** Runs one instruction; answers its cycles (0 once the processor has stopped). */
  step() {
    if (this.fault) return 0;
    const at = this.pc;
    const opcode = this.read(at);
    const op = OPS[opcode];
    this.pc = (at + 1) & 0xffff;
    let cycles = op.cycles;
    let addr = 0;
    switch (op.mode) {
      case 'imm': addr = this.pc; this.pc = (this.pc + 1) & 0xffff; break;
      case 'zp': addr = this.read(this.pc); this.pc = (this.pc + 1) & 0xffff; break;
      case 'zpx': addr = (this.read(this.pc) + this.x) & 0xff; this.pc = (this.pc + 1) & 0xffff; break;
      case 'zpy': addr = (this.read(this.pc) + this.y) & 0xff; this.pc = (this.pc + 1) & 0xffff; break;
      case 'abs': addr = this.read16(this.pc); this.pc = (this.pc + 2) & 0xffff; break;
      case 'abx':
      case 'aby': {
        const base = this.read16(this.pc);
        this.pc = (this.pc + 2) & 0xffff;
        addr = (base + (op.mode === 'abx' ? this.x : this.y)) & 0xffff;
        if (op.cross && (base & 0xff00) !== (addr & 0xff00)) cycles++;
        break;
      }
      case 'izx': {
        const zp = (this.read(this.pc) + this.x) & 0xff;
        this.pc = (this.pc + 1) & 0xffff;
        addr = this.read(zp) | (this.read((zp + 1) & 0xff) << 8);
        break;
      }
      case 'izy': {
        const zp = this.read(this.pc);
        this.pc = (this.pc + 1) & 0xffff;
        const base = this.read(zp) | (this.read((zp + 1) & 0xff) << 8);
        addr = (base + this.y) & 0xffff;
        if (op.cross && (base & 0xff00) !== (addr & 0xff00)) cycles++;
        break;
      }
      case 'ind': {
        const ptr = this.read16(this.pc);
        // the chip does not carry into the pointer's high byte
        addr = this.read(ptr) | (this.read((ptr & 0xff00) | ((ptr + 1) & 0xff)) << 8);
        break;
      }
      case 'rel': addr = this.pc; this.pc = (this.pc + 1) & 0xffff; break;
      default: break;
    }
    return cycles + this.exec(op, addr, at);
  }

  branch(taken, addr) {
    if (!taken) return 0;
    const offset = this.read(addr);
    const target = (this.pc + (offset < 0x80 ? offset : offset - 0x100)) & 0xffff;
    const extra = (target & 0xff00) !== (this.pc & 0xff00) ? 2 : 1;
    this.pc = target;
    return extra;
  }

  rmw(addr, fn) {
    const v = fn(this.read(addr));
    this.write(addr, v);
    return v;
  }

  exec(op, addr, at) {
    const acc = op.mode === 'acc';
    switch (op.name) {
      case 'LDA': this.a = this.nz(this.read(addr)); break;
      case 'LDX': this.x = this.nz(this.read(addr)); break;
      case 'LDY': this.y = this.nz(this.read(addr)); break;
      case 'STA': this.write(addr, this.a); break;
      case 'STX': this.write(addr, this.x); break;
      case 'STY': this.write(addr, this.y); break;
      case 'ADC': this.adc(this.read(addr)); break;
      case 'SBC': this.sbc(this.read(addr)); break;
      case 'AND': this.a = this.nz(this.a & this.read(addr)); break;
      case 'ORA': this.a = this.nz(this.a | this.read(addr)); break;
      case 'EOR': this.a = this.nz(this.a ^ this.read(addr)); break;
      case 'CMP': this.compare(this.a, this.read(addr)); break;
      case 'CPX': this.compare(this.x, this.read(addr)); break;
      case 'CPY': this.compare(this.y, this.read(addr)); break;
      case 'BIT': {
        const v = this.read(addr);
        this.p = (this.p & ~(N | V | Z)) | (v & (N | V)) | ((this.a & v) === 0 ? Z : 0);
        break;
      }
      case 'INC': this.rmw(addr, (v) => this.nz((v + 1) & 0xff)); break;
      case 'DEC': this.rmw(addr, (v) => this.nz((v - 1) & 0xff)); break;
      case 'INX': this.x = this.nz((this.x + 1) & 0xff); break;
      case 'INY': this.y = this.nz((this.y + 1) & 0xff); break;
      case 'DEX': this.x = this.nz((this.x - 1) & 0xff); break;
      case 'DEY': this.y = this.nz((this.y - 1) & 0xff); break;
      case 'ASL': if (acc) this.a = this.asl(this.a); else this.rmw(addr, (v) => this.asl(v)); break;
      case 'LSR': if (acc) this.a = this.lsr(this.a); else this.rmw(addr, (v) => this.lsr(v)); break;
      case 'ROL': if (acc) this.a = this.rol(this.a); else this.rmw(addr, (v) => this.rol(v)); break;
      case 'ROR': if (acc) this.a = this.ror(this.a); else this.rmw(addr, (v) => this.ror(v)); break;
      case 'BPL': return this.branch(!(this.p & N), addr);
      case 'BMI': return this.branch(this.p & N, addr);
      case 'BVC': return this.branch(!(this.p & V), addr);
      case 'BVS': return this.branch(this.p & V, addr);
      case 'BCC': return this.branch(!(this.p & C), addr);
      case 'BCS': return this.branch(this.p & C, addr);
      case 'BNE': return this.branch(!(this.p & Z), addr);
      case 'BEQ': return this.branch(this.p & Z, addr);
      case 'JMP': this.pc = addr; break;
      case 'JSR': {
        const ret = (this.pc - 1) & 0xffff;
        this.push(ret >> 8);
        this.push(ret & 0xff);
        this.pc = addr;
        break;
      }
      case 'RTS': this.pc = ((this.pull() | (this.pull() << 8)) + 1) & 0xffff; break;
      case 'RTI':
        this.p = (this.pull() | U) & ~B;
        this.pc = this.pull() | (this.pull() << 8);
        break;
      case 'PHA': this.push(this.a); break;
      case 'PHP': this.push(this.p | B | U); break;
      case 'PLA': this.a = this.nz(this.pull()); break;
      case 'PLP': this.p = (this.pull() | U) & ~B; break;
      case 'CLC': this.p &= ~C; break;
      case 'SEC': this.p |= C; break;
      case 'CLI': this.p &= ~I; break;
      case 'SEI': this.p |= I; break;
      case 'CLD': this.p &= ~D; break;
      case 'SED': this.p |= D; break;
      case 'CLV': this.p &= ~V; break;
      case 'TAX': this.x = this.nz(this.a); break;
      case 'TXA': this.a = this.nz(this.x); break;
      case 'TAY': this.y = this.nz(this.a); break;
      case 'TYA': this.a = this.nz(this.y); break;
      case 'TSX': this.x = this.nz(this.sp); break;
      case 'TXS': this.sp = this.x; break;
      case 'NOP': break;
      // undocumented
      case 'LAX': this.a = this.x = this.nz(this.read(addr)); break;
      case 'SAX': this.write(addr, this.a & this.x); break;
      case 'DCP': this.compare(this.a, this.rmw(addr, (v) => (v - 1) & 0xff)); break;
      case 'ISC': this.sbc(this.rmw(addr, (v) => (v + 1) & 0xff)); break;
      case 'SLO': this.a = this.nz(this.a | this.rmw(addr, (v) => this.asl(v))); break;
      case 'RLA': this.a = this.nz(this.a & this.rmw(addr, (v) => this.rol(v))); break;
      case 'SRE': this.a = this.nz(this.a ^ this.rmw(addr, (v) => this.lsr(v))); break;
      case 'RRA': this.adc(this.rmw(addr, (v) => this.ror(v))); break;
      case 'ANC': this.a = this.nz(this.a & this.read(addr)); this.setFlag(C, this.a & 0x80); break;
      case 'ALR': this.a = this.lsr(this.a & this.read(addr)); break;
      case 'ARR': {
        const v = this.a & this.read(addr);
        this.a = this.nz((v >> 1) | ((this.p & C) << 7));
        this.setFlag(C, this.a & 0x40);
        this.setFlag(V, ((this.a >> 6) ^ (this.a >> 5)) & 1);
        break;
      }
      case 'AXS': {
        const v = (this.a & this.x) - this.read(addr);
        this.setFlag(C, v >= 0);
        this.x = this.nz(v & 0xff);
        break;
      }
      case 'LXA': this.a = this.x = this.nz((this.a | 0xee) & this.read(addr)); break;
      case 'XAA': this.a = this.nz((this.a | 0xee) & this.x & this.read(addr)); break;
      case 'LAS': this.a = this.x = this.sp = this.nz(this.read(addr) & this.sp); break;
      case 'TAS': this.sp = this.a & this.x; this.write(addr, this.sp & ((addr >> 8) + 1)); break;
      case 'AHX': this.write(addr, this.a & this.x & ((addr >> 8) + 1)); break;
      case 'SHX': this.write(addr, this.x & ((addr >> 8) + 1)); break;
      case 'SHY': this.write(addr, this.y & ((addr >> 8) + 1)); break;
      case 'BRK':
        this.pc = at;
        this.fault = `BRK at $${at.toString(16).toUpperCase().padStart(4, '0')}`;
        break;
      default:
        this.pc = at;
        this.fault = `opcode $${this.read(at).toString(16).toUpperCase().padStart(2, '0')} at $${at.toString(16).toUpperCase().padStart(4, '0')}`;
        break;
    }
    return 0;
  }
}
