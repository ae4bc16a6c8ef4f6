// The guided tours in the real window, taken as a new user takes them: the
// first lesson built step by step with the pointer and the keyboard (and its
// program run on the test machine), the two ordinary tours walked with Next
// (lit frame on the target, card inside the window, the menu held and the
// settings dialog under the card), and the ways a tour ends. No check reads
// the steps' wording. A screenshot of every step is kept.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { hasSim, runSim, MISSING_SIM } from '../page/support/c64sim.js';

const home = makeTestHome();
after(() => home.remove());
const bin = process.env.QUORVEL_BIN ?? 'build/host/quorvel';
const artifacts = join(dirname(bin), 'e2e-artifacts');
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function shot(driver, name) {
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, `${name}.png`), await driver.screenshot());
}

const STATE = `return import('./js/tutorial/tour.js').then(({ _tourState }) => _tourState())`;
const state = (driver) => driver.execAsync(`const done = arguments[arguments.length - 1];
  import('./js/tutorial/tour.js').then(({ _tourState }) => done(_tourState()));`);
const progress = (driver) => driver.exec(`try { return JSON.parse(localStorage.getItem('c64-tutorial-progress')) ?? {}; }
  catch { return {}; }`);
const atStep = (driver, index) => driver.waitFor(`${STATE}.then((s) => s.active && s.step === ${index})`);

/** Clicks at a point of the window with the pointer, as a hand would. */
async function clickAt(driver, x, y) {
  await driver.request('POST', driver.sessionPath('/actions'), {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 50, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
        { type: 'pause', duration: 80 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  });
  await driver.nextFrames();
}

/** A point of the window outside the card and the open menu, for a click beside them. */
const BESIDE = `const out = (r, x, y) => x < r.left - 10 || x > r.right + 10 || y < r.top - 10 || y > r.bottom + 10;
  const card = document.getElementById('tour-card').getBoundingClientRect();
  const menu = document.querySelector('.control-menu-panel').getBoundingClientRect();
  for (const [x, y] of [[innerWidth - 30, innerHeight - 30], [30, innerHeight - 30], [innerWidth - 30, 90], [innerWidth / 2, innerHeight - 30]]) {
    if (out(card, x, y) && (!document.getElementById('control-menu').open || out(menu, x, y))) return [x, y];
  }
  return null;`;

async function openLesson(driver, id) {
  await driver.waitFor('return !document.getElementById("control-menu").open');
  await driver.pointerClick('#tutorial-btn');
  await driver.waitFor('return document.getElementById("tutorial-dialog").open');
  await driver.pointerClick(`.tutorial-lesson-btn[data-lesson-id="${id}"]`);
  await driver.pointerClick('.tutorial-start-tour');
  await atStep(driver, 0);
}

/**
 * Waits until the lit frame is the step's target grown by 8 px (its move has
 * ended) and gives the frame, the target and the card as the page has them.
 */
async function litFrame(driver, selector) {
  const read = `const box = (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
    const target = document.querySelector(${JSON.stringify(selector)});
    const spot = document.getElementById('tour-spotlight');
    if (!target || spot.dataset.placed !== 'true') return null;
    const t = box(target);
    const s = box(spot);
    const grown = [t[0] - 8, t[1] - 8, t[2] + 16, t[3] + 16];
    const card = document.getElementById('tour-card').getBoundingClientRect();
    return { target: t, spot: s, fits: grown.every((v, i) => Math.abs(v - s[i]) < 1),
      card: [card.left, card.top, card.right, card.bottom], view: [innerWidth, innerHeight] };`;
  try {
    return await driver.waitFor(`const r = (() => { ${read} })(); return r && r.fits ? r : null;`, 5000);
  } catch {
    return driver.exec(read);
  }
}

function assertCardInside(frame, label) {
  const [left, top, right, bottom] = frame.card;
  const [width, height] = frame.view;
  assert.ok(left >= 0 && top >= 0 && right <= width && bottom <= height, `${label}: card ${frame.card} in ${frame.view}`);
}

test('the first lesson builds a program that runs: black screen, two texts where the lesson puts them', async (t) => {
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await openLesson(driver, 'guided-first-text');
    await shot(driver, 'tour-first-text-01');
    await driver.pointerClick('#tour-next');
    await atStep(driver, 1);

    // going back to the start does not empty the program a second time
    const orgId = () => driver.exec(`return import('./js/model/state.js').then(({ doc }) => doc.program.map((b) => b.id).join())`);
    const before = await orgId();
    await driver.pointerClick('#tour-prev');
    await atStep(driver, 0);
    assert.equal(await orgId(), before, 'Prev to the first step keeps the program');
    await driver.pointerClick('#tour-next');
    await atStep(driver, 1);

    // the select takes the focus and the user types the mnemonic: the list jumps to it as the keys come
    const choose = async (mnemonic) => {
      const el = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: '#mnemonic-select' });
      await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/value`), { text: mnemonic });
      await driver.nextFrames();
    };
    const typeOperand = (text) => driver.type('#operand-input', text);
    const add = () => driver.pointerClick('#add-selected');
    const ask = [
      () => choose('SEI'), add,
      () => choose('LDA'), () => typeOperand('00'), add,
      () => choose('STA'), () => typeOperand('D020'), add,
      () => choose('STA'), () => typeOperand('D021'), add,
      () => choose('JSR'), () => typeOperand('E544'), add,
      () => choose('TEXT'), () => typeOperand('hello c64'), add,
      () => choose('TEXT'), () => typeOperand('quorvel'), add,
      () => choose('RTS'), add,
    ];
    // steps 2 to 23 wait for the user's action, each on its lit target
    for (let i = 0; i < ask.length; i += 1) {
      const step = i + 1;
      const target = await driver.exec(`return import('./js/tutorial/tour.js').then(({ tourState }) => tourState._tourSteps[${step}].target)`);
      const frame = await litFrame(driver, target);
      assert.ok(frame?.fits, `step ${step + 1}: the lit frame is on ${target}: ${JSON.stringify(frame)}`);
      await shot(driver, `tour-first-text-${String(step + 1).padStart(2, '0')}`);
      // a user reads the card before acting; the step listens once its target is measured
      await sleep(200);
      await ask[i]();
      await atStep(driver, step + 1);
    }

    // open each TEXT block and give its position
    for (const [index, x, y, step] of [[6, '12', '8', 23], [7, '8', '10', 25]]) {
      await litFrame(driver, `[data-index="${index}"] .collapse-toggle`);
      await shot(driver, `tour-first-text-${step + 1}`);
      await sleep(200);
      await driver.pointerClick(`[data-index="${index}"] .collapse-toggle`);
      await atStep(driver, step + 1);
      const frame = await litFrame(driver, `[data-index="${index}"] .macro-grid`);
      assert.ok(frame?.fits, `step ${step + 2}: the fields of block ${index} are lit`);
      await driver.type(`[data-index="${index}"] .macro-grid .macro-x`, x);
      await driver.type(`[data-index="${index}"] .macro-grid .macro-y`, y);
      await shot(driver, `tour-first-text-${step + 2}`);
      await driver.pointerClick('#tour-next');
      await atStep(driver, step + 2);
    }
    await litFrame(driver, '#run-emulator');
    await shot(driver, 'tour-first-text-28');
    assert.equal(await driver.exec('return document.getElementById("tour-next").textContent'),
      await driver.exec('return import("./js/shell/i18n.js").then(({ t }) => t("tourFinish"))'));
    await driver.pointerClick('#tour-next');
    await driver.waitFor(`${STATE}.then((s) => !s.active)`);
    await sleep(200);
    assert.equal(await driver.exec('return document.getElementById("tutorial-dialog").open'), false, 'Finish leaves the browser shut');
    assert.equal((await progress(driver))['guided-first-text']?.completed, true);

    const built = await driver.execAsync(`const done = arguments[arguments.length - 1];
      Promise.all([import('./js/model/state.js'), import('./js/asm/prg.js')]).then(([{ doc }, prg]) => {
        const r = prg.buildAutostartPrgForEmulator({ program: doc.program, userMacros: doc.userMacros, options: {} });
        done({ blocks: doc.program.map((b) => [b.mnemonic, b.rawOperand ?? b.operand ?? '', b.textX ?? null, b.textY ?? null]),
          ok: r.ok, bytes: r.ok ? Array.from(r.bytes) : [], errors: r.errors });
      }).catch((e) => done({ error: String(e) }));`);
    assert.deepEqual(built.blocks.map((b) => b[0]), ['ORG', 'SEI', 'LDA', 'STA', 'STA', 'JSR', 'TEXT', 'TEXT', 'RTS']);
    assert.deepEqual(built.blocks.slice(6, 8).map((b) => [b[1], String(b[2]), String(b[3])]),
      [['hello c64', '12', '8'], ['quorvel', '8', '10']]);
    assert.ok(built.ok, JSON.stringify(built.errors));
    if (!hasSim()) {
      t.skip(MISSING_SIM);
      return;
    }
    const run = runSim(built.bytes, { screen: true });
    assert.equal(run.exit, 'returned', run.message);
    assert.deepEqual([run.vic[0x20] & 15, run.vic[0x21] & 15], [0, 0], 'black border and background');
    assert.equal(run.screen[8].indexOf('HELLO C64'), 12, JSON.stringify(run.screen[8]));
    assert.equal(run.screen[10].indexOf('QUORVEL'), 8, JSON.stringify(run.screen[10]));
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }
});

// each ordinary tour's targets, by step (null: the card stands in the middle)
const TOURS = {
  'app-tour': [null, '.palette-panel', '#category-select', '#mnemonic-select', '#palette-list', '.program-panel',
    '.output-panel', '#sample-programs-group', '#run-emulator'],
  'setup-emulators-tour': [null, '.control-menu-trigger', '#hardware-settings-btn', '#choose-vice', '#vice-path',
    '#choose-debugger', '#debugger-path', null],
};

test('a tour ends and counts as done by Skip at its first step and by a click beside the card', async () => {
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    const before = await progress(driver);
    assert.deepEqual([before['app-tour'], before['setup-emulators-tour']], [undefined, undefined]);
    await openLesson(driver, 'app-tour');
    await driver.pointerClick('#tour-skip');
    await driver.waitFor(`${STATE}.then((s) => !s.active)`);
    assert.equal(await driver.exec('return document.getElementById("tour-card").matches(":popover-open")'), false);

    await openLesson(driver, 'setup-emulators-tour');
    const [x, y] = await driver.exec(BESIDE);
    await clickAt(driver, x, y);
    await driver.waitFor(`${STATE}.then((s) => !s.active)`);
    const done = await progress(driver);
    assert.deepEqual([done['app-tour']?.completed, done['setup-emulators-tour']?.completed], [true, true]);
  } finally {
    await driver.stop();
  }
});

test('the ordinary tours by Next: each lit frame on its target, the menu held, the settings dialog under the card', async () => {
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    for (const [lesson, targets] of Object.entries(TOURS)) {
      await openLesson(driver, lesson);
      for (let step = 0; step < targets.length; step += 1) {
        await atStep(driver, step);
        const label = `${lesson} step ${step + 1}`;
        if (targets[step]) {
          const frame = await litFrame(driver, targets[step]);
          assert.ok(frame?.fits, `${label}: lit frame ${JSON.stringify(frame)}`);
          assertCardInside(frame, label);
        } else {
          const centred = await driver.waitFor(`const c = document.getElementById('tour-card').getBoundingClientRect();
            return document.getElementById('tour-spotlight').dataset.placed === 'false'
              && Math.abs(c.left + c.width / 2 - innerWidth / 2) < 1 && Math.abs(c.top + c.height / 2 - innerHeight / 2) < 1`);
          assert.ok(centred, `${label}: the card stands in the middle`);
        }
        await shot(driver, `tour-${lesson}-${step + 1}`);

        if (lesson === 'app-tour' && step === 7) {
          // the menu stays open against a click beside it, and the tour goes on
          await sleep(300);
          const [x, y] = await driver.exec(BESIDE);
          await clickAt(driver, x, y);
          await sleep(300);
          assert.equal(await driver.exec('return document.getElementById("control-menu").open'), true, 'the menu is held');
          assert.equal((await state(driver)).active, true, 'the click beside does not end the tour');
        }
        if (lesson === 'setup-emulators-tour' && step >= 3 && step <= 6) {
          assert.equal(await driver.exec('return document.getElementById("hardware-settings-dialog").open'), true, label);
        }
        await driver.pointerClick('#tour-next');
        if (lesson === 'app-tour' && step === 7) {
          await atStep(driver, 8);
          assert.equal(await driver.exec('return document.getElementById("control-menu").open'), false, 'step 9 closes the menu');
        }
      }
      await driver.waitFor(`${STATE}.then((s) => !s.active)`);
      if (lesson === 'setup-emulators-tour') {
        assert.equal(await driver.exec('return document.getElementById("hardware-settings-dialog").open'), false,
          'the last step closes the settings');
      }
      // Finish opens the lesson browser again
      await driver.waitFor('return document.getElementById("tutorial-dialog").open');
      await shot(driver, `tour-${lesson}-finish`);
      await driver.exec('document.getElementById("tutorial-dialog").close(); return true;');
    }
    const done = await progress(driver);
    assert.deepEqual(Object.keys(TOURS).map((id) => done[id]?.completed), [true, true]);
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }
});
