// What the window tests of Import ASM and Load .asm share: the status lines,
// the active tab, the editor mode, the folders of a test's sources and PRGs,
// and the outside assemblers' builds.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

export const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
export const shot = async (driver, name) => writeFileSync(join(artifacts, name), await driver.screenshot());
export const has = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;

export const status = 'return document.getElementById("emulator-status").textContent';
export const textStatus = 'return document.getElementById("expert-status").textContent';
export const statusIs = (script, text) => `return (function () { ${script} })() === ${JSON.stringify(text)}`;
export const activeTabHas = (name) => `return (document.querySelector(".tab-item--active")?.textContent ?? "").includes(${JSON.stringify(name)})`;
export const textMode = (driver, on) => driver.exec(`return import("./js/editors/modes.js").then((m) => m.setExpertMode(${on}))`);

/** The PRG `tool` builds of `file` with `args`; null when it refuses it. */
export function assemble(tool, args, file) {
  const out = `${file}.${tool}.prg`;
  const r = spawnSync(tool, [...args, '-o', out, file], { encoding: 'utf8' });
  return r.status === 0 ? [...readFileSync(out)] : null;
}

/** The folders of a test's sources and saved files under `home`, with the artefacts' folder made: {src, out}. */
export function sourceFolders(home) {
  mkdirSync(artifacts, { recursive: true });
  const src = join(home.root, 'src');
  const out = join(home.root, 'out');
  mkdirSync(src, { recursive: true });
  mkdirSync(out, { recursive: true });
  return { src, out };
}
