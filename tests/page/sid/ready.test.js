import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../shell/page-fixture.js';
import { resetHooks, call } from '../../../page/js/shell/hooks.js';
import { openerName } from '../../../page/js/shell/areas.js';
import { setSidAudioFactories } from '../../../page/js/sid/audio.js';
import { setupSidEditor } from '../../../page/js/sid/dialog.js';

// A page of its own: the editor has never been opened here.
const page = loadPage();
const doc = page.document;
after(() => {
  resetHooks();
  page.restore();
});

test('while the user types nothing is made; a page left alone has the editor ready before its first opening, which then only shows it', async () => {
  resetHooks();
  setSidAudioFactories(() => null);
  setupSidEditor(doc);
  const options = () => [...doc.getElementById('sid-inst-sel').options].map((o) => o.textContent);
  const win = page.window;
  for (let i = 0; i < 15; i++) {
    doc.body.dispatchEvent(new win.KeyboardEvent('keydown', { key: 'a', bubbles: true }));
    await new Promise((r) => setTimeout(r, 200));
  }
  assert.deepEqual(options(), [], 'nothing is made while the page starts and the user types');
  for (let i = 0; i < 300 && doc.getElementById('sid-bpm').textContent === ''; i++) {
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(doc.getElementById('sid-editor-dialog').open, false);
  assert.deepEqual(options(), ['00: New Sound']);
  assert.deepEqual([...doc.getElementById('sid-pat-sel').options].map((o) => o.textContent), ['Pat 00']);
  assert.equal(doc.querySelector('td.sid-cell[data-voice="2"][data-row="31"]').textContent, '... ..');
  assert.equal(doc.getElementById('sid-bpm').textContent, '125 BPM');
  assert.equal(doc.getElementById('sid-master-vol').value, '60');
  call(openerName('sid-editor-dialog'), () => {});
  assert.equal(doc.getElementById('sid-editor-dialog').open, true);
  assert.deepEqual(options(), ['00: New Sound'], 'opening makes no second song');
});
