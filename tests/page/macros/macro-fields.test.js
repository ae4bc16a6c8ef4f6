// Whatever a macro card's fields hold, the encoder answers with bytes or a
// message, never throws, every kind reaches its generator, and the bytes are
// exactly the size laid out for them.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { createBlockFromMnemonic } from '../../../page/js/asm/block-factory.js';
import { categoryKeys, mnemonicLibrary, opcodeMap } from '../../../page/js/model/catalogue.js';
import { getProgramLayout } from '../../../page/js/asm/layout.js';
import { buildLabelMap } from '../../../page/js/asm/labels.js';
import { compileLineBytes } from '../../../page/js/asm/encoder.js';
import { installEnglish, resetDocument, inputs } from '../support/asm-env.js';
import * as B from '../support/blocks.js';

before(installEnglish);

const odd = ['', ' ', '0', '1', '2', 'Y', 'x', 'AXY', 'FF', '$10', '#5', '#$100', '300', '-1', '65536', 'abc', 'lbl', 'lbl+1', '1e3', '%101',
  '0x20', '$', 'on', 'background', '<=', '>', '=', null, undefined, 7, 0, true, false];

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1103515245 + 12345) >>> 0;
    return s / 2 ** 32;
  };
}

test('odd field values give bytes of the laid-out size or a message', () => {
  const random = rng(7);
  const items = categoryKeys.flatMap((k) => mnemonicLibrary[k].map((item) => ({ item, key: k })))
    .filter(({ item }) => !opcodeMap[item.mnemonic] && !['INCLUDE', 'SID', 'INCBIN', 'MACRO', 'ENDM', 'ORG', 'INVOKE'].includes(item.mnemonic));
  let compiled = 0;
  for (let round = 0; round < 30; round++) {
    for (const { item, key } of items) {
      const block = createBlockFromMnemonic(item, { category: key, text: '', mode: 'implied', base: 'hex' });
      for (const field of Object.keys(block)) {
        if (field === 'id' || field === 'mnemonic' || field.startsWith('is') || random() < 0.5) continue;
        block[field] = odd[Math.floor(random() * odd.length)];
      }
      block.validationError = '';
      resetDocument();
      doc.program = [B.org('C000'), block, B.label('lbl'), B.ins('RTS')];
      parseUserMacros();
      const layout = getProgramLayout(inputs());
      const labels = buildLabelMap(layout);
      const line = layout.lines.find((l) => l.block === block);
      if (!line) continue;
      const r = compileLineBytes(line, labels, inputs());
      if (r.ok) {
        assert.equal(r.bytes.length, line.size, `${item.mnemonic} ${JSON.stringify(block)}`);
        assert.ok(r.bytes.every((v) => Number.isInteger(v) && v >= 0 && v <= 255), `${item.mnemonic} bytes ${r.bytes}`);
        compiled++;
      } else {
        assert.equal(typeof r.error, 'string');
        assert.doesNotMatch(r.error, /cannot be compiled yet/, `${item.mnemonic} has no generator`);
      }
    }
  }
  assert.ok(compiled > 500, `only ${compiled} compiled`);
});
