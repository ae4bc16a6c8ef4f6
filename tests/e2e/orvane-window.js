// What the Orvane editor's window tests share: a test home per window
// (removed after the file's tests), the app started with the page's settings
// at hand, keys typed into the editor, a project closed, and screenshots kept
// beside the executable under each file's own prefix.
import { after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
mkdirSync(artifacts, { recursive: true });
const homes = [];
after(() => homes.forEach((h) => h.remove()));

/** A fresh test home, removed after the file's tests. */
export function testHome() {
  const home = makeTestHome();
  homes.push(home);
  return home;
}

export const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/** Starts the app; the page's settings are window.__m.ps. */
export async function start(home, extraEnv = {}) {
  const driver = await Driver.start({ env: home.env, extraEnv });
  await stoppedOnFailure(driver, async () => {
    await driver.openReady();
    await driver.execAsync(`const done = arguments[0];
      import('./js/shell/page-state.js').then((ps) => { window.__m = { ps }; done(true); });`);
  });
  return driver;
}

// A step of setting a window up that fails stops the app: the test never got
// the driver to stop it, and a window left open keeps the test's process alive.
async function stoppedOnFailure(driver, steps) {
  try {
    await steps();
  } catch (error) {
    await driver.stop().catch(() => {});
    throw error;
  }
}

/** Stops the app; the page must have logged no error. */
export async function stop(driver) {
  await driver.stop();
  assert.deepEqual(driver.consoleErrors(), []);
}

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

/** A fresh window with the Orvane editor shown, holding the program above. */
export async function startWithProgram() {
  const driver = await start(testHome());
  await stoppedOnFailure(driver, async () => {
    await driver.click('#nq-mode-tb-btn');
    await driver.execAsync(`const [text, done] = arguments;
      import('./js/orvane/editor-view.js').then((nq) => { nq._nqSetText(text); done(true); });`, [PROGRAM]);
  });
  return driver;
}

const CTRL = '\uE009';
const ENTER = '\uE007';
const DELETE = '\uE017';

export async function keys(driver, steps) {
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'kb', actions: steps }] });
  await driver.request('DELETE', driver.sessionPath('/actions'));
  await driver.nextFrames();
}
export const press = (k) => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }];
export const chord = (k) => [{ type: 'keyDown', value: CTRL }, ...press(k), { type: 'keyUp', value: CTRL }];
export const typed = (text) => [...text].flatMap((k) => press(k === '\n' ? ENTER : k));
/** Ctrl+A and Delete: the editor's whole text selected and removed. */
export const cleared = () => [...chord('a'), ...press(DELETE)];

/** Ctrl+A, Delete, then the text by keys. */
export async function replaceSource(driver, text) {
  await keys(driver, [...cleared(), ...typed(text)]);
  assert.equal(await driver.exec('return document.getElementById("nq-editor").value'), text);
}

/**
 * Ctrl+A and Ctrl+V into the editor, the text copied (Ctrl+C) from a scratch field that goes again:
 * a source of several lines is set up as one paste, where typing it took the editor's whole check
 * and repaint for every key (a tenth of a CPU-second each) and the test is about something else.
 */
export async function pasteSource(driver, text) {
  await driver.exec(`const s = document.createElement('textarea'); s.id = 'e2e-scratch'; s.value = arguments[0];
    document.body.append(s); s.focus(); s.select(); return true;`, [text]);
  await keys(driver, chord('c'));
  await driver.exec(`document.getElementById('e2e-scratch').remove(); document.getElementById('nq-editor').focus(); return true;`);
  await keys(driver, [...chord('a'), ...chord('v')]);
  assert.equal(await driver.exec('return document.getElementById("nq-editor").value'), text);
}

/** A screenshot taker whose pictures are named `<prefix>-<name>.png`. */
export const shooter = (prefix) => async (driver, name) => {
  await driver.nextFrames();
  writeFileSync(join(artifacts, `${prefix}-${name}.png`), await driver.screenshot());
};

/** Closes the open project, answering yes to each source's question. */
export async function closeProject(driver) {
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click('#menu-close-project');
  const closed = 'return document.getElementById("nq-project-name").textContent === "No project"';
  for (let asked = 0; !(await driver.exec(closed)); asked += 1) {
    assert.ok(asked < 4, 'the project closes after a question per source');
    await driver.waitFor(`return document.getElementById("app-confirm-dialog").open || (function () { ${closed} })()`);
    if (await driver.exec('return document.getElementById("app-confirm-dialog").open')) await driver.pointerClick('#app-confirm-yes');
    await driver.nextFrames();
  }
}

export const BROKEN = 'color bg 0\ncolor border 0\ncall missing()\nprint "HELLO FROM ORVANE"';
export const FIXED = 'color bg 0\ncolor border 0\nrem nothing to call\nprint "HELLO FROM ORVANE"';
