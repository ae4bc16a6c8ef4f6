// Autostart PRG files started on the test machine the way a C64 starts them:
// loaded at $0801 and run from the SYS address of their BASIC line.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { _buildAutostartPrgCore } from '../../../page/js/asm/prg.js';
import { installEnglish, resetDocument, inputs } from '../support/asm-env.js';
import { hasSim, MISSING_SIM, runSim } from '../support/c64sim.js';
import * as B from '../support/blocks.js';

beforeEach(() => {
  installEnglish();
  resetDocument();
});

function autostart(blocks) {
  doc.program = blocks;
  parseUserMacros();
  const r = _buildAutostartPrgCore(inputs({ basicSys: true }));
  assert.ok(r.ok, r.ok ? '' : r.errors.map((e) => e.text).join('\n'));
  return r;
}

// Prints the zero-terminated PETSCII text at `msg`, sets the border from a
// byte placed elsewhere, copies a table byte to the screen and returns.
const hello = (origin, extra = []) => [
  B.org(origin),
  B.ins('LDX', 'immediate', '00'), B.label('next'), B.ins('LDA', 'absoluteX', 'msg'), B.ins('BEQ', 'relative', 'done'),
  B.ins('JSR', 'absolute', 'FFD2'), B.ins('INX'), B.ins('BNE', 'relative', 'next'),
  B.label('done'), B.ins('LDA', 'absolute', 'C300'), B.ins('STA', 'absolute', 'D020'),
  B.ins('LDA', 'absolute', 'tab'), B.ins('STA', 'absolute', '0427'), B.ins('RTS'),
  B.label('msg'), B.bytes('48,45,4C,4C,4F,00'),
  B.rawBytes('02', 'C300'),
  ...extra,
  B.table('tab', '2400'), B.bytes('1A'),
];

test('autostart files run from their BASIC line', { skip: !hasSim() && MISSING_SIM }, async (t) => {
  const cases = [
    ['4-digit SYS after the start line', hello('0801'), 2061],
    ['4-digit SYS at a later origin', hello('1000'), 4096],
    ['5-digit SYS', hello('C000'), 49152],
    ['a start line the program writes itself', [B.org('0801'), B.bytes('0B,08,0A,00,9E,32,30,36,31,00,00,00'), ...hello('080D').slice(1)], 2061],
  ];
  for (const [name, blocks, sys] of cases) {
    await t.test(name, () => {
      const built = autostart(blocks);
      assert.equal(built.sysAddress, sys);
      assert.deepEqual([built.bytes[0], built.bytes[1]], [0x01, 0x08]);
      const r = runSim(built.bytes, { screen: true });
      assert.equal(r.exit, 'returned', r.message);
      assert.equal(r.sys, sys);
      assert.equal(r.transcript, 'HELLO');
      assert.equal(r.vic[0x20] & 15, 2, 'border from the placed byte');
      assert.equal(r.screenCodes[39], 0x1A, 'the TABLE byte');
    });
  }
});
