// Editing blocks in their cards in the real window, with the keyboard and
// the pointer only: an operand typed into an instruction card updates the
// card and its listing line while the field keeps the focus and the caret;
// the format radios convert it; the mode select rebuilds the list; a field
// that offers CONST names opens its dropdown just under it, which follows
// the list's scrolling, stores a pressed name and closes on Escape.
// Building a program without typing a line, with real pointer and key
// actions: the palette's add button and search, the KERNAL suggestions,
// dragging a palette item and a card, selecting ranges, the keyboard clipboard
// and the right-click menu: its entries, Duplicate, Paste after on a folded
// region, Delete of a multi-selection, and none on a card's input.
// Both cases take one app, the second in a tab of its own. Screenshots are
// kept beside the binary (e2e-artifacts).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';

const app = shareOneApp(makeTestHome());

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const ESCAPE = '\uE00C';
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';

async function find(driver, css) {
  return (await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css }))[ELEMENT];
}
async function keys(driver, css, text) {
  await driver.request('POST', driver.sessionPath(`/element/${await find(driver, css)}/value`), { text });
  await driver.execAsync(twoFrames);
}

const LOAD = `const done = arguments[arguments.length - 1];
  Promise.all([import('./js/model/state.js'), import('./js/model/user-macros.js'), import('./js/shell/hooks.js')])
    .then(([{ doc }, { parseUserMacros }, { call }]) => {
      let n = 0;
      const b = (mnemonic, fields) => ({ id: 'blk-' + (++n), mnemonic, operand: '', rawOperand: '', addressingMode: 'implied',
        base: 'hex', validationError: '', category: 'Szerkezet', collapsed: false, ...fields });
      doc.program = [
        b('ORG', { isOrgMacro: true, orgAddress: '0801' }),
        b('CONST', { isConstMacro: true, constName: 'SPEED', rawOperand: '0002', operand: '0002', category: 'Makrok' }),
        b('CONST', { isConstMacro: true, constName: 'COLOR', rawOperand: '0005', operand: '0005', category: 'Makrok' }),
        b('VAR', { isVarMacro: true, varName: 'counter', varSize: 1, category: 'Makrok' }),
        b('LDA', { addressingMode: 'immediate', category: 'Adatmozgas' }),
        b('STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020', category: 'Adatmozgas' }),
        b('FOR', { isForMacro: true, loopReg: 'X', loopCount: '03', loopLabel: 'for1', category: 'Makrok' }),
        b('ENDF', { isEndfMacro: true, nextLabel: 'for1', nextReg: 'X', nextCount: '03', category: 'Makrok' }),
      ];
      for (let i = 0; i < 60; i++) doc.program.push(b('NOP', { category: 'Rendszer' }));
      doc.userMacros = new Map();
      parseUserMacros();
      call('renderProgram');
      done(true);
    }, (e) => done('import failed: ' + e));`;

const LDA = '.asm-block[data-block-id="blk-5"]';
const SIZE = '.asm-block[data-block-id="blk-4"] .var-size';
const listing = 'return [...document.querySelectorAll("#asm-output .asm-rows > *")].map((e) => e.textContent).join("\\n")';
const dropdown = `const d = [...document.querySelectorAll('.label-picker-dropdown')].find((e) => !e.hidden);
  const i = document.querySelector('${SIZE}');
  if (!d) return null;
  const r = d.getBoundingClientRect();
  const q = i.getBoundingClientRect();
  return { top: r.top, left: r.left, width: r.width, inputBottom: q.bottom, inputLeft: q.left, inputWidth: q.width,
    items: [...d.querySelectorAll('.label-picker-item')].map((e) => e.textContent) };`;

test('typing, format radios, the mode select and the CONST dropdown in the real window', async () => {
  mkdirSync(artifacts, { recursive: true });
  const { driver } = app;
  assert.equal(await driver.execAsync(LOAD), true);
  await driver.execAsync(twoFrames);

  // "C0" typed into the LDA operand: card and listing follow, focus and caret stay
  await driver.click(`${LDA} .block-operand`);
  await keys(driver, `${LDA} .block-operand`, 'C0');
  assert.equal(await driver.exec(`return document.querySelector('${LDA} .collapsed-operand').textContent`), '#$C0');
  assert.match(await driver.exec(listing), /LDA #\$C0/);
  assert.deepEqual(await driver.exec(`const i = document.querySelector('${LDA} .block-operand');
    return [document.activeElement === i, i.selectionStart, i.value]`), [true, 2, 'C0']);
  writeFileSync(join(artifacts, 'block-edit-typed.png'), await driver.screenshot());

  // DEC shows 192
  await driver.click(`${LDA} .mini-toggle-option:nth-child(2) span`);
  assert.equal(await driver.exec(`return document.querySelector('${LDA} .block-operand').value`), '192');
  assert.match(await driver.exec(listing), /LDA #192/);

  // the mode select rebuilds the list
  await driver.exec(`document.querySelector('${LDA}').dataset.before = '1'; return true`);
  await driver.click(`${LDA} .block-mode`);
  await driver.click(`${LDA} .block-mode option[value="zeroPage"]`);
  assert.deepEqual(await driver.exec(`const c = document.querySelector('${LDA}');
    return [c.dataset.before ?? null, c.querySelector('.block-mode').value]`), [null, 'zeroPage']);

  // the CONST dropdown of the VAR size: 4 px under the field, at its width
  await driver.click(SIZE);
  // the field may still move in the frames after the click; the dropdown follows it there
  await driver.execAsync(twoFrames);
  let r = await driver.exec(dropdown);
  assert.ok(r, 'the dropdown opens');
  assert.deepEqual(r.items, ['SPEED', 'COLOR']);
  assert.ok(Math.abs(r.top - (r.inputBottom + 4)) < 1, `top ${r.top} under ${r.inputBottom}`);
  assert.ok(Math.abs(r.left - r.inputLeft) < 1 && Math.abs(r.width - r.inputWidth) < 1);
  writeFileSync(join(artifacts, 'block-edit-dropdown.png'), await driver.screenshot());
  // it follows the list's scrolling
  await driver.exec('document.getElementById("program-list").scrollTop += 30; return true');
  await driver.execAsync(twoFrames);
  r = await driver.exec(dropdown);
  assert.ok(r && Math.abs(r.top - (r.inputBottom + 4)) < 1, 'after a scroll');
  // and when a card above it grows, with no scroll
  await driver.exec('document.querySelector(\'.asm-block[data-block-id="blk-2"]\').style.paddingBottom = "40px"; return true');
  await driver.waitFor(`const d = [...document.querySelectorAll('.label-picker-dropdown')].find((e) => !e.hidden);
    return Math.abs(d.getBoundingClientRect().top - document.querySelector('${SIZE}').getBoundingClientRect().bottom - 4) < 1;`);
  // a press stores the name; the field keeps the focus
  await driver.click('.label-picker-dropdown:not([hidden]) .label-picker-item:nth-child(2)');
  assert.deepEqual(await driver.exec(`const i = document.querySelector('${SIZE}');
    return [i.value, document.activeElement === i, document.querySelector('.label-picker-dropdown:not([hidden])') === null]`), ['COLOR', true, true]);
  assert.match(await driver.exec(listing), /counter/);
  // Escape closes it
  await keys(driver, SIZE, 'X');
  await driver.exec(`document.querySelector('${SIZE}').blur(); return true`);
  await driver.click(SIZE);
  assert.ok(await driver.exec(dropdown));
  await keys(driver, SIZE, ESCAPE);
  assert.equal(await driver.exec(dropdown), null);
  writeFileSync(join(artifacts, 'block-edit-closed.png'), await driver.screenshot());

  // the FOR's register and count, changed on its card, are what its ENDF counts with
  const FOR = '.asm-block[data-block-id="blk-7"]';
  await driver.exec(`document.querySelector('${FOR}').scrollIntoView(); return true`);
  await driver.click(`${FOR} .loop-reg`);
  await driver.click(`${FOR} .loop-reg option[value="Y"]`);
  await driver.click(`${FOR} .loop-count`);
  await driver.exec(`document.querySelector('${FOR} .loop-count').select(); return true`);
  await keys(driver, `${FOR} .loop-count`, '05');
  await driver.waitFor(`const rows = [...document.querySelectorAll("#asm-output .asm-rows > *")].map((e) => e.textContent).join(" ");
    return /\\bINY\\b/.test(rows) && /CPY #\\$05/.test(rows);`);
  writeFileSync(join(artifacts, 'block-edit-for.png'), await driver.screenshot());
  assert.deepEqual(driver.consoleErrors(), []);
});

const KEY = { ctrl: '\uE009', shift: '\uE008', down: '\uE015', enter: '\uE007' };

// the palette case's app, for the helpers below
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
  driver = app.driver;
  await driver.click('#tab-new-btn');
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
  assert.deepEqual(driver.consoleErrors(), []);
});
