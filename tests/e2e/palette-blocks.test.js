// The palette at the usual and the smallest window size, as a new user meets
// it: before anything is typed no item line and no card shows an error; the
// search box and the results of a search lie in sight without scrolling.
// Blocks added from the palette in the real window, as a new user adds them:
// a second label of a name the text already defines names both places in one
// list, and byte lists typed with the palette's base on HEX are made in hex,
// with clean cards and the bytes the user typed in the saved program.
// The cases take one app, the layout case first, as the app starts.
// Screenshots kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
mkdirSync(artifacts, { recursive: true });
const app = shareOneApp(makeTestHome());

const shot = async (name) => {
  await app.driver.nextFrames();
  writeFileSync(join(artifacts, `palette-blocks-${name}.png`), await app.driver.screenshot());
};
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

const SIZES = [[1600, 980], [1200, 760]];

async function setSize(driver, [width, height]) {
  await driver.request('POST', driver.sessionPath('/window/rect'), { width, height });
  await driver.waitFor(`return innerWidth === ${width} && innerHeight === ${height}`, 5000);
  await driver.nextFrames();
}

// What of an element lies in sight: inside the window and inside the palette panel's visible box.
const IN_SIGHT = `const panel = document.getElementById('palette-panel').getBoundingClientRect();
  const inSight = (e) => {
    const r = e.getBoundingClientRect();
    return r.height > 0 && r.top >= Math.max(0, panel.top) - 0.5 && r.bottom <= Math.min(innerHeight, panel.bottom) + 0.5;
  };`;
const SEARCH_SEEN = `${IN_SIGHT}
  const items = [...document.querySelectorAll('#palette-list .palette-item')];
  return { panelScrolled: document.getElementById('palette-panel').scrollTop, box: inSight(document.getElementById('palette-search')),
    results: items.map((e) => e.querySelector('.palette-mnemonic').textContent), seen: items.filter(inSight).map((e) => e.querySelector('.palette-mnemonic').textContent) };`;
const UNTOUCHED = `return { lines: [...document.querySelectorAll('#palette-list .palette-description')].map((e) => e.textContent).filter((t) => /missing operand/i.test(t)),
  cardErrors: [...document.querySelectorAll('#mnemonic-description .error-text')].map((e) => e.textContent) };`;

test('the palette shows no error before typing, and its search with the results in sight at both window sizes', async () => {
  const { driver } = app;
  for (const size of SIZES) {
    const name = size.join('x');
    await setSize(driver, size);
    // the category a new user sees first, then LDA and BYTE chosen: nothing typed, nothing wrong
    assert.deepEqual(await driver.exec(UNTOUCHED), { lines: [], cardErrors: [] }, name);
    for (const [category, mnemonic] of [['Makrok', 'BYTE'], ['Adatmozgas', 'LDA']]) {
      await driver.exec(`const [category, mnemonic] = arguments;
        const c = document.getElementById('category-select'); c.value = category; c.dispatchEvent(new Event('change', { bubbles: true }));
        const m = document.getElementById('mnemonic-select'); m.value = mnemonic; m.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
      [category, mnemonic]);
      await driver.nextFrames();
      assert.deepEqual(await driver.exec(UNTOUCHED), { lines: [], cardErrors: [] }, `${name} ${mnemonic}`);
    }
    writeFileSync(join(artifacts, `palette-${name}-untouched.png`), await driver.screenshot());

    await driver.click('#palette-search');
    await driver.type('#palette-search', 'LDA');
    await driver.nextFrames();
    const seen = await driver.exec(SEARCH_SEEN);
    writeFileSync(join(artifacts, `palette-${name}-search.png`), await driver.screenshot());
    assert.equal(seen.panelScrolled, 0, `${name}: the panel did not scroll`);
    assert.equal(seen.box, true, `${name}: the search box is in sight`);
    assert.equal(seen.results[0], 'LDA', name);
    assert.deepEqual(seen.seen, seen.results.slice(0, Math.max(1, seen.seen.length)), `${name}: the first results are in sight`);
    await driver.type('#palette-search', 'rol');
    await driver.nextFrames();
    const more = await driver.exec(SEARCH_SEEN);
    assert.ok(more.seen.length >= Math.min(2, more.results.length), `${name}: ${JSON.stringify(more)}`);
    await driver.exec('const s = document.getElementById("palette-search"); s.value = ""; s.dispatchEvent(new Event("input", { bubbles: true })); return true;');
    await driver.nextFrames();
  }
  // the window back at its first size for the cases after
  await setSize(driver, SIZES[0]);
  assert.deepEqual(driver.consoleErrors(), []);
});

/** Empties the field `css` selects and types `text` into it. */
async function typeInto(css, text) {
  const field = await app.driver.request('POST', app.driver.sessionPath('/element'), { using: 'css selector', value: css });
  await app.driver.request('POST', app.driver.sessionPath(`/element/${field[ELEMENT]}/clear`), {});
  await app.driver.request('POST', app.driver.sessionPath(`/element/${field[ELEMENT]}/value`), { text });
  await app.driver.nextFrames();
}

/** Picks a palette item, types its operand (in the base chosen) and adds it after the selected block. */
async function addFromPalette(category, mnemonic, operand) {
  await app.driver.click(`#category-select option[value="${category}"]`);
  await app.driver.click(`#mnemonic-select option[value="${mnemonic}"]`);
  if (operand !== undefined) await typeInto('#operand-input', operand);
  await app.driver.click('#add-selected');
  await app.driver.nextFrames();
  // the added block is the one selected
  return app.driver.exec('return import("./js/model/state.js").then(({ doc }) => [...doc.selectedBlockIds][0])');
}

/** What the block's card shows: whether it is marked, its description when that is an error, its base. */
const cardOf = (id) => app.driver.exec(`const c = document.querySelector('.asm-block[data-block-id="' + arguments[0] + '"]');
  const d = c.querySelector('.block-description');
  return { error: c.classList.contains('has-error'), message: d && d.classList.contains('is-error') ? d.textContent : '' };`, [id]);
const blockOf = (id) => app.driver.exec(`return import('./js/model/state.js').then(({ doc }) => {
  const b = doc.program.find((x) => x.id === arguments[0]);
  return { base: b.base, rawOperand: b.rawOperand, validationError: b.validationError };
});`, [id]);

test('a second label of a name the text defines names both places by their blocks', async () => {
  const source = ['* = $C000', '    ldx #0', 'copy:', '    lda $0400,x', '    sta $0800,x', '    inx', '    bne copy', '    rts'].join('\n');
  await app.driver.click('#expert-mode-tb-btn');
  await app.driver.execAsync(`const [text, done] = arguments;
    import('./js/text/editor-view.js').then((te) => { te._expertSetSourceText(text); done(true); });`, [source]);
  await app.driver.click('#expert-mode-tb-btn');
  await app.driver.waitFor('return document.querySelectorAll("#program-list .asm-block").length >= 8');
  await app.driver.click('#program-list .asm-block:last-of-type .block-mnemonic');
  const added = await addFromPalette('Szerkezet', 'LABEL');
  // its card opened to name it
  await app.driver.click(`.asm-block[data-block-id="${added}"] .collapse-toggle`);
  await typeInto(`.asm-block[data-block-id="${added}"] input[data-field="labelName"]`, 'copy');
  await app.driver.waitFor(`return document.querySelector('.asm-block[data-block-id="${added}"]').classList.contains('has-error')`, 5000);
  const { message } = await cardOf(added);
  const place = await app.driver.exec('return window.translations.en.placeBlock');
  assert.match(message, /^Label "copy" is defined twice, with different values: /);
  const places = message.replace(/^.*values: /, '').replace(/\.$/, '').split(' and ');
  const byBlock = new RegExp(`^${place.replace('{n}', '\\d+')}$`);
  assert.ok(places.length === 2 && places.every((p) => byBlock.test(p)), message);
  await shot('label-twice');
});

test('BYTE, DATA and RAWBYTES typed with the base on HEX are made in hex, with clean cards and the typed bytes', async () => {
  await app.driver.loadProgram([
    ['ORG', { isOrgMacro: true, orgAddress: '1000' }],
    ['RTS', {}],
  ]);
  // the program as the assemblers build it, from its own address
  await app.driver.exec('const box = document.getElementById("basic-sys-toggle"); if (box.checked) box.click(); return box.checked;');
  await app.driver.click('#program-list .asm-block:last-of-type .block-mnemonic');
  await app.driver.click('#number-base input[value="hex"]');
  const ids = [];
  for (const mnemonic of ['BYTE', 'DATA', 'RAWBYTES']) ids.push(await addFromPalette('Makrok', mnemonic, 'EA,FF'));
  await app.driver.nextFrames();
  const made = [];
  for (const id of ids) made.push({ ...await blockOf(id), ...await cardOf(id) });
  await shot('byte-lists-hex');
  const clean = { base: 'hex', rawOperand: 'EA,FF', validationError: '', error: false, message: '' };
  assert.deepEqual(made, [clean, clean, clean]);

  // the bytes: the list after the RTS, the DATA's stores to $C000, the RAWBYTES at $C000
  const prg = await app.driver.execAsync(`const done = arguments[arguments.length - 1];
    import('./js/build/program-image.js').then((img) => done([...img.buildProgramPrg().bytes]));`);
  assert.deepEqual(prg.slice(0, 15), [0x00, 0x10, 0x60, 0xEA, 0xFF, 0xA9, 0xEA, 0x8D, 0x00, 0xC0, 0xA9, 0xFF, 0x8D, 0x01, 0xC0]);
  assert.deepEqual(prg.slice(2 + 0xC000 - 0x1000), [0xEA, 0xFF]);
});
