// The table text assembles: 64tass and the product's own assembler (through the
// block insert) give the table file's bytes followed by the sprite reader.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { _CG_STATE, _cgResetState, _cgGenerateSamples, _cgFormatBytes, _cgSamplesToBin } from '../../../page/js/curves/model.js';
import { exportAsmToBlocks } from '../../../page/js/text/rebuild.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { installEnglish, resetDocument, inputs, assemble64tass, has64tass, MISSING_64TASS } from '../support/asm-env.js';

beforeEach(() => {
  installEnglish();
  resetDocument();
  resetHooks();
  _cgResetState();
});

const lo = (a) => a & 0xff;
const hi = (a) => a >> 8;

// the reader's instructions, encoded by hand, for a table of n values at `base`
function readerBytes(bits, n, base, s) {
  if (bits === 8) return [0xbd, lo(base), hi(base), 0x8d, 0x01 + 2 * s, 0xd0, 0x60];
  const mask = 1 << s;
  return [
    0xbd, lo(base), hi(base), 0x8d, 2 * s, 0xd0, 0xbd, lo(base + n), hi(base + n), 0xf0, 0x09,
    0xad, 0x10, 0xd0, 0x09, mask, 0x8d, 0x10, 0xd0, 0x60,
    0xad, 0x10, 0xd0, 0x29, 0xff ^ mask, 0x8d, 0x10, 0xd0, 0x60,
  ];
}

const CASES = [
  { name: '8-bit hex', bits: 8, base: 'hex', end: 255 },
  { name: '8-bit decimal', bits: 8, base: 'dec', end: 255 },
  { name: '16-bit', bits: 16, base: 'hex', end: 320 },
  { name: '16-bit decimal', bits: 16, base: 'dec', end: 320 },
];

test('the table text with its reader assembles to the table file and the reader, in 64tass and in the blocks', { skip: !has64tass() && MISSING_64TASS }, () => {
  for (const c of CASES) {
    for (const spriteNum of [0, 3, 7]) {
      _cgResetState();
      Object.assign(_CG_STATE, { bits: c.bits, base: c.base, end: c.end, count: 100, perLine: 32, emitReader: true, spriteNum, curve: 'easeInOutBounce' });
      _cgGenerateSamples();
      const source = `* = $1000\n${_cgFormatBytes()}\n`;
      const want = [..._cgSamplesToBin(), ...readerBytes(c.bits, 100, 0x1000, spriteNum)];
      assert.deepEqual(assemble64tass(source, { raw: true }), want, `${c.name}, sprite ${spriteNum}: 64tass`);
      resetDocument();
      assert.ok(exportAsmToBlocks(source, 'curve-editor') > 0);
      const built = assembleProgramToPrg(inputs());
      assert.ok(built.ok, JSON.stringify(built.errors));
      assert.deepEqual([...built.bytes.subarray(2)], want, `${c.name}, sprite ${spriteNum}: blocks`);
    }
  }
});

test('the 16-bit reader text names the sprite\'s registers and masks', () => {
  Object.assign(_CG_STATE, { bits: 16, end: 320, emitReader: true, spriteNum: 3, count: 8 });
  _cgGenerateSamples();
  const text = _cgFormatBytes();
  for (const line of ['    sta $D006           ; sprite 3 X low byte', '    ora #%00001000   ; set sprite 3 MSB', '    and #%11110111   ; clear sprite 3 MSB']) {
    assert.ok(text.split('\n').includes(line), line);
  }
  _CG_STATE.spriteNum = 99;
  assert.match(_cgFormatBytes(), /\(16-bit, sprite 7\)/);
});
