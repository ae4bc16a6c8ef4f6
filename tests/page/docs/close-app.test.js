// Ending the app: Exit and the window's close button end at once with nothing
// modified; otherwise the page asks save, don't save or cancel, and only a
// written save or "don't save" ends the app.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDocsPage } from './docs-fixture.js';
import { doc as live } from '../../../page/js/model/state.js';
import { tabsState, _tabNew, _tabActivate, markTabDirty, _setCurrentFile } from '../../../page/js/docs/tabs.js';
import { projectState } from '../../../page/js/docs/projects.js';
import { setupAppClose, askBeforeClose } from '../../../page/js/docs/close-app.js';
import { freshAreas } from '../support/fresh-areas.js';

let page;
let fake;
let stop;
let saveAnswers;
beforeEach(() => {
  saveAnswers = [];
  ({ page, fake, stop } = startDocsPage({
    quit_app: null,
    save_project: ({ payload }) => saveAnswers.shift() ?? { ok: true, filePath: payload._filePath || '/w/picked.json' },
  }, () => ''));
  setupAppClose(page.document);
});
afterEach(() => {
  freshAreas();
  stop();
});

const $ = (id) => page.document.getElementById(id);
const tick = () => new Promise((r) => setTimeout(r, 0));
const quits = () => fake.calls.filter((c) => c.cmd === 'quit_app').length;
const saves = () => fake.calls.filter((c) => c.cmd === 'save_project').map((c) => c.args.payload._filePath);
const lda = (n) => ({ id: `b${n}`, mnemonic: 'LDA', rawOperand: String(n), operand: `#$${n}`, addressingMode: 'immediate', base: 'hex' });
const asked = () => ($('app-exit-dialog').hasAttribute('open') ? $('app-exit-message').textContent : null);

async function settle() {
  for (let i = 0; i < 10; i++) await tick();
}

// two modified tabs (one with a file) and one saved, unchanged tab
function threeTabs() {
  live.program.push(lda(1));
  markTabDirty();
  _tabNew();
  _setCurrentFile('game.json', 'game.json', '/w/game.json');
  live.program.push(lda(2));
  markTabDirty();
  _tabNew();
  _setCurrentFile('lib.json', 'lib.json', '/w/lib.json');
}

test('with nothing modified Exit ends at once and the window may close without a question', async () => {
  _tabNew();
  _setCurrentFile('lib.json', 'lib.json', '/w/lib.json');
  assert.equal(askBeforeClose(), false);
  $('exit-app').click();
  await settle();
  assert.equal(asked(), null);
  assert.equal(quits(), 1);
  // the host's question before the window closes
  assert.equal(page.window.quorvelAskBeforeClose(), false);
});

test('modified documents: cancel stays, don\'t save ends, save writes each one and then ends', async () => {
  threeTabs();
  $('exit-app').click();
  await settle();
  assert.equal(asked(), 'Unsaved changes: "Untitled 1", "game.json". Save them before closing?');
  // the window's close button while the question is open asks nothing more
  assert.equal(page.window.quorvelAskBeforeClose(), true);
  $('app-exit-cancel').click();
  await settle();
  assert.deepEqual([quits(), saves(), tabsState.tabs.length], [0, [], 3]);

  assert.equal(page.window.quorvelAskBeforeClose(), true);
  await settle();
  $('app-exit-discard').click();
  await settle();
  assert.deepEqual([quits(), saves()], [1, []]);

  $('exit-app').click();
  await settle();
  $('app-exit-save').click();
  await settle();
  // the untitled one asks for its file, the other goes to its own
  assert.deepEqual(saves(), ['', '/w/game.json']);
  assert.deepEqual(tabsState.tabs.map((tab) => tab.dirty), [false, false, false]);
  assert.equal(quits(), 2);
});

test('a save that is cancelled or fails keeps the app open with the document still modified', async () => {
  threeTabs();
  for (const answer of [{ canceled: true }, { ok: false, error: 'Disk full' }]) {
    saveAnswers = [answer];
    $('exit-app').click();
    await settle();
    $('app-exit-save').click();
    await settle();
    assert.equal(quits(), 0, JSON.stringify(answer));
    assert.equal(tabsState.tabs[0].dirty, true);
  }
  // Escape is a cancel
  $('exit-app').click();
  await settle();
  $('app-exit-dialog').dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Escape' }));
  await settle();
  assert.deepEqual([asked(), quits()], [null, 0]);
});

test('a modified project is named in the question too', async () => {
  _tabActivate(tabsState.tabs[0].id);
  projectState._expertProjectData = { name: 'demo', files: [], _projPath: '/w/demo.proj', startupFile: null };
  projectState.modified = true;
  $('exit-app').click();
  await settle();
  assert.equal(asked(), 'Unsaved changes: "demo". Save them before closing?');
  $('app-exit-cancel').click();
  await settle();
});

test('the question names the documents as the tab bar and the project panel show them, in the interface language', async () => {
  live.program.push(lda(1));
  markTabDirty();
  projectState._expertProjectData = { name: 'Új projekt', files: [], _projPath: '/w/new.proj', startupFile: null };
  projectState.modified = true;
  globalThis.currentLanguage = 'de';
  try {
    $('exit-app').click();
    await settle();
    assert.equal(asked(), 'Nicht gespeicherte Änderungen: "Unbenannt 1", "Neues Projekt". Vor dem Schließen speichern?');
    $('app-exit-cancel').click();
    await settle();
  } finally {
    globalThis.currentLanguage = 'en';
  }
});
