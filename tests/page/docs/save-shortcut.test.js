import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDocsPage } from './docs-fixture.js';
import { markTabDirty, _getActiveTab, _tabNew, _tabActivate } from '../../../page/js/docs/tabs.js';
import { saveProjectToFile } from '../../../page/js/docs/program-file.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { setupSaveShortcut, isSaveKey, SAVED_NOTE_MS } from '../../../page/js/docs/save-shortcut.js';
import { freshAreas } from '../support/fresh-areas.js';

let page;
let fake;
let pending;
let stop;
beforeEach(() => {
  pending = [];
  ({ page, fake, stop } = startDocsPage({
    // the dialog stays open until the test answers it
    save_project: () => new Promise((resolve) => pending.push(resolve)),
  }, () => ''));
  setupSaveShortcut(page.document);
});
afterEach(() => {
  freshAreas();
  stop();
});

const tick = () => new Promise((r) => setTimeout(r, 0));
const press = (init) => {
  const ev = new page.window.KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  page.document.body.dispatchEvent(ev);
  return ev.defaultPrevented;
};
const status = () => page.document.getElementById('emulator-status').textContent;
const saves = () => fake.calls.filter((c) => c.cmd === 'save_project').length;

test('the save keys on any layout, and nothing else', () => {
  const cases = [
    [{ ctrlKey: true, key: 's', code: 'KeyS' }, true],
    [{ metaKey: true, key: 'S', code: 'KeyS' }, true],
    [{ ctrlKey: true, key: 'ы', code: 'KeyS' }, true],
    [{ ctrlKey: true, shiftKey: true, key: 'S', code: 'KeyS' }, false],
    [{ key: 's', code: 'KeyS' }, false],
    [{ ctrlKey: true, key: 'a', code: 'KeyA' }, false],
  ];
  for (const [init, expected] of cases) assert.equal(isSaveKey(init), expected, JSON.stringify(init));
});

test('Ctrl+S pressed again while the dialog is open opens no second one; a cancel leaves the tab dirty', async () => {
  markTabDirty();
  assert.equal(press({ ctrlKey: true, key: 's', code: 'KeyS' }), true);
  await tick();
  press({ ctrlKey: true, key: 's', code: 'KeyS' });
  await tick();
  assert.equal(saves(), 1);
  const before = status();
  pending[0]({ canceled: true });
  await tick();
  assert.equal(_getActiveTab().dirty, true);
  assert.equal(status(), before);
  press({ ctrlKey: true, key: 's', code: 'KeyS' });
  await tick();
  assert.equal(saves(), 2, 'a press after the save ended saves again');
});

test('a written file shows "Saved ✓" in the block mode, then the status it had', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  markTabDirty();
  press({ ctrlKey: true, key: 's', code: 'KeyS' });
  await Promise.resolve();
  await Promise.resolve();
  pending[0]({ ok: true, filePath: '/w/demo.json' });
  for (let i = 0; i < 10; i++) await Promise.resolve();
  assert.equal(status(), 'Saved ✓');
  assert.equal(_getActiveTab().dirty, false);
  t.mock.timers.tick(SAVED_NOTE_MS);
  assert.equal(status(), 'Program saved: /w/demo.json');
});

test('a save that ends after the user went to another tab marks only the tab it wrote', async () => {
  const settle = async () => {
    for (let i = 0; i < 10; i++) await tick();
  };
  const written = _getActiveTab();
  markTabDirty();
  press({ ctrlKey: true, key: 's', code: 'KeyS' });
  await tick();
  const next = _tabNew();
  markTabDirty();
  pending[0]({ ok: true, filePath: '/w/first.json' });
  await settle();
  assert.equal(written.dirty, false, 'Ctrl+S: the tab written');
  assert.equal(next.dirty, true, 'Ctrl+S: the tab shown');

  // the menu's save asks where the file's snapshots go after the file is written: the user leaves meanwhile
  let place = null;
  let asked = 0;
  provide({ _projectSnapshotFilePath: () => (asked++ === 0 ? Promise.resolve(null) : new Promise((resolve) => { place = resolve; })) });
  const saving = saveProjectToFile();
  await tick();
  pending[1]({ ok: true, filePath: '/w/second.json' });
  await settle();
  _tabActivate(written.id);
  markTabDirty();
  place?.(null);
  assert.equal(await saving, true);
  assert.equal(next.dirty, false, 'the menu: the tab written');
  assert.equal(written.dirty, true, 'the menu: the tab shown');
});
