// The curve editor in the real window, used as a new user would: each control
// change redraws the graph, the ball moves between frames and stops when Escape
// closes the dialog, Insert and Demo add tagged blocks to the tab, "Save curve"
// writes the raw table through the scripted dialog and "Load curve" brings a
// table back; the bouncing 16-bit demo builds without an error and runs on the
// test machine.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { hasSim, runSim, MISSING_SIM } from '../page/support/c64sim.js';
import { gfxHome, startGfx, shot, chooseFile, lateFileReads, keys, waitForFile, ESCAPE } from './gfx-session.js';

// The overlap case leaves its app running for the new user's way, which takes it in a tab of its
// own (it is stopped before the home below goes).
let running = null;
after(async () => {
  await running?.stop();
});
const home = gfxHome();

const exec = (driver, body, args = []) => driver.execAsync(`const done = arguments[arguments.length - 1]; const args = [...arguments];
  Promise.all([import('./js/curves/model.js'), import('./js/model/state.js'), import('./js/asm/prg.js')])
    .then(async ([cg, state, prg]) => { ${body} }).catch((e) => done({ error: String(e && e.stack || e) }));`, args);

// a fingerprint of a canvas's pixels
const pixels = (driver, id) => driver.exec(`const c = document.getElementById(${JSON.stringify(id)});
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let h = 0;
  for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] + 3 * d[i + 1] + 7 * d[i + 2] + 11 * d[i + 3]) >>> 0;
  return h + ':' + c.width + 'x' + c.height;`);

async function setControl(driver, id, value) {
  await driver.exec(`const el = document.getElementById(arguments[0]);
    if (el.type === 'checkbox') el.checked = arguments[1]; else el.value = String(arguments[1]);
    el.dispatchEvent(new Event(el.tagName === 'SELECT' || el.type === 'checkbox' ? 'change' : 'input', { bubbles: true }));
    return true;`, [id, value]);
  await driver.nextFrames();
}

async function openCurves(driver) {
  await driver.click('#curve-gen-btn');
  await driver.waitFor('return document.getElementById("curve-gen-dialog").open && document.getElementById("cg-output").textContent.length > 0');
}

const tagged = (driver) => exec(driver, `const list = state.doc.program.filter((b) => b._cgSource === 'curve-editor');
  done({ n: list.length, raster: list.some((b) => b.isWaitRasterMacro), errors: state.doc.program.filter((b) => b.validationError).map((b) => b.validationError),
    shown: document.querySelectorAll('#block-list [data-block-id]').length || document.querySelectorAll('.block-card, [data-id]').length });`);

test('the curve editor in the window: graph, ball, insert, demo, save and load', async () => {
  const saved = join(home.out, 'curve.bin');
  const driver = await startGfx(home, [saved]);
  try {
    await openCurves(driver);
    await shot(driver, 'curves-open.png');
    // every control the user moves redraws the graph
    let before = await pixels(driver, 'cg-graph');
    for (const [id, value] of [['cg-curve', 'easeOutBounce'], ['cg-end-num', 200], ['cg-count-num', 100], ['cg-curve', 'sine'],
      ['cg-phase', 90], ['cg-combine', true], ['cg-combmode', 'sub']]) {
      await setControl(driver, id, value);
      const now = await pixels(driver, 'cg-graph');
      assert.notEqual(now, before, `${id} = ${value} redraws the graph`);
      before = now;
    }
    await shot(driver, 'curves-combined.png');
    const size = await driver.exec(`const c = document.getElementById('cg-graph');
      return [c.width, c.height, Math.round(c.clientWidth * devicePixelRatio), Math.round(c.clientHeight * devicePixelRatio)];`);
    assert.deepEqual(size.slice(0, 2), size.slice(2), 'the graph draws at the device pixel ratio');

    // the ball moves between frames and Escape stops it
    const anim = () => exec(driver, 'done({ index: cg._CG_STATE.animIndex, raf: cg._CG_STATE.animRaf });');
    const a = await anim();
    await new Promise((r) => setTimeout(r, 300));
    const b = await anim();
    assert.notEqual(a.index, b.index, 'the ball moved');
    await keys(driver, [ESCAPE]);
    assert.equal(await driver.exec('return document.getElementById("curve-gen-dialog").open'), false);
    const c = await anim();
    assert.equal(c.raf, 0);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal((await anim()).index, c.index, 'the ball stands still once closed');

    // Insert, then Demo in its place
    await openCurves(driver);
    await driver.click('#cg-insert');
    const inserted = await tagged(driver);
    assert.ok(inserted.n > 0);
    assert.equal(inserted.raster, false);
    await openCurves(driver);
    await driver.click('#cg-export-demo');
    const demo = await tagged(driver);
    assert.ok(demo.raster, 'the demo replaced the table');
    await shot(driver, 'curves-demo-blocks.png');

    // Save curve through the scripted dialog: the raw table
    await openCurves(driver);
    await setControl(driver, 'cg-bits', '16');
    const want = await exec(driver, 'done(Array.from(cg._cgSamplesToBin()));');
    await driver.click('#cg-save-bin');
    await waitForFile(saved);
    assert.deepEqual([...readFileSync(saved)], want);
    assert.equal(want.length, 200);

    // Load curve through the chooser: a 16-bit table of three values
    const file = join(home.out, 'three.bin');
    writeFileSync(file, Uint8Array.from([10, 64, 44, 0, 1, 1]));
    // the chosen file is read frames late, as on a loaded machine: the test waits for what the load shows
    await lateFileReads(driver);
    await chooseFile(driver, '#cg-load-file', file, `return document.getElementById('cg-meta-bytes').textContent === '6 Bytes (lo+hi)'`);
    const loaded = await exec(driver, `done({ values: Array.from(cg._CG_STATE.samples), count: document.getElementById('cg-count-num').value,
      text: document.getElementById('cg-output').textContent });`);
    assert.deepEqual(loaded.values, [10, 320, 300]);
    assert.equal(loaded.count, '3');
    assert.match(loaded.text, /Count: 3 entries \(6 bytes\)/);
    await shot(driver, 'curves-loaded.png');
    await keys(driver, [ESCAPE]);
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }
});

test('a demo inserted over code already at $080D says so at once, naming the overlap', async () => {
  const program = [
    ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
    ['STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }],
    ['RTS', {}],
  ];
  const driver = await startGfx(home, [], program);
  try {
    await openCurves(driver);
    await driver.click('#cg-export-demo');
    await driver.waitFor('return document.getElementById("vice-toast").textContent.includes("overlap")');
    const notice = await driver.exec(`const t = document.getElementById("vice-toast");
      return [t.textContent, t.dataset.error === '1', document.getElementById("curve-gen-dialog").open]`);
    assert.match(notice[0], /The inserted blocks overlap the program at \$080D–\$08\w\w \(Code \$080D–\$08\w\w ↔ Code \$080D–\$\w{4}\)/);
    assert.deepEqual(notice.slice(1), [true, false]);
    await shot(driver, 'curves-demo-overlap-notice.png');
    assert.deepEqual(driver.consoleErrors(), []);
  } catch (e) {
    await driver.stop();
    throw e;
  }
  running = driver;
});

test('a new user: Ease Out Bounce in 16-bit, the demo inserted into a fresh tab builds and runs', async (t) => {
  const driver = running ?? await startGfx(home, []);
  running = null;
  try {
    await driver.click('#tab-new-btn');
    await openCurves(driver);
    await setControl(driver, 'cg-curve', 'easeOutBounce');
    await setControl(driver, 'cg-bits', '16');
    await driver.click('#cg-export-demo');
    const state = await tagged(driver);
    assert.ok(state.n > 100);
    assert.deepEqual(state.errors, [], 'no block shows an error');
    await shot(driver, 'curves-bounce-demo.png');
    const built = await exec(driver, `const r = prg.buildAutostartPrgForEmulator({ program: state.doc.program, userMacros: state.doc.userMacros, options: {} });
      done({ ok: r.ok, bytes: r.ok ? Array.from(r.bytes) : [], errors: r.errors, table: Array.from(cg._CG_STATE.samples) });`);
    assert.ok(built.ok, JSON.stringify(built.errors));
    if (!hasSim()) {
      t.skip(MISSING_SIM);
      return;
    }
    // 60 frames in: the ball's Y is the table's 60th value scaled to 0-200
    const r = runSim(built.bytes, { maxCycles: 0xf8 * 63 + 59 * 63 * 312 + 40 * 63 });
    assert.equal(r.exit, 'cycle-limit', r.message);
    assert.equal(r.vic[1], (built.table[59] * 5) >> 3);
  } finally {
    await driver.stop();
  }
});
