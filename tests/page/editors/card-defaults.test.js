// A card field that shows a value while the block's field is empty promises
// that value: for every such field of every kind, the block assembled with
// the field empty and with the shown value gives the same result. Also the
// CHARDEF and BOX_HIT fields, which read a CONST in the card and in the code.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram } from '../views/views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { useProgramConsts } from '../../../page/js/asm/numbers.js';
import { blockKinds } from '../../../page/js/asm/kinds.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { editBlock } from '../../../page/js/editors/block-fields.js';
import { editorOf } from '../../../page/js/editors/block-inline.js';
import { renderProgram } from '../../../page/js/views/block-list.js';
import { inputs } from '../support/asm-env.js';
import * as B from '../support/blocks.js';

let page;
beforeEach(() => {
  page = openBlockPage();
  useProgramConsts(() => doc.program);
});
afterEach(() => {
  page.restore();
  doc.program = [];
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
    const { editor } = editorOf(block);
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
