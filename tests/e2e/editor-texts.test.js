// Texts and hints of the editors in the real window: in German the toolkit's
// palette heading, the listing's screen target and the text editor's count of
// further errors come from the translation table; the palette's operand hint
// and the text editor's fold-button tooltip are shown whole. Screenshots kept.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const home = makeTestHome();
let driver;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  driver = await Driver.start({ env: home.env });
  await driver.openReady();
});
after(async () => {
  const errors = driver.consoleErrors();
  await driver.stop();
  home.remove();
  assert.deepEqual(errors, []);
});

const shot = async (name) => {
  await driver.nextFrames();
  writeFileSync(join(artifacts, `editor-texts-${name}.png`), await driver.screenshot());
};

const setLanguage = (lang) => driver.exec(`const s = document.getElementById('language-select'); s.value = arguments[0];
  s.dispatchEvent(new Event('change', { bubbles: true })); return true;`, [lang]);

const showTextEditor = (text) => driver.execAsync(`const [text, done] = arguments;
  import('./js/text/editor-view.js').then((te) => {
    te.showTextEditorPanel(true);
    te._expertSetSourceText(text);
    done(true);
  }, (e) => done(String(e)));`, [text]);
const hideTextEditor = () => driver.execAsync(`const done = arguments[0];
  import('./js/text/editor-view.js').then((te) => { te.showTextEditorPanel(false); done(true); });`);

// Where an element's ::after box lies, and the boxes of its ancestors that cut off what lies outside them.
const TIP_BOX = `const el = document.querySelector(arguments[0]);
  const cs = getComputedStyle(el, '::after');
  const r = el.getBoundingClientRect();
  const width = parseFloat(cs.width);
  const left = cs.left !== 'auto' ? r.left + parseFloat(cs.left) : r.right - parseFloat(cs.right) - width;
  const tip = { left, right: left + width };
  const cut = [];
  for (let p = el.parentElement; p; p = p.parentElement) {
    const s = getComputedStyle(p);
    if (s.overflowX !== 'visible') {
      const b = p.getBoundingClientRect();
      if (tip.left < b.left - 0.5 || tip.right > b.right + 0.5) cut.push(p.id || p.className);
    }
  }
  return { text: cs.content, inWindow: tip.left >= 0 && tip.right <= innerWidth, cut };`;

test('in German the palette heading, the listing\'s screen target and the further errors of the text are German', async () => {
  await setLanguage('de');
  await driver.loadProgram([
    ['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
    ['TEXT', { isTextMacro: true, rawOperand: 'HI', textX: 0, textY: 0, textCharset: 'upper', base: 'text' }],
    ['RTS', {}],
  ]);
  await driver.waitFor('return /-> Bildschirm \\(0, 0\\)/.test(document.getElementById("asm-output").textContent)', 5000);
  await driver.click('.view-mode-tab[data-mode="toolkit"]');
  assert.equal(await driver.exec('return document.getElementById("toolkit-palette-label").textContent'), 'C64-FARBPALETTE');
  await shot('toolkit-de');

  await showTextEditor(['* = $C000', '    ldx', '    sta', '    rts'].join('\n'));
  await driver.waitFor('return /\\(\\+1 weitere\\)$/.test(document.getElementById("expert-status").textContent)', 5000);
  await shot('status-de');
  await hideTextEditor();
  await setLanguage('en');
});

test('the fold button\'s tooltip and the palette\'s operand hint are shown whole', async () => {
  await showTextEditor(['.region Init', '    lda #1', '.endregion', '    rts'].join('\n'));
  await driver.waitFor('return document.querySelector(".expert-region-fold-btn") !== null', 5000);
  const r = await driver.exec('const r = document.querySelector(".expert-region-fold-btn").getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];');
  await driver.pointer([{ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(r[0]), y: Math.round(r[1]) }]);
  await driver.waitFor('return getComputedStyle(document.querySelector(".expert-region-fold-btn"), "::after").opacity === "1"', 5000);
  const tip = await driver.exec(TIP_BOX, ['.expert-region-fold-btn']);
  await shot('fold-tooltip');
  assert.equal(tip.text, '"Collapse Init"');
  assert.deepEqual([tip.inWindow, tip.cut], [true, []]);
  await hideTextEditor();

  // an instruction without operand: the hint says so in full, in every language and at the least window size
  await driver.exec(`const c = document.getElementById('category-select'); c.value = 'Rendszer'; c.dispatchEvent(new Event('change', { bubbles: true }));
    const m = document.getElementById('mnemonic-select'); m.value = 'NOP'; m.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
  const cut = [];
  for (const [width, height] of [[1600, 980], [1200, 760]]) {
    await driver.request('POST', driver.sessionPath('/window/rect'), { width, height });
    await driver.waitFor(`return innerWidth === ${width} && innerHeight === ${height}`, 5000);
    for (const lang of ['hu', 'en', 'es', 'de', 'nl']) {
      await setLanguage(lang);
      await driver.nextFrames();
      const hint = await driver.exec(`const f = document.getElementById('operand-input');
        const cs = getComputedStyle(f);
        const g = document.createElement('canvas').getContext('2d');
        g.font = cs.font;
        const room = f.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight);
        return { text: f.placeholder, fits: g.measureText(f.placeholder).width <= room };`);
      if (!hint.fits) cut.push(`${width}x${height} ${lang}: ${hint.text}`);
    }
    await shot(`operand-hint-${width}`);
  }
  await setLanguage('en');
  assert.deepEqual(cut, []);
});
