// The bitmap loader text reads into blocks, builds with the product's assembler and,
// written out as flat assembly, gives the same program in 64tass: both modes.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish, resetDocument, inputs, has64tass, MISSING_64TASS, assemble64tass, hex } from '../support/asm-env.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { assembleProgramToPrg, _buildAutostartPrgCore } from '../../../page/js/asm/prg.js';
import { buildAsmExportText } from '../../../page/js/editors/asm-export.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { doc } from '../../../page/js/model/state.js';
import { createBitmapState, hgSetMulti, hgSetPaper, _hgExportBlocks } from '../../../page/js/gfx/bitmap-model.js';

before(installEnglish);

test('the loader text builds to the same bytes with both assemblers', { skip: !has64tass() && MISSING_64TASS }, () => {
  for (const multi of [false, true]) {
    const s = createBitmapState();
    hgSetPaper(s, 11);
    hgSetMulti(s, multi);
    resetDocument(parseExpertText(_hgExportBlocks(s)));
    const built = assembleProgramToPrg(inputs());
    assert.ok(built.ok, `${multi}: ${JSON.stringify(built.errors)}`);
    assert.deepEqual([built.bytes[0], built.bytes[1]], [0x0d, 0x08]);
    parseUserMacros();
    const flat = buildAsmExportText(doc.program, doc.userMacros, { version: 'v9', remoteTitle: 'Remote memory data' });
    // the export is the program file Save PRG writes: the start line in front of the loader
    assert.equal(hex(assemble64tass(flat)), hex([..._buildAutostartPrgCore(inputs()).bytes]), multi ? 'multicolour' : 'hi-res');
    // the VIC-II set-up: $D016 and $D021 as the mode asks
    const code = hex([...built.bytes]);
    assert.ok(code.includes(`A9 ${multi ? '18' : '08'} 8D 16 D0`) && code.includes(`A9 ${multi ? '0B' : '00'} 8D 21 D0`), code);
  }
});
