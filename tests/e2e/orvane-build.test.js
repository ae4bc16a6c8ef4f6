// Orvane sources built, run and debugged in the real window, by keys and
// pointer, with stand-ins for VICE and RetroDebugger: the error list of a
// failed build, the map, disassembly and monitor panes of a good one (the
// disassembly read the same as da65 reads the code), the program run on the
// test machine, and the disassembly pane following the tab shown.
// Screenshots are kept beside the executable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Driver } from './webdriver.js';
import { fakeLauncherHome, waitForLines, runViceProgram } from './fake-launchers.js';
import { testHome, pasteSource, shooter, BROKEN, FIXED } from './orvane-window.js';

const shot = shooter('orvane-build');

const lastResult = `return import('./js/shell/editors.js').then((e) => { const r = e.editorOf('nq').lastResult();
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

test('build with an error, fixed, run in VICE and debugged with a breakpoint', { timeout: 180000 }, async (t) => {
  const home = testHome();
  const { viceLog, debuggerLog, extraEnv } = fakeLauncherHome(home);
  const driver = await Driver.start({ env: home.env, extraEnv });
  let codeCheck = null;
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    await driver.click('#nq-editor');
    await pasteSource(driver, BROKEN);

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
    await pasteSource(driver, FIXED);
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

test('the disassembly pane shows the build of the tab shown, and nothing of a failed build', { timeout: 180000 }, async () => {
  const home = testHome();
  const driver = await Driver.start({ env: home.env });
  const pane = 'return document.getElementById("nq-disasm-output").textContent';
  const HINT = 'Build the source to generate disassembly.';
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    await driver.pointerClick('#nq-autocomplete-btn');
    await driver.pointerClick('#nq-disasm-btn');
    await driver.click('#nq-editor');
    await pasteSource(driver, FIXED);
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
    await pasteSource(driver, BROKEN);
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
