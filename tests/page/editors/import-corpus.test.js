// Sources written the way C64 coders write them, for ACME and for 64tass,
// taken in through Import ASM and built as Save PRG builds them. The file must
// be the one the assembler makes of the same source, or the build must refuse
// and name a line of the source that holds what the import cannot take. A
// different program without a word is never accepted. Load .asm, which opens
// the source's own text (in the block editor or the text editor), must give
// the same.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startedPage } from './started-page.js';
import { sourceDoors } from './import-doors.js';
import { hasAcme, has64tass, hex } from '../support/asm-env.js';
import { hasSim, MISSING_SIM, runSim } from '../support/c64sim.js';

const CORPUS = join(dirname(fileURLToPath(import.meta.url)), 'import-corpus');

const held = startedPage({
  answers: {
    choose_asm_file: () => ({ ok: true, filePath: held.chosen, content: readFileSync(held.chosen, 'utf8') }),
    // the files a source names are read beside it, as the host does
    reload_incbin_file: ({ filePath, baseDir }) => {
      const path = join(baseDir, filePath);
      return existsSync(path) ? { filePath: path, fileName: filePath, bytes: [...readFileSync(path)] } : { error: `No such file: ${filePath}` };
    },
  },
});

/** The assembler's PRG of a corpus file, or {refused} with its messages. */
function oracle(file, assembler) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-corpus-'));
  try {
    const out = join(dir, 'out.prg');
    const args = assembler === 'acme' ? ['-f', 'cbm', '-o', out, file] : ['--quiet', '--cbm-prg', '-o', out, file];
    const r = spawnSync(assembler, args, { cwd: CORPUS, encoding: 'utf8' });
    return r.status === 0 ? { bytes: [...readFileSync(out)] } : { refused: `${r.stdout}${r.stderr}` };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const { importAndBuild, doors: DOORS } = sourceDoors(held);

const namesLine = (entry, n) => entry.sourceLine === n - 1 || new RegExp(`\\bline ${n}\\b`).test(entry.text);

// `lines`: the source lines holding what the import may refuse (a refusal must name one of them);
// `todo`: why the case cannot pass yet.
const CASES = [
  { file: 'raster-bars.a', asm: 'acme', lines: [] },
  { file: 'hello-screen.a', asm: 'acme', lines: [] },
  { file: 'sys-digits.a', asm: 'acme', lines: [] },
  { file: 'byte-stub.a', asm: 'acme', lines: [] },
  { file: 'word-stub.a', asm: 'acme', lines: [] },
  { file: 'zp-pointer.a', asm: 'acme', lines: [] },
  { file: 'zones.a', asm: 'acme', lines: [] },
  { file: 'bin-data.a', asm: 'acme', lines: [] },
  { file: 'tables.a', asm: 'acme', lines: [] },
  { file: 'conditional.a', asm: 'acme', lines: [] },
  { file: 'macro-call.a', asm: 'acme', lines: [5, 7, 10, 12] },
  { file: 'dup-label.a', asm: 'acme', lines: [5, 7] },
  { file: 'tass-print.s', asm: '64tass', lines: [4] },
  { file: 'tass-format-stub.s', asm: '64tass', lines: [5] },
  { file: 'tass-screen.s', asm: '64tass', lines: [5, 12, 13, 14] },
  { file: 'tass-procs.s', asm: '64tass', lines: [] },
  { file: 'tass-cheap.s', asm: '64tass', lines: [] },
  { file: 'tass-zp.s', asm: '64tass', lines: [] },
  { file: 'tass-blocks.s', asm: '64tass', lines: [] },
];

const missing = (asm) => (asm === 'acme' ? !hasAcme() : !has64tass()) && `${asm} is not installed (scripts/install-deps installs it)`;

// A program that loads at $0801 writes its own start line: it must come out the same with BASIC SYS on
// and off. Any other program is compared with BASIC SYS off, as the assembler puts no start line in front.
const settingsFor = (theirs) => (theirs.bytes && theirs.bytes[0] === 0x01 && theirs.bytes[1] === 0x08 ? [true, false] : [false]);

for (const { file, asm, lines, todo } of CASES) {
  test(`${file}: the ${asm} program, or a refusal naming its line`, { todo, skip: missing(asm) }, async () => {
    const theirs = oracle(file, asm);
    for (const [door, build] of DOORS) {
      for (const sys of settingsFor(theirs)) {
        const ours = await build(join(CORPUS, file), sys);
        const errors = ours.ok ? '' : ours.errors.map((e) => e.text).join('\n');
        if (theirs.refused) {
          assert.equal(ours.ok, false, `${door}: ${asm} refuses it, the product built it:\n${theirs.refused}`);
        }
        if (!ours.ok) {
          assert.ok(ours.errors.some((e) => lines.some((n) => namesLine(e, n))), `${door}: no error names line ${lines.join(' or ')}:\n${errors}`);
          continue;
        }
        assert.equal(hex([...ours.bytes]), hex(theirs.bytes), `${door}: different bytes without an error (BASIC SYS ${sys ? 'on' : 'off'})`);
      }
    }
  });
}

// A program that writes its own start line runs from it, as the assembler's file does.
test('own start lines run from their SYS on the test machine', { skip: !hasSim() && MISSING_SIM }, async (t) => {
  const cases = [
    ['byte-stub.a', 2062, undefined],
    ['word-stub.a', 2061, undefined],
    ['sys-digits.a', 2061, undefined],
    ['hello-screen.a', 2061, undefined],
  ];
  for (const [file, sys, todo] of cases) {
    await t.test(file, { todo }, async () => {
      const built = await importAndBuild(join(CORPUS, file));
      assert.ok(built.ok, built.ok ? '' : built.errors.map((e) => e.text).join('\n'));
      assert.equal(built.sysAddress, sys);
      const r = runSim(built.bytes, { maxCycles: 200000 });
      assert.equal(r.exit, 'returned', r.message);
      assert.equal(r.sys, sys);
    });
  }
});
