// Benchmark (not a test): the flat assembly export of programs of 1,000 and
// 5,000 lines, and one run of the text editor's file reload on them (two reads
// of the text, the merges; the host answers at once). Prints the times and
// the export's ratio to 64tass assembling the exported text (the reference a
// user compares with). Run: node tests/page/bench/asm-export-bench.mjs
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { timeRuns } from './timing.mjs';
import { installEnglish } from '../support/asm-env.js';
import { collectUserMacros } from '../../../page/js/model/user-macros.js';
import { _expertBuildProgramFromText } from '../../../page/js/text/rebuild.js';
import { buildAsmExportText } from '../../../page/js/editors/asm-export.js';
import { createTextReloader } from '../../../page/js/editors/asset-reload.js';

installEnglish();

function source(n) {
  const pattern = [
    (i) => `loop${i}:`, (i) => `    LDA #$${(i & 0xFF).toString(16).padStart(2, '0')}`, () => '    STA $D020,X', (i) => `    BNE loop${i}`,
    () => '.byte $01, $02, $03, $04', () => '.word $C000, $1000', () => '    JSR $FFD2', () => '    LDA $0010',
    () => '.incbin "pic.bin", $6000', () => '; a comment',
  ];
  const lines = ['* = $1000'];
  for (let i = 0; lines.length < n; i++) lines.push(pattern[i % pattern.length](i));
  return lines.join('\n');
}

function tass(text) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-bench-'));
  try {
    writeFileSync(join(dir, 'a.asm'), text);
    const t0 = performance.now();
    const r = spawnSync('64tass', ['--quiet', '--no-warn', '--nostart', '-o', join(dir, 'a.bin'), join(dir, 'a.asm')]);
    return r.status === 0 ? performance.now() - t0 : null;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const fmt = (t) => `${t.min.toFixed(1)}/${t.median.toFixed(1)}`.padStart(11);
console.log('times in ms, fastest/median of 7 runs');
console.log('case           export    64tass  ratio   reload run');
for (const n of [1000, 5000]) {
  const text = source(n);
  const blocks = _expertBuildProgramFromText(text, []);
  const macros = collectUserMacros(blocks);
  const exported = buildAsmExportText(blocks, macros);
  const t = timeRuns(() => buildAsmExportText(blocks, macros), 7);
  const reference = tass(exported);
  let program = blocks;
  const reloader = createTextReloader({
    shown: () => true, hasHost: () => true, tabId: () => 1, sourceText: () => text, program: () => program,
    setProgram: (p) => { program = p; }, baseDir: () => '/w', merged: () => {},
    method: () => async (path) => ({ filePath: `/w/${path}`, fileName: path, bytes: [1, 2, 3] }),
    setTimer: () => null, clearTimer: () => {},
  });
  const runs = [];
  for (let r = 0; r < 7; r++) {
    const t0 = performance.now();
    await reloader.run();
    runs.push(performance.now() - t0);
  }
  runs.sort((a, b) => a - b);
  const ratio = reference ? (t.median / reference).toFixed(2) : 'n/a';
  console.log(`${`${n} lines`.padEnd(12)}${fmt(t)} ${reference ? reference.toFixed(1).padStart(8) : '     n/a'} ${ratio.padStart(6)} ${fmt({ min: runs[0], median: runs[3] })}`);
}
