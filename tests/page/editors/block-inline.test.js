// The card editors in jsdom: the controls of each kind with what they show
// and write, the format radios and their base change, the mode select, the
// name dropdown, and values that must stay plain text.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram } from '../views/views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { setupProgramConstPicker } from '../../../page/js/editors/block-editing.js';
import { renderProgram } from '../../../page/js/views/block-list.js';
import { shownListingText } from '../../../page/js/views/listing.js';
import * as B from '../support/blocks.js';

let page;
let $;
let $$;
beforeEach(() => {
  page = openBlockPage();
  ({ $, $$ } = page);
});
afterEach(() => {
  page.restore();
  doc.program = [];
});

const kind = (mnemonic, flag, fields = {}) => ({ ...B.ins(mnemonic), [flag]: true, ...fields });
const card = (block) => $(`.asm-block[data-block-id="${block.id}"]`);
const fire = (el, type) => el.dispatchEvent(new page.window.Event(type, { bubbles: true }));
const type = (el, value) => {
  el.value = value;
  fire(el, 'input');
};
const choose = (el, value) => {
  if (el.type === 'checkbox' || el.type === 'radio') el.checked = value;
  else el.value = value;
  fire(el, 'change');
};
const show = (...blocks) => {
  setProgram([B.org('0801'), ...blocks]);
  renderProgram();
};

describe('controls by kind', () => {
  // [kind, block, control class, shown when empty, placeholder, max length, field written, value typed, value stored, event]
  const rows = [
    ['LABEL', B.label(''), 'block-operand', '', 'for example start_loop', -1, 'labelName', 'a b', 'a_b', 'input'],
    ['COMMENT', B.comment(''), 'block-operand', '', 'For example border scroll demo', -1, 'rawOperand', ' hi ', ' hi ', 'input'],
    ['TEXT X', B.text('HI', ''), 'macro-x', '0', '0 / CONST', -1, 'textX', '12', 12, 'input'],
    ['STRING address shows no value its check refuses', B.string('HI', ''), 'macro-address', '', '$C000', -1, 'stringAddress', 'C100', 'C100', 'input'],
    ['STRING shift', B.string('HI', 'C000'), 'macro-char-offset', '00', '00 / CONST', -1, 'charOffset', '01', '01', 'input'],
    ['DATA label', B.data('1', 'C000'), 'macro-label', '', 'e.g. mydata', -1, 'macroLabel', 'tbl', 'tbl', 'input'],
    ['BYTE in hex', B.bytes('', 'hex'), 'block-operand', '', 'For example FF,00,8D,20,D0', -1, 'rawOperand', 'FF', 'FF', 'input'],
    ['WORD in dec', B.words('', 'dec'), 'block-operand', '', 'For example 1000,2000,3000', -1, 'rawOperand', '1', '1', 'input'],
    ['TABLE name', B.table('', ''), 'table-name', '', 'table1', -1, 'tableName', 'x', 'x', 'input'],
    ['TABLE address in dec', { ...B.table('t', 'C000'), base: 'dec' }, 'table-address', '49152', '49152', 5, 'tableAddress', '2049', '0801', 'input'],
    ['ORG in bin', { ...B.org(''), base: 'bin' }, 'org-address', '', '0000100000000001', 16, 'orgAddress', '1100000000000000', 'C000', 'input'],
    ['LOOP count in bin', { ...B.loop('l', ''), base: 'bin' }, 'loop-count', '0A', '0A / 10', 8, 'loopCount', '101', '101', 'input'],
    ['LOOP count in hex', B.loop('l', ''), 'loop-count', '0A', '0A / 10', 3, 'loopCount', '10', '10', 'input'],
    ['LOOP register', B.loop('l'), 'loop-reg', 'X', undefined, undefined, 'loopReg', 'Y', 'Y', 'change'],
    ['PUSH', kind('PUSH', 'isPushMacro', { pushRegs: '' }), 'push-regs', 'A', 'AXY', 3, 'pushRegs', 'xy', 'XY', 'input'],
    ['CONST value', B.constant('C', ''), 'const-value', '', '0400', -1, 'rawOperand', '0401', '0401', 'input'],
    ['CONST name', B.constant('', '01'), 'const-name', '', 'MY_CONST', -1, 'constName', 'A-B', 'A_B', 'input'],
    ['VAR size', B.variable('v', ''), 'var-size', '1', '1 / CONST', -1, 'varSize', '2', '2', 'input'],
    ['IF_A value', kind('IF_A', 'isRuntimeIfMacro', { runtimeIfReg: 'A', rawOperand: '' }), 'rif-value', '', '#$10 / label', -1, 'rawOperand', '#$10', '#$10', 'input'],
    ['IF_A operator', kind('IF_A', 'isRuntimeIfMacro', { runtimeIfReg: 'A' }), 'rif-op', '==', undefined, undefined, 'runtimeIfOp', '<', '<', 'change'],
    ['MACRO params', B.macro('m'), 'macro-def-params', '', 'color, addr', -1, 'macroParams', 'a', 'a', 'input'],
    ['PETSCII terminator', B.petscii('HI', 'C000'), 'petscii-null-check', undefined, undefined, undefined, 'petsciiNullTerminated', true, true, 'change'],
    ['TEXT charset', B.text('HI'), 'charset-lower-check', undefined, undefined, undefined, 'textCharset', true, 'lower', 'change'],
  ];
  for (const [name, block, cls, empty, placeholder, max, field, typed, stored, event] of rows) {
    test(name, () => {
      show(block);
      const el = card(block).querySelector(`.${cls}`);
      assert.ok(el, cls);
      assert.equal(el.dataset.field, field);
      if (empty !== undefined) assert.equal(el.value, empty);
      if (placeholder !== undefined) assert.equal(el.placeholder, placeholder);
      if (max !== undefined) assert.equal(el.maxLength, max);
      if (event === 'input') type(el, typed);
      else choose(el, typed);
      assert.deepEqual(block[field], stored);
    });
  }

  test('an implied instruction has no operand field, no radios and no mode select', () => {
    const rts = B.ins('RTS');
    const inx = B.ins('INX');
    show(rts, inx);
    assert.ok(card(rts).querySelector('.inline-field').hidden);
    assert.equal(card(rts).querySelectorAll('.block-base, .block-mode').length, 0);
  });

  test('BIN is offered by immediate LDA, BYTE and FILL, not by absolute LDA, WORD, ALIGN or TABLE', () => {
    const blocks = [B.ins('LDA', 'immediate', '01'), B.ins('LDA', 'absolute', 'D020'), B.bytes('1'), B.fill('1,2'), B.words('1'), B.align('40'), B.table('t', 'C000')];
    show(...blocks);
    const bin = (b) => !card(b).querySelector('.block-base[value="bin"]').closest('.mini-toggle-option').hidden;
    assert.deepEqual(blocks.map(bin), [true, false, true, true, false, false, false]);
    assert.ok(card(blocks[0]).querySelector('.block-base').name.startsWith('block-base-'));
  });

  test('an ORG read as binary shows BIN checked', () => {
    const o = { ...B.org('0801'), base: 'bin' };
    setProgram([o]);
    renderProgram();
    assert.equal(card(o).querySelector('.block-base:checked').value, 'bin');
    assert.equal(card(o).querySelector('.org-address').value, '0000100000000001');
  });

  test('an INVOKE without macros offers "No macros defined"; with one its parameters', () => {
    const inv = B.invoke('');
    show(inv);
    assert.deepEqual($$('.invoke-macro-select option').map((o) => o.textContent), ['No macros defined']);
    const inv2 = B.invoke('m');
    show(B.macro('m', 'a, b'), B.endm(), inv2);
    assert.equal(card(inv2).querySelector('.invoke-macro-args').placeholder, '{a}, {b}');
  });

  test('an unknown addressing mode still renders its field and mode select', () => {
    const odd = { ...B.ins('LDA', 'weird', 'C0'), category: 'Adatmozgas' };
    show(odd);
    assert.equal(card(odd).querySelector('.block-operand').value, 'C0');
    assert.equal(card(odd).querySelector('.block-mode').value, 'weird');
  });

  test('markup, quotes and ampersands in values stay text', () => {
    const hostile = '<img src=x onerror=alert(1)> "q" & \'s\'';
    const c = B.comment(hostile);
    const t = { ...B.text('HI'), macroLabel: hostile };
    show(c, t);
    assert.equal(card(c).querySelector('.block-operand').value, hostile);
    assert.equal(card(t).querySelector('.macro-label').value, hostile);
    assert.equal($$('#program-list img').length, 0);
  });
});

describe('edits refresh what they should', () => {
  test('an operand typed in hex updates its card and listing line; DEC shows 192; the mode select rebuilds the list', () => {
    const lda = { ...B.ins('LDA', 'immediate', ''), category: 'Adatmozgas' };
    show(lda, B.ins('RTS'));
    const input = card(lda).querySelector('.block-operand');
    const before = card(lda);
    type(input, 'C0');
    assert.equal(card(lda), before, 'the card is kept');
    assert.equal(card(lda).querySelector('.collapsed-operand').textContent, '#$C0');
    assert.match(shownListingText(), /LDA #\$C0/);
    choose(card(lda).querySelector('.block-base[value="dec"]'), true);
    assert.equal(card(lda).querySelector('.block-operand').value, '192');
    assert.match(shownListingText(), /LDA #192/);
    choose(card(lda).querySelector('.block-mode'), 'absolute');
    assert.notEqual(card(lda), before, 'the list was rebuilt');
    assert.equal(lda.addressingMode, 'absolute');
  });

  test('base changes of ORG, LOOP, TABLE and CONST convert their fields', () => {
    const o = B.org('0801');
    const l = B.loop('l', '0A');
    const loopByName = B.loop('m', 'N');
    const tb = B.table('t', 'C000');
    const c = B.constant('N', '00FF');
    setProgram([o, l, loopByName, tb, c]);
    renderProgram();
    const radio = (b, base) => card(b).querySelector(`.block-base[value="${base}"]`);
    choose(radio(o, 'dec'), true);
    assert.deepEqual([card(o).querySelector('.org-address').value, o.orgAddress, o.base], ['2049', '0801', 'dec']);
    choose(radio(l, 'bin'), true);
    assert.deepEqual([card(l).querySelector('.loop-count').value, l.loopCount, card(l).querySelector('.loop-count').maxLength], ['00001010', '00001010', 8]);
    choose(radio(loopByName, 'dec'), true);
    assert.equal(loopByName.loopCount, 'N');
    choose(radio(tb, 'dec'), true);
    assert.deepEqual([card(tb).querySelector('.table-address').value, tb.tableAddress], ['49152', 'C000']);
    choose(radio(c, 'bin'), true);
    assert.deepEqual([card(c).querySelector('.const-value').value, c.rawOperand], ['11111111', '11111111']);
  });

  test('the REGION name follows into its ENDREGION card', () => {
    const r = { ...B.ins('REGION'), isRegionMacro: true, regionName: 'a' };
    const e = { ...B.ins('ENDREGION'), isEndRegionMacro: true };
    show(r, B.ins('NOP'), e);
    type(card(r).querySelector('.block-operand'), 'setup');
    assert.equal(card(e).querySelector('.block-operand').value, 'setup');
  });

  test('a CONST rename writes the new name into the referring operand fields', () => {
    const c = B.constant('COLOR', '0005');
    const ref = B.ins('LDA', 'immediate', 'COLOR');
    show(c, ref);
    const name = card(c).querySelector('.const-name');
    fire(name, 'focusin');
    type(name, 'HUE');
    assert.equal(card(ref).querySelector('.block-operand').value, 'HUE');
  });
});

describe('name dropdown', () => {
  const open = () => $$('.label-picker-dropdown').filter((d) => !d.hidden);
  const items = () => open()[0]?.querySelectorAll('.label-picker-item') ?? [];

  test('a CONST field opens the names on focus; a press stores one; Escape and an outside press close it', () => {
    const v = B.variable('v', '1');
    show(B.constant('SPEED', '02'), B.constant('COLOR', '01'), B.constant('SPEED', '03'), v);
    const size = card(v).querySelector('.var-size');
    assert.ok(size.classList.contains('has-label-picker'));
    assert.ok(size.parentElement.classList.contains('label-picker-wrap'));
    size.focus();
    assert.deepEqual([...items()].map((i) => i.textContent), ['SPEED', 'COLOR']);
    const press = (el) => el.dispatchEvent(new page.window.MouseEvent('pointerdown', { bubbles: true }));
    press(items()[1]);
    assert.equal(v.varSize, 'COLOR');
    assert.equal(open().length, 0);
    assert.equal(page.document.activeElement, size);
    size.blur();
    size.focus();
    assert.equal(open().length, 1);
    size.dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    assert.equal(open().length, 0);
    size.blur();
    size.focus();
    press($('#program-list'));
    assert.equal(open().length, 0);
  });

  test('a field with no names opens nothing; every render keeps one dropdown', () => {
    const v = B.variable('v', '1');
    show(v);
    card(v).querySelector('.var-size').focus();
    assert.equal(open().length, 0);
    for (let k = 0; k < 5; k++) renderProgram();
    assert.ok($$('.label-picker-dropdown').length <= 1);
  });

  test('operand names: CONST only in immediate mode, labels before CONST names otherwise; NEXT offers LOOP labels', () => {
    const imm = B.ins('LDA', 'immediate', '');
    const abs = B.ins('LDA', 'absolute', '');
    const next = kind('NEXT', 'isNextMacro', { nextLabel: '' });
    show(B.constant('K', '01'), B.label('here'), B.loop('l1'), B.loop('l2'), imm, abs, next);
    card(imm).querySelector('.block-operand').focus();
    assert.deepEqual([...items()].map((i) => i.textContent), ['K']);
    card(abs).querySelector('.block-operand').focus();
    assert.deepEqual([...items()].map((i) => i.textContent), ['here', 'K']);
    card(next).querySelector('.next-label').focus();
    assert.deepEqual([...items()].map((i) => i.textContent), ['l1', 'l2']);
    show(next);
    assert.ok(!card(next).querySelector('.next-label').classList.contains('has-label-picker'));
  });

  test('fields offering the same names share the items made for the first; names changed meanwhile are shown', () => {
    const here = B.label('here');
    const lda = B.ins('LDA', 'absolute', '');
    const sta = B.ins('STA', 'absolute', '');
    show(here, B.constant('K', '01'), lda, sta);
    card(lda).querySelector('.block-operand').focus();
    const made = [...items()];
    card(sta).querySelector('.block-operand').focus();
    assert.ok(items().length === 2 && [...items()].every((item, k) => item === made[k]));
    here.labelName = 'there';
    card(lda).querySelector('.block-operand').focus();
    assert.deepEqual([...items()].map((i) => i.textContent), ['there', 'K']);
    card(sta).querySelector('.block-operand').focus();
    here.labelName = 'here';
    card(lda).querySelector('.block-operand').focus();
    assert.deepEqual([...items()].map((i) => i.textContent), ['here', 'K']);
  });

  test('setupProgramConstPicker gives null for no field', () => {
    assert.equal(setupProgramConstPicker(null), null);
    const input = page.document.createElement('input');
    page.document.body.append(input);
    const p = setupProgramConstPicker(input);
    assert.ok(p.dropdown.classList.contains('label-picker-dropdown'));
    assert.equal(typeof p.closeDropdown, 'function');
  });
});
