// The character editor's copied assembly text reads into blocks and assembles,
// with the product's assembler and with 64tass, into the character's 8 bytes.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish, resetDocument, inputs, has64tass, MISSING_64TASS, assemble64tass } from '../support/asm-env.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { charAsmText } from '../../../page/js/gfx/charset-model.js';

before(installEnglish);

const ROWS = [0x81, 0x42, 0x24, 0x18, 0x00, 0xff, 0x01, 0xa5];
const CASES = [
  ['hi-res', { n: 0x41, color: 14, multicolor: false }, /^; Color RAM=\$E\nchar_41: {2}; \$41\n/],
  ['multicolour', { n: 0xc3, color: 10, multicolor: true, bg: 0, mc1: 11, mc2: 12 },
    /^; Multicolor: \$D016 bit 4 = 1, \$D021=\$0, \$D022=\$B, \$D023=\$C, Color RAM=\$A\nchar_C3: {2}; \$C3\n/],
];

test('the copied text of a character assembles into its 8 bytes in both modes', { skip: !has64tass() && MISSING_64TASS }, () => {
  for (const [name, opts, head] of CASES) {
    const data = new Uint8Array(2048);
    data.set(ROWS, opts.n * 8);
    const text = charAsmText({ data, bg: 6, mc1: 5, mc2: 13, ...opts });
    assert.match(text, head, name);
    resetDocument(parseExpertText(`* = $c000\n${text}`));
    const built = assembleProgramToPrg(inputs());
    assert.ok(built.ok, `${name}: ${JSON.stringify(built.errors)}`);
    assert.deepEqual([...built.bytes], [0x00, 0xc0, ...ROWS], `${name}: product assembler`);
    assert.deepEqual(assemble64tass(`* = $c000\n${text}\n`), [0x00, 0xc0, ...ROWS], `${name}: 64tass`);
  }
});
