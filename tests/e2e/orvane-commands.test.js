// The Orvane editor's command list in the real window: the command search
// and its cards, a language switch, and the manual button opening a cached
// copy equal to the stored PDF. Screenshots are kept beside the executable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { testHome, start, stop, shooter, ELEMENT } from './orvane-window.js';

const bin = process.env.QUORVEL_BIN ?? 'build/host/quorvel';
const manualPdf = join(dirname(bin), 'orvane-manual', 'Orvane-MANUAL.pdf');
const shot = shooter('orvane-commands');

test('a new user finds "sprite", reads the card, switches the language and opens the manual', async () => {
  const home = testHome();
  const log = join(home.root, 'opened.txt');
  const driver = await start(home, { QUORVEL_TEST_OPENER_LOG: log });
  try {
    await driver.click('#nq-mode-tb-btn');
    await driver.click('#nq-help-btn');
    const search = async (text) => {
      await driver.exec(`const f = document.getElementById('nq-command-search'); f.focus(); f.value = ''; return true;`);
      const el = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: '#nq-command-search' });
      if (text) await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/value`), { text });
      await driver.nextFrames();
    };
    const listed = 'return [...document.querySelectorAll("#nq-command-list button")].map((b) => b.dataset.command)';
    await search('raster');
    assert.deepEqual(await driver.exec(listed), ['irq', 'irq_exit', 'wait', 'raster']);
    await driver.click('#nq-command-list button[data-command="wait"]');
    assert.equal(await driver.exec('return document.querySelector("#nq-command-detail h4").textContent'), 'WAIT');
    await shot(driver, 'search-raster-wait');

    // what one keystroke in the search field costs: the list and the card drawn again (a figure, not a check)
    const perKey = await driver.exec(`const f = document.getElementById('nq-command-search');
      const words = ['s', 'sp', 'spr', 'spri', 'sprit', 'sprite', 'sprit', 'spri', 'spr', 'sp', 's', ''];
      const t0 = performance.now();
      for (let round = 0; round < 10; round++) for (const w of words) { f.value = w; f.dispatchEvent(new Event('input')); }
      return (performance.now() - t0) / (10 * words.length);`);
    console.log(`command search: ${perKey.toFixed(2)} ms a keystroke (16 ms is one frame)`);
    await search('sprite');
    const found = await driver.exec(listed);
    assert.ok(found.includes('sprite') && found.includes('sprite control') && found.includes('sprdef'), found.join());
    await driver.click('#nq-command-list button[data-command="sprite control"]');
    const card = await driver.exec('return document.getElementById("nq-command-detail").innerText');
    assert.match(card, /SPRITE CONTROL/);
    assert.match(card, /Controls hardware sprite attributes\./);
    await shot(driver, 'search-sprite');

    await driver.exec(`const select = document.getElementById('language-select');
      select.value = 'de'; select.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
    await driver.nextFrames();
    const german = await driver.exec(`return { help: document.getElementById('nq-help-btn').getAttribute('aria-label'),
      title: document.getElementById('nq-commands-title').textContent, label: document.querySelectorAll('#nq-command-detail .nq-command-label')[0]?.textContent };`);
    assert.equal(german.help, await driver.exec('return window.translations.de.nqCommandHelpToggle'));
    assert.equal(german.title, 'Befehlsmenü');
    assert.equal(german.label, await driver.exec('return window.translations.de.nqDescriptionLabel'));
    await shot(driver, 'german');

    await driver.click('#nq-manual-btn');
    for (let i = 0; i < 50 && !existsSync(log); i++) await new Promise((r) => setTimeout(r, 100));
    const opened = readFileSync(log, 'utf8').trim().split('\n');
    assert.equal(opened.length, 1);
    assert.match(opened[0], /Orvane-MANUAL\.pdf$/);
    assert.ok(opened[0].startsWith(home.env.XDG_CACHE_HOME), opened[0]);
    if (existsSync(manualPdf)) assert.ok(readFileSync(opened[0]).equals(readFileSync(manualPdf)), 'the cached copy is the stored manual');
  } finally {
    await stop(driver);
  }
});
