// Runs a PRG on the test machine (tests/sim, command `c64sim run`) and gives
// back its JSON result. CMake passes the built program as C64SIM; a run from
// the source tree falls back to build/tests/sim/c64sim.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const simPath = process.env.C64SIM || join(repo, 'build', 'tests', 'sim', 'c64sim');

export const hasSim = () => existsSync(simPath);
export const MISSING_SIM = 'the test machine is not built (cmake --build build --target c64sim)';

/**
 * Runs `prg` (bytes with the load address first). Options: start (address),
 * maxCycles, reu (KiB), screen, dumps ([from, to] pairs), keys, keysThroughIrq
 * (typed keys reach the program only through the system interrupt's keyboard
 * scan), script (an object written as the script file), disk ({name: bytes}).
 */
export function runSim(prg, options = {}) {
  return runImage(prg, 'program.prg', [], options);
}

/** Switches the test machine on with `crt` (a cartridge image) plugged in; options as runSim. */
export function runSimCartridge(crt, options = {}) {
  return runImage(crt, 'cartridge.crt', ['--crt'], options);
}

function runImage(image, name, flag, { start, maxCycles, reu, screen = false, dumps = [], keys, keysThroughIrq = false, script, disk = {} } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-sim-'));
  try {
    const file = join(dir, name);
    writeFileSync(file, Buffer.from(image));
    const args = ['run', ...flag, file];
    if (start !== undefined) args.push('--start', `$${start.toString(16)}`);
    if (maxCycles !== undefined) args.push('--max-cycles', String(maxCycles));
    if (reu) args.push('--reu', String(reu));
    if (screen) args.push('--screen');
    if (keys !== undefined) args.push('--keys', keys);
    if (keysThroughIrq) args.push('--keys-through-irq');
    for (const [from, to] of dumps) args.push('--dump-ram', `$${from.toString(16)}-$${to.toString(16)}`);
    if (script) {
      const path = join(dir, 'script.json');
      writeFileSync(path, JSON.stringify(script));
      args.push('--script', path);
    }
    Object.entries(disk).forEach(([name, bytes], i) => {
      const path = join(dir, `disk${i}.prg`);
      writeFileSync(path, Buffer.from(bytes));
      args.push('--disk', `${name}=${path}`);
    });
    const r = spawnSync(simPath, args, { encoding: 'utf8' });
    if (r.status !== 0 && r.status !== 1) throw new Error(`c64sim failed (${r.status}): ${r.stderr}`);
    const out = JSON.parse(r.stdout);
    out.memory = (address) => {
      for (const d of out.ram) if (address >= d.start && address < d.start + d.bytes.length) return d.bytes[address - d.start];
      throw new Error(`$${address.toString(16)} was not dumped`);
    };
    return out;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
