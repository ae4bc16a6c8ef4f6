// The Orvane editor's source surface in the real window: a program typed by
// keys stands in the field and, line for line, in the coloured layer beneath
// it, at every font size. Screenshots are kept beside the executable.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const bin = process.env.QUORVEL_BIN ?? 'build/host/quorvel';
const artifacts = join(dirname(bin), 'e2e-artifacts');
mkdirSync(artifacts, { recursive: true });
const homes = [];
after(() => homes.forEach((h) => h.remove()));

async function typeKeys(driver, text) {
  // a line feed is the Enter key
  const keys = [...text].map((k) => (k === '\n' ? '\uE007' : k));
  const steps = keys.flatMap((k) => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }]);
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'kb', actions: steps }] });
  await driver.request('DELETE', driver.sessionPath('/actions'));
  await driver.nextFrames();
}

// every written overlay line against where the field lays out that line
const PLACES = `const f = document.getElementById('nq-editor');
  const box = f.getBoundingClientRect();
  const cs = getComputedStyle(f);
  const lh = parseFloat(cs.lineHeight);
  const top = box.top + parseFloat(cs.paddingTop) - f.scrollTop;
  const left = box.left + parseFloat(cs.paddingLeft) - f.scrollLeft;
  const lines = [...document.querySelectorAll('#nq-highlight-code .nq-line')];
  const first = Math.round((lines[0].getBoundingClientRect().top - top) / lh);
  return { text: f.value, overlay: lines.map((l) => l.textContent).join(''),
    off: lines.map((l, k) => { const r = l.getBoundingClientRect();
      return Math.max(Math.abs(r.top - (top + (first + k) * lh)), Math.abs(r.left - left)); }) };`;

test('typed source stands in the field and line for line in the coloured layer', { timeout: 120000 }, async () => {
  const home = makeTestHome();
  homes.push(home);
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    await driver.click('#nq-editor');
    // Ctrl+A and Delete empty the starter program
    await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'kb', actions: [
      { type: 'keyDown', value: '\uE009' }, { type: 'keyDown', value: 'a' }, { type: 'keyUp', value: 'a' },
      { type: 'keyUp', value: '\uE009' }, { type: 'keyDown', value: '\uE017' }, { type: 'keyUp', value: '\uE017' }] }] });
    const program = 'var n = 3\nfor i = 1 to n\nprint "hello # ", i # count\nnext\nasm { nop }\nrem done';
    await typeKeys(driver, program);
    for (const size of [8, 14, 28]) {
      await driver.exec(`window.__size = ${size}; return true;`);
      await driver.execAsync(`const done = arguments[0];
        import('./js/shell/page-state.js').then((ps) => import('./js/shell/hooks.js').then((h) => {
          ps.editorSettings.nqFontSize = window.__size; h.call('_nqApplyFontSize'); h.call('_nqRedraw'); done(true); }));`);
      await driver.nextFrames();
      const r = await driver.exec(PLACES);
      assert.equal(r.text, program);
      assert.equal(r.overlay, `${program}\n`);
      assert.ok(Math.max(...r.off) < 1, `at ${size} px every overlay line sits on its text line (${r.off})`);
      writeFileSync(join(artifacts, `orvane-editor-${size}px.png`), await driver.screenshot());
    }
  } finally {
    await driver.stop();
    assert.deepEqual(driver.consoleErrors(), []);
  }
});
