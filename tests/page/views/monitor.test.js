// The memory monitor: segments and rows of the dump, and the memory it shows
// compared with the PRG image the program builds into.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { useLanguage } from './views-env.js';
import { collectUserMacros } from '../../../page/js/model/user-macros.js';
import { _buildAutostartPrgCore } from '../../../page/js/asm/prg.js';
import { codeOriginAssembly } from '../../../page/js/views/disasm-text.js';
import { _formatMonitorMemory, buildMonitorLines } from '../../../page/js/views/monitor-text.js';
import * as B from '../support/blocks.js';

beforeEach(() => useLanguage('en'));

const inputsOf = (program, basicSys = true) => ({ program, userMacros: collectUserMacros(program), options: { basicSys } });
const monitor = (program, { basicSys = true, showStub = false } = {}) => {
  const { assembly, stub } = codeOriginAssembly(inputsOf(program, basicSys), showStub);
  return buildMonitorLines(assembly, stub);
};
const image = (pairs) => new Map(pairs);

describe('formatting memory', () => {
  test('code at $080D: rows from $0808, empty cells and the character column', () => {
    const bytes = [0xA9, 0x01, 0x8D, 0x20, 0xD0, 0x60];
    assert.equal(_formatMonitorMemory(image(bytes.map((v, i) => [0x080D + i, v]))),
      '>$0808  .. .. .. .. .. A9 01 8D  |     ...|\n>$0810  20 D0 60 .. .. .. .. ..  | .`     |');
  });

  const gaps = [
    ['a gap of 256 stays one segment of 33 rows', 0x1100, 33, 0],
    ['a gap of 257 makes two segments', 0x1101, 2, 1],
  ];
  for (const [name, second, rows, blanks] of gaps) {
    test(name, () => {
      const lines = _formatMonitorMemory(image([[0x1000, 1], [second, 2]])).split('\n');
      assert.equal(lines.filter((l) => l.startsWith('>')).length, rows);
      assert.equal(lines.filter((l) => l === '').length, blanks);
    });
  }

  test('characters: printable ASCII as itself, everything else as a dot', () => {
    assert.equal(_formatMonitorMemory(image([[0, 0x41], [1, 0xC1], [2, 0x0D], [3, 0x7E], [4, 0x7F]])),
      '>$0000  41 C1 0D 7E 7F .. .. ..  |A..~.   |');
  });

  test('an empty image shows its fallback address', () => {
    assert.equal(_formatMonitorMemory(new Map(), 0xC000), '>$C000');
    assert.equal(_formatMonitorMemory(undefined), '>$0000');
  });
});

describe('the memory of a program', () => {
  const empties = [
    ['start line on', [], true, '>$080D'],
    ['start line off', [], false, '>$C000'],
    ['ORG $2000', [B.org('2000')], true, '>$2000'],
  ];
  for (const [name, program, basicSys, want] of empties) {
    test(`an empty program, ${name}`, () => assert.deepEqual(monitor(program, { basicSys }), [want]));
  }

  test('code and placed bytes at $C000 are two segments', () => {
    const lines = monitor([B.org('0801'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'), B.ins('RTS'),
      B.rawBytes('1,2,3', 'C000')]);
    assert.deepEqual(lines, [
      '>$0808  .. .. .. .. .. A9 01 8D  |     ...|', '>$0810  20 D0 60 .. .. .. .. ..  | .`     |', '',
      '>$C000  01 02 03 .. .. .. .. ..  |...     |',
    ]);
  });

  test('the shown start line fills $0801..$080C', () => {
    assert.equal(monitor([B.org('0801'), B.ins('RTS')], { showStub: true })[0], '>$0800  .. 0B 08 0A 00 9E 32 30  | .....20|');
  });

  test('TEXT shows its screen codes, STRING its characters beside its store code', () => {
    const lines = monitor([B.org('0801'), B.text('AB', 2, 1), B.string('C', 'C000'), B.ins('RTS')]);
    assert.ok(lines.includes('>$0428  .. .. 01 02 .. .. .. ..  |  ..    |'));
    assert.ok(lines.includes('>$C000  03 .. .. .. .. .. .. ..  |.       |'));
  });

  test('overlapping placed data: the section that starts later wins', () => {
    const lines = monitor([B.org('2000'), B.rawBytes('1,1,1,1', 'C001'), B.rawBytes('2,2', 'C000')]);
    assert.deepEqual(lines, ['>$C000  02 01 01 01 01 .. .. ..  |.....   |']);
  });

  // what the PRG holds beyond code and sections: a SID tune and the DELAY routine
  const sid = { ...B.ins('SID'), mnemonic: 'SID', isSidMacro: true, sidFile: 't.sid', sidFileName: 't.sid', sidLoadAddress: 0x1000,
    sidInitAddress: 0x1000, sidPlayAddress: 0x1003, sidCustomAddress: '', sidBytes: [0x4C, 0x06, 0x10, 0x4C, 0x07, 0x10, 0x60, 0x60] };
  const programs = [
    ['code, data, a SID tune and a DELAY', [B.org('0801'), B.label('s'), B.delay('3'), B.bytes('1,2,3'), sid, B.petscii('HI', 'C100', true),
      B.incbin([1, 2, 3, 4], '$C200'), B.ins('JMP', 'absolute', 's')]],
    ['code at $2000', [B.org('2000'), B.ins('LDA', 'immediate', '41'), B.fill('300,$EA'), B.ins('RTS')]],
  ];
  for (const [name, program] of programs) {
    test(`${name}: every cell is the PRG's byte and every PRG byte is shown`, () => {
      const prg = _buildAutostartPrgCore(inputsOf(program));
      assert.ok(prg.ok, prg.error);
      const load = prg.bytes[0] | (prg.bytes[1] << 8);
      const shown = new Map();
      for (const line of monitor(program, { showStub: true })) {
        const m = /^>\$([0-9A-F]{4,}) {2}((?:\S\S ){7}\S\S)/.exec(line);
        if (!m) continue;
        m[2].split(' ').forEach((c, i) => {
          if (c !== '..') shown.set(parseInt(m[1], 16) + i, parseInt(c, 16));
        });
      }
      const body = [...prg.bytes.subarray(2)];
      for (const [address, v] of shown) assert.equal(v, body[address - load], `cell $${address.toString(16)}`);
      // gaps inside the PRG (between sections) are zero-filled there and empty here
      body.forEach((v, i) => assert.ok(shown.has(load + i) || v === 0, `PRG byte $${(load + i).toString(16)} is missing`));
      if (program.includes(sid)) assert.equal(shown.get(0x1000), 0x4C, 'the SID tune is shown');
    });
  }
});
