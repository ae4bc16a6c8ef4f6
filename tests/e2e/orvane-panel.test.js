// The Orvane editor's panel in the real window: the grid with both side
// panels, each drag handle pulled past both of its limits, zoom past 28, what
// a restart brings back, and at the window's least size the panels yielding
// before the editor with the toolbars on one line in every language.
// Screenshots are kept beside the executable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { testHome, start, stop, startWithProgram, shooter } from './orvane-window.js';

const shot = shooter('orvane-panel');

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
const SIZES = 'const s = window.__m.ps.pageState.editorSettings; return { w: s.nqDisasmWidth, p: s.nqDisasmPaneWidth, c: s.nqCommandListHeight, y: s.nqProjectSymbolsHeight, f: s.nqFontSize };';

test('panels, handles and zoom keep their limits, and come back after a restart', async () => {
  const home = testHome();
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
    // built, with every panel open: the disassembly's lines, mnemonic and operand included, fit its pane
    await driver.pointerClick('#nq-build-btn');
    await driver.waitFor('return /\\$080D/.test(document.getElementById("nq-disasm-output").textContent)');
    await driver.nextFrames();
    const disasm = await driver.exec(`const out = document.getElementById('nq-disasm-output');
      return { width: out.clientWidth, content: out.scrollWidth };`);
    assert.ok(disasm.content <= disasm.width, `the disassembly's lines fit its pane: ${JSON.stringify(disasm)}`);
    const at = await driver.exec(rows);
    assert.ok(at.editor >= 200 && at.project >= 120 && at.commands >= 120, JSON.stringify(at));
    await shot(driver, 'least-size-built');
  } finally {
    await stop(driver);
  }
});
