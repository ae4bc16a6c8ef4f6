// Shared set-up for the assembler tests: the English message table as the
// page's translation table, a fresh document, and the outside assemblers.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { assemblerMessagesEn } from '../../../page/js/model/assembler-messages.js';
import { doc, viewOptions } from '../../../page/js/model/state.js';

/** The assembler's inputs for the test's document: its blocks, its macros and the options. */
export function inputs(options = {}) {
  return { program: doc.program, userMacros: doc.userMacros, options: { showMacroSource: viewOptions.showMacroSource, ...options } };
}

export function installEnglish() {
  globalThis.translations = { en: { ...assemblerMessagesEn } };
  globalThis.currentLanguage = 'en';
}

export function resetDocument(blocks = []) {
  doc.program = blocks;
  doc.userMacros = new Map();
  doc.selectedBlockId = null;
}

// a tool is looked up once per test process: the cases of a table ask on every row
const missing = new Map();
function toolMissing(name) {
  if (!missing.has(name)) missing.set(name, spawnSync('sh', ['-c', `command -v ${name}`]).status !== 0);
  return missing.get(name);
}
export const has64tass = () => !toolMissing('64tass');
export const hasAcme = () => !toolMissing('acme');
export const MISSING_64TASS = '64tass is not installed (scripts/install-deps installs it)';

/**
 * Assembles 64tass source. Returns the PRG bytes (load address first) or,
 * with raw true, the plain binary. Throws with 64tass's messages on an error.
 */
export function assemble64tass(source, { raw = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-64tass-'));
  try {
    const src = join(dir, 'in.asm');
    const out = join(dir, 'out.bin');
    writeFileSync(src, source);
    const args = ['--quiet', '--no-warn', raw ? '--nostart' : '--cbm-prg', '-o', out, src];
    const r = spawnSync('64tass', args, { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`64tass failed:\n${r.stdout}${r.stderr}\n--- source ---\n${source}`);
    return [...readFileSync(out)];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const hex = (bytes) => bytes.map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
