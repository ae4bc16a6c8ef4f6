// The palette at the usual and the smallest window size, as a new user meets
// it: before anything is typed no item line and no card shows an error; the
// search box and the results of a search lie in sight without scrolling.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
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
  mkdirSync(artifacts, { recursive: true });
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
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
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
