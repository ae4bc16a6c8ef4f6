// What the window tests that run programs share: a test home whose
// configuration names the fake VICE and RetroDebugger (tests/tools), the JSON
// lines those fakes log for every start, and the run of the program VICE got
// on the test machine.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const TOOLS = join(repo, 'tests', 'tools');
const SIM = process.env.C64SIM ?? join(repo, 'build', 'tests', 'sim', 'c64sim');

/** The JSON lines a fake tool logged to `file` (none while it has not run). */
export const logLines = (file) => (existsSync(file) ? readFileSync(file, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);

/** Waits up to ten seconds for `count` logged lines, and gives those there are. */
export async function waitForLines(file, count) {
  for (let i = 0; i < 200 && logLines(file).length < count; i++) await new Promise((r) => setTimeout(r, 50));
  return logLines(file);
}

/**
 * Configures `home` with the fake VICE and RetroDebugger: their logs, and the
 * environment for Driver.start (`extraEnv`) with an own temporary folder.
 */
export function fakeLauncherHome(home) {
  const tmp = join(home.root, 'tmp');
  const viceLog = join(home.root, 'vice.jsonl');
  const debuggerLog = join(home.root, 'debugger.jsonl');
  mkdirSync(tmp, { recursive: true });
  mkdirSync(home.configDir, { recursive: true });
  writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({
    vicePath: join(TOOLS, 'fake-vice'), debuggerPath: join(TOOLS, 'fake-retrodebugger'),
  }));
  return { viceLog, debuggerLog, extraEnv: { TMPDIR: tmp, FAKE_VICE_LOG: viceLog, FAKE_DEBUGGER_LOG: debuggerLog } };
}

/**
 * Runs the program of VICE's first start on the test machine: its result
 * (screen, VIC registers), or null with a note on `t` when the machine is not built.
 */
export function runViceProgram(t, viceLog) {
  if (!existsSync(SIM)) {
    t.diagnostic(`the test machine is not built (${SIM}): the run is left out`);
    return null;
  }
  const [vice] = logLines(viceLog);
  const run = spawnSync(SIM, ['run', vice.file.copy, '--screen'], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the test machine failed: ${run.stderr}${run.stdout}`);
  return JSON.parse(run.stdout);
}
