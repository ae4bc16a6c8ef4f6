// The macro cards in jsdom: what each control shows and writes, the
// two-field writes, whole-number fields, the MEMCPY and MEMSET base change
// and the label list of LOADFILE. A field that shows a value while the
// block's field is empty promises that value: the block assembles the same
// empty and with it. CHARDEF and BOX_HIT read a CONST in the card and the code.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram } from '../views/views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { renderProgram } from '../../../page/js/views/block-list.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { convertMemField } from '../../../page/js/editors/macro-editors.js';
import { blockKinds } from '../../../page/js/asm/kinds.js';
import { editBlock } from '../../../page/js/editors/block-fields.js';
import { kindEditorOf } from '../../../page/js/editors/block-inline.js';
import { inputs } from '../support/asm-env.js';
import * as B from '../support/blocks.js';

let page;
beforeEach(() => {
  page = openBlockPage();
});
afterEach(() => {
  page.restore();
  doc.program = [];
});

const kind = B.macroKind;
const card = (block) => page.$(`.asm-block[data-block-id="${block.id}"]`);
const fire = (el, what) => el.dispatchEvent(new page.window.Event(what, { bubbles: true }));
const show = (...blocks) => {
  setProgram([B.org('0801'), ...blocks]);
  renderProgram();
};

describe('macro controls', () => {
  // [name, block, control class, shown when empty, placeholder, max length, CONST picker, event, typed, {field: stored}]
  const rows = [
    ['JOYSTICK sprite', kind('JOYSTICK', 'isJoystickMacro'), 'joy-sprite-num', '0', '0 / CONST', -1, true, 'input', '3', { joySpriteNum: '3' }],
    ['MOUSE pot X upper', kind('MOUSE', 'isMouseMacro'), 'mouse-pot-x-zp', 'FD', 'FD / CONST', 2, true, 'input', 'fc', { mousePotXZP: 'FC' }],
    ['WAIT_RASTER', kind('WAIT_RASTER', 'isWaitRasterMacro'), 'raster-line', 'FF', 'FF / CONST', 3, true, 'input', '80', { rasterLine: '80' }],
    ['DELAY shows no 8 it would not wait', kind('DELAY', 'isDelayMacro'), 'delay-frames', '', '8 / CONST', -1, true, 'input', '12', { delayFrames: '12' }],
    ['SPRITE_INIT page shows no value its check refuses', kind('SPRITE_INIT', 'isSpriteInitMacro'), 'sprite-data-page', '', '21 / CONST', 3, true, 'input', '22', { spriteDataPage: '22' }],
    ['SPRITE_POS X shows no value its check refuses', kind('SPRITE_POS', 'isSpritePosMacro'), 'sprite-x', '', '152 / CONST', -1, true, 'input', '10', { spriteX: '10' }],
    ['SPRITE_COL type', kind('SPRITE_COL', 'isSpriteColMacro'), 'col-type', 'sprite', undefined, undefined, false, 'change', 'background', { colType: 'background' }],
    ['MAP_COPY size that is no number', kind('MAP_COPY', 'isMapCopyMacro'), 'map-copy-size', '1000', '', -1, false, 'input', 'abc', { mapCopySize: 1000 }],
    ['MAP_COPY source upper', kind('MAP_COPY', 'isMapCopyMacro'), 'map-copy-src', 'C000', 'C000', 4, false, 'input', 'c100', { mapCopySrc: 'C100' }],
    ['MAP_COPY16X16 column', kind('MAP_COPY16X16', 'isMapCopy16Macro'), 'map16-col', '12', '', -1, false, 'input', 'x', { map16Col: 0 }],
    ['SPRITE_ANIM zero page', kind('SPRITE_ANIM', 'isSpriteAnimMacro'), 'anim-frame-zp', 'FB', 'FB', 2, false, 'input', 'fa', { animFrameZP: 'FA' }],
    ['SCORE_BCD digits as a number', kind('SCORE_BCD', 'isScoreBcdMacro'), 'score-digits', '4', undefined, undefined, false, 'change', '6', { scoreDigits: 6 }],
    ['LOADFILE name', kind('LOADFILE', 'isLoadFileMacro'), 'loadfile-name', '', 'DATA', 16, false, 'input', 'intro', { loadFileName: 'INTRO' }],
    ['REU bank', kind('REU_STASH', 'isReuTransferMacro'), 'reu-bank', '0', '0 / CONST', -1, true, 'input', '3', { reuBank: '3' }],
    ['PRINT_CHAR shows no value its check refuses', kind('PRINT_CHAR', 'isPrintCharMacro'), 'print-char-value', '', '$41 / 65 / CONST', -1, true, 'input', '66', { rawOperand: '66' }],
    ['PRINT_HEX writes both fields', kind('PRINT_HEX', 'isPrintHexMacro'), 'print-reg', 'A', undefined, undefined, false, 'change', 'X', { printReg: 'X', rawOperand: 'X' }],
    ['SET_BORDER writes both fields, shows no value its check refuses', kind('SET_BORDER', 'isSetBorderMacro'), 'color-value', '', '00', -1, true, 'input', '5', { colorValue: '5', rawOperand: '5' }],
    ['MEMCPY size shows nothing it would refuse', kind('MEMCPY', 'isMemCpyMacro'), 'memcpy-size', '', '$0100 / size_const', -1, true, 'input', '10', { memcpySize: '10' }],
    ['MEMSET value shows nothing it would not fill', kind('MEMSET', 'isMemSetMacro'), 'memset-value', '', '20 / FF / value_const', -1, true, 'input', 'FF', { memsetValue: 'FF' }],
    ['IRQ_SETUP handler', kind('IRQ_SETUP', 'isIrqSetupMacro'), 'irq-handler', '', 'my_irq', -1, false, 'input', 'tick', { irqHandler: 'tick' }],
    ['IRQ_SETUP raster shows no value its check refuses', kind('IRQ_SETUP', 'isIrqSetupMacro'), 'irq-raster', '', 'FA', -1, false, 'input', '80', { irqRaster: '80' }],
    ['CHARSET mode', kind('CHARSET', 'isCharsetMacro'), 'charset-mode-select', 'lower', undefined, undefined, false, 'change', 'upper', { charsetMode: 'upper' }],
    ['CHARDEF base takes a CONST', kind('CHARDEF', 'isCharDefMacro'), 'chardef-base-input', '$3800', '$3800 / CONST', -1, true, 'input', 'CHARS', { charDefBase: 'CHARS' }],
    ['BOX_HIT second box', kind('BOX_HIT', 'isBoxHitMacro'), 'boxhit-box2-input', '$F7', '$F7 / CONST', -1, true, 'input', '$F0', { boxHitBox2ZP: '$F0' }],
    ['TURBO_ENABLE off', kind('TURBO_ENABLE', 'isTurboEnableMacro'), 'turbo-enable-mode', 'on', undefined, undefined, false, 'change', 'off', { turboEnableMode: 'off' }],
    ['TURBO_SET badline', kind('TURBO_SET', 'isTurboSetMacro'), 'turbo-badline', '0', undefined, undefined, false, 'change', '1', { turboBadline: '1' }],
    ['EXODECRUNCH depacker', kind('EXODECRUNCH', 'isExoDecrunchMacro'), 'exo-depacker-addr', 'B000', 'B000', 5, false, 'input', 'A000', { exoDepackerAddr: 'A000' }],
    ['SET_BG writes both fields', kind('SET_BG', 'isSetBgMacro'), 'color-value', '', '00', -1, true, 'input', '6', { colorValue: '6', rawOperand: '6' }],
    ['RAND seed', kind('RAND', 'isRandMacro'), 'rand-seed', '$FB', '$FB / seed_var', -1, false, 'input', '$F0', { randSeed: '$F0' }],
  ];
  for (const [name, block, cls, empty, placeholder, max, picker, event, typed, stored] of rows) {
    test(name, () => {
      show(block);
      const el = card(block).querySelector(`.${cls}`);
      assert.ok(el, `control .${cls}`);
      assert.equal(el.value, empty, 'shown when empty');
      if (placeholder !== undefined) assert.equal(el.placeholder, placeholder);
      if (max !== undefined) assert.equal(el.maxLength, max);
      assert.equal(el.classList.contains('has-label-picker'), picker, 'CONST picker');
      el.value = typed;
      fire(el, event);
      for (const [k, v] of Object.entries(stored)) assert.deepEqual(block[k], v, k);
    });
  }

  test('clearing the optional LOADFILE error label, or the IRQ_SETUP handler, leaves it empty instead of naming the label start', () => {
    const load = kind('LOADFILE', 'isLoadFileMacro', { loadFileName: 'DATA', loadFileErrorLabel: 'oops' });
    const irq = kind('IRQ_SETUP', 'isIrqSetupMacro', { irqHandler: 'tick', irqRaster: '80' });
    show(B.label('start'), load, irq, B.label('oops'), B.label('tick'), B.ins('RTS'));
    // [block, control class, typed, stored]
    const cases = [[load, 'loadfile-error-label', '1-up', '_up'], [load, 'loadfile-error-label', '  ', ''], [load, 'loadfile-error-label', '', ''],
      [irq, 'irq-handler', '', '']];
    for (const [b, cls, typed, stored] of cases) {
      const el = card(b).querySelector(`.${cls}`);
      el.value = typed;
      fire(el, 'input');
      assert.equal(b[cls === 'irq-handler' ? 'irqHandler' : 'loadFileErrorLabel'], stored, `${cls} ${JSON.stringify(typed)}`);
    }
    // a load error without a label goes on after the load, and a missing handler is told, not taken from start
    const r = assembleProgramToPrg(inputs());
    assert.deepEqual(r.errors.map((e) => e.text.replace(/^.*— /, '')), ['IRQ_SETUP: handler label not found: ?']);
  });

  test('MOUSE offers port 2 first, selected without a port; TURBO_SET 12 shows 24 MHz', () => {
    const mouse = kind('MOUSE', 'isMouseMacro');
    const turbo = kind('TURBO_SET', 'isTurboSetMacro', { turboSpeed: '12' });
    show(mouse, turbo);
    const port = card(mouse).querySelector('.mouse-port');
    assert.deepEqual([port.options[0].value, port.value], ['2', '2']);
    const speed = card(turbo).querySelector('.turbo-speed');
    assert.equal(speed.selectedOptions[0].textContent, '12=24MHz');
  });

  test('PRINT keeps its text inline and stores the charset of its check box; four kinds have no controls', () => {
    const print = kind('PRINT', 'isPrintMacro', { rawOperand: 'HI' });
    const bare = ['SUPERCPU_DETECT', 'REU_CHECK', 'CLEAR_SCREEN', 'WAIT_KEY'].map((m) => kind(m, `is${{
      SUPERCPU_DETECT: 'SuperCpuDetect', REU_CHECK: 'ReuCheck', CLEAR_SCREEN: 'ClearScreen', WAIT_KEY: 'WaitKey' }[m]}Macro`));
    show(print, ...bare);
    const c = card(print);
    assert.deepEqual([c.querySelector('.inline-field-caption').textContent, c.querySelector('.block-operand').value], ['Text', 'HI']);
    const box = c.querySelector('.charset-lower-check');
    box.checked = true;
    fire(box, 'change');
    assert.equal(print.printCharset, 'lower');
    for (const b of bare) assert.equal(card(b).querySelectorAll('.block-controls [data-field]').length, 0, b.mnemonic);
  });

  test('both MAP_COPY colour destinations write the same field', () => {
    const m = kind('MAP_COPY', 'isMapCopyMacro', { mapCopyCombined: true });
    show(m);
    const dsts = card(m).querySelectorAll('.map-copy-color-dst');
    assert.equal(dsts.length, 2);
    dsts[1].value = 'd900';
    fire(dsts[1], 'input');
    assert.equal(m.mapCopyColorDst, 'D900');
    assert.ok(card(m).querySelector('.map-copy-color-row') && card(m).querySelector('.map-copy-combined-dst-row'));
  });

  test('LOADFILE offers the program labels on its error label only when there are some', () => {
    const lf = kind('LOADFILE', 'isLoadFileMacro');
    show(lf);
    assert.equal(card(lf).querySelector('.loadfile-error-label').classList.contains('has-label-picker'), false);
    const lf2 = kind('LOADFILE', 'isLoadFileMacro');
    show(B.label('fail'), lf2);
    assert.equal(card(lf2).querySelector('.loadfile-error-label').classList.contains('has-label-picker'), true);
  });
});

describe('MEMCPY and MEMSET base change', () => {
  test('fields are converted; names and unreadable texts stay', () => {
    const cases = [['$FF', 'hex', 'dec', 2, '255'], ['FF', 'hex', 'dec', 2, null], ['0x10', 'dec', 'hex', 4, '0010'], ['255', 'dec', 'hex', 2, 'FF'],
      ['size_const', 'hex', 'dec', 4, null], ['12zz', 'hex', 'dec', 4, null], ['', 'hex', 'dec', 4, null]];
    for (const [text, from, to, width, want] of cases) assert.equal(convertMemField(text, from, to, width), want, text);
  });

  test('switching HEX and DEC on the cards never changes the bytes', () => {
    const cpy = kind('MEMCPY', 'isMemCpyMacro', { memcpySrc: '$C000', memcpyDst: 'dst', memcpySize: '0100' });
    const set = kind('MEMSET', 'isMemSetMacro', { memsetDst: '0400', memsetValue: '$FF', memsetSize: 'N' });
    show(B.constant('N', '0010'), cpy, set, B.label('dst'), B.ins('RTS'));
    const bytes = () => [...assembleProgramToPrg(inputs()).bytes];
    const before = bytes();
    const seen = [];
    for (const base of ['dec', 'hex', 'dec']) {
      for (const b of [cpy, set]) {
        const radio = card(b).querySelector(`input.block-base[value="${base}"]`);
        radio.checked = true;
        fire(radio, 'change');
      }
      assert.deepEqual(bytes(), before, base);
      seen.push([cpy.memcpySrc, set.memsetValue]);
    }
    // hex digits that begin with a letter read as a name and stay, as the code generator reads them as hex in both bases
    assert.deepEqual(seen, [['49152', '255'], ['C000', 'FF'], ['C000', 'FF']]);
    assert.deepEqual([cpy.memcpyDst, set.memsetSize], ['dst', 'N']);
  });
});

/** A block of the kind with the fields a new one gets from the palette. */
function newBlock(flag) {
  const k = blockKinds.get(flag);
  return { ...B.ins(k.mnemonics[0] ?? flag), ...(k.defaults ? k.defaults({ text: '', base: 'hex' }, 'x') : { [flag]: true }) };
}

/** The controls of an editor that show a value of their own for an empty field. */
function defaultedControls(editor) {
  const out = [];
  for (const part of editor?.controls ?? []) {
    for (const c of part.checks ?? part.grid ?? []) if (c?.field && typeof c.empty === 'string' && c.empty !== '') out.push(c);
  }
  return out;
}

/** The program's result with the block's field edited through the card's rules: bytes, or the messages. */
function resultWith(block, field, value) {
  const b = structuredClone(block);
  setProgram([B.org('C000'), b, B.ins('RTS')]);
  editBlock(1, field, value);
  const r = assembleProgramToPrg(inputs());
  return r.ok ? [...r.bytes].join(',') : r.errors.map((e) => e.text.replace(/^\[[^\]]*\]\s*/, '')).join('\n');
}

test('every field shown with a default assembles the same empty and with that default', () => {
  const checked = [];
  const differ = [];
  for (const flag of blockKinds.keys()) {
    const block = newBlock(flag);
    const { editor } = kindEditorOf(block);
    for (const c of defaultedControls(editor)) {
      const name = `${block.mnemonic} ${c.field} (${c.empty})`;
      const value = c.upper ? c.empty.toUpperCase() : c.empty;
      const [empty, shown] = [resultWith(block, c.field, ''), resultWith(block, c.field, value)];
      if (empty !== shown) differ.push(`${name}: ${empty.slice(0, 80)} | ${shown.slice(0, 80)}`);
      checked.push(name);
    }
  }
  assert.deepEqual(differ, []);
  // the table reaches the hardware, memory and data kinds, not only a few
  assert.ok(checked.length >= 40, `${checked.length} fields`);
});

describe('CHARDEF and BOX_HIT read CONST names as the code generator does', () => {
  const bytesOf = (...blocks) => {
    setProgram([B.org('C000'), ...blocks, B.ins('RTS')]);
    const r = assembleProgramToPrg(inputs());
    assert.ok(r.ok, r.error);
    return [...r.bytes];
  };
  const charDef = (base) => B.macroKind('CHARDEF', 'isCharDefMacro', { charDefBase: base, charDefIndex: '1', rawOperand: '1,2,3,4,5,6,7,8' });
  const boxHit = (a, b) => B.macroKind('BOX_HIT', 'isBoxHitMacro', { boxHitBox1ZP: a, boxHitBox2ZP: b });

  test('a CONST in the field gives the bytes of its value', () => {
    const chars = B.constant('CHARS', '3000');
    const zp = B.constant('BOXA', 'F0');
    assert.deepEqual(bytesOf(chars, zp, charDef('CHARS'), boxHit('BOXA', '$F4')), bytesOf(chars, zp, charDef('$3000'), boxHit('$F0', '$F4')));
    // a long decimal number still reads as before
    assert.deepEqual(bytesOf(charDef('12288')), bytesOf(charDef('$3000')));
  });

  test('the card offers the CONST names and marks text neither reads', () => {
    const cd = charDef('$3800');
    const bh = boxHit('$FB', '$F7');
    setProgram([B.org('C000'), B.constant('CHARS', '3000'), cd, bh]);
    renderProgram();
    const field = (b, cls) => page.$(`.asm-block[data-block-id="${b.id}"] .${cls}`);
    const type = (el, v) => {
      el.value = v;
      el.dispatchEvent(new page.window.Event('input', { bubbles: true }));
    };
    for (const cls of ['chardef-base-input', 'boxhit-box1-input', 'boxhit-box2-input']) {
      assert.ok(field(cls.startsWith('chardef') ? cd : bh, cls).classList.contains('has-label-picker'), cls);
    }
    // [block, class, typed, message]
    const cases = [
      [cd, 'chardef-base-input', 'CHARS', ''],
      [cd, 'chardef-base-input', '$38zz', 'CHARDEF base must be an address ($0000-$FFF8) or a CONST name.'],
      [cd, 'chardef-base-input', 'charset_label', ''],
      [bh, 'boxhit-box1-input', '$FD', 'BOX_HIT zero-page addresses must be 0-$FC or CONST names (need 4 bytes).'],
      [bh, 'boxhit-box2-input', '1+', 'BOX_HIT zero-page addresses must be 0-$FC or CONST names (need 4 bytes).'],
      [bh, 'boxhit-box1-input', '$F0', 'BOX_HIT zero-page addresses must be 0-$FC or CONST names (need 4 bytes).'],
      [bh, 'boxhit-box2-input', '$F4', ''],
    ];
    for (const [b, cls, typed, message] of cases) {
      type(field(b, cls), typed);
      assert.equal(b.validationError, message, `${cls} ${typed}`);
    }
  });
});
