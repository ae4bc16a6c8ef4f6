import { test } from 'node:test';
import assert from 'node:assert/strict';
import { registerEditor, editors, editorFor, resetEditorsForTests } from '../../../page/js/shell/editors.js';
import { registerEditors } from '../../../page/js/editors/index.js';
import { UI_SETTINGS_KEYS } from '../../../page/js/shell/settings.js';
import { resetAreas } from '../../../page/js/shell/page-state.js';
import { tabsState } from '../../../page/js/docs/tabs.js';

test('editors register once per mode; the settings keys they read are keys of the record', () => {
  resetEditorsForTests();
  registerEditors();
  registerEditors();
  assert.deepEqual(editors().map((e) => e.mode), ['block', 'nq', 'expert', 'sid', 'gfx', 'curves']);
  assert.equal(editorFor('no such mode').mode, 'block');
  const plain = { saveInto() {}, restoreFrom() {}, hasContent: () => false };
  assert.throws(() => registerEditor({ mode: 'nq', ...plain }), /registered twice/);
  assert.throws(() => registerEditor({ mode: 'sprites', saveInto() {} }), /has no restoreFrom/);
  assert.throws(() => registerEditor({ mode: 'sprites', ...plain }), /one editor can be the fallback/);
  for (const editor of editors()) {
    const keys = [editor.settingsFlag, ...(editor.settingsKeys ?? [])].filter(Boolean);
    assert.deepEqual(keys.filter((key) => !UI_SETTINGS_KEYS.includes(key)), [], editor.mode);
  }
});

test('the page reset puts every registered editor back; the reset of some areas alone leaves the editors', () => {
  resetEditorsForTests();
  const resets = [];
  const plain = { saveInto() {}, restoreFrom() {}, hasContent: () => false };
  registerEditor({ mode: 'block', ...plain, reset: () => resets.push('block') });
  registerEditor({ mode: 'expert', isShown: () => false, ...plain, reset: () => resets.push('expert') });
  registerEditor({ mode: 'sid', isShown: () => false, ...plain });
  resetAreas(tabsState);
  assert.deepEqual(resets, []);
  resetAreas();
  assert.deepEqual(resets, ['block', 'expert']);
  resetEditorsForTests();
  registerEditors();
});
