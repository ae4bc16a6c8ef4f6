// The block context menu and pointer drags in jsdom: the menu's entries and
// placement, what opens and closes it, and drags that start, drop and cancel.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram, useLanguage } from '../views/views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { renderProgram } from '../../../page/js/views/block-list.js';
import { menuEntries, placeMenu, onPageContextMenu } from '../../../page/js/editors/block-menu.js';
import { getDropIndex, setupMouseDnd, getDragState } from '../../../page/js/editors/block-dnd.js';
import { _setBlockSelection, setCopiedBlock, getSelectedBlockIds } from '../../../page/js/editors/block-operations.js';
import { syncMnemonicMenu } from '../../../page/js/editors/palette.js';
import * as B from '../support/blocks.js';
import { freshAreas } from '../support/fresh-areas.js';

describe('pure parts', () => {
  test('entry labels follow the block, the clipboard and the language', () => {
    const labels = (lang, ...args) => {
      useLanguage(lang);
      try {
        return menuEntries(...args).map(([, l]) => l).join('|');
      } finally {
        useLanguage('en');
      }
    };
    assert.equal(labels('en', false, false), 'Copy|Cut|Paste before|Paste after|Duplicate|Delete');
    assert.equal(labels('de', true, false), 'Region kopieren|Region ausschneiden|Davor einfügen|Danach einfügen|Region duplizieren|Löschen');
    assert.equal(labels('en', false, true), 'Copy|Cut|Paste region before|Paste region after|Duplicate|Delete');
    assert.equal(labels('hu', true, true), 'Régió másolása|Régió kivágása|Régió beillesztése elé|Régió beillesztése után|Régió duplikálása|Törlés');
    assert.equal(labels('nl', false, false), 'Kopiëren|Knippen|Ervoor plakken|Erna plakken|Dupliceren|Verwijderen');
  });

  test('placement stays 8 px inside the window; an unmeasured menu counts as 180 x 230', () => {
    for (const [args, want] of [
      [[100, 100, 170, 200, 1600, 980], { left: 100, top: 100 }],
      [[1599, 979, 170, 200, 1600, 980], { left: 1422, top: 772 }],
      [[0, 0, 170, 200, 1600, 980], { left: 8, top: 8 }],
      [[1500, 900, 0, 0, 1600, 980], { left: 1412, top: 742 }],
      [[50, 50, 170, 200, 100, 100], { left: 8, top: 8 }],
    ]) assert.deepEqual(placeMenu(...args), want, args.join(','));
  });

  test('the drop index is found by binary search over the cards\' middles', () => {
    doc.program = Array.from({ length: 40 }, () => B.ins('NOP'));
    let reads = 0;
    // cards of blocks 0, 2, 4 … (the others hidden in folded regions), 20 px high
    const cards = Array.from({ length: 20 }, (_, k) => ({
      dataset: { index: String(2 * k) },
      getBoundingClientRect: () => { reads += 1; return { top: 20 * k, height: 20 }; },
    }));
    for (const [y, want] of [[-5, 0], [9, 0], [10, 2], [31, 4], [389, 38], [390, 40], [5000, 40]]) {
      reads = 0;
      assert.equal(getDropIndex(y, cards), want, `y ${y}`);
      assert.ok(reads <= 6, `${reads} cards read`);
    }
    assert.equal(getDropIndex(100, []), 40, 'no cards: append');
  });

  test('in a long list only the cards of the run under the pointer are measured', () => {
    doc.program = Array.from({ length: 40 }, () => B.ins('NOP'));
    // ten runs of four cards, 20 px high with no gaps
    const measured = new Set();
    const runs = Array.from({ length: 10 }, (_, r) => ({
      classList: { contains: (c) => c === 'card-run' },
      getBoundingClientRect: () => ({ top: 80 * r, bottom: 80 * r + 80 }),
    }));
    const cards = Array.from({ length: 40 }, (_, k) => ({
      parentElement: runs[k >> 2],
      dataset: { index: String(k) },
      getBoundingClientRect: () => { measured.add(k); return { top: 20 * k, height: 20 }; },
    }));
    for (const [y, want] of [[-5, 0], [9, 0], [10, 1], [395, 20], [405, 20], [415, 21], [799, 40], [5000, 40]]) {
      measured.clear();
      assert.equal(getDropIndex(y, cards), want, `y ${y}`);
      const run = Math.floor(y / 80);
      assert.ok([...measured].every((k) => k >> 2 === run), `y ${y}: cards ${[...measured]} measured`);
    }
  });
});

describe('in the page', () => {
  let page;
  let $;
  let $$;
  let blocks;
  beforeEach(() => {
    page = openBlockPage();
    ({ $, $$ } = page);
    blocks = [B.org('0801'), B.ins('LDA', 'immediate', '01'), B.ins('LDX', 'immediate', '02'), B.ins('LDY', 'immediate', '03'), B.ins('RTS')];
    setProgram(blocks);
    _setBlockSelection([]);
    setCopiedBlock(null);
    renderProgram();
  });
  afterEach(() => {
    freshAreas();
    page.restore();
  });

  const cardOf = (b) => $(`.asm-block[data-block-id="${b.id}"]`);
  const openOn = (el) => {
    const ev = new page.window.MouseEvent('contextmenu', { bubbles: true, clientX: 20, clientY: 30 });
    Object.defineProperty(ev, 'target', { value: el });
    onPageContextMenu(ev);
  };
  const menuShown = () => !$('#block-ctx-menu').hidden;
  const press = (el, init = {}) => el.dispatchEvent(new page.window.MouseEvent('pointerdown', { bubbles: true, button: 0, ...init }));

  test('right click: an unselected block is selected alone, one of a multi-selection keeps it', () => {
    _setBlockSelection([blocks[1].id, blocks[2].id, blocks[3].id], 1);
    openOn(cardOf(blocks[2]).querySelector('.block-mnemonic'));
    assert.equal(getSelectedBlockIds().length, 3);
    assert.ok(menuShown());
    openOn(cardOf(blocks[4]));
    assert.deepEqual(getSelectedBlockIds(), [blocks[4].id]);
  });

  test('paste entries are dimmed and dead with an empty clipboard; a stray click runs nothing', () => {
    openOn(cardOf(blocks[1]));
    const items = $$('#block-ctx-menu .block-ctx-item');
    assert.deepEqual(items.map((b) => b.dataset.action), ['copy', 'cut', 'paste-before', 'paste-after', 'duplicate', 'delete']);
    assert.ok(items[2].classList.contains('block-ctx-item--disabled') && items[3].classList.contains('block-ctx-item--disabled'));
    assert.ok($('#block-ctx-menu .block-ctx-sep'));
    press(items[3]);
    items[3].click();
    assert.deepEqual([doc.program.length, menuShown()], [5, true]);
    // the release of the right click that opened the menu: a click with no press
    openOn(cardOf(blocks[1]));
    $$('#block-ctx-menu .block-ctx-item')[5].dispatchEvent(new page.window.MouseEvent('click', { bubbles: true, detail: 1 }));
    assert.deepEqual([doc.program.length, menuShown()], [5, true]);
    press($$('#block-ctx-menu .block-ctx-item')[4]);
    $$('#block-ctx-menu .block-ctx-item')[4].click();
    assert.deepEqual([doc.program.length, menuShown()], [6, false]);
  });

  test('a press outside closes the menu; a right click outside any card hides it', () => {
    openOn(cardOf(blocks[1]));
    press($('#palette-list'));
    assert.equal(menuShown(), false);
    openOn(cardOf(blocks[1]));
    openOn($('#palette-panel'));
    assert.equal(menuShown(), false);
  });

  test('a palette item dragged 5 px starts; 4 px does not; dropped on an empty list it goes to index 0', () => {
    setProgram([]);
    renderProgram();
    syncMnemonicMenu();
    setupMouseDnd(page.document);
    const list = $('#program-list');
    page.document.elementFromPoint = () => list;
    const item = $('#palette-list .palette-item');
    const at = { clientX: 100, clientY: 100 };
    press(item, at);
    const move = (dx, dy) => page.document.dispatchEvent(new page.window.MouseEvent('pointermove', { clientX: 100 + dx, clientY: 100 + dy }));
    move(4, 4);
    assert.equal(getDragState(), null);
    assert.equal(page.document.body.classList.contains('dnd-active'), false);
    move(0, 5);
    assert.equal(getDragState()?.type, 'palette');
    assert.ok($('.dnd-ghost') && item.classList.contains('dragging'));
    assert.ok(list.classList.contains('drop-active'));
    page.document.dispatchEvent(new page.window.MouseEvent('pointerup', { clientX: 100, clientY: 105 }));
    assert.equal(doc.program.length, 1);
    assert.deepEqual([$('.dnd-ghost'), getDragState(), page.document.body.classList.contains('dnd-active')], [null, null, false]);
  });

  test('a drag\'s layer over the page: seen through when dropping, the wheel turns the list, gone afterwards', () => {
    setupMouseDnd(page.document);
    const list = $('#program-list');
    // the hit test must see through the layer to the card under it
    page.document.elementFromPoint = () => ($('.dnd-shield')?.style.pointerEvents === 'none' ? cardOf(blocks[3]) : $('.dnd-shield'));
    let scrolled = null;
    list.scrollBy = (x, y) => { scrolled = [x, y]; };
    press(cardOf(blocks[1]).querySelector('.drag-handle'), { clientX: 10, clientY: 10 });
    page.document.dispatchEvent(new page.window.MouseEvent('pointermove', { clientX: 10, clientY: 60 }));
    const shield = $('.dnd-shield');
    assert.ok(shield);
    shield.dispatchEvent(new page.window.WheelEvent('wheel', { clientX: 10, clientY: 60, deltaY: 3, deltaMode: 1 }));
    assert.deepEqual(scrolled, [0, 48]);
    page.document.dispatchEvent(new page.window.MouseEvent('pointerup', { clientX: 10, clientY: 60 }));
    assert.deepEqual(doc.program.map((b) => b.mnemonic), ['ORG', 'LDX', 'LDY', 'RTS', 'LDA']);
    assert.equal($('.dnd-shield'), null);
  });

  test('what lies under the drag\'s own layers decides: a card there takes the drop and shows the bar, another panel none', () => {
    setupMouseDnd(page.document);
    const list = $('#program-list');
    const order = () => doc.program.map((b) => b.mnemonic).join(' ');
    for (const [name, under, want] of [
      ['a card', () => cardOf(blocks[3]), 'ORG LDX LDY RTS LDA'],
      ['the palette', () => $('#palette-list'), 'ORG LDA LDX LDY RTS'],
    ]) {
      setProgram([...blocks]);
      renderProgram();
      // the page lists the layers on top first; the shield is never made transparent
      page.document.elementsFromPoint = () => [$('.dnd-shield'), $('.dnd-drop-bar'), $('.dnd-ghost'), under(), list].filter(Boolean);
      press(cardOf(blocks[1]).querySelector('.drag-handle'), { clientX: 10, clientY: 10 });
      page.document.dispatchEvent(new page.window.MouseEvent('pointermove', { clientX: 10, clientY: 60 }));
      assert.equal($('.dnd-shield').style.pointerEvents, '', name);
      const marked = $$('.drop-before, .drop-after').map((e) => e.dataset.index);
      assert.deepEqual([marked, $('.dnd-drop-bar').hidden], name === 'a card' ? [['4'], false] : [[], true], name);
      page.document.dispatchEvent(new page.window.MouseEvent('pointerup', { clientX: 10, clientY: 60 }));
      assert.equal(order(), want, name);
      assert.equal($('.dnd-drop-bar'), null, name);
    }
  });

  test('a cancelled drag of a card changes nothing and leaves no marks', () => {
    setupMouseDnd(page.document);
    page.document.elementFromPoint = () => $('#program-list');
    const before = doc.program.map((b) => b.id);
    press(cardOf(blocks[1]).querySelector('.drag-handle'), { clientX: 10, clientY: 10 });
    page.document.dispatchEvent(new page.window.MouseEvent('pointermove', { clientX: 10, clientY: 60 }));
    assert.equal(getDragState()?.index, 1);
    page.document.dispatchEvent(new page.window.Event('pointercancel'));
    assert.deepEqual(doc.program.map((b) => b.id), before);
    assert.deepEqual($$('.drop-before, .drop-after, .dragging, .dnd-ghost, .dnd-shield'), []);
  });
});
