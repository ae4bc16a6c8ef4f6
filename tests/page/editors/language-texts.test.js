// The whole page started in German, then switched by the language select as a
// user does: the palette's addressing modes, a label card's caption, the
// Orvane disassembly pane's title and the Orvane file dialogs' file type
// follow the language.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from './started-page.js';
import { doc } from '../../../page/js/model/state.js';
import { renderProgram } from '../../../page/js/views/block-list.js';
import { _nqOpen, _nqSave } from '../../../page/js/orvane/files.js';
import * as B from '../support/blocks.js';

const held = startedPage({
  storage: { 'c64-block-language': 'de' },
  answers: { choose_nq_file: { canceled: true }, save_nq_file: { canceled: true } },
});
const $ = (css) => held.page.document.querySelector(css);

function chooseLanguage(lang) {
  const select = $('#language-select');
  select.value = lang;
  select.dispatchEvent(new held.page.window.Event('change', { bubbles: true }));
}

function choosePaletteItem(category, mnemonic) {
  for (const [id, value] of [['#category-select', category], ['#mnemonic-select', mnemonic]]) {
    $(id).value = value;
    $(id).dispatchEvent(new held.page.window.Event('change', { bubbles: true }));
  }
}

const modeTexts = () => [...$('#addressing-select').options].map((o) => o.textContent);
const labelCaption = () => $('.asm-block[data-block-kind="label"] .block-category').textContent;

test('the addressing modes and the label caption follow the language the user picks', () => {
  choosePaletteItem('Adatmozgas', 'LDX');
  assert.deepEqual(modeTexts(), ['Unmittelbar', 'Zeropage', 'Zeropage,Y', 'Absolut', 'Absolut,Y']);
  doc.program = [{ ...B.label('start'), category: 'Szerkezet' }, B.ins('RTS')];
  renderProgram();
  assert.equal(labelCaption(), 'Struktur | Label');

  chooseLanguage('hu');
  assert.deepEqual(modeTexts(), ['Közvetlen', 'Nullás lap', 'Nullás lap,Y', 'Abszolút', 'Abszolút,Y']);
  assert.equal($('#addressing-select').value, 'immediate', 'the chosen mode stays');
  assert.equal(labelCaption(), 'Szerkezet | Címke');
  chooseLanguage('de');
});

test('the Orvane disassembly pane and the Orvane file type are named in the language', async () => {
  assert.equal($('#nq-disassembly-title').textContent, 'Disassemblierung');
  await _nqOpen();
  await _nqSave(true);
  const sent = (cmd) => held.fake.calls.filter((c) => c.cmd === cmd).at(-1)?.args;
  assert.equal(sent('choose_nq_file').typeName, 'Orvane-Quelltext');
  assert.equal(sent('save_nq_file').typeName, 'Orvane-Quelltext');
  chooseLanguage('nl');
  assert.equal($('#nq-disassembly-title').textContent, 'Disassemblage');
  await _nqOpen();
  assert.equal(sent('choose_nq_file').typeName, 'Orvane-bron');
  chooseLanguage('de');
});
