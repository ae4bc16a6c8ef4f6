import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as textCodes from '../../../page/js/asm/text-codes.js';
import * as origin from '../../../page/js/asm/origin.js';
import * as delay from '../../../page/js/asm/delay.js';
import * as validation from '../../../page/js/asm/validation.js';
import * as fields from '../../../page/js/asm/macros/fields.js';
import * as originPreview from '../../../page/js/views/origin-preview.js';
import * as placeholder from '../../../page/js/views/operand-placeholder.js';
import { doc } from '../../../page/js/model/state.js';
import { documentConsts } from '../../../page/js/model/document-consts.js';
import { addressingModes } from '../../../page/js/model/catalogue.js';
import { installEnglish, resetDocument, has64tass, MISSING_64TASS, assemble64tass, hex } from '../support/asm-env.js';

const te = { ...textCodes, ...origin, ...delay, ...validation, ...fields, ...originPreview, ...placeholder };

beforeEach(() => {
  installEnglish();
  resetDocument();
});

test('screen codes per character set', () => {
  assert.deepEqual(te.encodeTextMacro('Ab'), [1, 2]);
  assert.deepEqual(te.encodeTextMacro('Ab', 'lower'), [65, 2]);
  assert.deepEqual(te.encodeTextMacro('Ab', 'lowercase'), [65, 2]);
  assert.deepEqual(te.encodeTextMacro('Ab', 'standard'), [1, 2]);
  assert.deepEqual(te.encodeTextMacro(''), te.encodeTextMacro('HELLO C64'));
  assert.equal(te.encodeTextMacro('').length, 9);
  assert.deepEqual(te.encodeTextMacro('09 !\n\t'), [48, 57, 32, 33, 13, 32]);
  assert.deepEqual(te.encodeTextMacro('é'), [0xE9]);
});

test('screen codes of @ [ £ ] ↑ ← are the C64 ones in both sets', () => {
  const want = [0, 27, 28, 28, 29, 30, 30, 31, 31];
  assert.deepEqual(te.encodeTextMacro('@[£\\]↑^←_'), want);
  assert.deepEqual(te.encodeTextMacro('@[£\\]↑^←_', 'lower'), want);
});

test('screen codes equal 64tass .screen for letters, digits and punctuation', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const text = 'HELLO WORLD 0123456789 !"#$%&\'()*+,-./:;<=>?@[]';
  const src = `  .enc "screen"\n  .text "${text.replace(/"/g, '", 34, "')}"\n`;
  const got = assemble64tass(src, { raw: true });
  assert.equal(hex(te.encodeTextMacro(text)), hex(got));
});

test('PETSCII per character set', () => {
  assert.deepEqual(te.encodePetsciiMacro('Ab'), [0x41, 0x62]);
  assert.deepEqual(te.encodePetsciiMacro('Ab', 'lower'), [0x61, 0x42]);
  assert.deepEqual(te.encodePetsciiMacro('é'), [32]);
  assert.deepEqual(te.encodePetsciiMacro(''), [0x48, 0x45, 0x4C, 0x4C, 0x4F]);
  assert.deepEqual(te.encodePetsciiMacro('a\n~'), [0x61, 13, 126]);
});

test('PRINT_CHAR values', () => {
  resetDocument([{ isConstMacro: true, constName: 'KEY', constValue: 13 }]);
  assert.equal(te.parsePetsciiCharValue('#$41'), 65);
  assert.equal(te.parsePetsciiCharValue('%01000001'), 65);
  assert.equal(te.parsePetsciiCharValue('0X41'), 65);
  assert.equal(te.parsePetsciiCharValue('65'), 65);
  assert.equal(te.parsePetsciiCharValue('A'), null);
  assert.equal(te.parsePetsciiCharValue('key', documentConsts), 13);
  assert.equal(te.parsePetsciiCharValue('key', new Map([['KEY', 5]])), 5);
  assert.equal(te.parsePetsciiCharValue('#'), null);
});

test('origin: first readable top-level ORG, else $0801', () => {
  resetDocument([
    { isMacroDefStart: true }, { isOrgMacro: true, orgAddress: '1000' }, { isMacroDefEnd: true },
    { isOrgMacro: true, orgAddress: 'ZZ' }, { isOrgMacro: true, orgAddress: 'C000' },
  ]);
  assert.deepEqual(te.parseOriginValue(doc.program), { value: 0xC000, text: '$C000', error: '' });
  resetDocument([{ isOrgMacro: true, orgAddress: '' }]);
  assert.deepEqual(te.parseOriginValue(doc.program), { value: 0x0801, text: '$0801', error: '' });
});

test('SYS address and run hint for every origin rule', () => {
  const cases = [[0x0801, 2061], [0x0805, 2061], [0x0340, 2061], [0x0900, 2304], [0xC000, 49152]];
  for (const [origin, sys] of cases) assert.equal(te.getSysAddressForOrigin(origin), sys);
  resetDocument([{ isOrgMacro: true, orgAddress: '0801' }]);
  assert.match(te.getEmulatorRunHintHtml(true), /SYS 2061<\/code> <span>\(\$080D\)/);
  assert.match(te.getEmulatorRunHintHtml(false), /program loads at \$C000\. Use <code>SYS 49152/);
  resetDocument([{ isOrgMacro: true, orgAddress: '2000' }]);
  assert.match(te.getEmulatorRunHintHtml(false), /SYS 8192/);
  const rows = te.getOriginPreviewRows(true);
  assert.equal(rows[0].address, '$2000');
  assert.match(rows[0].noteHtml, /SYS 8192.*Code: \$2000/);
  resetDocument([{ isOrgMacro: true, orgAddress: '0801' }, { isOrgMacro: true, orgAddress: 'c000' }]);
  const off = te.getOriginPreviewRows(false);
  assert.match(off[0].noteHtml, /Auto-switched to \$C000/);
  assert.equal(off[1].noteHtml, '<small>49152 dec | $C000 hex</small>');
});

test('a start line the program writes itself gives its own SYS in the preview and the run hint, whatever the setting', () => {
  const stub = { isByteMacro: true, rawOperand: '0C,08,E2,07,9E,20,32,30,36,32,00,00,00', base: 'hex' };
  resetDocument([{ isOrgMacro: true, orgAddress: '0801' }, stub, { mnemonic: 'RTS' }]);
  for (const on of [true, false]) {
    assert.match(te.getOriginPreviewRows(on)[0].noteHtml, /SYS 2062.*Code: \$080E/);
    assert.match(te.getEmulatorRunHintHtml(on), /SYS 2062<\/code> <span>\(\$080E\)/);
  }
});

test('the origin preview and run hint are drawn into their elements', async () => {
  const { JSDOM } = await import('jsdom');
  const dom = new JSDOM('<div id="origin-preview"></div><p id="emulator-run-hint"></p><input type="checkbox" id="basic-sys-toggle" checked>');
  globalThis.document = dom.window.document;
  try {
    resetDocument([{ isOrgMacro: true, orgAddress: 'c000' }]);
    te.renderOriginPreview();
    te.renderEmulatorRunHint();
    const preview = dom.window.document.getElementById('origin-preview');
    assert.equal(preview.querySelector('strong').textContent, '*= $C000');
    assert.match(preview.textContent, /SYS 49152/);
    assert.match(dom.window.document.getElementById('emulator-run-hint').textContent, /use: SYS 49152 \(\$C000\)/);
    dom.window.document.getElementById('basic-sys-toggle').click();
    te.renderEmulatorRunHint();
    assert.match(dom.window.document.getElementById('emulator-run-hint').textContent, /program loads at \$C000/);
  } finally {
    delete globalThis.document;
  }
});

test('DELAY routine: 34 bytes, count cell after the RTS, equal to 64tass', (t) => {
  const bytes = te.buildDelayHelperBytes(0xC000);
  assert.equal(bytes.length, 34);
  assert.deepEqual(bytes.slice(6, 8), [0x21, 0xC0]);
  assert.deepEqual(bytes.slice(23, 25), [0x21, 0xC0]);
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const src = `  * = $c000
  pha
  txa
  pha
  tya
  pha
  stx count
frame lda $d012
  cmp #$ff
  bne frame
wait lda $d012
  cmp #$ff
  beq wait
  dec count
  bne frame
  pla
  tay
  pla
  tax
  pla
  rts
count .byte 0
`;
  assert.equal(hex(bytes), hex(assemble64tass(src, { raw: true })));
});

test('print-hex and absolute-store emitters equal 64tass', (t) => {
  assert.equal(te.compilePrintHexA().length, 30);
  assert.equal(te.compilePrintHexA([0x98]).length, 31);
  assert.deepEqual(te.compileAbsoluteStore(0xD020, 0x102), [0xA9, 0x02, 0x8D, 0x20, 0xD0]);
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const nibble = (n) => `  cmp #$0a\n  bcc d${n}\n  adc #$06\nd${n} adc #$30\n  jsr $ffd2\n`;
  const src = `  * = $1000\n  tya\n  pha\n  lsr a\n  lsr a\n  lsr a\n  lsr a\n${nibble(1)}  pla\n  and #$0f\n${nibble(2)}`;
  assert.equal(hex(te.compilePrintHexA([0x98])), hex(assemble64tass(src, { raw: true })));
  assert.equal(hex(te.compileAbsoluteStore(0x0020, 7)), hex(assemble64tass('  * = $1000\n  lda #7\n  sta @w $0020\n', { raw: true })));
});

test('DELAY counts and their display', () => {
  resetDocument([{ isConstMacro: true, constName: 'SPEED', constValue: 1 }, { isConstMacro: true, constName: 'SLOW', constValue: 300 }]);
  assert.equal(te.parseDelayFrameCount('8'), 8);
  assert.equal(te.parseDelayFrameCount('0'), null);
  assert.equal(te.parseDelayFrameCount('256'), null);
  assert.equal(te.parseDelayFrameCount('speed', documentConsts), 1);
  assert.equal(te.parseDelayFrameCount('SLOW', documentConsts), null);
  assert.equal(te.formatDelayFramesValue('0'), '1 frame');
  assert.equal(te.formatDelayFramesValue('300'), '255 frames');
  assert.equal(te.formatDelayFramesValue('SPEED', documentConsts), '1 frame');
  assert.equal(te.formatDelayFramesValue('nosuch'), 'nosuch');
  assert.equal(te.formatDelayFramesValue(undefined), '1 frame');
});

test('live validation of instruction operands', () => {
  const stale = { mnemonic: 'LDA', addressingMode: 'immediate', rawOperand: '10', base: 'hex', validationError: 'old text' };
  assert.equal(te.getLiveValidationError(stale), '');
  assert.equal(stale.validationError, '');
  const bad = { mnemonic: 'LDA', addressingMode: 'immediate', rawOperand: '1FF', base: 'hex' };
  assert.equal(te.getLiveValidationError(bad), 'This mode expects a value between 0 and 255.');
  const param = { mnemonic: 'LDA', addressingMode: 'immediate', rawOperand: '{color}', _fromMacroDef: 'm' };
  assert.equal(te.getLiveValidationError(param), '');
  assert.equal(te.getLiveValidationError({ isFillMacro: true, validationError: 'kept' }), 'kept');
});

test('operand placeholders', () => {
  assert.equal(te.getOperandPlaceholder(addressingModes.immediate, 'hex'), 'for example 01 or $FF');
  assert.equal(te.getOperandPlaceholder(addressingModes.absolute, 'bin'), 'for example 1101000000010001');
  assert.equal(te.getOperandPlaceholder(addressingModes.zeroPage, 'bin'), 'for example 11111000');
  assert.equal(te.getOperandPlaceholder(addressingModes.immediate, 'dec'), 'For example 1 or 255');
  assert.equal(te.getOperandPlaceholder(addressingModes.implied, 'hex'), 'No operand needed');
});
