// A build of an Orvane program with three errors far apart, in the real
// window: each message, in the error list and in the build output column,
// takes the editor to its line, selected and in view. Screenshots are kept
// beside the executable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Driver } from './webdriver.js';
import { testHome, pasteSource, shooter } from './orvane-window.js';

const shot = shooter('orvane-messages');

// Three errors far apart: an operator at a line's end (line 2), a for-loop
// without its end value (line 31) and a call of a subroutine that does not
// exist (line 32), with enough lines between them that the editor scrolls.
const PROGRAM = ['var a = 0', 'print "Z" +', ...Array(28).fill('inc a'), 'for a = 1 to', 'call nothere(3)', 'next'].join('\n');
const ERROR_LINES = [2, 31, 32];

// Where the editor stands: whether it has the focus, the 1-based line of the
// selection, whether the selection is that whole line, and whether the line
// is inside the editor's view.
const EDITOR = `const f = document.getElementById('nq-editor');
  const before = f.value.slice(0, f.selectionStart);
  const line = before.split('\\n').length;
  const text = f.value.split('\\n')[line - 1];
  const st = getComputedStyle(f);
  const top = parseFloat(st.paddingTop) + (line - 1) * parseFloat(st.lineHeight);
  return { focused: document.activeElement === f, line, whole: f.value.slice(f.selectionStart, f.selectionEnd) === text,
    inView: top >= f.scrollTop && top + parseFloat(st.lineHeight) <= f.scrollTop + f.clientHeight,
    status: document.getElementById('nq-cursor-pos').textContent };`;

// the status line names the selected line too
const atLine = (line) => ({ focused: true, line, whole: true, inView: true, status: `Ln ${line}, Col 1` });
// the list closed, the editor has the focus
const FOCUSED = `return !document.getElementById('compile-error-dialog').open
  && document.activeElement === document.getElementById('nq-editor')`;

test('each error of the list and of the build output column takes the editor to its line', { timeout: 240000 }, async () => {
  const home = testHome();
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    // completion off, so that Enter always ends a line
    await driver.pointerClick('#nq-autocomplete-btn');
    await driver.click('#nq-editor');
    await pasteSource(driver, PROGRAM);
    const lines = (await driver.exec('return document.getElementById("nq-editor").value')).split('\n');
    assert.deepEqual(ERROR_LINES.map((n) => lines[n - 1].trim()), ['print "Z" +', 'for a = 1 to', 'call nothere(3)']);

    await driver.pointerClick('#nq-build-btn');
    await driver.waitFor('return document.getElementById("compile-error-dialog").open');
    const items = await driver.exec(`return [...document.querySelectorAll('#compile-error-list li')].map((li) => ({
      text: li.textContent, colours: [...new Set([...li.querySelectorAll('span')].map((s) => getComputedStyle(s).color))].length }))`);
    assert.deepEqual(items.map((i) => i.text), [
      "line 2: the line ends after '+': a value is missing",
      'line 31: for: the end value is missing',
      'line 32: Undefined subroutine: nothere',
    ]);
    assert.deepEqual(items.map((i) => i.colours), [1, 1, 1], 'one colour a message');
    await shot(driver, 'messages-list');

    // each entry chosen in the list puts the caret on its line; OK gives the
    // editor the focus there, the line selected and in view
    for (const [k, line] of ERROR_LINES.entries()) {
      await driver.pointerClick(`#compile-error-list li:nth-child(${k + 1})`);
      const at = await driver.exec(EDITOR);
      assert.deepEqual([at.line, at.whole, at.status], [line, true, `Ln ${line}, Col 1`], `entry ${k + 1}`);
    }
    await driver.pointerClick('#compile-error-ok');
    await driver.waitFor(FOCUSED);
    assert.deepEqual(await driver.exec(EDITOR), atLine(32));
    await shot(driver, 'messages-after-list');

    // closed without a choice: the first error's line
    await driver.pointerClick('#nq-build-btn');
    await driver.waitFor('return document.getElementById("compile-error-dialog").open');
    await driver.pointerClick('#compile-error-ok');
    await driver.waitFor(FOCUSED);
    assert.deepEqual(await driver.exec(EDITOR), atLine(2));

    // the build output column: each message is clicked, bottom first
    const shown = await driver.exec(`return [...document.querySelectorAll('#nq-build-output .nq-build-message')]
      .map((m) => m.classList.contains('navigable') && m.textContent)`);
    assert.deepEqual(shown, items.map((i) => i.text));
    for (const k of [2, 0, 1]) {
      await driver.pointerClick(`#nq-build-output .nq-build-message:nth-of-type(${k + 1})`);
      assert.deepEqual(await driver.exec(EDITOR), atLine(ERROR_LINES[k]), `output message ${k + 1}`);
    }
    await shot(driver, 'messages-output-column');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
