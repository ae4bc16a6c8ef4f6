// The window tests of the host's refusals: each case starts its own app in a
// home of its own, with the files it needs written there first and the file
// dialogs choosing the paths it names, so that one refusal never hides another.
import { after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const homes = [];
after(() => homes.forEach((h) => h.remove()));

export const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
  ['RTS', {}],
];

/** A home of its own for each case: its files are written there before the app starts. */
export function newHome() {
  const home = makeTestHome();
  homes.push(home);
  return home;
}

/**
 * Runs `body(driver, work)` on the app started in `home` with `config`, the
 * file dialogs choosing `dialogs` in turn and `env` added to its environment;
 * `work` is the app's work folder.
 * The app stops in every case, and the page must have logged no error.
 */
export async function withApp(home, setup, body) {
  const { driver, work } = await startApp(home, setup);
  try {
    await body(driver, work);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
}

/** Starts the app as withApp does, made ready; gives it with its work folder, for the caller to stop. */
export async function startApp(home, { config = {}, dialogs = [], env = {} }) {
  mkdirSync(artifacts, { recursive: true });
  const tmp = join(home.root, 'tmp');
  mkdirSync(tmp, { recursive: true });
  mkdirSync(home.configDir, { recursive: true });
  writeFileSync(join(home.configDir, 'config.json'), JSON.stringify(config));
  const script = join(home.root, 'dialogs.json');
  // a path, or a dialog step as the script has it ({chooseBytes: [...]} for a name that is not UTF-8)
  writeFileSync(script, JSON.stringify(dialogs.map((d) => (typeof d === 'string' ? { choose: d } : d))));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: script, TMPDIR: tmp, ...env } });
  try {
    await driver.openReady();
  } catch (e) {
    await driver.stop();
    throw e;
  }
  return { driver, work: join(tmp, 'c64-quorvel') };
}

export const shot = async (driver, name) => {
  await driver.nextFrames();
  writeFileSync(join(artifacts, `host-refusals-${name}.png`), await driver.screenshot());
};
export const textIs = (id, text) => `return document.getElementById(${JSON.stringify(id)}).textContent === ${JSON.stringify(text)}`;
// the notice at the bottom of the window, while it is shown
export const notice = 'const n = document.getElementById("vice-toast"); return n.hidden ? "" : n.querySelector(".vice-toast-text").textContent;';
export const workFiles = (work) => (existsSync(work) ? readdirSync(work) : []);
export const tabs = 'return document.querySelectorAll(".tab-item").length';
/** How many blocks the active document holds. */
export const programLength = (driver) => driver.execAsync(`const done = arguments[0];
  import('./js/model/state.js').then(({ doc }) => done(doc.program.length));`);
