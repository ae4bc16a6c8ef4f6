// The graphics dialogs in the page: file menus open one at a time and close on
// an outside click, the character editor's painting and buttons change its set,
// the map editor's controls reach its model, and editing keys inside a modal editor
// never reach the block list's clipboard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../shell/page-fixture.js';
import { resetHooks, call, provide } from '../../../page/js/shell/hooks.js';
import { openerName } from '../../../page/js/shell/areas.js';
import { setupGraphicsEditors } from '../../../page/js/gfx/setup.js';
import { ce, charEditorSet } from '../../../page/js/gfx/char-editor.js';
import { modalDialogOpen, setupDialogOpeners } from '../../../page/js/shell/dialogs.js';
import * as mapEditor from '../../../page/js/gfx/map-editor.js';
import * as bitmapEditor from '../../../page/js/gfx/bitmap-editor.js';
import * as canvasEditor from '../../../page/js/gfx/canvas-editor.js';

let page;
let doc;
let win;
before(() => {
  page = loadPage();
  doc = page.document;
  win = page.window;
  globalThis.currentLanguage = 'en';
  resetHooks();
  setupGraphicsEditors(doc);
});
after(() => {
  resetHooks();
  page.restore();
});

const $ = (id) => doc.getElementById(id);
const click = (el) => el.dispatchEvent(new win.MouseEvent('click', { bubbles: true, cancelable: true }));

test('file menus: one open at a time, closed by their items and by clicks elsewhere', () => {
  const menus = [...doc.querySelectorAll('.ed-file-menu')];
  assert.ok(menus.length >= 3);
  click($('ce-file-btn'));
  assert.equal(menus[0].hidden, false);
  click($('cc-file-btn'));
  assert.deepEqual(menus.slice(0, 2).map((m) => m.hidden), [true, false]);
  click($('cc-file-btn'));
  assert.equal(menus[1].hidden, true);
  click($('ce-file-btn'));
  click(doc.body);
  assert.equal(menus[0].hidden, true);
});

test('the character editor opens modally with an empty set, its buttons and colour rows work', () => {
  assert.equal(charEditorSet(), null, 'no set before the first opening');
  call(openerName('char-editor-dialog'), () => {});
  assert.ok($('char-editor-dialog').open);
  assert.ok(modalDialogOpen(doc));
  assert.equal($('ce-editor-grid').childElementCount, 64);
  click($('ce-invert'));
  assert.deepEqual([...ce._ceData.subarray(0, 8)], new Array(8).fill(0xff));
  click($('ce-multicolor'));
  $('ce-multicolor').checked = true;
  $('ce-multicolor').dispatchEvent(new win.Event('change'));
  assert.equal($('ce-editor-grid').childElementCount, 32);
  assert.equal($('ce-fg-colors').childElementCount, 8);
  click($('ce-fg-colors').children[3]);
  assert.equal(ce._ceCharColors[0], 3);
  assert.match($('ce-asm-out').textContent, /Color RAM=\$B\nchar_00: {2}; \$00\n {8}\.byte \$FF/);
  assert.equal($('ce-char-info').textContent, 'Character 0 ($00)');
});

test('copy, paste and undo keys inside a modal editor never reach the block clipboard', () => {
  const calls = [];
  provide({ _copySelectedBlocks: () => calls.push('copy'), _pasteCopiedBlocks: () => calls.push('paste') });
  // the page's own handler, as start-up installs it
  doc.addEventListener('keydown', (ev) => {
    if (!(ev.ctrlKey || ev.metaKey) || ev.defaultPrevented || modalDialogOpen(doc)) return;
    calls.push(`page ${ev.key}`);
  });
  call(openerName('charset-canvas-dialog'), () => {});
  for (const key of ['c', 'v', 'z', 'y']) {
    $('cc-canvas').dispatchEvent(new win.KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true, cancelable: true }));
  }
  assert.deepEqual(calls, []);
});

test('the canvas: Ctrl+Z after the multicolour switch brings back the colours it rewrote', () => {
  call(openerName('charset-canvas-dialog'), () => {});
  const s = canvasEditor.cc;
  s.colorRam[0] = 1;
  s.colorRam[1] = 2;
  const box = $('cc-multicolor');
  const toggle = (on) => {
    box.checked = on;
    box.dispatchEvent(new win.Event('change'));
  };
  toggle(true);
  toggle(false);
  assert.deepEqual([...s.colorRam.subarray(0, 2)], [9, 10], 'multicolour gives each colour its bit 3');
  const undo = () => $('cc-canvas').dispatchEvent(new win.KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true, cancelable: true }));
  undo();
  undo();
  assert.deepEqual([...s.colorRam.subarray(0, 2), s.multicolor, box.checked], [1, 2, false, false]);
});

test('the map editor: tools, layers and the status line reach its model', () => {
  call(openerName('map-editor-dialog'), () => {});
  const s = mapEditor.me;
  click(doc.querySelector('.me-tool[data-tool="rect"]'));
  assert.equal(s.tool, 'rect');
  click($('me-layer-add'));
  assert.deepEqual([s.layers.length, s.active, s.layers[1].name], [2, 1, 'Layer 1']);
  assert.equal($('me-layers-list').children[0].dataset.layer, '1', 'the top layer first');
  click($('me-layers-list').children[0].querySelector('[data-action="delete"]'));
  assert.deepEqual([s.layers.length, s.active], [1, 0]);
  assert.equal($('me-status').textContent, 'Col: -   Row: -   Tile: --   Offset: ----');
  click($('me-charset-editor'));
  assert.equal(s.charSource, 'custom', 'the character editor holds a set since it was opened');
  click($('me-charset-rom'));
  assert.equal(s.charSource, 'rom');
});

test('Load ROM waits for the C64 font: without it a notice, and the set stays as it was', async () => {
  const { _ceLoadRom } = await import('../../../page/js/gfx/char-editor.js');
  const before = ce._ceData.slice();
  assert.equal(await _ceLoadRom(), false);
  assert.deepEqual([...ce._ceData], [...before]);
  assert.match($('vice-toast').textContent, /font did not load/);
});

test('the PETSCII code of each screen code range, reverse codes as their plain form', async () => {
  const { _c64RomPetsciiCode } = await import('../../../page/js/gfx/rom-glyphs.js');
  const CASES = [[0, 64], [31, 95], [32, 32], [63, 63], [64, 96], [95, 127], [96, 160], [127, 191], [128 + 1, 65], [128 + 96, 160]];
  assert.deepEqual(CASES.map(([sc]) => _c64RomPetsciiCode(sc)), CASES.map(([, pet]) => pet));
});

test('the sprite editor: slots and palette reach its model, playback shows Stop and ends with every close', async () => {
  const se = await import('../../../page/js/gfx/sprite-editor.js');
  setupDialogOpeners(doc);
  call(openerName('sprite-editor-dialog'), () => {});
  assert.ok(modalDialogOpen(doc));
  const slots = () => [...$('se-colors').children].map((row) => row.dataset.slot);
  assert.deepEqual(slots(), ['sprite', 'bg']);
  $('se-multicolor').checked = true;
  $('se-multicolor').dispatchEvent(new win.Event('change'));
  assert.deepEqual(slots(), ['sprite', 'mc1', 'mc2', 'bg']);
  click($('se-colors').querySelector('[data-slot="mc2"]'));
  click($('se-palette').querySelector('[data-color="9"]'));
  assert.deepEqual([se.sp.slot, se.sp.col.mc2], ['mc2', 9]);
  click($('se-play'));
  assert.equal(se.isSpritePlaying(), false, 'one frame does not play');
  click($('se-add'));
  assert.equal($('se-frame-label').textContent, 'Frame 2 / 2');
  for (const close of [() => $('sprite-editor-dialog').close(), () => click($('se-close'))]) {
    // each way out starts from an open, playing dialog
    if (!$('sprite-editor-dialog').open) call(openerName('sprite-editor-dialog'), () => {});
    click($('se-play'));
    assert.deepEqual([se.isSpritePlaying(), $('se-play').textContent], [true, 'Stop']);
    close();
    await new Promise((r) => setTimeout(r, 0));
    assert.deepEqual([se.isSpritePlaying(), $('se-play').textContent], [false, 'Play']);
  }
});

test('the bitmap editor: the paste hint stays while a paste waits for its place, and goes with Esc', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  call(openerName('hires-editor-dialog'));
  const key = (k, extra = {}) => $('hires-editor-dialog').dispatchEvent(new win.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...extra }));
  bitmapEditor.hg.selection = { x: 0, y: 0, w: 8, h: 8 };
  key('c', { ctrlKey: true });
  key('v', { ctrlKey: true });
  t.mock.timers.tick(5000);
  assert.equal($('hg-flash').textContent, 'Click on canvas to place — Esc to cancel');
  key('Escape');
  assert.equal($('hg-flash').textContent, '');
  // a plain note still goes by itself
  key('c', { ctrlKey: true });
  assert.match($('hg-flash').textContent, /^Copied/);
  t.mock.timers.tick(2000);
  assert.equal($('hg-flash').textContent, '');
});
