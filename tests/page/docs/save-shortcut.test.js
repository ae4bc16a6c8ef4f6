import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDocsPage } from './docs-fixture.js';
import { markTabDirty, _getActiveTab } from '../../../page/js/docs/tabs.js';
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
