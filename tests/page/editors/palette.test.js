// The instruction palette in jsdom: the field's state per item and mode, the
// kept choices, the KERNAL suggestions, the search, the description card,
// adding the chosen item and following the selected block.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram, useLanguage } from '../views/views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { pageState, PAGE_STATE_DEFAULTS } from '../../../page/js/shell/page-state.js';
import { findCatalogueItem, categoryKeys, mnemonicLibrary } from '../../../page/js/model/catalogue.js';
import {
  operandFieldState, searchPalette, syncMnemonicMenu, _syncPaletteToBlock, renderSearchResults, itemLine, describeItem,
  renderMnemonicDescription,
} from '../../../page/js/editors/palette.js';
import { getDragState, setupMouseDnd } from '../../../page/js/editors/block-dnd.js';
import { _setBlockSelection } from '../../../page/js/editors/block-operations.js';
import * as B from '../support/blocks.js';
import { freshAreas } from '../support/fresh-areas.js';
import { standInEditors } from '../support/stand-in-editors.js';

let page;
let $;
let $$;
beforeEach(() => {
  page = openBlockPage();
  ({ $, $$ } = page);
  pageState.savedUiSettings = {};
  Object.assign(pageState.paletteChoice, PAGE_STATE_DEFAULTS.paletteChoice);
  pageState.expertMode = false;
  pageState.blockPaletteSync = true;
  setProgram([]);
  _setBlockSelection([]);
  syncMnemonicMenu();
});
afterEach(() => {
  freshAreas();
  page.restore();
});

const fire = (el, type, init = {}) => el.dispatchEvent(new page.window.Event(type, { bubbles: true, ...init }));
const key = (el, k) => el.dispatchEvent(new page.window.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
function choose(category, mnemonic, mode) {
  $('#category-select').value = category;
  fire($('#category-select'), 'change');
  if (mnemonic) {
    $('#mnemonic-select').value = mnemonic;
    fire($('#mnemonic-select'), 'change');
  }
  if (mode) {
    $('#addressing-select').value = mode;
    fire($('#addressing-select'), 'change');
  }
}
// the page saves the choices after each change; tests keep the record in step by hand
const keep = () => Object.assign(pageState.savedUiSettings, {
  category: $('#category-select').value, mnemonic: $('#mnemonic-select').value, addressingMode: $('#addressing-select').value,
});
const item = (mn) => findCatalogueItem(mn).item;
const listTexts = () => $$('#palette-list > *').map((e) => (e.classList.contains('palette-item')
  ? e.querySelector('.palette-mnemonic').textContent : `[${e.textContent}]`));

describe('the operand field', () => {
  test('state per item and mode', () => {
    const rows = [
      // item, mode, base, lang: modes hidden, enabled, placeholder, cleared
      [null, 'implied', 'hex', 'en', true, false, 'Select a mnemonic first', false],
      [null, '', 'hex', 'hu', true, false, 'Válassz előbb mnemonikot', false],
      [null, '', 'hex', 'de', true, false, 'Wähle zuerst ein Mnemonic', false],
      ['LABEL', 'implied', 'hex', 'en', true, false, 'No operand needed', true],
      ['PETSCII', 'implied', 'hex', 'en', true, true, 'For example HELLO', false],
      ['TEXT', 'implied', 'dec', 'hu', true, true, 'Például HELLO C64', false],
      ['INX', 'implied', 'hex', 'de', true, false, 'Kein Operand nötig', true],
      ['COMMENT', 'implied', 'hex', 'nl', true, true, 'Bijvoorbeeld border scroll demo', false],
      ['DATA', 'implied', 'hex', 'en', true, true, 'For example 169,0,141,32,208', false],
      ['COMMENT', 'implied', 'hex', 'en', true, true, 'For example border scroll demo', false],
      ['INCBIN', 'implied', 'hex', 'en', true, false, 'No operand needed', true],
      ['LDA', 'immediate', 'hex', 'en', false, true, 'for example 01 or $FF', false],
      ['LDA', 'absolute', 'bin', 'en', false, true, 'for example 1101000000010001', false],
      ['INX', 'implied', 'hex', 'en', true, false, 'No operand needed', true],
    ];
    for (const [mn, mode, base, lang, modesHidden, enabled, placeholder, clear] of rows) {
      globalThis.currentLanguage = lang;
      const s = operandFieldState(mn && item(mn), mode, base, lang);
      assert.deepEqual([s.modesHidden, s.enabled, s.placeholder, s.clear], [modesHidden, enabled, placeholder, clear], `${mn} ${mode} ${lang}`);
    }
    globalThis.currentLanguage = 'en';
    assert.equal(operandFieldState(item('TABLE'), 'implied', 'hex').operandHidden, true);
    assert.equal(operandFieldState(item('JMP'), 'indirect', 'hex').suggestions.length, 19);
  });

  test('Szerkezet with LDA kept chooses LABEL: modes hidden, operand disabled and emptied', () => {
    choose('Adatmozgas', 'LDA', 'immediate');
    keep();
    $('#operand-input').value = '12';
    choose('Szerkezet');
    assert.equal($('#mnemonic-select').value, 'LABEL');
    assert.deepEqual([$('#addressing-field').hidden, $('#operand-input').disabled, $('#operand-input').value], [true, true, '']);
  });

  test('END shows as .end; PETSCII keeps its text across a base change', () => {
    choose('Makrok', 'END');
    assert.equal($('#mnemonic-select').selectedOptions[0].textContent, '.end');
    assert.equal($('#mnemonic-select').value, 'END');
    choose('Makrok', 'PETSCII');
    $('#operand-input').value = 'HI THERE';
    const bin = $('input[name="number-base"][value="bin"]');
    bin.checked = true;
    fire(bin, 'change');
    assert.deepEqual([$('#operand-input').disabled, $('#operand-input').placeholder, $('#operand-input').value],
      [false, 'For example HELLO', 'HI THERE']);
  });

  test('the kept mode survives a change of mnemonic when the new item has it', () => {
    choose('Adatmozgas', 'LDA', 'absoluteX');
    keep();
    choose('Adatmozgas', 'STA');
    assert.equal($('#addressing-select').value, 'absoluteX');
    keep();
    choose('Ugrasok', 'JMP');
    assert.equal($('#addressing-select').value, 'absolute');
  });

  test('JSR suggestions: "ffd" shows five in table order; Enter needs an arrow first', () => {
    choose('Ugrasok', 'JSR');
    const input = $('#operand-input');
    input.value = 'ffd';
    fire(input, 'input');
    const shown = () => $$('#operand-dropdown:not([hidden]) .operand-dropdown-item').map((e) => e.dataset.value);
    assert.deepEqual(shown(), ['$FFD2', '$FFD5', '$FFD8', '$FFDE', '$FFDB']);
    assert.equal($$('.operand-dropdown').length, 1);
    assert.equal($('#operand-dropdown').parentElement, page.document.body);
    key(input, 'Enter');
    assert.equal(input.value, 'ffd');
    key(input, 'ArrowUp');
    key(input, 'ArrowDown');
    assert.ok($$('.operand-dropdown-item')[1].classList.contains('active'));
    key(input, 'ArrowUp');
    key(input, 'Enter');
    assert.deepEqual([input.value, shown()], ['$FFD2', []]);
    assert.match($('#mnemonic-description').textContent, /\$FFD2/);
  });
});

describe('search', () => {
  test('"text" lists TEXT (exact) before RAWTEXT (inside) under one Makrok header', () => {
    const found = searchPalette('text');
    assert.deepEqual(found.map((e) => e.mnemonic).slice(0, 2), ['TEXT', 'RAWTEXT']);
    $('#palette-search').value = 'text';
    fire($('#palette-search'), 'input');
    assert.deepEqual(listTexts().slice(0, 3), ['[Macros]', 'TEXT', 'RAWTEXT']);
  });

  test('a word found only in descriptions lists every item holding it; ties keep catalogue order', () => {
    const found = searchPalette('accumulator');
    assert.ok(found.length > 3);
    assert.ok(found.every((e) => e.description.toLowerCase().includes('accumulator')));
    const order = found.map((e) => e.mnemonic);
    assert.ok(order.indexOf('LDA') < order.indexOf('ADC'));
  });

  test('user macros add INVOKE entries; a drag of one makes an INVOKE block naming the macro', () => {
    setProgram([B.macro('drawbox'), B.endm()]);
    setupMouseDnd(page.document);
    renderSearchResults('drawbox');
    const entry = $$('.palette-item').find((e) => e.textContent.includes('INVOKE: drawbox'));
    assert.ok(entry);
    const at = { clientX: 10, clientY: 10, button: 0, bubbles: true, cancelable: true };
    entry.dispatchEvent(new page.window.MouseEvent('pointerdown', at));
    page.document.dispatchEvent(new page.window.MouseEvent('pointermove', { ...at, clientX: 16 }));
    assert.equal(getDragState().block.invokeMacroName, 'drawbox');
    assert.equal(getDragState().block.mnemonic, 'INVOKE');
  });

  test('no match, regex characters and markup: "No results." and nothing else', () => {
    for (const q of ['zzzz', '<img src=x onerror=alert(1)>', '(.*[', '\\']) {
      renderSearchResults(q);
      assert.deepEqual(listTexts(), ['[No results.]'], q);
      assert.equal($('#palette-list img'), null);
    }
  });
});

describe('adding and following', () => {
  const setup = () => {
    const org = B.org('0801');
    const nop = B.ins('NOP');
    setProgram([org, nop]);
    choose('Adatmozgas', 'LDA', 'immediate');
    $('#operand-input').value = '07';
    return { org, nop };
  };

  test('adds after the selected block, at the end without one, selected', () => {
    for (const [which, at] of [[null, 2], ['nop', 2], ['org', 1]]) {
      const blocks = setup();
      if (which) _setBlockSelection([blocks[which].id], doc.program.indexOf(blocks[which]));
      $('#operand-input').value = '07';
      $('#add-selected').click();
      const added = doc.program[at];
      assert.deepEqual([added.mnemonic, added.operand, doc.selectedBlockId, $('#operand-input').value], ['LDA', '#$07', added.id, ''], String(which));
    }
  });

  test('the description card stays as drawn when a block is put in, and shows what a fresh card shows after each change', async () => {
    setup();
    const { insertBlock } = await import('../../../page/js/editors/block-operations.js');
    const card = $('#mnemonic-description');
    const fresh = () => {
      const shown = card.innerHTML;
      card.replaceChildren();
      renderMnemonicDescription();
      assert.equal(shown, card.innerHTML);
    };
    // [what changes, whether the card's nodes stay]
    const steps = [
      ['a block put in', () => insertBlock(1, B.ins('INX')), true],
      ['another mode', () => choose('Adatmozgas', 'LDA', 'absolute'), false],
      ['another language', () => { useLanguage('de'); renderMnemonicDescription(); }, false],
      ['another block put in', () => insertBlock(1, B.ins('INY')), true],
      ['an operand typed', () => { $('#operand-input').value = 'D020'; fire($('#operand-input'), 'input'); }, false],
      ['a block put in, which empties the operand field', () => insertBlock(1, B.ins('INX')), false],
    ];
    $('#operand-input').value = '';
    renderMnemonicDescription();
    try {
      for (const [name, step, kept] of steps) {
        const nodes = [...card.childNodes];
        step();
        assert.equal(nodes.every((node, i) => card.childNodes[i] === node) && nodes.length === card.childNodes.length, kept, name);
        fresh();
      }
    } finally {
      useLanguage('en');
    }
  });

  test('in text mode the line goes to the text editor; the block list is not touched', () => {
    setup();
    const lines = [];
    standInEditors({ expert: { insertLine: (line) => lines.push(line) } });
    pageState.expertMode = true;
    $('#add-selected').click();
    assert.deepEqual(lines, ['    LDA #$07']);
    assert.equal(doc.program.length, 2);
  });

  test('following a block shows its category and mnemonic, except while searching', () => {
    const { nop } = setup();
    _setBlockSelection([nop.id], 1);
    _syncPaletteToBlock(nop.id);
    assert.deepEqual([$('#category-select').value, $('#mnemonic-select').value], ['Rendszer', 'NOP']);
    assert.ok($('.palette-item--active[data-mnemonic="NOP"]'));
    choose('Adatmozgas', 'LDA');
    $('#palette-search').value = 'x';
    _syncPaletteToBlock(nop.id);
    assert.equal($('#mnemonic-select').value, 'LDA');
    $('#palette-search').value = '';
    pageState.blockPaletteSync = false;
    _syncPaletteToBlock(nop.id);
    assert.equal($('#mnemonic-select').value, 'LDA');
    _syncPaletteToBlock(nop.id, true);
    assert.equal($('#mnemonic-select').value, 'NOP');
  });
});

test('an operand not typed yet shows no error: neither in the item lines nor on the card', () => {
  const lda = findCatalogueItem('LDA').item;
  assert.equal(itemLine(lda, 'absolute', '', 'hex'), 'Absolute');
  assert.equal(itemLine(lda, 'absolute', 'C000', 'hex'), 'Absolute | $C000');
  assert.equal(itemLine(findCatalogueItem('NOP').item, 'implied', '', 'hex'), 'Implied | no operand');
  assert.deepEqual([describeItem(lda, 'absolute', '', 'hex').error, describeItem(lda, 'absolute', '', 'hex').example], ['', '']);
  assert.equal(describeItem(lda, 'immediate', '#$100', 'hex').error, 'This mode expects a value between 0 and 255.');
  // every item in every mode and base, its field empty
  const faults = [];
  for (const category of categoryKeys) {
    for (const item of mnemonicLibrary[category]) {
      for (const mode of item.modes?.length ? item.modes : ['implied']) {
        for (const base of ['hex', 'dec', 'bin']) {
          const error = describeItem(item, mode, '', base)?.error;
          const line = itemLine(item, mode, '', base);
          if (error || /missing operand/.test(line)) faults.push(`${item.mnemonic} ${mode} ${base}: ${error || line}`);
        }
      }
    }
  }
  assert.deepEqual(faults, []);
});
