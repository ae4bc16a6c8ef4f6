// Import ASM reads a long source a few thousand lines a task, so that the page
// answers meanwhile: the blocks and the views are the ones a reading and
// drawing at once give, in the block and in the text editor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { getProgram } from '../../../page/js/model/state.js';
import { _expertGetSourceText } from '../../../page/js/text/editor-view.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';
import { tabsState, _getActiveTab } from '../../../page/js/docs/tabs.js';
import { _importAsmFromPath } from '../../../page/js/editors/asm-files.js';
import { importAsmSource } from '../../../page/js/text/import-source.js';
import { useLongOpenPage, textMode, views, drawnAtOnce, withoutIds, source } from './long-open-env.js';

useLongOpenPage();

test('Import ASM gives the blocks and the views that reading and drawing it at once give, short or read in several tasks', async () => {
  const cases = [
    ['a few lines', '*= $c000\nstart lda #1\n  sta $d020\n  rts', [false, true]],
    ['data, text and an empty last line', '!byte 1,2\n!text "hi"\n.word $1234\n', [false, true]],
    ['4,500 lines, read in three tasks', source(4500), [false, true]],
  ];
  for (const [name, text, modes] of cases) {
    for (const inText of modes) {
      textMode(inText);
      const what = `${name}, ${inText ? 'text' : 'block'} editor`;
      const count = tabsState.tabs.length;
      await _importAsmFromPath('/src/game.a', text);
      assert.equal(tabsState.tabs.length, count + 1, what);
      // the text editor's program is read from the text it shows
      const reference = withoutIds(importAsmSource(text).blocks);
      if (inText) assert.equal(_expertGetSourceText(), _expertProgramText(importAsmSource(text).blocks), what);
      else assert.deepEqual(withoutIds(getProgram()), reference, what);
      assert.deepEqual(withoutIds(_getActiveTab().program), reference, what);
      const shown = views();
      assert.deepEqual(await drawnAtOnce(), shown, what);
    }
  }
});
