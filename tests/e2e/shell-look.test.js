// What a new user sees in the first minute, checked in the real window: every
// icon draws (none is the missing-glyph box), the main layout's controls
// neither overlap nor get clipped at the smallest and the default window size,
// every button's text is readable in all themes (normal and hover), the memory
// legend shows the strip's own colours, a card stays painted after a drag on
// its handle, and every visible text follows the language where the table
// has a translation. A screenshot of each checked view is kept.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';

// Under a heavy load the driver now and then answers a read-only script with
// "Could not parse script result"; such a script is simply asked again.
async function read(driver, script) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await driver.exec(script);
    } catch (e) {
      if (attempt === 3 || !String(e.message).includes('Could not parse script result')) throw e;
    }
  }
}

async function shot(driver, name) {
  await driver.execAsync(twoFrames);
  writeFileSync(join(artifacts, `look-${name}.png`), await driver.screenshot());
}

/** Every symbol character of the page's markup and scripts (the translation table included). */
function iconCharacters() {
  const files = [];
  (function walk(dir) {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) { if (name !== 'lib') walk(path); } else if (/\.(js|html)$/.test(name)) files.push(path);
    }
  })('page');
  const chars = new Set();
  for (const f of files) for (const ch of readFileSync(f, 'utf8')) if (ch.codePointAt(0) > 0xff && /[\p{So}\p{Sm}]/u.test(ch)) chars.add(ch);
  return [...chars];
}

// Draws each character in the page's own font stack and compares it with a
// code point no font has: an identical picture is the missing-glyph box.
const MISSING_GLYPHS = `const [chars] = arguments;
  const font = getComputedStyle(document.body).fontFamily;
  const canvas = document.createElement('canvas'); canvas.width = 48; canvas.height = 48;
  const g = canvas.getContext('2d', { willReadFrequently: true });
  const draw = (ch) => { g.clearRect(0, 0, 48, 48); g.font = '32px ' + font; g.fillStyle = '#000'; g.fillText(ch, 4, 36); return g.getImageData(0, 0, 48, 48).data.join(); };
  const box = draw('\\u{10FFFD}');
  if (draw('\\u{10FFFC}') !== box || draw('A') === box) return ['the missing-glyph reference does not hold'];
  return chars.filter((ch) => draw(ch) === box).map((ch) => ch + ' U+' + ch.codePointAt(0).toString(16).toUpperCase());`;

// Pairs of visible controls of the main layout that overlap, and controls cut
// off by a non-scrolling ancestor. A control counts by the part of it that a
// scrolling ancestor lets show.
const LAYOUT_FAULTS = `const controls = [...document.querySelectorAll('.app-header, main')].flatMap((root) =>
    [...root.querySelectorAll('button, input:not([type=hidden]), select, textarea, h2, h3, summary, .memory-meta')]);
  const name = (c) => (c.id ? '#' + c.id : c.tagName.toLowerCase() + '.' + [...c.classList].join('.')) + ' "' + c.textContent.trim().slice(0, 24) + '"';
  const faults = [];
  const shown = [];
  for (const c of controls) {
    if (c.closest('[hidden], dialog, .sr-only, .run-mode-menu, .control-menu-panel')) continue;
    if (c.closest('details:not([open])') && !c.closest('summary')) continue;
    const s = getComputedStyle(c);
    if (s.visibility !== 'visible' || Number(s.opacity) === 0) continue;
    const full = c.getBoundingClientRect();
    if (full.width < 2 || full.height < 2) continue;
    let r = { left: full.left, top: full.top, right: full.right, bottom: full.bottom };
    for (let p = c.parentElement; p && p !== document.body; p = p.parentElement) {
      const ps = getComputedStyle(p);
      const o = ps.overflowX + ' ' + ps.overflowY;
      if (!/auto|scroll|hidden|clip/.test(o)) continue;
      const pr = p.getBoundingClientRect();
      if (!/auto|scroll/.test(o) && (full.left < pr.left - 1 || full.right > pr.right + 1 || full.top < pr.top - 1 || full.bottom > pr.bottom + 1)
        && (Math.min(full.right, pr.right) > Math.max(full.left, pr.left))) faults.push('clipped: ' + name(c));
      r = { left: Math.max(r.left, pr.left), top: Math.max(r.top, pr.top), right: Math.min(r.right, pr.right), bottom: Math.min(r.bottom, pr.bottom) };
    }
    if (r.right - r.left < 2 || r.bottom - r.top < 2) continue;
    if (full.right > innerWidth + 1 || full.left < -1) faults.push('outside the window: ' + name(c));
    shown.push([c, r]);
  }
  for (let i = 0; i < shown.length; i++) {
    for (let j = i + 1; j < shown.length; j++) {
      const [ca, a] = shown[i], [cb, b] = shown[j];
      if (ca.contains(cb) || cb.contains(ca)) continue;
      const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (w > 1 && h > 1) faults.push('overlap: ' + name(ca) + ' / ' + name(cb));
    }
  }
  // one heading per panel: a title shown twice is a fault too
  const titles = shown.filter(([c]) => /^H[23]$|SUMMARY/.test(c.tagName)).map(([c]) => c.closest('section')?.id + ':' + c.textContent.trim());
  for (const t of titles) if (titles.indexOf(t) !== titles.lastIndexOf(t)) faults.push('shown twice: ' + t);
  return [...new Set(faults)];`;

// Colour maths of the contrast check: colours as the style sheet computes them
// (rgb() or color(srgb ...)), backgrounds composed over their ancestors.
const CONTRAST_SETUP = `window.__contrast = (btn) => {
    const parse = (c) => {
      let m = c.match(/rgba?\\(([^)]+)\\)/);
      if (m) { const v = m[1].split(/[ ,\\/]+/).filter(Boolean).map(Number); return [v[0], v[1], v[2], v[3] ?? 1]; }
      m = c.match(/color\\(srgb ([^)]+)\\)/);
      if (m) { const v = m[1].split(/[ \\/]+/).filter(Boolean).map(Number); return [v[0] * 255, v[1] * 255, v[2] * 255, v[3] ?? 1]; }
      return [0, 0, 0, 0];
    };
    const over = (top, below) => top.slice(0, 3).map((v, i) => v * top[3] + below[i] * (1 - top[3])).concat(1);
    const layers = [];
    for (let e = btn; e; e = e.parentElement) {
      const s = getComputedStyle(e);
      const bg = parse(s.backgroundColor);
      const f = s.filter.match(/brightness\\(([\\d.]+)\\)/);
      layers.push([bg, f ? Number(f[1]) : 1]);
      if (bg[3] >= 1) break;
    }
    let bg = [255, 255, 255, 1];
    for (const [c] of layers.reverse()) bg = over(c, bg);
    const bright = layers[layers.length - 1][1];
    bg = bg.map((v, i) => (i < 3 ? Math.min(255, v * bright) : v));
    const fg = over(parse(getComputedStyle(btn).color), bg).map((v, i) => (i < 3 ? Math.min(255, v * bright) : v));
    const lum = (c) => { const l = c.slice(0, 3).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; }); return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2]; };
    const [a, b] = [lum(fg), lum(bg)].sort((x, y) => y - x);
    return (a + 0.05) / (b + 0.05);
  };
  return [...document.querySelectorAll('.app-header button, main button')].filter((b) => {
    const r = b.getBoundingClientRect();
    return r.width > 2 && r.height > 2 && b.textContent.trim() !== '' && !b.disabled && !b.closest('[hidden], .control-menu-panel, .run-mode-menu')
      && getComputedStyle(b).visibility === 'visible';
  }).map((b, i) => { b.dataset.contrastId = i; return i; });`;

const LANGUAGES = ['hu', 'en', 'es', 'de', 'nl'];

// Own texts of the page's elements (markup and rendered cards) that still show
// the English text of a key whose text in `lang` differs.
const UNTRANSLATED = `const [lang] = arguments;
  const en = window.translations.en, table = window.translations[lang];
  const byText = new Map();
  for (const [k, v] of Object.entries(en)) if (typeof v === 'string') { if (!byText.has(v)) byText.set(v, []); byText.get(v).push(k); }
  const out = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const text = n.textContent.trim();
    const keys = byText.get(text);
    if (!keys || n.parentElement.closest('script, style, option, .memory-map, #splash, dialog:not([open]), [hidden]')) continue;
    if (!n.parentElement.getClientRects().length && !n.parentElement.closest('.control-menu-panel')) continue;
    if (keys.every((k) => typeof table[k] === 'string' && table[k] !== text)) out.add(text + ' (' + keys[0] + ') in ' + (n.parentElement.id || n.parentElement.className));
  }
  for (const c of document.querySelectorAll('.asm-block .block-description')) if (c.textContent.trim() === '') out.add('empty card description');
  return [...out];`;

test('icons, layout, contrast, memory legend, cards and languages in the real window', { timeout: 240000 }, async () => {
  mkdirSync(artifacts, { recursive: true });
  const driver = await Driver.start({ env: home.env });
  // every fault found, by check, so that one run shows them all
  const found = {};
  const note = (check, list) => { if (list.length) found[check] = list; };
  try {
    await driver.openReady();
    // a program with a few blocks, put in as loading a file does
    assert.equal(await driver.execAsync(`const done = arguments[0];
      Promise.all([import('./js/model/state.js'), import('./js/shell/hooks.js')]).then(([{ doc }, { call }]) => {
        let n = 0;
        const b = (mnemonic, fields) => ({ id: 'blk-' + (++n), mnemonic, operand: '', rawOperand: '', addressingMode: 'implied',
          base: 'hex', validationError: '', category: 'Adatmozgas', ...fields });
        doc.program = [
          b('LABEL', { isLabel: true, labelName: 'main', category: 'Szerkezet' }),
          b('LDA', { addressingMode: 'immediate', rawOperand: '00', operand: '#$00' }),
          b('STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }),
          b('INC', { addressingMode: 'absolute', rawOperand: 'D021', operand: '$D021', category: 'Aritmetika' }),
          b('RTS', { category: 'Ugrasok' }),
        ];
        call('renderProgram');
        done(true);
      }, (e) => done('import failed: ' + e));`), true);
    await driver.waitFor('return document.querySelectorAll("#program-list .asm-block").length === 5');

    // icons: none is drawn as the missing-glyph box
    note('icons drawn as the missing-glyph box', await driver.exec(MISSING_GLYPHS, [iconCharacters()]));

    // layout at the window's minimum and default size, memory list closed and open
    for (const [width, height] of [[1200, 760], [1600, 980]]) {
      await driver.request('POST', driver.sessionPath('/window/rect'), { width, height });
      await driver.waitFor(`return innerWidth === ${width} && innerHeight === ${height}`, 5000);
      for (const open of [false, true]) {
        await driver.exec(`document.getElementById('global-memory-details').open = ${open}; return true;`);
        await shot(driver, `layout-${width}x${height}-${open ? 'memory-open' : 'memory-closed'}`);
        note(`layout at ${width} x ${height}, memory list ${open ? 'open' : 'closed'}`, await driver.exec(LAYOUT_FAULTS));
      }
    }

    // the legend shows the strip's colours
    const colours = await driver.exec(`const bg = (s) => getComputedStyle(document.querySelector(s)).backgroundColor;
      return [['.legend-ram', '#memory-strip .memory-strip-segment.is-ram'], ['.legend-rom', '#memory-strip .memory-strip-segment.is-rom'],
        ['.legend-io', '#memory-strip .memory-strip-segment.is-io'], ['.legend-used', '#memory-strip .memory-strip-overlay']]
        .map(([a, b]) => [a, bg(a), bg(b)]);`);
    note('legend colours unlike the strip', colours.filter(([, legend, strip]) => legend !== strip).map((c) => c.join(' ')));
    await shot(driver, 'memory-legend');

    // the small faults: one font in the start-address line; file names in
    // the welcome text at the text's own size and weight; About's close
    // button in the dialog's top-right corner
    const sizes = await driver.exec(`return [...new Set([...document.querySelectorAll('.origin-preview, .origin-preview *')]
      .filter((e) => [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()))
      .map((e) => getComputedStyle(e).fontSize + ' ' + getComputedStyle(e).fontFamily))]`);
    if (sizes.length > 1) note('fonts of the start-address line', sizes);
    const welcome = await driver.execAsync(`const done = arguments[0];
      import('./js/shell/welcome-texts.js').then(({ WELCOME_TEXTS }) => {
      const d = document.getElementById('customer-message-dialog');
      document.getElementById('customer-message-content').innerHTML = WELCOME_TEXTS.en.body;
      d.showModal();
      const li = [...d.querySelectorAll('#customer-message-content li')].find((l) => l.querySelector('code'));
      const out = li ? [...li.querySelectorAll('code')].map((c) => [getComputedStyle(c).fontSize, getComputedStyle(c).fontWeight,
        c.getBoundingClientRect().right <= d.getBoundingClientRect().right - 8])
        .concat([[getComputedStyle(li).fontSize]]) : null;
      done(out);
      }, (e) => done(String(e)));`);
    await shot(driver, 'welcome');
    await driver.exec('document.getElementById("customer-message-dialog").close(); return true;');
    assert.ok(Array.isArray(welcome), `the welcome text has file names: ${welcome}`);
    {
      const text = parseFloat(welcome.pop()[0]);
      for (const [size, weight, inside] of welcome) {
        if (!(parseFloat(size) <= text && Number(weight) < 600 && inside)) note('file name in the welcome text', [`${size} ${weight} ${inside} in ${text}px`]);
      }
    }
    const about = await driver.exec(`const d = document.getElementById('about-dialog'); d.showModal();
      const a = d.getBoundingClientRect(), c = document.getElementById('about-close').getBoundingClientRect();
      return [a.right - c.right, c.top - a.top];`);
    await shot(driver, 'about');
    await driver.exec('document.getElementById("about-dialog").close(); return true;');
    if (!(about[0] <= 16 && about[1] <= 16)) note("About's close button not in the corner", [String(about)]);

    // every button readable in every theme, normal and on hover
    const weak = [];
    for (const theme of ['light', 'dark', 'oled']) {
      await driver.exec(`document.documentElement.setAttribute('data-theme', '${theme}'); return true;`);
      const ids = await driver.exec(CONTRAST_SETUP);
      for (const id of ids) {
        const el = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: `[data-contrast-id="${id}"]` });
        const normal = await read(driver, `return __contrast(document.querySelector('[data-contrast-id="${id}"]'))`);
        try {
          await driver.request('POST', driver.sessionPath('/actions'), {
            actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', origin: el, x: 0, y: 0 }] }],
          });
        } catch {
          continue; // covered by another control: the layout check reports that
        }
        const [hover, label] = await read(driver, `const b = document.querySelector('[data-contrast-id="${id}"]');
          return [__contrast(b), (b.id || b.className) + ' "' + b.textContent.trim().slice(0, 20) + '"'];`);
        if (normal < 4.5) weak.push(`${theme} ${label}: ${normal.toFixed(2)}`);
        if (hover < 4.5) weak.push(`${theme} ${label} hover: ${hover.toFixed(2)}`);
      }
      await driver.request('DELETE', driver.sessionPath('/actions'));
      await driver.exec('document.querySelectorAll("[data-contrast-id]").forEach((b) => b.removeAttribute("data-contrast-id")); return true;');
      await shot(driver, `buttons-${theme}`);
    }
    note('contrast below 4.5:1', weak);
    await driver.exec(`document.documentElement.setAttribute('data-theme', 'light'); return true;`);

    // a card dragged by its handle is still painted afterwards
    const [hx, hy] = await driver.exec(`const h = document.querySelector('#program-list .asm-block:nth-child(3) .drag-handle');
      h.scrollIntoView({ block: 'center' }); const r = h.getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`);
    await driver.request('POST', driver.sessionPath('/actions'), {
      actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: 'viewport', x: hx, y: hy },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerMove', origin: 'viewport', x: hx, y: hy - 60, duration: 150 },
          { type: 'pointerUp', button: 0 },
          { type: 'pointerMove', origin: 'viewport', x: 5, y: 5 },
        ],
      }],
    });
    await driver.request('DELETE', driver.sessionPath('/actions'));
    // a card that stays blank is the fault; on a busy machine the first frames
    // after the drop may simply not be painted yet, so look again a little later
    let blank = [];
    for (let look = 0; look < 3; look++) {
      await driver.execAsync(twoFrames);
      if (look > 0) await new Promise((r) => setTimeout(r, 500));
      const png = (await driver.screenshot()).toString('base64');
      blank = await driver.execAsync(`const [png, done] = arguments;
        const img = new Image();
        img.onload = () => {
          const c = document.createElement('canvas'); c.width = img.width; c.height = img.height;
          const g = c.getContext('2d'); g.drawImage(img, 0, 0);
          const ratio = img.width / innerWidth;
          done([...document.querySelectorAll('#program-list .asm-block')].filter((card) => {
            const r = card.getBoundingClientRect();
            if (r.bottom < 0 || r.top > innerHeight) return false;
            const d = g.getImageData(Math.round(r.left * ratio), Math.round(r.top * ratio), Math.round(r.width * ratio), Math.round(r.height * ratio)).data;
            const colours = new Set();
            for (let i = 0; i < d.length; i += 16) colours.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
            return colours.size < 4;
          }).map((card) => card.dataset.blockId || card.className));
        };
        img.onerror = () => done(['screenshot not readable']);
        img.src = 'data:image/png;base64,' + png;`, [png]);
      writeFileSync(join(artifacts, 'look-cards-after-drag.png'), Buffer.from(png, 'base64'));
      if (blank.length === 0) break;
    }
    note('cards drawn blank after a drag', blank);

    // every visible text follows the language where the table has its own text
    for (const lang of LANGUAGES) {
      await driver.exec(`const s = document.getElementById('language-select'); s.value = '${lang}';
        s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
      await driver.execAsync(twoFrames);
      const left = await driver.exec(UNTRANSLATED, [lang]);
      note(`texts left in English in ${lang}`, left);
      await shot(driver, `language-${lang}`);
    }
    assert.deepEqual(found, {});
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
