// The page shell in the real window: themes and the CRT look survive a
// restart, the main menu answers mouse and keyboard, a tool dialog dragged
// past the edge stays inside, and a language change rewrites every bound text
// from the table. A screenshot of each theme is kept for review.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
// the app the restart check leaves running (its theme, CRT look and language restored, no menu or
// dialog open), for the menu case, which needs no fresh start of its own
let restarted = null;
// The web process may still be writing its shader cache after the app has
// closed; a temporary folder left behind is no reason to fail the test.
after(async () => {
  await restarted?.stop();
  try {
    rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch {
    // left for the system's temporary-file clean-up
  }
});

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const ENTER = '\uE007';
const ESCAPE = '\uE00C';
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

async function find(driver, css) {
  return driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css });
}
// The driver may answer a click before the page has handled it (seen on a loaded machine):
// the reads that follow wait for two frames.
async function keys(driver, css, text) {
  const el = await find(driver, css);
  await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/value`), { text });
}
const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';
const menuOpen = 'return document.getElementById("control-menu").open';

async function startPage(driver) {
  await driver.navigate();
  await driver.waitFor('return document.readyState === "complete" && document.documentElement.dataset.started === "true"');
  // the splash covers the window for a few seconds, then the welcome message may open
  await driver.passSplash();
  await driver.exec('const d = document.getElementById("customer-message-dialog"); if (d.open) d.close(); return true;');
}

// Compares every bound element with the table of `lang`, as the page shows it.
const CHECK_BINDINGS = `const [lang, done] = arguments;
  import('./js/shell/translation-bindings.js').then(({ MAIN_BINDINGS, EDITOR_BINDINGS }) => {
    const table = window.translations[lang];
    const wrong = [];
    for (const [selector, props, key] of [...MAIN_BINDINGS, ...EDITOR_BINDINGS]) {
      const el = document.querySelector(selector);
      // the VICE status line is the run area's after the bindings: either request to choose VICE
      if (selector === '#emulator-status') {
        const shown = el.textContent;
        if (shown !== table[key] && shown !== table.chooseTheViceExecutableFirstThenUseRunIn) wrong.push(selector + ': ' + shown);
        continue;
      }
      for (const prop of props) {
        const shown = prop === 'text' ? el.textContent
          : prop === 'title' ? (el.hasAttribute('title') ? null : el.getAttribute('aria-label'))
          : el.getAttribute(prop);
        if (shown !== table[key]) wrong.push(selector + ' ' + prop + ': ' + shown);
      }
    }
    done(wrong);
  }, (e) => done(['import failed: ' + e]));`;

test('themes, CRT look, menu, dialog dragging and language in the real window', async () => {
  mkdirSync(artifacts, { recursive: true });
  let driver = await Driver.start({ env: home.env });
  try {
    await startPage(driver);
    assert.equal(await driver.exec('return document.documentElement.getAttribute("data-theme")'), 'light');

    // each theme through the picker in the menu, with a screenshot
    for (const theme of ['light', 'dark', 'oled']) {
      if (!(await driver.exec(menuOpen))) await driver.click('.control-menu-trigger');
      // the opening menu slides in, and the theme picker inside it with it: a click aimed while it
      // moves lands beside its target, so the clicks wait until the menu stands
      await driver.waitFor('return !document.getElementById("control-menu").classList.contains("menu-opening")');
      await driver.click('#theme-toggle');
      await driver.click(`[data-theme-value="${theme}"]`);
      assert.equal(await driver.exec('return document.documentElement.getAttribute("data-theme")'), theme);
      assert.equal(await driver.exec('return localStorage.getItem("c64-block-theme")'), theme);
      assert.ok(await driver.exec(menuOpen), 'the theme picker leaves the menu open');
      await driver.execAsync(twoFrames);
      writeFileSync(join(artifacts, `shell-theme-${theme}.png`), await driver.screenshot());
    }
    await driver.click('#crt-toggle');
    assert.ok(await driver.exec('return document.body.classList.contains("crt-mode")'));

    // mouse: a click outside closes the menu after its animation
    await driver.click('#output-panel');
    await driver.waitFor(`return !(${menuOpen.replace('return ', '')})`);
    // keyboard: Enter on the menu button opens it, Escape closes it
    await keys(driver, '.control-menu-trigger', ENTER);
    await driver.waitFor(menuOpen);
    await keys(driver, '#save-project', ESCAPE);
    await driver.waitFor(`return !(${menuOpen.replace('return ', '')})`);

    // a tool dialog dragged past the bottom-right corner stays 8 px inside
    await driver.click('#sprite-editor-btn');
    await driver.waitFor('return document.getElementById("sprite-editor-dialog").open');
    await driver.execAsync(twoFrames);
    const title = await find(driver, '#sprite-editor-dialog .se-title');
    const view = await driver.exec('return [innerWidth, innerHeight]');
    await driver.request('POST', driver.sessionPath('/actions'), {
      actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: title, x: 0, y: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerMove', origin: 'viewport', x: view[0] - 1, y: view[1] - 1, duration: 100 },
          { type: 'pointerUp', button: 0 },
        ],
      }],
    });
    await driver.request('DELETE', driver.sessionPath('/actions'));
    const rect = await driver.exec('const r = document.getElementById("sprite-editor-dialog").getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom];');
    assert.ok(rect[0] >= 8 && rect[1] >= 8, `top-left inside: ${rect}`);
    // dragged to the corner, it rests against the 8 px margin
    assert.ok(Math.abs(rect[2] - (view[0] - 8)) <= 1 && Math.abs(rect[3] - (view[1] - 8)) <= 1, `bottom-right at the margin: ${rect} in ${view}`);
    const saved = await driver.exec('return JSON.stringify([localStorage.length, document.getElementById("sprite-editor-dialog").classList.contains("dragging")])');
    assert.equal(JSON.parse(saved)[1], false, 'the drag ended');
    await driver.execAsync(twoFrames);
    writeFileSync(join(artifacts, 'shell-dialog-dragged.png'), await driver.screenshot());

    // the language select rewrites every bound text from the table
    await driver.exec(`const s = document.getElementById('language-select'); s.value = 'de';
      s.dispatchEvent(new Event('change', { bubbles: true }));`);
    assert.deepEqual(await driver.execAsync(CHECK_BINDINGS, ['de']), []);
    assert.equal(await driver.exec('return document.title'), 'C64 Quorvel');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);

  // a restart keeps the theme, the CRT look and the language
  driver = await Driver.start({ env: home.env });
  try {
    await startPage(driver);
    assert.equal(await driver.exec('return document.documentElement.getAttribute("data-theme")'), 'oled');
    assert.ok(await driver.exec('return document.body.classList.contains("crt-mode")'));
    await driver.execAsync(twoFrames);
    writeFileSync(join(artifacts, 'shell-theme-oled-crt.png'), await driver.screenshot());
    assert.equal(await driver.exec('return document.documentElement.lang'), 'de');
    assert.deepEqual(await driver.execAsync(CHECK_BINDINGS, ['de']), []);
    await driver.exec(`const s = document.getElementById('language-select'); s.value = 'hu';
      s.dispatchEvent(new Event('change', { bubbles: true }));`);
    assert.equal(await driver.exec('return document.title'), 'C64 Sarnith');
    assert.deepEqual(await driver.execAsync(CHECK_BINDINGS, ['hu']), []);
    restarted = driver;
  } finally {
    if (restarted !== driver) await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});

// The menu caught at the first frame of its opening slide (the test holds the
// slide there, as a quick hand meets it) and one of its controls pressed:
// answers where the control stood when pressed.
const PRESS_WHILE_OPENING = `const [id, event] = arguments;
  document.querySelector('.control-menu-trigger').click();
  for (const a of document.querySelector('.control-menu-panel').getAnimations()) { a.pause(); a.currentTime = 0; }
  const el = document.getElementById(id);
  let at = null;
  el.addEventListener(event, () => { at = el.getBoundingClientRect(); }, { once: true });
  if (event === 'click') el.click();
  else el.dispatchEvent(new PointerEvent(event, { bubbles: true }));
  return [at.left, at.top].map(Math.round);`;
const menuStands = `return !document.getElementById('control-menu').classList.contains('menu-opening')
  && document.querySelector('.control-menu-panel').getAnimations().length === 0`;
const placeOf = (id) => `const r = document.getElementById('${id}').getBoundingClientRect(); return [r.left, r.top].map(Math.round);`;

test('the theme picker and the language list opened while the menu slides in open where the menu stands', async () => {
  mkdirSync(artifacts, { recursive: true });
  // the restarted app of the case before, past its splash with no menu open, or else one of its own
  const reused = restarted;
  restarted = null;
  const driver = reused ?? await Driver.start({ env: home.env });
  try {
    if (!reused) await startPage(driver);

    // the theme picker stands beside its button as the button stands in the open menu
    await driver.exec(PRESS_WHILE_OPENING, ['theme-toggle', 'click']);
    assert.ok(await driver.exec('return document.getElementById("theme-picker").open'));
    await driver.waitFor(menuStands);
    await driver.execAsync(twoFrames);
    const wanted = await driver.execAsync(`const done = arguments[0];
      import('./js/shell/theme.js').then(({ placeThemePicker }) => {
        const at = placeThemePicker(document.getElementById('theme-toggle').getBoundingClientRect(), innerWidth, innerHeight);
        done([at.left, at.top].map(Math.round));
      });`);
    writeFileSync(join(artifacts, 'shell-theme-picker-opened-early.png'), await driver.screenshot());
    assert.deepEqual(await driver.exec(placeOf('theme-picker-panel')), wanted, 'the theme picker stands where its button places it');
    await keys(driver, '#theme-picker-panel [data-active]', ESCAPE);
    await driver.click('#output-panel');
    await driver.waitFor(`return !(${menuOpen.replace('return ', '')})`);

    // the language select's list opens from where the select is when pressed (its list, drawn
    // by the system, is not opened here): that is where the select stands in the open menu
    const pressed = await driver.exec(PRESS_WHILE_OPENING, ['language-select', 'pointerdown']);
    await driver.waitFor(menuStands);
    assert.deepEqual(pressed, await driver.exec(placeOf('language-select')), 'the select is pressed where it stands');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
