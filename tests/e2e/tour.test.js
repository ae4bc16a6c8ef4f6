// The ordinary guided tours in the real window: walked with Next (the lit
// frame on each target, the card inside the window, the menu held against a
// click beside it, the settings dialog under the card), Finish opening the
// lesson browser again, and a tour ended by Skip or by a click beside the card
// counting as done. No check reads the steps' wording. A screenshot of every
// step is kept. The cases run in order in one app: each starts where the one
// before left the page (no tour running, no dialog open).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeTestHome, shareOneApp } from './webdriver.js';
import {
  sleep, shot, STATE, state, progress, atStep, clickAt, BESIDE, openLesson, litFrame, assertCardInside,
} from './tour-session.js';

const home = makeTestHome();
const app = shareOneApp(home);

// each ordinary tour's targets, by step (null: the card stands in the middle)
const TOURS = {
  'app-tour': [null, '.palette-panel', '#category-select', '#mnemonic-select', '#palette-list', '.program-panel',
    '.output-panel', '#sample-programs-group', '#run-emulator'],
  'setup-emulators-tour': [null, '.control-menu-trigger', '#hardware-settings-btn', '#choose-vice', '#vice-path',
    '#choose-debugger', '#debugger-path', null],
};

test('a tour ends and counts as done by Skip at its first step and by a click beside the card', async () => {
  const { driver } = app;
  const atStart = await progress(driver);
  assert.deepEqual([atStart['app-tour'], atStart['setup-emulators-tour']], [undefined, undefined]);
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
});

test('the ordinary tours by Next: each lit frame on its target, the menu held, the settings dialog under the card', async () => {
  const { driver } = app;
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
});

test('the application tour started from the Orvane editor shows the block editor and lights its palette and lists', async () => {
  const { driver } = app;
  await driver.click('#nq-mode-tb-btn');
  await driver.waitFor('return document.body.classList.contains("nq-mode")');
  await openLesson(driver, 'app-tour');
  assert.deepEqual(await driver.exec(`return [document.body.classList.contains('nq-mode'), document.getElementById('nq-panel').hidden]`),
    [false, true], 'the Orvane editor gave way');
  // the palette, its selectors and the lists, each lit where it stands
  for (let step = 1; step <= 6; step += 1) {
    await driver.pointerClick('#tour-next');
    await atStep(driver, step);
    const frame = await litFrame(driver, TOURS['app-tour'][step]);
    assert.ok(frame?.fits, `step ${step + 1}: lit frame ${JSON.stringify(frame)}`);
    if (step === 1) await shot(driver, 'tour-app-tour-from-orvane-2');
  }
  await driver.pointerClick('#tour-skip');
  await driver.waitFor(`${STATE}.then((s) => !s.active)`);
  assert.deepEqual(driver.consoleErrors(), []);
});

test('the settings tour walked back with Prev: the dialog is open for the steps inside it and closed before them', async () => {
  const { driver } = app;
  const targets = TOURS['setup-emulators-tour'];
  const settingsOpen = 'return document.getElementById("hardware-settings-dialog").open';
  await openLesson(driver, 'setup-emulators-tour');
  for (let step = 1; step < targets.length; step += 1) {
    await driver.pointerClick('#tour-next');
    await atStep(driver, step);
    if (targets[step]) await litFrame(driver, targets[step]);
  }
  assert.equal(await driver.exec(settingsOpen), false, 'the last step closes the settings');
  for (let step = targets.length - 2; step >= 1; step -= 1) {
    await driver.pointerClick('#tour-prev');
    await atStep(driver, step);
    const label = `back at step ${step + 1}`;
    assert.equal(await driver.exec(settingsOpen), step >= 3, label);
    const frame = await litFrame(driver, targets[step]);
    assert.ok(frame?.fits, `${label}: lit frame ${JSON.stringify(frame)}`);
    if (step === 5) await shot(driver, 'tour-setup-emulators-tour-back-6');
  }
  await driver.pointerClick('#tour-skip');
  await driver.waitFor(`${STATE}.then((s) => !s.active)`);
  assert.deepEqual(driver.consoleErrors(), []);
});
