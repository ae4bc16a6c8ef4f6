// The guided tours' real-window sessions: the tour's state and the progress
// record as the page has them, the lesson started from the browser as a user
// starts it, pointer clicks at a point of the window, the lit frame measured
// against its target, and the screenshots kept beside the other window tests'.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import assert from 'node:assert/strict';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
export const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function shot(driver, name) {
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, `${name}.png`), await driver.screenshot());
}

export const STATE = `return import('./js/tutorial/tour.js').then(({ _tourState }) => _tourState())`;
export const state = (driver) => driver.execAsync(`const done = arguments[arguments.length - 1];
  import('./js/tutorial/tour.js').then(({ _tourState }) => done(_tourState()));`);
export const progress = (driver) => driver.exec(`try { return JSON.parse(localStorage.getItem('c64-tutorial-progress')) ?? {}; }
  catch { return {}; }`);
// The user types a mnemonic into the focused select, as the list's type-ahead
// takes it. Keys that arrive further apart than the type-ahead keeps them (a
// loaded machine) land on another mnemonic: like a user, type it again after
// the type-ahead has let go of the first keys.
export async function typeIntoSelect(driver, selector, text) {
  for (let attempt = 0; attempt < 4; attempt += 1) {
    if (attempt) await sleep(1500);
    const el = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: selector });
    await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/value`), { text });
    await driver.nextFrames();
    if ((await driver.exec(`return document.querySelector(${JSON.stringify(selector)}).value`)) === text) return;
  }
  throw new Error(`${selector} did not take "${text}" from the keyboard`);
}

export const atStep = (driver, index) => driver.waitFor(`${STATE}.then((s) => s.active && s.step === ${index})`);

/** Clicks at a point of the window with the pointer, as a hand would. */
export async function clickAt(driver, x, y) {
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
export const BESIDE = `const out = (r, x, y) => x < r.left - 10 || x > r.right + 10 || y < r.top - 10 || y > r.bottom + 10;
  const card = document.getElementById('tour-card').getBoundingClientRect();
  const menu = document.querySelector('.control-menu-panel').getBoundingClientRect();
  for (const [x, y] of [[innerWidth - 30, innerHeight - 30], [30, innerHeight - 30], [innerWidth - 30, 90], [innerWidth / 2, innerHeight - 30]]) {
    if (out(card, x, y) && (!document.getElementById('control-menu').open || out(menu, x, y))) return [x, y];
  }
  return null;`;

export async function openLesson(driver, id) {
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
export async function litFrame(driver, selector) {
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

export function assertCardInside(frame, label) {
  const [left, top, right, bottom] = frame.card;
  const [width, height] = frame.view;
  assert.ok(left >= 0 && top >= 0 && right <= width && bottom <= height, `${label}: card ${frame.card} in ${frame.view}`);
}
