import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDocsPage } from './docs-fixture.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { setProgram } from '../../../page/js/model/state.js';
import { symbolOfLine, symbolsOfText, symbolsOfBlocks, _expertRenderSymbols } from '../../../page/js/docs/symbols.js';
import { standInEditors } from '../support/stand-in-editors.js';

describe('what a line declares', () => {
  test('the four text rules, first match wins', () => {
    const cases = [
      ['.REGION Main ; start', { group: 'regions', name: 'Main' }],
      ['  .region  Sprite setup  ', { group: 'regions', name: 'Sprite setup' }],
      ['.region ; no name', null],
      ['.endregion', null],
      ['.macro draw(x)', { group: 'macros', name: 'draw' }],
      ['\t.MACRO clear', { group: 'macros', name: 'clear' }],
      ['.macro 9lives', null],
      ['.macroname', null],
      ['loop: ; wait', { group: 'labels', name: 'loop' }],
      ['_start:', { group: 'labels', name: '_start' }],
      ['loop: lda #1', null],
      ['.byte 1,2,3 :table1', { group: 'labels', name: 'table1' }],
      ['  .TEXT "hi" :msg', null],
      ['  .petscii "hi" :msg ; greeting', { group: 'labels', name: 'msg' }],
      ['.bytes 1 :nope', null],
      ['  lda #1 :table1', null],
      // a region line that would also be a label is a region only
      ['.region done:', { group: 'regions', name: 'done:' }],
      ['', null],
    ];
    for (const [line, want] of cases) assert.deepEqual(symbolOfLine(line), want, line);
  });

  test('text symbols keep their lines; block symbols their blocks, data labels after labels', () => {
    assert.deepEqual(symbolsOfText('.region A\r\nstart:\n  lda #1\n.macro m\n'), {
      regions: [{ name: 'A', line: 0 }], macros: [{ name: 'm', line: 3 }], labels: [{ name: 'start', line: 1 }],
    });
    const blocks = [
      { id: 'd', macroLabel: ' table ' },
      { id: 'r', isRegionMacro: true, regionName: 'Main' },
      { id: 'x', isRegionMacro: true, regionName: '' },
      { id: 'm', isMacroDefStart: true, macroName: 'draw' },
      { id: 'l', isLabel: true, labelName: 'loop' },
      null,
    ];
    const got = symbolsOfBlocks(blocks);
    assert.deepEqual(Object.fromEntries(Object.entries(got).map(([k, v]) => [k, v.map((i) => `${i.name}@${i.block.id}`)])), {
      regions: ['Main@r'], macros: ['draw@m'], labels: ['loop@l', 'table@d'],
    });
  });
});

describe('the list', () => {
  let page;
  let stop;
  let editor;
  let went;
  let selected;
  beforeEach(() => {
    ({ page, editor, stop } = startDocsPage({}, () => ''));
    went = [];
    selected = [];
    provide({ selectBlockInAsm: (id) => selected.push(id) });
    standInEditors({ expert: { gotoLine: (line) => went.push(line) } });
    page.document.getElementById('expert-project-panel').hidden = false;
    page.document.getElementById('expert-panel').hidden = false;
  });
  afterEach(() => stop());
  const list = () => page.document.getElementById('expert-project-symbols');
  const shown = () => [...list().children].map((n) => n.textContent);

  test('text mode: groups in order, a click goes to the line, an empty document shows the hint', () => {
    pageState.expertMode = true;
    pageState.editorSettings.expertProjectSymbolsHeight = 5000;
    editor.text = 'loop:\n.macro m\n.region <b>R</b>\n';
    _expertRenderSymbols();
    assert.deepEqual(shown(), ['Regions', '<b>R</b>', 'Macros', 'm', 'Labels', 'loop']);
    assert.equal(list().querySelector('b'), null, 'names are text');
    assert.equal(list().style.height, '1200px');
    list().children[5].click();
    list().children[1].dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    assert.deepEqual(went, [0, 2]);
    // a line added above: the same rows, the clicks go to the new lines
    const row = list().children[5];
    editor.text = `; top\n${editor.text}`;
    _expertRenderSymbols();
    assert.equal(list().children[5], row);
    row.click();
    assert.deepEqual(went, [0, 2, 1]);
    editor.text = '';
    _expertRenderSymbols();
    assert.deepEqual(shown(), ['Add files with the + button']);
  });

  test('block mode: taken from the blocks, a click selects the block; a hidden panel is left alone', () => {
    pageState.expertMode = false;
    setProgram([{ id: 'o', isOrgMacro: true }, { id: 'l', isLabel: true, labelName: 'loop' }]);
    _expertRenderSymbols();
    assert.deepEqual(shown(), ['Labels', 'loop']);
    list().children[1].click();
    assert.deepEqual(selected, ['l']);
    page.document.getElementById('expert-project-panel').hidden = true;
    setProgram([]);
    _expertRenderSymbols();
    assert.deepEqual(shown(), ['Labels', 'loop']);
  });
});
