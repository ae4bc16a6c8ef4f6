// The bitmap loader goes into the block program: appended to a program that holds
// only its origin block, into a new tab (with a notice) when code is already there.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { resetDocument } from '../support/asm-env.js';
import { useLanguage } from '../views/views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { insertLoaderBlocks } from '../../../page/js/gfx/loader-blocks.js';
import { createBitmapState, _hgExportBlocks } from '../../../page/js/gfx/bitmap-model.js';

beforeEach(() => {
  useLanguage('en');
  resetDocument();
  resetHooks();
});

test('the loader is appended to an empty program but never overlaps existing code', () => {
  const loader = _hgExportBlocks(createBitmapState());
  for (const [name, program, wantsTab] of [['origin only', '* = $0801', false], ['code already there', '* = $080D\n    INC $D020\n    RTS', true]]) {
    doc.program = parseExpertText(program);
    const events = [];
    const fresh = parseExpertText('* = $0801');
    const added = insertLoaderBlocks(loader, {
      newTab: () => {
        events.push('tab');
        doc.program = fresh;
      },
      notify: (m) => events.push(m),
    });
    assert.ok(added > 10, name);
    assert.deepEqual(events, wantsTab ? ['tab', 'The program already holds code, so the loader went into a new tab.'] : [], name);
    assert.equal(doc.program.length, 1 + added, name);
  }
});
