// Property: for generated programs holding every block kind, each line the
// encoder accepts emits exactly the number of bytes the layout reserved.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { createBlockFromMnemonic } from '../../../page/js/asm/block-factory.js';
import { categoryKeys, mnemonicLibrary, findCatalogueItem } from '../../../page/js/model/catalogue.js';
import { getProgramLayout } from '../../../page/js/asm/layout.js';
import { buildLabelMap } from '../../../page/js/asm/labels.js';
import { compileLineBytes } from '../../../page/js/asm/encoder.js';
import { installEnglish, resetDocument, inputs } from '../support/asm-env.js';
import * as B from '../support/blocks.js';

before(installEnglish);

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const operandFor = {
  immediate: ['#$10', '7', '<lbl', '>lbl'], zeroPage: ['FB', 'zp'], zeroPageX: ['10'], zeroPageY: ['02'], absolute: ['C000', 'lbl', 'lbl+1', '*'],
  absoluteX: ['0400', 'lbl'], absoluteY: ['0400'], indirectX: ['FB'], indirectY: ['zp'], indirect: ['0314'], relative: ['lbl', '-', '*'], implied: [''],
};
const kindText = {
  TEXT: ['HI', 'HELLO', ''], BYTE: ['1,2,3', '<lbl,>lbl', 'FF'], WORD: ['1,2', '$D020'], FILL: ['4,i*3', '3,$EA', '2*8,0'], ALIGN: ['16', '$40', ''],
  STRING: ['AB', 'XYZW'], DATA: ['1,2', '9'], RAWBYTES: ['1,2,3'], PETSCII: ['HI'], PRINT: ['HELLO', 'A'], DELAY: ['8'],
};

// Run-time conditions get the partners the text reader pairs them with; IRQ_SETUP a handler.
function withPartners(b, random) {
  const body = B.ins('INX');
  if (b.isRuntimeIfMacro) {
    const labels = { runtimeIfElseLabel: b.runtimeIfElseLabel, runtimeIfEndLabel: b.runtimeIfEndLabel };
    const end = { ...B.ins('ENDIF'), isRuntimeEndIfMacro: true, ...labels, hasElse: random() < 0.5 };
    return end.hasElse ? [b, body, { ...B.ins('ELSE'), isRuntimeElseMacro: true, ...labels }, B.ins('DEX'), end] : [b, body, end];
  }
  if (b.isRuntimeWhileMacro) return [b, body, { ...B.ins('ENDW'), isRuntimeEndwMacro: true, whileStartLabel: b.whileStartLabel, whileEndLabel: b.whileEndLabel }];
  if (b.isRuntimeUntilMacro) {
    const repeat = createBlockFromMnemonic(findCatalogueItem('REPEAT').item, { category: 'Makrok' });
    return [repeat, body, { ...b, repeatStartLabel: repeat.repeatStartLabel }];
  }
  if (b.isIrqSetupMacro) return [{ ...b, irqHandler: 'lbl' }];
  return [b];
}

function generate(random, n) {
  const items = categoryKeys.flatMap((k) => mnemonicLibrary[k].map((item) => ({ item, key: k })));
  const pick = (list) => list[Math.floor(random() * list.length)];
  const blocks = [B.org('1000'), B.define('DEBUG'), B.constant('zp', 'FB'), B.anon('-'), B.ins('NOP'), B.macro('twice', 'v'), B.ins('LDA', 'immediate', '{v}'),
    B.ins('STA', 'absolute', '{v}'), B.endm()];
  while (blocks.length < n) {
    const { item, key } = pick(items);
    if (['INCLUDE', 'SID', 'INCBIN', 'MACRO', 'ENDM', 'ORG', 'INVOKE', 'IF', 'ELSE', 'ENDIF'].includes(item.mnemonic)) continue;
    const mode = pick(item.modes);
    const text = item.modes.length === 1 && item.modes[0] === 'implied' && !/^[A-Z]{3}$/.test(item.mnemonic)
      ? pick(kindText[item.mnemonic] || ['']) : pick(operandFor[mode]);
    const block = () => createBlockFromMnemonic(item, { category: key, text, mode, base: pick(['hex', 'hex', 'dec']) });
    blocks.push(...withPartners(block(), random));
    if (random() < 0.05) blocks.push(B.invoke('twice', pick(['$FB', '$D020', '12'])));
    // the structure kinds, each wrapped round generated blocks
    if (random() < 0.04) blocks.push(B.ifSym(pick(['DEBUG', 'PAL'])), block(), B.elseB(), block(), B.endif());
    if (random() < 0.03) blocks.push(B.include([B.org('9000'), block(), B.macro('sub'), B.ins('RTS'), B.endm(), block()], pick(['', '$6000'])));
    if (random() < 0.03) blocks.push(B.org(pick(['2000', '3000', '4000'])));
    if (random() < 0.03) {
      const name = `m${blocks.length}`;
      blocks.push(B.macro(name), block(), B.ins('RTS'), B.endm(), B.ins(name));
    }
    if (random() < 0.02) blocks.push(B.incbin([1, 2, 3], pick(['$7000', ''])), { ...B.ins('SID'), isSidMacro: true, sidLoadAddress: 0x7800, sidBytes: [0, 0, 0x60], sidCustomAddress: '', sidFileName: 't.sid', sidFile: 't.sid' });
  }
  blocks.push(B.label('lbl'), B.ins('RTS'));
  return blocks;
}

test('layout sizes equal encoded bytes over generated programs of every kind', (t) => {
  let checked = 0;
  const pending = new Set();
  const covered = new Set();
  for (let seed = 1; seed <= 40; seed++) {
    resetDocument();
    doc.program = generate(rng(seed), 120);
    parseUserMacros();
    const layout = getProgramLayout(inputs());
    const labels = buildLabelMap(layout);
    for (const line of layout.lines) {
      const r = compileLineBytes(line, labels, inputs());
      if (r.ok) {
        assert.equal(r.bytes.length, line.size, `seed ${seed}: ${line.block.mnemonic} ${line.block.rawOperand ?? ''}`);
        checked++;
        covered.add(line.block.mnemonic);
      } else if (/cannot be compiled yet/.test(r.error)) pending.add(line.block.mnemonic);
    }
  }
  assert.ok(checked > 2000, `only ${checked} lines checked`);
  assert.deepEqual([...pending].sort(), [], 'every macro kind reaches a generator');
  const all = categoryKeys.flatMap((k) => mnemonicLibrary[k].map((i) => i.mnemonic));
  // ORG, INCLUDE, MACRO and ENDM lines move the cursor or hold code of their own and emit nothing themselves
  assert.deepEqual(all.filter((m) => !covered.has(m)), ['INCLUDE', 'MACRO', 'ENDM', 'ORG'], 'every other catalogue kind is encoded somewhere');
  t.diagnostic(`${checked} lines checked`);
});
