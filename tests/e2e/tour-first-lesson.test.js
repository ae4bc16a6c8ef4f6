// The first lesson in the real window, taken as a new user takes it: every
// mnemonic chosen, every operand typed and every block added by hand on the
// lit element, the two TEXT blocks opened and placed, Finish; then the
// program it built runs on the test machine. No check reads the steps'
// wording. A screenshot of every step is kept.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Driver, makeTestHome } from './webdriver.js';
import { hasSim, runSim, MISSING_SIM } from '../page/support/c64sim.js';
import { sleep, typeIntoSelect, shot, STATE, progress, atStep, openLesson, litFrame } from './tour-session.js';

const home = makeTestHome();
after(() => home.remove());

test('the first lesson builds a program that runs: black screen, two texts where the lesson puts them', async (t) => {
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await openLesson(driver, 'guided-first-text');
    await shot(driver, 'tour-first-text-01');
    await driver.pointerClick('#tour-next');
    await atStep(driver, 1);
    // the card moves beside the step's target once it is measured: the user clicks where it then stands
    const firstTarget = await driver.exec(`return import('./js/tutorial/tour.js').then(({ tourState }) => tourState._tourSteps[1].target)`);
    assert.ok((await litFrame(driver, firstTarget))?.fits, 'step 2 is lit before Prev is clicked');

    // going back to the start does not empty the program a second time
    const orgId = () => driver.exec(`return import('./js/model/state.js').then(({ doc }) => doc.program.map((b) => b.id).join())`);
    const before = await orgId();
    await driver.pointerClick('#tour-prev');
    await atStep(driver, 0);
    assert.equal(await orgId(), before, 'Prev to the first step keeps the program');
    await driver.pointerClick('#tour-next');
    await atStep(driver, 1);

    // the select takes the focus and the user types the mnemonic: the list jumps to it as the keys come
    const choose = (mnemonic) => typeIntoSelect(driver, '#mnemonic-select', mnemonic);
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

test('blocks not saved stay in the user\'s tab, with their history; the first lesson opens a tab of its own', async () => {
  const fresh = makeTestHome();
  after(() => fresh.remove());
  const driver = await Driver.start({ env: fresh.env });
  const tabs = `return Promise.all([import('./js/docs/tabs.js'), import('./js/model/state.js')]).then(([{ tabsState }, { doc }]) =>
    tabsState.tabs.map((tab) => {
      const active = tab.id === tabsState.activeTabId;
      return { active, modified: tab.dirty, undo: tab.undoStack.length,
        blocks: (active ? doc.program : tab.program).map((b) => b.mnemonic + (b.rawOperand ? ' ' + b.rawOperand : '')) };
    }))`;
  try {
    await driver.openReady();
    for (const [mnemonic, operand] of [['LDA', '07'], ['LDA', '08']]) {
      await typeIntoSelect(driver, '#mnemonic-select', mnemonic);
      if (operand) await driver.type('#operand-input', operand);
      await driver.pointerClick('#add-selected');
    }
    const [mine] = await driver.exec(tabs);
    assert.deepEqual(mine.blocks, ['ORG', 'LDA 07', 'LDA 08']);
    assert.equal(mine.modified, true);

    await openLesson(driver, 'guided-first-text');
    await shot(driver, 'tour-first-lesson-own-tab');
    const [kept, lesson, ...more] = await driver.exec(tabs);
    assert.deepEqual(more, []);
    assert.deepEqual({ ...kept, undo: kept.undo > 0 }, { ...mine, active: false, undo: true });
    assert.deepEqual([lesson.active, lesson.blocks, lesson.modified], [true, ['ORG'], false]);
  } finally {
    await driver.stop();
  }
});
