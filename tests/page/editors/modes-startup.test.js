// A start in the text mode: the saved record shows the text editor with its
// panes, the first tab's program written out in it, and restoring the record
// again while text was typed keeps the typing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from './started-page.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { UI_SETTINGS_KEY, _applyUiSettingsToDOM } from '../../../page/js/shell/settings.js';
import { getProgram } from '../../../page/js/model/state.js';
import { _getActiveTab } from '../../../page/js/docs/tabs.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';
import { _expertGetSourceText } from '../../../page/js/text/editor-view.js';

const saved = { expertMode: true, expertDisasmVisible: true, expertDisasmWidth: 300, expertAutocompleteEnabled: false, expertLineNumbers: true };
const held = startedPage({ storage: { [UI_SETTINGS_KEY]: JSON.stringify(saved) } });

const $ = (id) => held.page.document.getElementById(id);

test('the saved text mode comes back with the first tab\'s program as text and the saved panes', () => {
  assert.equal(pageState.expertMode, true);
  assert.equal($('editor-mode-indicator').textContent, 'Expert mode');
  assert.equal(_getActiveTab().editorMode, 'expert');
  assert.ok(getProgram().length > 0);
  assert.notEqual(_expertGetSourceText(), '');
  assert.equal(_expertGetSourceText(), _expertProgramText(getProgram()));
  assert.equal($('expert-disasm-pane').hidden, false);
  assert.equal($('expert-disasm-pane').style.width, '300px');
  assert.equal($('expert-autocomplete-btn').getAttribute('aria-pressed'), 'false');
  assert.equal($('expert-line-numbers').hidden, false);
});

test('restoring the record while the text mode is on keeps what was typed', () => {
  const field = $('expert-editor');
  const edited = `${_expertGetSourceText()}\n    LDA #$05`;
  field.value = edited;
  field.dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
  pageState.savedUiSettings = { ...pageState.savedUiSettings, expertMode: true };
  _applyUiSettingsToDOM();
  assert.equal(_expertGetSourceText(), edited);
  assert.equal(getProgram().at(-1).mnemonic, 'LDA');
});
