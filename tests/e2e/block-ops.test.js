// Building a program without typing a line, in the real window with real
// pointer and key actions: the palette's add button and search, the KERNAL
// suggestions, dragging a palette item and a card, selecting ranges, the
// keyboard clipboard and the right-click menu: its entries, Duplicate, Paste
// after on a folded region, Delete of a multi-selection, and none on a card's
// input. Screenshots are kept beside the binary (e2e-artifacts).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const KEY = { ctrl: '\uE009', shift: '\uE008', down: '\uE015', enter: '\uE007' };
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

let driver;
const exec = (script, args) => driver.exec(script, args);
const shot = async (name) => writeFileSync(join(artifacts, `block-ops-${name}.png`), await driver.screenshot());
const card = (id) => `.asm-block[data-block-id="${id}"]`;

async function element(css) {
  return (await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css }))[ELEMENT];
}
async function actions(sources) {
  await driver.request('POST', driver.sessionPath('/actions'), { actions: sources });
}
const mouse = (steps) => ({ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps });
const keyboard = (steps) => ({ type: 'key', id: 'keys', actions: steps });
const onto = async (css, x = 0, y = 0) => ({ type: 'pointerMove', duration: 20, origin: { [ELEMENT]: await element(css) }, x, y });
const at = (x, y) => ({ type: 'pointerMove', duration: 20, origin: 'viewport', x: Math.round(x), y: Math.round(y) });
const by = (x, y) => ({ type: 'pointerMove', duration: 10, origin: 'pointer', x, y });
const down = (button = 0) => ({ type: 'pointerDown', button });
const up = (button = 0) => ({ type: 'pointerUp', button });
const pause = (duration = 0) => ({ type: 'pause', duration });

// a card near the list's edge is scrolled fully into view first, as a user would
const reveal = (css) => exec(`document.querySelector(arguments[0]).closest('#program-list .asm-block')?.scrollIntoView({ block: 'nearest' });
  return true`, [css]);

async function clickOn(css, modifier) {
  await reveal(css);
  const pointer = [await onto(css), down(), up()];
  if (!modifier) await actions([mouse(pointer)]);
  else {
    await actions([keyboard([{ type: 'keyDown', value: modifier }, pause(), pause(), pause(), { type: 'keyUp', value: modifier }]),
      mouse([pause(), ...pointer, pause()])]);
  }
  await driver.nextFrames();
}
async function rightClick(css) {
  await reveal(css);
  await actions([mouse([await onto(css), down(2), up(2)])]);
  await driver.nextFrames();
}
async function chord(letter) {
  await actions([keyboard([{ type: 'keyDown', value: KEY.ctrl }, { type: 'keyDown', value: letter },
    { type: 'keyUp', value: letter }, { type: 'keyUp', value: KEY.ctrl }])]);
  await driver.nextFrames();
}
async function type(css, text) {
  await driver.request('POST', driver.sessionPath(`/element/${await element(css)}/value`), { text });
  await driver.nextFrames();
}
async function pick(select, value) {
  await driver.click(`${select} option[value="${value}"]`);
}
const mnemonics = () => exec(`return (async () => (await import('./js/model/state.js')).doc.program.map((b) => b.mnemonic).join(' '))()`);
const state = () => exec(`return import('./js/model/state.js').then(({ doc }) => ({
  order: doc.program.map((b) => b.mnemonic).join(' '), ids: doc.program.map((b) => b.id), selected: [...doc.selectedBlockIds] }))`);
const rect = (css) => exec(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
  return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, x: r.left + r.width / 2, y: r.top + r.height / 2 }`, [css]);

const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801', category: 'Makrok' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01', category: 'Adatmozgas' }],
  ['LDX', { addressingMode: 'immediate', rawOperand: '02', operand: '#$02', category: 'Adatmozgas' }],
  ['REGION', { isRegionMacro: true, regionName: 'setup', regionCollapsed: true, collapsed: true, category: 'Szerkezet' }],
  ['INX', { category: 'Regiszterek' }],
  ['ENDREGION', { isEndRegionMacro: true, category: 'Szerkezet' }],
  ['LDY', { addressingMode: 'immediate', rawOperand: '03', operand: '#$03', category: 'Adatmozgas' }],
  ['RTS', { category: 'Ugrasok' }],
];

test('palette, drags, selection, clipboard and the block menu in the real window', async () => {
  mkdirSync(artifacts, { recursive: true });
  driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await driver.loadProgram(PROGRAM);
    await driver.nextFrames();

    // pick, type, add: the card lands after the selected block, selected and in view
    await clickOn(`${card('blk-2')} .block-mnemonic`);
    await pick('#category-select', 'Adatmozgas');
    await pick('#mnemonic-select', 'STA');
    await pick('#addressing-select', 'absolute');
    await type('#operand-input', 'D020');
    await driver.click('#add-selected');
    await driver.nextFrames();
    let s = await state();
    assert.equal(s.order, 'ORG LDA STA LDX REGION INX ENDREGION LDY RTS');
    assert.deepEqual(s.selected, [s.ids[2]]);
    const added = await exec(`const c = document.querySelector(arguments[0]); const l = document.getElementById('program-list').getBoundingClientRect();
      const r = c.getBoundingClientRect();
      return [c.classList.contains('asm-block--selected'), r.top >= l.top - 1 && r.bottom <= l.bottom + 1, c.querySelector('.collapsed-operand').textContent]`,
    [card(s.ids[2])]);
    assert.deepEqual(added, [true, true, '$D020']);
    await shot('added');

    // search, then the KERNAL suggestions of JSR
    await type('#palette-search', 'text');
    assert.deepEqual(await exec(`return [...document.querySelectorAll('#palette-list .palette-item .palette-mnemonic')].slice(0, 2).map((e) => e.textContent)`),
      ['TEXT', 'RAWTEXT']);
    await shot('search');
    await exec(`const q = document.getElementById('palette-search'); q.value = ''; q.dispatchEvent(new Event('input')); return true`);
    await pick('#category-select', 'Ugrasok');
    await pick('#mnemonic-select', 'JSR');
    await driver.click('#operand-input');
    await type('#operand-input', 'ffd');
    assert.equal(await exec(`return document.querySelectorAll('#operand-dropdown:not([hidden]) .operand-dropdown-item').length`), 5);
    await type('#operand-input', KEY.down);
    await type('#operand-input', KEY.enter);
    assert.equal(await exec(`return document.getElementById('operand-input').value`), '$FFD2');
    await exec(`document.getElementById('operand-input').blur(); return true`);

    // a palette item dragged between two cards: the drop bar shows mid-drag
    await exec(`document.querySelector('#palette-list .palette-item[data-mnemonic="RTS"]').scrollIntoView({ block: 'center' }); return true`);
    const lda = await rect(card('blk-2'));
    await actions([mouse([await onto('#palette-list .palette-item[data-mnemonic="RTS"]'), down(), by(0, 6), by(30, 0),
      at(lda.x, lda.bottom + 1), pause(50)])]);
    await driver.nextFrames();
    assert.deepEqual(await exec(`return [!!document.querySelector('.dnd-ghost'), document.body.classList.contains('dnd-active'),
      document.querySelector(arguments[0]).classList.contains('drop-after')]`, [card('blk-2')]), [true, true, true]);
    await shot('palette-drag');
    await actions([mouse([up()])]);
    await driver.nextFrames();
    assert.equal(await mnemonics(), 'ORG LDA RTS STA LDX REGION INX ENDREGION LDY RTS');

    // a card by its handle: 4 px is no drag, 5 px is
    await actions([mouse([await onto(`${card('blk-7')} .drag-handle`), down(), by(4, 4), pause(30)])]);
    assert.equal(await exec(`return document.body.classList.contains('dnd-active')`), false);
    const ldx = await rect(card('blk-3'));
    await actions([mouse([by(1, -4), pause(30)])]);
    assert.equal(await exec(`return document.body.classList.contains('dnd-active')`), true);
    await actions([mouse([at(ldx.x, ldx.top + 2), pause(30)])]);
    await driver.nextFrames();
    await shot('card-drag');
    await actions([mouse([up()])]);
    await driver.nextFrames();
    assert.equal(await mnemonics(), 'ORG LDA RTS STA LDY LDX REGION INX ENDREGION RTS');

    // click, Shift-click (the folded region's blocks come along), Ctrl+C, Ctrl+V, Ctrl+X
    await clickOn(`${card('blk-3')} .block-mnemonic`);
    await clickOn(`${card('blk-8')} .block-mnemonic`, KEY.shift);
    s = await state();
    assert.deepEqual(s.selected, s.ids.slice(5, 10));
    await chord('c');
    await chord('v');
    s = await state();
    assert.equal(s.order, 'ORG LDA RTS STA LDY LDX REGION INX ENDREGION RTS LDX REGION INX ENDREGION RTS');
    assert.deepEqual(s.selected, s.ids.slice(10));
    await shot('pasted');
    await chord('x');
    assert.equal(await mnemonics(), 'ORG LDA RTS STA LDY LDX REGION INX ENDREGION RTS');

    // the block menu: its entries, Duplicate, Paste after on a folded region, Delete of a multi-selection
    await rightClick(`${card('blk-2')} .block-mnemonic`);
    const menu = await exec(`const m = document.getElementById('block-ctx-menu');
      return [m.hidden, [...m.querySelectorAll('.block-ctx-item')].map((b) => b.textContent)]`);
    assert.deepEqual(menu, [false, ['Copy', 'Cut', 'Paste region before', 'Paste region after', 'Duplicate', 'Delete']]);
    await shot('menu');
    await clickOn('#block-ctx-menu .block-ctx-item[data-action="duplicate"]');
    assert.equal(await mnemonics(), 'ORG LDA LDA RTS STA LDY LDX REGION INX ENDREGION RTS');
    await shot('duplicated');

    // Paste after on the folded region lands past its ENDREGION
    await rightClick(`${card('blk-4')} .block-mnemonic`);
    await shot('menu-region');
    await clickOn('#block-ctx-menu .block-ctx-item[data-action="paste-after"]');
    s = await state();
    assert.equal(s.order, 'ORG LDA LDA RTS STA LDY LDX REGION INX ENDREGION LDX REGION INX ENDREGION RTS RTS');
    assert.deepEqual(s.selected, s.ids.slice(10, 15));
    await shot('pasted-after-region');

    // Delete of a multi-selection (click, Ctrl-click) from the menu of one of its cards
    await clickOn(`${card(s.ids[2])} .block-mnemonic`);
    await clickOn(`${card(s.ids[5])} .block-mnemonic`, KEY.ctrl);
    await rightClick(`${card(s.ids[5])} .block-mnemonic`);
    await clickOn('#block-ctx-menu .block-ctx-item[data-action="delete"]');
    s = await state();
    assert.equal(s.order, 'ORG LDA RTS STA LDX REGION INX ENDREGION LDX REGION INX ENDREGION RTS RTS');
    assert.deepEqual(s.selected, []);
    await shot('deleted');

    // a card's input keeps the engine's own menu: no block menu opens
    await rightClick(`${card(s.ids[4])} .block-operand`);
    assert.equal(await exec(`return document.getElementById('block-ctx-menu').hidden`), true);
    await shot('input-right-click');
    await actions([keyboard([{ type: 'keyDown', value: '\uE00C' }, { type: 'keyUp', value: '\uE00C' }])]);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
