// A page with the tabs and the undo history wired in, and a stand-in text
// editor: its source and what writing the program out gives.
import { loadPage } from '../shell/page-fixture.js';
import { installFakeNative } from '../support/fake-native.js';
import { provide, resetHooks } from '../../../page/js/shell/hooks.js';
import { registerEditors } from '../../../page/js/editors/index.js';
import { resetPageState } from '../../../page/js/shell/page-state.js';
import { setProgram } from '../../../page/js/model/state.js';
import { createFirstTab, markTabDirty } from '../../../page/js/docs/tabs.js';
import {
  _historyResetCurrent, _historyScheduleObserve, _historySyncCurrent, _historyFlush,
} from '../../../page/js/docs/history.js';
import { freshAreas } from '../support/fresh-areas.js';
import { standInEditors } from '../support/stand-in-editors.js';

registerEditors();

/**
 * Starts the page with `answers` for the fake host; `writeOut()` is the text
 * the stand-in editor shows for the program. Returns the page, the fake host,
 * the editor and the clean-up.
 */
export function startDocsPage(answers, writeOut) {
  const page = loadPage();
  const fake = installFakeNative(page.window, { set_title: null, ...answers });
  const editor = { text: '' };
  provide({
    _historyResetCurrent, _historyScheduleObserve, _historySyncCurrent, _historyFlush, markTabDirty,
  });
  standInEditors({
    expert: {
      getText: () => editor.text,
      setText: (text) => { editor.text = text; },
      syncFromProgram: () => { editor.text = writeOut(); },
    },
  });
  setProgram([]);
  createFirstTab();
  _historySyncCurrent();
  const stop = () => {
    freshAreas();
    page.restore();
    resetHooks();
    resetPageState();
  };
  return { page, fake, editor, stop };
}
