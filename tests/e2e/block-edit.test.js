// Editing blocks in their cards in the real window, with the keyboard and
// the pointer only: an operand typed into an instruction card updates the
// card and its listing line while the field keeps the focus and the caret;
// the format radios convert it; the mode select rebuilds the list; a field
// that offers CONST names opens its dropdown just under it, which follows
// the list's scrolling, stores a pressed name and closes on Escape.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());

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
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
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
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
