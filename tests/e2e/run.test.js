// Run and Debug in the real window, as a new user tries them, with stand-ins
// for VICE and RetroDebugger set as the tools: the run-mode menu by pointer,
// the program VICE got runs on the test machine, and the debugger's files are
// well-formed and hold the breakpoint the user set.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { fakeLauncherHome, waitForLines, runViceProgram } from './fake-launchers.js';

const home = makeTestHome();
after(() => home.remove());

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

// A program as a user puts it together: a letter on the screen, the border
// colour, back to BASIC; a breakpoint on the store to the screen.
const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
  ['LABEL', { isLabel: true, labelName: 'start' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
  ['STA', { addressingMode: 'absolute', rawOperand: '0400', operand: '$0400', isBreakpoint: true }],
  ['INC', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }],
  ['RTS', {}],
];

const label = 'return document.querySelector("#run-emulator .run-label").textContent';
const notice = 'const t = document.getElementById("vice-toast"); return t.hidden ? "" : t.textContent';

test('Run starts VICE on the program, Debug starts the debugger with its files', async (t) => {
  const { viceLog, debuggerLog, extraEnv } = fakeLauncherHome(home);
  mkdirSync(artifacts, { recursive: true });
  const driver = await Driver.start({ env: home.env, extraEnv });
  try {
    await driver.openReady();
    await driver.loadProgram(PROGRAM);

    // the run-mode menu by pointer: D64 relabels the button, then back to the PRG run
    assert.equal(await driver.exec(label), 'Run');
    await driver.pointerClick('#run-mode-arrow');
    await driver.waitFor('return !document.getElementById("run-mode-menu").hidden');
    writeFileSync(join(artifacts, 'run-mode-menu.png'), await driver.screenshot());
    await driver.pointerClick('#run-d64-mode');
    await driver.waitFor('return document.getElementById("run-mode-menu").hidden');
    assert.equal(await driver.exec(label), 'Run via D64');
    assert.equal(await driver.exec('return localStorage.getItem("runMode")'), 'd64');
    await driver.pointerClick('#run-mode-arrow');
    await driver.waitFor('return !document.getElementById("run-mode-menu").hidden && !document.getElementById("run-mode-menu").classList.contains("menu-opening")');
    await driver.pointerClick('#run-prg-mode');
    await driver.waitFor('return document.getElementById("run-mode-menu").hidden');
    assert.equal(await driver.exec(label), 'Run');

    // Run: the fake VICE gets the program
    await driver.click('#run-emulator');
    const [vice] = await waitForLines(viceLog, 1);
    assert.ok(vice, 'VICE was started');
    assert.equal(vice.argv[0], '-autostartprgmode');
    assert.match(vice.argv[2], /\/c64-quorvel\/c64-quorvel-\d+\.prg$/);
    assert.ok(vice.argv[2].startsWith(extraEnv.TMPDIR), 'the program is in the work folder under TMPDIR');
    assert.deepEqual(vice.stdio, ['/dev/null', '/dev/null', '/dev/null']);
    await driver.waitFor(`const t = document.getElementById("vice-toast"); return !t.hidden && t.textContent.includes(${JSON.stringify(vice.argv[2].split('/').pop())})`);
    writeFileSync(join(artifacts, 'run-vice.png'), await driver.screenshot());

    // Debug, once the run's progress dialog has gone: the fake debugger copies its files as it gets them
    await driver.waitFor('return !document.getElementById("work-progress-dialog").open');
    await driver.click('#run-debugger');
    const [debug] = await waitForLines(debuggerLog, 1);
    assert.ok(debug, 'the debugger was started');
    assert.deepEqual(debug.argv.slice(0, 2), ['-pass', '-prg']);
    assert.equal(debug.argv.at(-1), '-autojmp');
    const dbg = debug.copies['-debuginfo']?.[0];
    assert.ok(dbg && existsSync(dbg), JSON.stringify(debug));
    const lint = spawnSync('xmllint', ['--noout', dbg], { encoding: 'utf8' });
    if (lint.error) t.diagnostic('xmllint is not installed: the .dbg check is left out');
    else assert.equal(lint.status, 0, lint.stderr);
    assert.match(readFileSync(dbg, 'utf8'), /Default,\$c000,start/);
    const list = debug.copies['-breakpoints']?.[0];
    assert.equal(readFileSync(list, 'utf8'), 'break C002');
    await driver.waitFor(`return (function () { ${notice} })().includes("RetroDebugger launched.")`);
    writeFileSync(join(artifacts, 'run-debugger.png'), await driver.screenshot());
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);

  // the program VICE got runs on the test machine
  const result = runViceProgram(t, viceLog);
  if (!result) return;
  assert.equal(result.screen[0], 'A');
  assert.equal(result.vic[0x20] & 15, 0x0F);
});

test('with no emulator or debugger set, Run and Debug say so', async () => {
  const other = makeTestHome();
  try {
    const driver = await Driver.start({ env: other.env });
    try {
      await driver.openReady();
      await driver.loadProgram(PROGRAM);
      await driver.click('#run-emulator');
      await driver.waitFor(`return (function () { ${notice} })() === "✕VICE is not configured. Select it in the menu first."`);
      await driver.click('#run-debugger');
      await driver.waitFor(`return (function () { ${notice} })() === "✕RetroDebugger is not configured. Select it in the menu first."`);
      assert.equal(await driver.exec('return document.getElementById("work-progress-dialog").open'), false);
      writeFileSync(join(artifacts, 'run-not-configured.png'), await driver.screenshot());
    } finally {
      await driver.stop();
    }
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    other.remove();
  }
});
