// The disassembly: opcode decoding (checked against da65), where the code of
// a program is shown, the start line, the row shapes of data, memory order,
// and a round trip through 64tass that ties every row to the PRG's bytes.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { useLanguage } from './views-env.js';
import { collectUserMacros } from '../../../page/js/model/user-macros.js';
import { opcodeMap } from '../../../page/js/model/catalogue.js';
import { _buildAutostartPrgCore } from '../../../page/js/asm/prg.js';
import {
  _REV_OP, _disasmBytes, _extractBasicStubSection, codeOriginOf, codeOriginAssembly, buildDisasmLines, linesText, _compareLayoutLineRefs,
} from '../../../page/js/views/disasm-text.js';
import { getProgramLayout } from '../../../page/js/asm/layout.js';
import * as B from '../support/blocks.js';
import { assemble64tass, has64tass, MISSING_64TASS } from '../support/asm-env.js';

beforeEach(() => useLanguage('en'));

const inputsOf = (program, basicSys = true) => ({ program, userMacros: collectUserMacros(program), options: { basicSys } });
const disasm = (program, { basicSys = true, showStub = false } = {}) => {
  const { assembly, stub } = codeOriginAssembly(inputsOf(program, basicSys), showStub);
  return linesText(buildDisasmLines(assembly, stub)).split('\n');
};
const rowsOf = (bytes, at) => _disasmBytes(bytes, at).map((r) => [r.address, r.bytes.length, r.mnemonic, r.operand]);

describe('decoding bytes', () => {
  test('the reverse table knows 178 opcodes and leaves 78 as data', () => {
    assert.equal(_REV_OP.filter((e) => e.mnem !== '.BYTE').length, 178);
    assert.equal(_REV_OP.filter((e) => e.mnem === '.BYTE').length, 78);
  });

  const cases = [
    ['three instructions', [0xA9, 0x01, 0x8D, 0x20, 0xD0, 0x60], 0x080D,
      [[0x080D, 2, 'LDA', '#$01'], [0x080F, 3, 'STA', '$D020'], [0x0812, 1, 'RTS', '']]],
    ['a branch to itself', [0xD0, 0xFE], 0x1000, [[0x1000, 2, 'BNE', '$1000']]],
    ['a branch back 128', [0x10, 0x80], 0x1000, [[0x1000, 2, 'BPL', '$0F82']]],
    ['a branch past $FFFF wraps', [0xF0, 0x10], 0xFFF0, [[0xFFF0, 2, 'BEQ', '$0002']]],
    ['no opcode', [0x02], 0x1000, [[0x1000, 1, '.BYTE', '$02']]],
    ['an instruction cut off by the end', [0xA9], 0x1000, [[0x1000, 1, 'LDA', '']]],
    ['a word operand cut after one byte', [0xEA, 0x4C, 0x00], 0x1000, [[0x1000, 1, 'NOP', ''], [0x1001, 2, 'JMP', '']]],
    ['accumulator shift and indirect forms', [0x0A, 0x6C, 0xFE, 0xFF, 0xB1, 0xFB, 0xA1, 0x02], 0x2000,
      [[0x2000, 1, 'ASL', ''], [0x2001, 3, 'JMP', '($FFFE)'], [0x2004, 2, 'LDA', '($FB),Y'], [0x2006, 2, 'LDA', '($02,X)']]],
    ['nothing', [], 0x1000, []],
  ];
  for (const [name, bytes, at, want] of cases) test(name, () => assert.deepEqual(rowsOf(bytes, at), want));
});

describe('where the code is shown', () => {
  // [origin, start line on, address of the first instruction]
  const table = [
    ['0801', true, 0x080D], ['0801', false, 0xC000], ['0400', true, 0x080D], ['0100', true, 0x080D], ['2000', true, 0x2000],
    ['2000', false, 0x2000], ['C000', true, 0xC000], ['C000', false, 0xC000], ['0400', false, 0x0400],
  ];
  for (const [origin, basicSys, want] of table) {
    test(`ORG $${origin} with the start line ${basicSys ? 'on' : 'off'}`, () => {
      const program = [B.org(origin), B.ins('LDA', 'immediate', '01'), B.ins('RTS')];
      assert.equal(codeOriginOf(program, basicSys), want);
      assert.match(disasm(program, { basicSys })[0], new RegExp(`^\\$${want.toString(16).toUpperCase().padStart(4, '0')}  A9 01`));
    });
  }

  const ownStartLine = () => [B.org('0801'), B.bytes('0C,08,0A,00,9E,20,32,30,36,32,00,00,00'), B.ins('RTS')];

  test('a program with its own start line keeps its origin and gets no generated one', () => {
    const program = ownStartLine();
    assert.equal(codeOriginOf(program, true), null);
    const lines = disasm(program, { showStub: true });
    assert.ok(!lines.includes('basic_stub:'));
    assert.match(lines[0], /^\$0801 {2}0C 08 0A 00 9E 20 32 30 {2}BYTE/);
  });

  test('the shown start line: label, rows of 8 and 4 bytes, an empty line', () => {
    const lines = disasm([B.org('0801'), B.ins('RTS')], { showStub: true });
    assert.deepEqual(lines.slice(0, 5), [
      'basic_stub:',
      '$0801  0B 08 0A 00 9E 32 30 36  .BYTE  $0B, $08, $0A, $00, $9E, $32, $30, $36',
      '$0809  31 00 00 00  .BYTE  $31, $00, $00, $00',
      '',
      '$080D  60        RTS',
    ]);
  });
});

describe('start lines read from a PRG', () => {
  const good = [0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, 0x32, 0x30, 0x36, 0x31, 0x00, 0x00, 0x00, 0x60];
  const cases = [
    ['a generated start line', good, { address: 0x0801, bytes: good.slice(2, 14) }],
    ['fewer than 9 bytes', good.slice(0, 8), null],
    ['loading at $C000', [0x00, 0xC0, ...good.slice(2)], null],
    ['a first token that is not SYS', good.map((v, i) => (i === 6 ? 0x99 : v)), null],
    ['a link at $0801', good.map((v, i) => (i === 2 ? 0x01 : v)), null],
    ['a link past the image', good.map((v, i) => (i === 3 ? 0x09 : v)), null],
    ['no image', undefined, null],
  ];
  for (const [name, prg, want] of cases) test(name, () => assert.deepEqual(_extractBasicStubSection(prg), want));
});

describe('rows of data', () => {
  test('BYTE and WORD rows: 8 bytes a row, a 23-wide column for long runs, each row its own items', () => {
    const lines = disasm([B.org('2000'), B.bytes('1,2,3,4,5,6,7,8,9,A'), B.words('1,2,3,4,5,6'), B.bytes('7')]);
    assert.deepEqual(lines, [
      '$2000  01 02 03 04 05 06 07 08  BYTE  1, 2, 3, 4, 5, 6, 7, 8',
      '$2008  09 0A                    BYTE  9, A',
      '$200A  01 00 02 00 03 00 04 00  WORD  1, 2, 3, 4',
      '$2012  05 00 06 00              WORD  5, 6',
      '$2016  07        BYTE  7',
    ]);
  });

  test('FILL shows its operand on its first row only', () => {
    const lines = disasm([B.org('2000'), B.fill('10,$EA')]);
    assert.deepEqual(lines, ['$2000  EA EA EA EA EA EA EA EA  FILL  10, $EA', '$2008  EA EA                    FILL']);
  });

  test('INCBIN: 256 bytes of rows, then how many more; an empty one is "not loaded"', () => {
    const big = Array.from({ length: 300 }, (_, i) => i & 0xFF);
    const lines = disasm([B.org('2000'), B.incbin(big, '$3000'), B.incbin([], '$4000'), B.ins('RTS')]);
    assert.equal(lines[0], '$2000  60        RTS');
    assert.equal(lines.filter((l) => /^\$3[0-9A-F]{3} {2}/.test(l)).length, 32);
    assert.equal(lines[1], '$3000  00 01 02 03 04 05 06 07  .BYTE  $00, $01, $02, $03, $04, $05, $06, $07');
    assert.equal(lines[33], '; ... 44 more bytes (a.bin)');
    assert.equal(lines[34], '$4000  ; INCBIN "a.bin" (not loaded)');
  });

  test('a SID tune is listed where the program file puts it, as an INCBIN is', () => {
    const tune = Array.from({ length: 300 }, (_, i) => i & 0xFF);
    const sid = { ...B.ins('SID'), isSidMacro: true, sidFile: 't.sid', sidFileName: 't.sid', sidLoadAddress: 0x1000, sidCustomAddress: '', sidBytes: tune };
    const lines = disasm([B.org('2000'), B.ins('RTS'), sid]);
    assert.equal(lines[0], '$1000  00 01 02 03 04 05 06 07  .BYTE  $00, $01, $02, $03, $04, $05, $06, $07');
    assert.equal(lines[32], '; ... 44 more bytes (t.sid)');
    assert.equal(lines[33], '$2000  60        RTS');
  });

  test('a 64 KiB INCBIN lists 256 bytes and counts the rest', () => {
    const lines = disasm([B.org('2000'), B.incbin(new Array(0x10000).fill(0xEA), '$0000')]);
    assert.equal(lines.length, 33);
    assert.equal(lines[32], '; ... 65280 more bytes (a.bin)');
  });

  test('a file name that looks like markup stays text', () => {
    const evil = '<img src=x onerror=alert(1)>';
    const lines = disasm([B.org('2000'), { ...B.incbin([], '$4000'), incBinFileName: evil }]);
    assert.deepEqual(lines, [`$4000  ; INCBIN "${evil}" (not loaded)`]);
  });
});

describe('memory order and labels', () => {
  test('DELAY calls the wait routine, which is listed under its label behind the code', () => {
    const lines = disasm([B.org('0801'), B.label('start'), B.delay('8'), B.ins('RTS')]);
    const jsr = lines.find((l) => /JSR/.test(l));
    const target = jsr.slice(-5);
    assert.deepEqual(lines.slice(0, 3), ['start:', '$080D  A2 08     LDX  #$08', `$080F  20 ${target.slice(3, 5)} ${target.slice(1, 3)}  JSR  ${target}`]);
    const at = lines.indexOf('__delay_wait_frames:');
    assert.ok(at > lines.findIndex((l) => / RTS$/.test(l)));
    assert.ok(lines[at + 1].startsWith(`${target}  48`));
  });

  test('a STRING stands at its target, after the code below it, with its own code addresses', () => {
    const lines = disasm([B.org('0801'), B.string('AB', 'C000'), B.ins('RTS')]);
    assert.deepEqual(lines, [
      '$0817  60        RTS',
      '$080D  A9 01     LDA  #$01', '$080F  8D 00 C0  STA  $C000', '$0812  A9 02     LDA  #$02', '$0814  8D 01 C0  STA  $C001',
    ]);
  });

  test('data with a target that does not read goes where the PRG builder and the memory map put it', () => {
    // INCBIN reads its address without labels and DATA falls back to $C000, as the PRG and the memory map do
    const program = [B.org('0801'), B.label('scr'), B.incbin([1, 2], 'scr'), B.data('5', 'nowhere'), B.ins('RTS')];
    const lines = disasm(program);
    assert.deepEqual(lines, ['$0812  60        RTS', '$C000  01 02     .BYTE  $01, $02', 'scr:', '$080D  A9 05     LDA  #$05', '$080F  8D 00 C0  STA  $C000']);
  });

  test('a program whose only block fails shows nothing, or only the start line', () => {
    const bad = { ...B.ins('LDA', 'immediate', 'nolabel'), validationError: 'bad' };
    assert.deepEqual(disasm([bad]), ['']);
    assert.deepEqual(disasm([bad], { showStub: true }).slice(0, 4), ['basic_stub:', disasm([bad], { showStub: true })[1], disasm([bad], { showStub: true })[2], '']);
  });

  test('the export order: layout address, then layout index', () => {
    const layout = getProgramLayout(inputsOf([B.org('2000'), B.ins('NOP'), B.org('1000'), B.ins('RTS'), B.label('x')]));
    const order = layout.lines.map((line, index) => ({ line, index })).sort(_compareLayoutLineRefs).map((r) => r.line.block.mnemonic);
    assert.deepEqual(order, ['ORG', 'RTS', 'LABEL', 'ORG', 'NOP']);
  });
});

// ---------------------------------------------------------------- outside tools

const hasTool = (name) => spawnSync('sh', ['-c', `command -v ${name}`]).status === 0;

function da65(bytes, cpu) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-da65-'));
  try {
    writeFileSync(join(dir, 'in.bin'), Buffer.from(bytes));
    const r = spawnSync('da65', ['--cpu', cpu, '--comments', '4', '--start-addr', '0x1000', join(dir, 'in.bin')], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(r.stderr);
    const byAddress = new Map();
    for (const line of r.stdout.split('\n')) {
      const m = /^\s+(\S+)\s*(.*?)\s*; ([0-9A-F]{4}) /.exec(line);
      if (m) byAddress.set(parseInt(m[3], 16), { mnemonic: m[1].toUpperCase(), operand: m[2].replace(/\s+/g, '') });
    }
    return byAddress;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// every opcode with the operand bytes $12 $12, which both CPUs read as one-byte instructions
const EVERY_OPCODE = [...Array.from({ length: 256 }, (_, op) => [op, 0x12, 0x12]).flat(), 0xEA];
const modeShape = (operand) => operand.replace(/[0-9A-F]{4}/g, 'w').replace(/[0-9A-F]{2}/g, 'b');

describe('against da65', { skip: hasTool('da65') ? false : 'da65 is not installed (scripts/install-deps installs it)' }, () => {
  const documented = new Set(['LDA', 'LDX', 'LDY', 'STA', 'STX', 'STY', 'ADC', 'SBC', 'INC', 'DEC', 'CMP', 'CPX', 'CPY', 'AND', 'ORA',
    'EOR', 'BIT', 'JMP', 'JSR', 'RTS', 'BNE', 'BEQ', 'BCC', 'BCS', 'BMI', 'BPL', 'BVC', 'BVS', 'RTI', 'TAX', 'TAY', 'INX', 'DEX', 'INY',
    'DEY', 'TSX', 'TXA', 'TXS', 'TYA', 'ASL', 'LSR', 'ROL', 'ROR', 'PHA', 'PHP', 'PLA', 'PLP', 'CLC', 'CLD', 'CLI', 'CLV', 'SEC', 'SED',
    'SEI', 'NOP', 'BRK']);
  const ours = new Map();
  for (let op = 0; op < 256; op++) ours.set(op, _disasmBytes([op, 0x12, 0x12], 0x1000 + 3 * op)[0]);
  // case, da65's labels for addresses and its accumulator operand
  const normalise = (text) => text.replace(/^a$/, '').toUpperCase().replace(/L([0-9A-F]{4})/, '$$$1');

  test('the 151 documented opcodes: same mnemonic and operand', () => {
    const theirs = da65(EVERY_OPCODE, '6502');
    let seen = 0;
    for (const [op, row] of ours) {
      if (!documented.has(row.mnemonic)) continue;
      seen += 1;
      const d = theirs.get(0x1000 + 3 * op);
      assert.deepEqual([row.mnemonic, row.operand], [d.mnemonic, normalise(d.operand)], `opcode $${op.toString(16)}`);
    }
    assert.equal(seen, 151);
  });

  test('the 27 undocumented opcodes: same size and addressing mode', () => {
    const theirs = da65(EVERY_OPCODE, '6502x');
    const starts = [...theirs.keys()].sort((a, b) => a - b);
    let seen = 0;
    for (const [op, row] of ours) {
      if (row.mnemonic === '.BYTE' || documented.has(row.mnemonic)) continue;
      seen += 1;
      const at = 0x1000 + 3 * op;
      const next = starts.find((a) => a > at);
      assert.equal(next - at, row.bytes.length, `size of opcode $${op.toString(16)}`);
      assert.equal(modeShape(row.operand), modeShape(normalise(theirs.get(at).operand)), `mode of opcode $${op.toString(16)}`);
    }
    assert.equal(seen, 27);
  });
});

// ---------------------------------------------------------------- 64tass round trip

const ROW_RE = /^\$([0-9A-F]{4}) {2}((?:[0-9A-F]{2} ?)+?) *(?: {2}|$)(\S+)?(?: {2}(.*))?$/;

/** Rows of the copied text: {address, bytes, mnemonic, operand}. */
function parseRows(text) {
  const rows = [];
  for (const line of text.split('\n')) {
    const m = ROW_RE.exec(line);
    if (!m || !m[3]) continue;
    rows.push({ address: parseInt(m[1], 16), bytes: m[2].trim().split(' ').map((h) => parseInt(h, 16)), mnemonic: m[3], operand: m[4] ?? '' });
  }
  return rows;
}

/** 64tass source that puts each row at its address: instructions as written, data rows as their bytes. */
function sourceOf(rows) {
  const out = ['.cpu "6502i"'];
  for (const r of rows) {
    out.push(`* = $${r.address.toString(16)}`);
    if (!Object.hasOwn(opcodeMap, r.mnemonic)) {
      out.push(` .byte ${r.bytes.map((v) => `$${v.toString(16)}`).join(',')}`);
      continue;
    }
    const forced = /^\$00[0-9A-F]{2}(,[XY])?$/.test(r.operand) || /^\(\$00[0-9A-F]{2}\)$/.test(r.operand) ? '@w ' : '';
    out.push(` ${r.mnemonic.toLowerCase()} ${forced}${r.operand}`);
  }
  return out.join('\n');
}

function mixedProgram() {
  const ins = B.ins;
  return [
    B.org('0801'), B.label('start'), ins('LDA', 'immediate', '01'), ins('STA', 'absolute', 'D020'), ins('LDX', 'zeroPage', 'FB'),
    ins('LDA', 'absolute', '0010'), ins('STA', 'absoluteX', '0002'), ins('JMP', 'indirect', '0030'), ins('LAX', 'immediate', '05'),
    ins('DCP', 'absoluteX', '1234'), ins('ASL'), B.label('loop'), ins('DEX'), ins('BNE', 'relative', 'loop'), B.loop('l1', '03'),
    B.bytes('1,2,3,4,5,6,7,8,9'), B.words('$1234,$5678'), B.fill('12,$EA'), B.delay('2'), B.rawBytes('1,2,3', 'C000'),
    B.petscii('HELLO', 'C100', true), B.incbin([9, 8, 7, 6, 5, 4, 3, 2, 1, 0], '$C200'), ins('RTS'),
  ];
}

describe('round trip through 64tass', { skip: has64tass() ? false : MISSING_64TASS }, () => {
  const programs = [
    ['the three-instruction example', [B.org('0801'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'), B.ins('RTS')]],
    ['a mixed program', mixedProgram()],
  ];
  for (const [name, program] of programs) {
    test(`${name}: every row reassembles to its bytes, and they are the PRG's`, () => {
      const { assembly, stub } = codeOriginAssembly(inputsOf(program), true);
      const rows = parseRows(linesText(buildDisasmLines(assembly, stub)));
      const prg = _buildAutostartPrgCore(inputsOf(program));
      assert.ok(prg.ok, prg.error);
      const load = prg.bytes[0] | (prg.bytes[1] << 8);
      const image = new Map([...prg.bytes.subarray(2)].map((v, i) => [load + i, v]));
      const built = assemble64tass(sourceOf(rows), { raw: false });
      const base = built[0] | (built[1] << 8);
      for (const r of rows) {
        const theirs = built.slice(2 + r.address - base, 2 + r.address - base + r.bytes.length);
        assert.deepEqual(theirs, r.bytes, `64tass at $${r.address.toString(16)}: ${r.mnemonic} ${r.operand}`);
        assert.deepEqual(r.bytes.map((_, i) => image.get(r.address + i)), r.bytes, `PRG at $${r.address.toString(16)}`);
      }
      assert.ok(rows.length > 3);
    });
  }
});
