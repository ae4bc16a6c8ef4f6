// The Orvane editor's output column and toolbar in the real window: every
// line of the build output and of the machine panes shown whole at two window
// sizes, the memory strip of the build, a switched-on button's glyph under the
// pointer, and the toolbar's and the breakpoint gutter's tooltips inside the
// window, one at a time and painted whole above the editor. Screenshots are
// kept beside the executable.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readPng } from './gfx-session.js';
import { stop, startWithProgram, shooter, ELEMENT } from './orvane-window.js';

const shot = shooter('orvane-tooltips');

// The first case leaves its app running for the second, with the window's first size.
let running = null;
let firstSize = null;
after(async () => {
  if (running) await stop(running);
});

// Every line of the build output and of the machine pane shown, whole: no pane scrolls sideways.
const CLIPPED = `return ['nq-build-output', 'nq-disasm-output', 'nq-monitor-output'].flatMap((id) => {
  const pre = document.getElementById(id);
  if (pre.closest('[hidden]')) return [];
  const pane = pre.closest('.nq-output-pane');
  return [pre, pane].filter((e) => e.scrollWidth > e.clientWidth + 1).map((e) => id + ' ' + e.scrollWidth + '>' + e.clientWidth);
});`;

// Where each toolbar button's tooltip would stand, and whether it shows.
const TOOLTIPS = `return [...document.querySelectorAll('#nq-toolbar > button')].map((b) => {
  const r = b.getBoundingClientRect();
  const t = getComputedStyle(b, '::after');
  const left = r.left + parseFloat(t.left);
  return { id: b.id, left, right: left + parseFloat(t.width), shown: t.visibility === 'visible' };
});`;

test('the output column shows its lines whole, the memory strip the build, the toolbar its glyphs and tooltips', { timeout: 180000 }, async () => {
  const driver = await startWithProgram();
  let stopped = false;
  try {
    const { width: firstWidth, height: firstHeight } = await driver.request('GET', driver.sessionPath('/window/rect'));
    firstSize = { width: firstWidth, height: firstHeight };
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
    assert.deepEqual(driver.consoleErrors(), []);
  } catch (e) {
    stopped = true;
    await driver.stop();
    throw e;
  } finally {
    if (!stopped) running = driver;
  }
});

/** The window as the app started it: its first size, no machine pane, no command panel, nothing focused. */
async function asStarted(driver) {
  if (firstSize) {
    await driver.request('POST', driver.sessionPath('/window/rect'), firstSize);
    await driver.waitFor(`return innerWidth <= ${firstSize.width} && innerWidth > ${firstSize.width} - 40`);
  }
  for (const button of ['#nq-disasm-btn', '#nq-monitor-btn', '#nq-help-btn']) {
    if (await driver.exec(`return document.querySelector('${button}').getAttribute('aria-pressed')`) === 'true') await driver.pointerClick(button);
  }
  await driver.exec('document.activeElement?.blur(); return true;');
  await driver.nextFrames();
}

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
  const driver = running ?? await startWithProgram();
  running = null;
  try {
    await asStarted(driver);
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
