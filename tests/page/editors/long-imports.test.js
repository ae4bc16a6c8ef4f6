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

// The turns other tasks get from `start` until `opened()` holds: a task queued anew after each of its own.
async function turnsUntil(start, opened) {
  let turns = 0;
  let stop = false;
  const tick = () => {
    if (stop) return;
    if (opened()) {
      stop = true;
      return;
    }
    turns++;
    setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const running = start();
  await running;
  stop = true;
  return turns;
}

test('Import ASM reads and copies a long source in many short tasks before its tab opens', async () => {
  textMode(false);
  const text = source(6000);
  const { blocks } = importAsmSource(text);
  assert.ok(blocks.length >= 6000);
  const count = tabsState.tabs.length;
  const turns = await turnsUntil(() => _importAsmFromPath('/src/long.a', text), () => tabsState.tabs.length > count);
  // the source is gone through twice, and its blocks copied and written out for the undo history:
  // the page gets a turn at least every 1,000 lines of each pass and every 2,500 blocks of each copy
  const least = 2 * Math.ceil(6000 / 1000) + 2 * Math.ceil(blocks.length / 2500);
  assert.ok(turns >= least, `${turns} turns, at least ${least} wanted`);
  assert.deepEqual(withoutIds(getProgram()), withoutIds(blocks));
});
