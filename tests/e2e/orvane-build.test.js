// Orvane sources built, run, debugged, saved and grouped in a project in the
// real window, by keys and pointer, with stand-ins for VICE and RetroDebugger
// and scripted file dialogs; a program with three errors whose messages, in
// the error list and in the build output column, each take the editor to its
// line. Screenshots are kept beside the executable.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { fakeLauncherHome, waitForLines, runViceProgram } from './fake-launchers.js';

const bin = process.env.QUORVEL_BIN ?? 'build/host/quorvel';
const artifacts = join(dirname(bin), 'e2e-artifacts');
mkdirSync(artifacts, { recursive: true });
const homes = [];
after(() => homes.forEach((h) => h.remove()));

const CTRL = '\uE009';
const ENTER = '\uE007';
const DELETE = '\uE017';

async function keys(driver, steps) {
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'kb', actions: steps }] });
  await driver.request('DELETE', driver.sessionPath('/actions'));
  await driver.nextFrames();
}
const press = (k) => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }];
const chord = (k) => [{ type: 'keyDown', value: CTRL }, ...press(k), { type: 'keyUp', value: CTRL }];
const typed = (text) => [...text].flatMap((k) => press(k === '\n' ? ENTER : k));

// Ctrl+A, Delete, then the text by keys
async function replaceSource(driver, text) {
  await keys(driver, [...chord('a'), ...press(DELETE), ...typed(text)]);
  assert.equal(await driver.exec('return document.getElementById("nq-editor").value'), text);
}

async function shot(driver, name) {
  await driver.nextFrames();
  writeFileSync(join(artifacts, `orvane-build-${name}.png`), await driver.screenshot());
}

const lastResult = `return import('./js/shell/hooks.js').then((h) => { const r = h.call('_nqGetLastResult');
  return r && { ok: r.ok, load: r.map?.loadAddress, code: r.map?.codeBytes, dbg: r.debug?.dbg }; })`;

// da65's reading of code at an address: address -> {bytes, mnemonic}
function da65(code, start) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-da65-'));
  try {
    writeFileSync(join(dir, 'in.bin'), Buffer.from(code));
    const r = spawnSync('da65', ['--cpu', '6502', '--comments', '4', '--start-addr', String(start), join(dir, 'in.bin')], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    const out = new Map();
    for (const line of r.stdout.split('\n')) {
      const m = /^\s+(\S+)\s*.*?; ([0-9A-F]{4}) ((?:[0-9A-F]{2} ?)+)/.exec(line);
      if (m) out.set(parseInt(m[2], 16), { mnemonic: m[1].toUpperCase(), bytes: m[3].trim() });
    }
    return out;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const BROKEN = 'color bg 0\ncolor border 0\ncall missing()\nprint "HELLO FROM ORVANE"';
const FIXED = 'color bg 0\ncolor border 0\nrem nothing to call\nprint "HELLO FROM ORVANE"';

test('build with an error, fixed, run in VICE and debugged with a breakpoint', { timeout: 180000 }, async (t) => {
  const home = makeTestHome();
  homes.push(home);
  const { viceLog, debuggerLog, extraEnv } = fakeLauncherHome(home);
  const driver = await Driver.start({ env: home.env, extraEnv });
  let codeCheck = null;
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    await driver.click('#nq-editor');
    await replaceSource(driver, BROKEN);

    // the error: its list opens and the bad line is selected
    await driver.pointerClick('#nq-build-btn');
    await driver.waitFor('return document.getElementById("compile-error-dialog").open');
    const failed = await driver.exec(`const f = document.getElementById('nq-editor');
      return { selected: f.value.slice(f.selectionStart, f.selectionEnd), output: document.getElementById('nq-build-output').textContent };`);
    assert.equal(failed.selected, 'call missing()', failed.output);
    assert.match(failed.output, /line 3/i);
    await shot(driver, 'error');
    await driver.pointerClick('#compile-error-ok');
    await driver.waitFor('return !document.getElementById("compile-error-dialog").open');

    // fixed: the map, the disassembly and the monitor
    await driver.click('#nq-editor');
    await replaceSource(driver, FIXED);
    await driver.pointerClick('#nq-build-btn');
    await driver.waitFor('return document.getElementById("nq-build-output").textContent.startsWith("Build successful")');
    await driver.waitFor('return !document.getElementById("work-progress-dialog").open');
    await driver.pointerClick('#nq-disasm-btn');
    const pane = await driver.waitFor('const t = document.getElementById("nq-disasm-output").textContent; return t.includes("program_start:") && t');
    await shot(driver, 'disassembly');
    await driver.pointerClick('#nq-monitor-btn');
    const monitor = await driver.waitFor('return !document.getElementById("nq-monitor-panel").hidden && document.getElementById("nq-monitor-output").textContent');
    assert.match(monitor, /^>\$08/);
    assert.equal(await driver.exec('return document.getElementById("nq-disasm-panel").hidden'), true);
    await shot(driver, 'monitor');
    // a language change keeps the dump: only the hint before a build follows the language
    for (const lang of ['de', 'en']) {
      await driver.exec(`const s = document.getElementById('language-select'); s.value = '${lang}';
        s.dispatchEvent(new Event('change', { bubbles: true }));`);
      await driver.nextFrames();
      assert.equal(await driver.exec('return document.getElementById("nq-monitor-output").textContent'), monitor, lang);
      if (lang === 'de') await shot(driver, 'monitor-after-language');
    }
    const built = await driver.execAsync(`const done = arguments[0]; (function () { ${lastResult} })().then(done);`);
    codeCheck = { pane, built };

    // Run: the fake VICE gets the program
    await driver.pointerClick('#run-emulator');
    const [vice] = await waitForLines(viceLog, 1);
    assert.ok(vice, 'VICE was started');
    assert.match(vice.argv.at(-1), /orvane-\d+\.prg$/);
    await driver.waitFor('return document.getElementById("nq-status").textContent === "Running in VICE ✓"');
    await driver.waitFor('return !document.getElementById("work-progress-dialog").open');

    // a breakpoint on the print line by the gutter, then Debug
    await driver.pointerClick('#nq-line-numbers-content button[data-line="3"]');
    assert.equal(await driver.exec('return document.querySelector(\'#nq-line-numbers-content button[data-line="3"]\').classList.contains("bp-active")'), true);
    await driver.pointerClick('#run-debugger');
    const [debug] = await waitForLines(debuggerLog, 1);
    assert.ok(debug, 'the debugger was started');
    const row = built.dbg.split('\n').map((l) => /^\s*\$?([0-9a-f]{1,4}),\$?[0-9a-f]{1,4},\d+,(\d+),/i.exec(l)).find((m) => m && Number(m[2]) === 4);
    assert.ok(row, built.dbg);
    const list = debug.copies['-breakpoints']?.[0];
    assert.equal(readFileSync(list, 'utf8').trim().toUpperCase(), `BREAK ${parseInt(row[1], 16).toString(16).toUpperCase().padStart(4, '0')}`);
    await driver.waitFor('return document.getElementById("nq-status").textContent === "RetroDebugger launched."');
    await shot(driver, 'debugged');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);

  // the pane's addresses, bytes and mnemonics as da65 reads the same code
  if (spawnSync('sh', ['-c', 'command -v da65']).status !== 0) t.diagnostic('da65 is not installed: the code check is left out');
  else {
    const theirs = da65(codeCheck.built.code, codeCheck.built.load);
    const rows = codeCheck.pane.split('\n').map((l) => /^\$([0-9A-F]{4}) {2}((?:[0-9A-F]{2} ?)+?) *\s{2}(\S+)/.exec(l)).filter(Boolean);
    assert.ok(rows.length > 5);
    let compared = 0;
    for (const [, address, bytes, mnemonic] of rows) {
      const other = theirs.get(parseInt(address, 16));
      if (!other || mnemonic === '.BYTE') continue;
      assert.deepEqual([bytes.trim(), mnemonic], [other.bytes, other.mnemonic], `at $${address}`);
      compared += 1;
    }
    assert.ok(compared > 5, `${compared} rows compared`);
  }

  // the program VICE got shows the text on the test machine
  const result = runViceProgram(t, viceLog);
  if (result) assert.match(result.screen.join('\n'), /HELLO FROM ORVANE/);
});

test('a source saved, closed and reopened; a project of two saved, reopened with its start-up member only', { timeout: 180000 }, async () => {
  const home = makeTestHome();
  homes.push(home);
  const folder = join(home.root, 'game');
  mkdirSync(folder, { recursive: true });
  const a = join(folder, 'a.nq');
  const b = join(folder, 'b.nq');
  const proj = join(folder, 'game.proj');
  const B_TEXT = 'print "B"\r\nprint "two"\n';
  writeFileSync(b, B_TEXT);
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([
    { choose: a }, // save
    { choose: a }, // reopened
    { choose: a }, // project members
    { choose: b },
    { choose: proj }, // the project's file
    { choose: proj }, // opened again
    { cancel: true }, // Ctrl+S in block mode
  ]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  const tabNames = 'return [...document.querySelectorAll("#tab-strip .tab-name")].map((n) => n.textContent)';
  const activeTab = 'return document.querySelector(".tab-item--active .tab-name").textContent';
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    await driver.click('#nq-editor');
    await replaceSource(driver, 'print "A"');
    await driver.pointerClick('#nq-save-btn');
    await driver.waitFor('return document.getElementById("nq-status").textContent === "Saved ✓"');
    assert.equal(readFileSync(a, 'utf8'), 'print "A"');
    assert.equal(await driver.exec(activeTab), 'a.nq');

    // a tab saved and unchanged since closes without a question
    await driver.pointerClick('.tab-item--active .tab-close');
    await driver.waitFor(`return !(function () { ${tabNames} })().includes("a.nq")`);
    assert.equal(await driver.exec('return document.getElementById("app-confirm-dialog").open'), false);
    await driver.pointerClick('#nq-open-btn');
    await driver.waitFor('return document.getElementById("nq-editor").value === \'print "A"\'');
    assert.equal(await driver.exec(activeTab), 'a.nq');
    await shot(driver, 'reopened');

    // the project: both sources, the second starred, saved
    if (await driver.exec('return document.getElementById("nq-project-view").hidden')) await driver.pointerClick('#nq-project-btn');
    await driver.pointerClick('#nq-project-add-btn');
    await driver.waitFor('return document.querySelectorAll("#nq-project-files .nq-project-file").length === 1');
    await driver.pointerClick('#nq-project-add-btn');
    await driver.waitFor('return document.querySelectorAll("#nq-project-files .nq-project-file").length === 2');
    // the field reads a CR LF line end as one line feed
    assert.equal(await driver.exec('return document.getElementById("nq-editor").value'), 'print "B"\nprint "two"\n');
    await driver.pointerClick('#nq-project-files .nq-project-file:nth-of-type(3) .expert-project-star');
    await driver.pointerClick('#nq-project-save-btn');
    await driver.waitFor('return document.getElementById("nq-status").textContent === "Project saved ✓"');
    assert.equal(readFileSync(proj, 'utf8'), JSON.stringify({
      app: 'orvane', name: 'game', files: [{ type: 'file', name: 'a.nq', path: 'a.nq' }, { type: 'file', name: 'b.nq', path: 'b.nq' }],
      startupFile: 'b.nq',
    }, null, 2));
    await shot(driver, 'project');

    // closed, then opened again: only the start-up member opens
    await driver.click('#control-menu-trigger');
    await driver.waitFor('return document.getElementById("control-menu").open');
    await driver.click('#menu-close-project');
    // every tab with a file asks once
    const closed = 'return document.getElementById("nq-project-name").textContent === "No project"';
    for (let asked = 0; !(await driver.exec(closed)); asked += 1) {
      assert.ok(asked < 4, 'the project closes after a question per source');
      await driver.waitFor(`return document.getElementById("app-confirm-dialog").open || (function () { ${closed} })()`);
      if (await driver.exec('return document.getElementById("app-confirm-dialog").open')) await driver.pointerClick('#app-confirm-yes');
      await driver.nextFrames();
    }
    assert.deepEqual((await driver.exec(tabNames)).filter((n) => n.endsWith('.nq')), []);
    if (await driver.exec('return document.getElementById("nq-project-view").hidden')) await driver.pointerClick('#nq-project-btn');
    await driver.pointerClick('#nq-project-open-btn');
    await driver.waitFor('return document.getElementById("nq-project-name").textContent === "game"');
    await driver.waitFor(`return (function () { ${activeTab} })() === "b.nq"`);
    assert.deepEqual((await driver.exec(tabNames)).filter((n) => n.endsWith('.nq')), ['b.nq']);
    assert.equal(await driver.exec('return document.querySelector("#nq-project-files .is-startup .expert-project-file-name").textContent'), 'b.nq');
    await shot(driver, 'project-reopened');

    // Ctrl+S in the block editor on that tab leaves the source as it was
    await driver.pointerClick('#nq-mode-tb-btn');
    await driver.waitFor('return document.getElementById("nq-panel").hidden');
    await keys(driver, chord('s'));
    await driver.nextFrames();
    assert.equal(readFileSync(b, 'utf8'), B_TEXT);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});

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
  const home = makeTestHome();
  homes.push(home);
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    // completion off, so that Enter always ends a line
    await driver.pointerClick('#nq-autocomplete-btn');
    await driver.click('#nq-editor');
    await keys(driver, [...chord('a'), ...press(DELETE), ...typed(PROGRAM)]);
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

test('the disassembly pane shows the build of the tab shown, and nothing of a failed build', { timeout: 180000 }, async () => {
  const home = makeTestHome();
  homes.push(home);
  const driver = await Driver.start({ env: home.env });
  const pane = 'return document.getElementById("nq-disasm-output").textContent';
  const HINT = 'Build the source to generate disassembly.';
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    await driver.pointerClick('#nq-autocomplete-btn');
    await driver.pointerClick('#nq-disasm-btn');
    await driver.click('#nq-editor');
    await replaceSource(driver, FIXED);
    await driver.pointerClick('#nq-build-btn');
    await driver.waitFor('return document.getElementById("nq-build-output").textContent.startsWith("Build successful")');
    assert.match(await driver.exec(pane), /^program_start:$/m);

    // a new tab was never built: the pane says so, and the first tab's code comes back with it
    await driver.pointerClick('#tab-new-btn');
    await driver.waitFor('return document.querySelectorAll("#tab-strip .tab-item").length === 2');
    assert.equal(await driver.exec(pane), HINT);
    await shot(driver, 'disasm-new-tab');
    await driver.pointerClick('#tab-strip .tab-item:first-child');
    await driver.waitFor(`return (function () { ${pane} })().includes("program_start:")`);

    // a failed build: the errors, and no disassembly of the broken image
    await driver.click('#nq-editor');
    await replaceSource(driver, BROKEN);
    await driver.pointerClick('#nq-build-btn');
    await driver.waitFor('return document.getElementById("compile-error-dialog").open');
    await driver.pointerClick('#compile-error-ok');
    assert.equal(await driver.exec(pane), HINT);
    await shot(driver, 'disasm-failed-build');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});

test('a closed project leaves none of its subroutines in the symbol list', { timeout: 180000 }, async () => {
  const home = makeTestHome();
  homes.push(home);
  const folder = join(home.root, 'game');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'main.nq'), 'label start\nsub draw()\n  print "X"\nend\ncall draw()\n');
  const proj = join(folder, 'game.proj');
  writeFileSync(proj, JSON.stringify({ app: 'orvane', name: 'game', files: [{ type: 'file', name: 'main.nq', path: 'main.nq' }], startupFile: 'main.nq' }));
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: proj }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  const symbols = 'return [...document.querySelectorAll("#nq-project-symbols .nq-symbol")].map((s) => s.textContent)';
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    if (await driver.exec('return document.getElementById("nq-project-view").hidden')) await driver.pointerClick('#nq-project-btn');
    await driver.pointerClick('#nq-project-open-btn');
    await driver.waitFor('return document.getElementById("nq-project-name").textContent === "game"');
    await driver.waitFor(`return (function () { ${symbols} })().join() === "start,draw"`);

    await driver.click('#control-menu-trigger');
    await driver.waitFor('return document.getElementById("control-menu").open');
    await driver.click('#menu-close-project');
    const closed = 'return document.getElementById("nq-project-name").textContent === "No project"';
    for (let asked = 0; !(await driver.exec(closed)); asked += 1) {
      assert.ok(asked < 4, 'the project closes');
      await driver.waitFor(`return document.getElementById("app-confirm-dialog").open || (function () { ${closed} })()`);
      if (await driver.exec('return document.getElementById("app-confirm-dialog").open')) await driver.pointerClick('#app-confirm-yes');
      await driver.nextFrames();
    }
    // the panel shown again lists what the source now in the editor declares
    await driver.pointerClick('#nq-project-btn');
    await driver.waitFor('return !document.getElementById("nq-project-view").hidden');
    await driver.nextFrames();
    const source = await driver.exec('return document.getElementById("nq-editor").value');
    assert.doesNotMatch(source, /sub draw/);
    assert.deepEqual(await driver.exec(symbols), []);
    await shot(driver, 'project-closed-symbols');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
