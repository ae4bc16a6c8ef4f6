// The Orvane editor's panel in the real window: the grid with both side
// panels, each drag handle pulled past both of its limits, zoom past 28, what
// a restart brings back, the command search, a language switch, and the
// manual button opening a cached copy equal to the stored PDF. Screenshots
// are kept beside the executable.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, readFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { readPng } from './gfx-session.js';

const bin = process.env.QUORVEL_BIN ?? 'build/host/quorvel';
const artifacts = join(dirname(bin), 'e2e-artifacts');
const manualPdf = join(dirname(bin), 'orvane-manual', 'Orvane-MANUAL.pdf');
mkdirSync(artifacts, { recursive: true });
const homes = [];
after(() => homes.forEach((h) => h.remove()));
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

async function start(home, extraEnv = {}) {
  const driver = await Driver.start({ env: home.env, extraEnv });
  await driver.openReady();
  await driver.execAsync(`const done = arguments[0];
    import('./js/shell/page-state.js').then((ps) => { window.__m = { ps }; done(true); });`);
  return driver;
}

async function shot(driver, name) {
  await driver.nextFrames();
  writeFileSync(join(artifacts, `orvane-panel-${name}.png`), await driver.screenshot());
}

async function stop(driver) {
  await driver.stop();
  assert.deepEqual(driver.consoleErrors(), []);
}

// Presses on the element's middle, moves by (dx, dy) (held inside the window)
// and lets go, as a hand on a mouse would.
async function drag(driver, css, dx, dy) {
  const at = await driver.exec(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), w: innerWidth, h: innerHeight };`, [css]);
  const inside = (v, most) => Math.max(1, Math.min(most - 2, v));
  await driver.request('POST', driver.sessionPath('/actions'), {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 20, origin: 'viewport', x: at.x, y: at.y },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', duration: 100, origin: 'viewport', x: inside(at.x + dx, at.w), y: inside(at.y + dy, at.h) },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  });
  await driver.request('DELETE', driver.sessionPath('/actions'));
  await driver.nextFrames();
}

const COLUMNS = `return getComputedStyle(document.querySelector('#nq-panel .nq-body')).gridTemplateColumns
  .split(' ').map((v) => Math.round(parseFloat(v)));`;
const SIZES = 'const s = window.__m.ps.editorSettings; return { w: s.nqDisasmWidth, p: s.nqDisasmPaneWidth, c: s.nqCommandListHeight, y: s.nqProjectSymbolsHeight, f: s.nqFontSize };';

test('panels, handles and zoom keep their limits, and come back after a restart', async () => {
  const home = makeTestHome();
  homes.push(home);
  let driver = await start(home);
  let expected;
  try {
    await driver.click('#nq-mode-tb-btn');
    assert.equal(await driver.exec('return !document.getElementById("nq-panel").hidden'), true);
    await driver.click('#nq-help-btn');
    // both side panels: commands 220, project 195, the editor, the 5 px divider, the right column
    const columns = await driver.exec(COLUMNS);
    assert.equal(columns.length, 5);
    assert.deepEqual([columns[0], columns[1], columns[3]], [220, 195, 5]);
    assert.equal(columns[4], 660);
    await shot(driver, 'both-side-panels');

    // the right column: past the left limit, then past the right one
    await drag(driver, '#nq-disasm-resizer', -3000, 0);
    const widest = (await driver.exec(SIZES)).w;
    const win = await driver.exec('return window.innerWidth');
    assert.equal(widest, Math.max(240, win - 195 - 220 - 300));
    await drag(driver, '#nq-disasm-resizer', 3000, 0);
    assert.equal((await driver.exec(SIZES)).w, 180);
    await drag(driver, '#nq-disasm-resizer', -120, 0);
    // the machine pane beside the build output
    await driver.click('#nq-disasm-btn');
    // (the window's edge stops the pointer before the wide pane is at its least: a second pull)
    await drag(driver, '#nq-panels-resizer', 3000, 0);
    await drag(driver, '#nq-panels-resizer', 3000, 0);
    assert.equal((await driver.exec(SIZES)).p, 120);
    await drag(driver, '#nq-panels-resizer', -3000, 0);
    const right = await driver.exec('return document.getElementById("nq-output-panels").clientWidth');
    assert.equal((await driver.exec(SIZES)).p, Math.max(120, right - 125));
    // the command list and the symbol list
    await drag(driver, '#nq-command-resizer', 0, -3000);
    assert.equal((await driver.exec(SIZES)).c, 80);
    await drag(driver, '#nq-command-resizer', 0, 3000);
    const tallest = (await driver.exec(SIZES)).c;
    assert.ok(tallest > 80, `the list grows (${tallest})`);
    await drag(driver, '#nq-symbols-splitter', 0, 3000);
    assert.equal((await driver.exec(SIZES)).y, 48);
    await drag(driver, '#nq-symbols-splitter', 0, -3000);
    const view = await driver.exec('return document.getElementById("nq-project-view").clientHeight');
    assert.equal((await driver.exec(SIZES)).y, Math.max(48, view - 96));
    await drag(driver, '#nq-symbols-splitter', 0, 40);
    await drag(driver, '#nq-command-resizer', 0, -60);
    await shot(driver, 'handles-dragged');

    for (let i = 0; i < 20; i++) await driver.exec('document.getElementById("nq-zoom-in-btn").click(); return true;');
    assert.equal((await driver.exec(SIZES)).f, 28);
    assert.equal(await driver.exec('return getComputedStyle(document.getElementById("nq-editor")).fontSize'), '28px');
    await driver.click('#nq-zoom-out-btn');
    expected = await driver.exec(SIZES);
    assert.equal(expected.f, 27);
    await shot(driver, 'zoomed');
  } finally {
    await stop(driver);
  }

  driver = await start(home);
  try {
    await driver.nextFrames();
    const state = await driver.exec(`return { mode: window.__m.ps.pageState.orvaneMode,
      project: !document.getElementById('nq-project-view').hidden, commands: !document.getElementById('nq-commands-panel').hidden,
      font: getComputedStyle(document.getElementById('nq-editor')).fontSize };`);
    assert.deepEqual(state, { mode: true, project: true, commands: true, font: '27px' });
    assert.deepEqual(await driver.exec(SIZES), expected);
    const columns = await driver.exec(COLUMNS);
    assert.equal(columns[4], expected.w);
    await shot(driver, 'after-restart');
  } finally {
    await stop(driver);
  }
});

test('a new user finds "sprite", reads the card, switches the language and opens the manual', async () => {
  const home = makeTestHome();
  homes.push(home);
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

// A program whose build map has variables, a subroutine and an array, and
// whose disassembly names them.
const PROGRAM = `var count = 0
var total: word = 0
var table = array(16)
sub show_value(n)
print n
end
for count = 1 to 10
total += count
table[count] = count
show_value(count)
next
print "DONE"`;

// Every line of the build output and of the machine pane shown, whole: no pane scrolls sideways.
const CLIPPED = `return ['nq-build-output', 'nq-disasm-output', 'nq-monitor-output'].flatMap((id) => {
  const pre = document.getElementById(id);
  if (pre.closest('[hidden]')) return [];
  const pane = pre.closest('.nq-output-pane');
  return [pre, pane].filter((e) => e.scrollWidth > e.clientWidth + 1).map((e) => id + ' ' + e.scrollWidth + '>' + e.clientWidth);
});`;

// Where each toolbar button's tooltip would stand, and whether it shows.
// A fresh window with the Orvane editor shown, holding the program above.
async function startWithProgram() {
  const home = makeTestHome();
  homes.push(home);
  const driver = await start(home);
  await driver.click('#nq-mode-tb-btn');
  await driver.execAsync(`const [text, done] = arguments;
    import('./js/shell/hooks.js').then((h) => { h.call('_nqSetText', text); done(true); });`, [PROGRAM]);
  return driver;
}

const TOOLTIPS = `return [...document.querySelectorAll('#nq-toolbar > button')].map((b) => {
  const r = b.getBoundingClientRect();
  const t = getComputedStyle(b, '::after');
  const left = r.left + parseFloat(t.left);
  return { id: b.id, left, right: left + parseFloat(t.width), shown: t.visibility === 'visible' };
});`;

test('the output column shows its lines whole, the memory strip the build, the toolbar its glyphs and tooltips', { timeout: 180000 }, async () => {
  const driver = await startWithProgram();
  try {
    await driver.pointerClick('#nq-build-btn');
    await driver.waitFor('return document.getElementById("nq-build-output").textContent.startsWith("Build successful")');
    await driver.waitFor('return !document.getElementById("work-progress-dialog").open');

    // the memory strip: the start line and the code from $0801 on, and the array
    const strip = await driver.exec(`return [...document.querySelectorAll('#memory-strip .memory-strip-overlay')].map((b) => b.style.left)`);
    assert.ok(strip.length >= 2, strip.join());
    assert.equal(parseFloat(strip[0]).toFixed(3), ((0x0801 / 65536) * 100).toFixed(3));

    for (const [width, height] of [[1600, 980], [1200, 760]]) {
      await driver.request('POST', driver.sessionPath('/window/rect'), { width, height });
      await driver.waitFor(`return innerWidth <= ${width} && innerWidth > ${width} - 40`);
      await driver.nextFrames();
      assert.deepEqual(await driver.exec(CLIPPED), [], `build output alone at ${width}x${height}`);
      for (const pane of ['#nq-disasm-btn', '#nq-monitor-btn']) {
        await driver.pointerClick(pane);
        assert.deepEqual(await driver.exec(CLIPPED), [], `${pane} at ${width}x${height}`);
        await shot(driver, `output-${pane.slice(4, -4)}-${width}`);
      }
      await driver.pointerClick('#nq-monitor-btn');
    }

    // a switch that is on keeps its glyph under the pointer
    await driver.pointerClick('#nq-disasm-btn');
    await driver.pointerClick('#nq-help-btn');
    const look = await driver.exec(`const b = document.getElementById('nq-help-btn'); const s = getComputedStyle(b);
      return { on: b.matches(':hover') && b.getAttribute('aria-pressed'), color: s.color, background: s.backgroundColor };`);
    assert.equal(look.on, 'true');
    assert.notEqual(look.color, look.background);
    await new Promise((r) => setTimeout(r, 600));
    await shot(driver, 'help-hovered');
    // every tooltip of the toolbar inside the window
    const inside = await driver.exec(`return innerWidth`);
    for (const tip of await driver.exec(TOOLTIPS)) {
      assert.ok(tip.left >= 0 && tip.right <= inside, `${tip.id}: ${tip.left}..${tip.right}`);
    }
    // a tooltip the keyboard's focus left gives way to the one under the pointer
    await driver.exec(`document.getElementById('nq-build-btn').focus(); return true;`);
    await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'kb', actions: [{ type: 'keyDown', value: '\uE008' }, { type: 'keyUp', value: '\uE008' }] }] });
    await driver.request('DELETE', driver.sessionPath('/actions'));
    const find = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: '#nq-find-btn' });
    await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', duration: 50, origin: { [ELEMENT]: find[ELEMENT] }, x: 0, y: 0 }, { type: 'pause', duration: 600 }] }] });
    await driver.request('DELETE', driver.sessionPath('/actions'));
    assert.equal(await driver.exec('return document.activeElement.id'), 'nq-build-btn');
    const shown = (await driver.exec(TOOLTIPS)).filter((t) => t.shown).map((t) => t.id);
    assert.deepEqual(shown, ['nq-find-btn']);
    await shot(driver, 'one-tooltip');
  } finally {
    await stop(driver);
  }
});

// A tooltip as the window paints it: its box in the viewport and how much of
// the rows just inside its top and bottom edges shows its own colour (a
// tooltip under another element, or cut off, shows little of it).
const TIP_BOX = `const b = document.querySelector(arguments[0]);
  const r = b.getBoundingClientRect(); const t = getComputedStyle(b, '::after');
  const left = r.left + b.clientLeft + parseFloat(t.left); const top = r.top + b.clientTop + parseFloat(t.top);
  return { left, top, right: left + parseFloat(t.width), bottom: top + parseFloat(t.height), colour: t.backgroundColor,
    shown: t.visibility === 'visible' && t.opacity === '1', view: innerWidth };`;

async function hover(driver, css) {
  const el = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css });
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', duration: 30, origin: { [ELEMENT]: el[ELEMENT] }, x: 0, y: 0 }, { type: 'pause', duration: 700 }] }] });
  await driver.request('DELETE', driver.sessionPath('/actions'));
}

async function paintedTooltip(driver, css) {
  await hover(driver, css);
  // the tooltip fades in after a delay: a loaded machine may take longer than the pause
  await driver.waitFor(`return (function () { ${TIP_BOX} })(${JSON.stringify(css)}).shown`, 5000).catch(() => null);
  await driver.nextFrames();
  const box = await driver.exec(TIP_BOX, [css]);
  const png = readPng(await driver.screenshot());
  const scale = png.width / box.view;
  const [r, g, b] = box.colour.match(/\d+/g).map(Number);
  const part = (row) => {
    const y = Math.round(row * scale);
    let own = 0;
    let all = 0;
    // inside the rounded corners, across the tooltip's whole width
    for (let x = Math.ceil((box.left + 6) * scale); x < (box.right - 6) * scale; x += 1, all += 1) {
      const at = (y * png.width + x) * 4;
      if (x >= 0 && x < png.width && Math.abs(png.pixels[at] - r) + Math.abs(png.pixels[at + 1] - g) + Math.abs(png.pixels[at + 2] - b) < 24) own += 1;
    }
    return all ? own / all : 0;
  };
  return { ...box, own: Math.min(part(box.top + 2), part(box.bottom - 2)) };
}

test('tooltips of switched-on buttons and of the breakpoint gutter stand whole above the editor', { timeout: 180000 }, async () => {
  const driver = await startWithProgram();
  try {
    await driver.pointerClick('#nq-disasm-btn');
    if (await driver.exec('return document.getElementById("nq-project-view").hidden')) await driver.pointerClick('#nq-project-btn');
    const buttons = ['#nq-find-btn', '#nq-disasm-btn', '#nq-output-btn', '#nq-hl-btn', '#nq-autocomplete-btn', '#nq-lines-btn', '#nq-minimap-btn'];
    for (const css of buttons) {
      const tip = await paintedTooltip(driver, css);
      assert.ok(tip.shown && tip.own > 0.9, `${css}: ${JSON.stringify(tip)}`);
      if (css === '#nq-hl-btn') await shot(driver, 'tooltip-pressed');
    }
    // the gutter's tooltip beside the project panel: whole, inside the window
    const gutter = '#nq-line-numbers-content .bp-toggle:nth-of-type(5)';
    const tip = await paintedTooltip(driver, gutter);
    assert.ok(tip.shown && tip.own > 0.9 && tip.left >= 0 && tip.right <= tip.view, `gutter: ${JSON.stringify(tip)}`);
    await shot(driver, 'tooltip-gutter');
  } finally {
    await stop(driver);
  }
});

test('at the window\'s least size the side panels and the right column yield before the editor; the toolbars keep one line in every language', { timeout: 180000 }, async () => {
  const driver = await startWithProgram();
  try {
    if (await driver.exec('return document.getElementById("nq-project-view").hidden')) await driver.pointerClick('#nq-project-btn');
    await driver.pointerClick('#nq-help-btn');
    await driver.pointerClick('#nq-disasm-btn');
    const rows = `const tops = (sel) => [...new Set([...document.querySelectorAll(sel)].filter((e) => e.offsetParent)
      .map((e) => Math.round(e.getBoundingClientRect().top + e.getBoundingClientRect().height / 2)))];
      const f = document.getElementById('nq-editor');
      return { editor: f.clientWidth, lines: Math.floor(f.clientHeight / parseFloat(getComputedStyle(f).lineHeight)),
        project: document.getElementById('nq-project-view').getBoundingClientRect().width,
        commands: document.getElementById('nq-commands-panel').getBoundingClientRect().width,
        toolbar: tops('.app-toolbar > *').length, nqToolbar: tops('#nq-toolbar > *').length };`;
    // the longest label the Run button takes
    await driver.pointerClick('#run-mode-arrow');
    await driver.pointerClick('#run-ultimate-mode');
    // the least size the window takes
    await driver.request('POST', driver.sessionPath('/window/rect'), { width: 1200, height: 760 });
    await driver.waitFor('return innerWidth <= 1200 && innerWidth > 1160');
    for (const lang of ['en', 'nl', 'de', 'hu', 'es']) {
      await driver.exec(`const select = document.getElementById('language-select');
        select.value = arguments[0]; select.dispatchEvent(new Event('change', { bubbles: true })); return true;`, [lang]);
      await driver.nextFrames();
      const at = await driver.exec(rows);
      assert.ok(at.editor >= 200 && at.lines >= 10, `${lang}: the editor keeps room for source: ${JSON.stringify(at)}`);
      assert.ok(at.project >= 120 && at.commands >= 120, `${lang}: the side panels stay usable: ${JSON.stringify(at)}`);
      assert.deepEqual([at.toolbar, at.nqToolbar], [1, 1], `${lang}: one line of tools: ${JSON.stringify(at)}`);
      if (lang === 'nl') await shot(driver, 'least-size-nl');
    }
  } finally {
    await stop(driver);
  }
});
