// Nothing runs while nothing changes: with each editor shown and left alone,
// and with each kind of field focused (the name dropdown of a card's field
// open among them), the page arms no animation frame, timeout or interval
// for a whole second (the block list's minimap on while the other editors hide
// the list). A script put into the page counts every one armed and
// names the code that armed it. The caret's blinking is the engine's own and
// arms nothing in the page; the engine's scrollbars are not laid over the page
// (those fade out in an animation of the engine's own). The curve generator's
// ball plays, a picture at most every other frame of a 60 Hz display, and
// stops while the window is minimised. The web process's CPU is printed for
// each state; an idle state that keeps it busy (an animation of the engine's
// own, which arms nothing in the page) fails on a generous bound.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { pageThread } from './bench-support.mjs';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

// Wraps the page's clocks once: while counting, each frame, timeout or interval armed is noted
// with the first line of page code that asked for it.
const WATCH = `if (!window.__idle) {
  const idle = { counting: false, armed: [], wait: window.setTimeout.bind(window), pending: new Set(), most: 0, pictures: 0 };
  const caller = () => (new Error().stack ?? '').split('\\n').slice(2).find((l) => l.includes('/js/')) ?? '?';
  for (const name of ['requestAnimationFrame', 'setTimeout', 'setInterval']) {
    const own = window[name].bind(window);
    window[name] = (...args) => {
      if (idle.counting) idle.armed.push(name + ' ' + caller().trim());
      return own(...args);
    };
  }
  // the frames asked for and not yet run or cancelled: how many loops of frames run at once
  const frame = window.requestAnimationFrame;
  window.requestAnimationFrame = (run) => {
    const id = frame((time) => {
      idle.pending.delete(id);
      run(time);
    });
    idle.pending.add(id);
    if (idle.counting) idle.most = Math.max(idle.most, idle.pending.size);
    return id;
  };
  const cancel = window.cancelAnimationFrame.bind(window);
  window.cancelAnimationFrame = (id) => {
    idle.pending.delete(id);
    cancel(id);
  };
  // a picture of the curve preview: one drawing of its ball
  const arc = CanvasRenderingContext2D.prototype.arc;
  CanvasRenderingContext2D.prototype.arc = function (...args) {
    if (idle.counting && this.canvas.id === 'cg-anim') idle.pictures++;
    return arc.apply(this, args);
  };
  window.__idle = idle;
}
return true;`;

// Lets what the last step set going settle, then counts over one second.
const SETTLE_MS = 1500;
const COUNT = `const done = arguments[arguments.length - 1];
  const idle = window.__idle;
  idle.wait(() => {
    idle.armed = [];
    idle.pictures = 0;
    idle.most = idle.pending.size;
    idle.counting = true;
    idle.wait(() => {
      idle.counting = false;
      done({ armed: idle.armed, most: idle.most, pictures: idle.pictures, visibility: document.visibilityState, pendingAtEnd: idle.pending.size, focused: document.activeElement?.id || document.activeElement?.className || '',
        picker: Boolean(document.querySelector('.label-picker-dropdown:not([hidden])')) });
    }, 1000);
  }, ${SETTLE_MS});`;

// a short program and 600 instructions: the list stands in runs, most of them far from view
const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
  ['CONST', { isConstMacro: true, constName: 'SPEED', rawOperand: '0002', operand: '0002', category: 'Makrok' }],
  ['LABEL', { isLabel: true, labelName: 'start', rawOperand: 'start' }],
  ['VAR', { isVarMacro: true, varName: 'counter', varSize: 1, category: 'Makrok' }],
  ['JMP', { addressingMode: 'absolute', rawOperand: 'start', operand: 'start', category: 'Ugras' }],
  ...Array.from({ length: 600 }, () => ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01', category: 'Adatmozgas' }]),
];

// The web process's CPU time in ms, all its threads (the page's, the painting's, the compositor's,
// those that ended too), in the kernel's clock ticks.
const TICK_MS = 10;
const processCpuMs = (pid) => {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const [utime, stime] = stat.slice(stat.lastIndexOf(')') + 2).split(' ').slice(11, 13).map(Number);
  return (utime + stime) * TICK_MS;
};
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// the page told it is hidden (as a minimised window's page is), or shown again
const visibility = (state) => `if (${state === 'hidden'}) Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
  else delete document.visibilityState;
  document.dispatchEvent(new Event('visibilitychange'));
  return document.visibilityState;`;
// the window as a window manager minimises and restores it: taken off the screen and put back
let minimised = '';
const xwin = (...args) => spawnSync(process.env.XWIN_BIN, args, { encoding: 'utf8' });
function minimise() {
  // the window's title names the active document
  const title = ['C64 Quorvel - Untitled 1', 'C64 Quorvel'].find((name) => xwin('id', name).status === 0);
  assert.ok(title, 'the window is found by its title');
  const r = xwin('minimise', title);
  assert.equal(r.status, 0, r.stderr);
  minimised = r.stdout.trim();
}
function restore() {
  const r = xwin('restore', minimised);
  assert.equal(r.status, 0, r.stderr);
}
// the curve generator's states in which its ball plays: its one loop of frames is all that runs
const PLAYING = ['curve generator, its ball playing', 'curve generator, the page shown again', 'curve generator, the window restored'];
// a picture at most every other frame of a 60 Hz display: at most 34 in a second
const MOST_PICTURES = 34;
// The web process's CPU over one second of a state in which nothing plays and no caret blinks,
// at most: such a page takes a few milliseconds; an animation of the engine's own (a fading
// scrollbar, a CSS animation), which arms nothing in the page, takes hundreds where no graphics
// card composites. Each blink of a caret, like each picture of the ball, makes the engine
// composite the whole window again, and the first seconds after the start hold the engine's
// own work (its compiler among it): those states are printed, not bounded.
const IDLE_CPU_MS = 400;
const RESTING = ['curve generator, the page hidden', 'curve generator, the window minimised', 'curve generator closed',
  'block editor with its minimap', 'text editor, nothing focused', 'Orvane editor, nothing focused'];

const card = (id) => `.asm-block[data-block-id="blk-${id}"]`;
const showText = (on) => `const done = arguments[arguments.length - 1];
  import('./js/text/editor-view.js').then((te) => { te.showTextEditorPanel(${on}); done(true); }, (e) => done(String(e)));`;

test('an idle page arms no frame or timer, with each editor shown and each kind of field focused', async () => {
  mkdirSync(artifacts, { recursive: true });
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await driver.loadProgram(PROGRAM);
    assert.equal(await driver.exec(WATCH), true);
    const blur = () => driver.exec('document.activeElement?.blur(); return true');
    // [what is shown and focused, the step that gets there, the screenshot then kept]
    const steps = [
      ['block editor, nothing focused', blur],
      // an operand field: its name dropdown is open while it has the focus
      ['operand field with its name dropdown', () => driver.click(`${card(5)} .block-operand`)],
      // a VAR's size offers the CONST names
      ['VAR size field with its name dropdown', () => driver.click(`${card(4)} .var-size`)],
      ['ORG address field', () => driver.click(`${card(1)} .org-address`)],
      ['palette search', () => driver.click('#palette-search'), 'idle-page-blocks.png'],
      ['curve generator, its ball playing', async () => {
        await driver.click('#curve-gen-btn');
        await driver.waitFor('return document.getElementById("curve-gen-dialog").open');
      }, 'idle-page-curves.png'],
      ['curve generator, the page hidden', async () => assert.equal(await driver.exec(visibility('hidden')), 'hidden')],
      ['curve generator, the page shown again', async () => assert.equal(await driver.exec(visibility('visible')), 'visible')],
      // the engine itself tells the page that the window is off the screen, and back
      ['curve generator, the window minimised', minimise],
      ['curve generator, the window restored', async () => {
        restore();
        await driver.waitFor('return document.visibilityState === "visible"');
      }],
      ['curve generator closed', () => driver.click('#cg-close')],
      // the block list's minimap stays on for the other editors, which hide the list
      ['block editor with its minimap', async () => {
        await driver.click('#block-minimap-btn');
        assert.equal(await driver.exec('return document.getElementById("block-minimap-btn").getAttribute("aria-pressed")'), 'true');
        await blur();
      }],
      ['text editor, nothing focused', async () => {
        assert.equal(await driver.execAsync(showText(true)), true);
        await blur();
      }],
      ['text editor, its text focused', () => driver.click('#expert-editor'), 'idle-page-text.png'],
      ['Orvane editor, nothing focused', async () => {
        assert.equal(await driver.execAsync(showText(false)), true);
        await driver.click('#nq-mode-tb-btn');
        await blur();
      }],
      ['Orvane editor, its text focused', () => driver.click('#nq-editor'), 'idle-page-orvane.png'],
    ];
    const web = Number(pageThread(driver.proc.pid)?.split('/')[2]);
    assert.ok(web > 0, 'the app\'s web process is found');
    const states = [];
    for (const [name, step, shot] of steps) {
      await step();
      // the web process's CPU is read over the same second in which the page counts
      const counted = driver.execAsync(COUNT);
      await pause(SETTLE_MS);
      const c0 = processCpuMs(web);
      const state = { name, ...await counted };
      state.cpu = processCpuMs(web) - c0;
      if (shot) writeFileSync(join(artifacts, shot), await driver.screenshot());
      console.log(`${name}: ${state.armed.length} frames and timers armed, ${state.pictures} pictures, web process CPU ${state.cpu} ms, over one second each`);
      states.push(state);
    }

    // The engine's scrollbars stand beside the content. Scrollbars laid over it fade out in an
    // animation of the engine's own: seconds of drawing after every scroll and every dialog that
    // opens with a scrolled area, which no clock of the page shows.
    const gutter = await driver.exec(`const box = document.createElement('div');
      Object.assign(box.style, { position: 'fixed', width: '100px', height: '100px', overflow: 'scroll' });
      box.innerHTML = '<div style="height: 400px"></div>';
      document.body.append(box);
      const width = box.offsetWidth - box.clientWidth;
      box.remove();
      return width;`);
    assert.ok(gutter > 0, 'a scrolled area keeps its scrollbar beside its content');

    const focused = Object.fromEntries(states.map((s) => [s.name, [s.focused, s.picker]]));
    assert.deepEqual([focused['operand field with its name dropdown'], focused['VAR size field with its name dropdown']].map(([, picker]) => picker),
      [true, true], 'the dropdowns were open');
    assert.equal(focused['text editor, its text focused'][0], 'expert-editor');
    assert.equal(focused['Orvane editor, its text focused'][0], 'nq-editor');
    assert.equal(states.find((s) => s.name === 'curve generator, the window minimised').visibility, 'hidden',
      'a minimised window\'s page is told it is hidden');
    for (const state of states.filter((s) => PLAYING.includes(s.name))) {
      assert.ok(state.armed.length > 0, `${state.name}: the ball plays`);
      assert.ok(state.pictures > 0 && state.pictures <= MOST_PICTURES, `${state.name}: ${state.pictures} pictures of the ball in one second`);
      assert.deepEqual(state.armed.filter((a) => !a.includes('/js/curves/dialog.js')), [], `${state.name}: nothing but the ball's frames`);
      assert.equal(state.most, 1, `${state.name}: one loop of frames`);
    }
    const armed = states.filter((s) => (s.armed.length || s.pictures) && !PLAYING.includes(s.name))
      .map((s) => `${s.name}: ${s.armed.length} (${[...new Set(s.armed)].join('; ')})`);
    assert.deepEqual(armed, []);
    const resting = states.filter((s) => RESTING.includes(s.name));
    assert.equal(resting.length, RESTING.length);
    assert.deepEqual(resting.filter((s) => s.cpu > IDLE_CPU_MS).map((s) => `${s.name}: ${s.cpu} ms`), [], 'the web process rests while nothing plays');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
