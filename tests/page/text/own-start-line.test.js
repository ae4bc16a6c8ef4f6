// A source that writes its own BASIC start line at $0801, in any of the forms
// real sources use, is built as its assembler builds it, with the start-line
// setting on or off: the program file Save PRG writes equals the assembler's,
// byte for byte, through Import ASM and through Load .asm.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { installEnglish, hasAcme, has64tass, MISSING_64TASS, hex } from '../support/asm-env.js';
import { importAsmSource, placeBinaries } from '../../../page/js/text/import-source.js';
import { readOpenedText } from '../../../page/js/text/rebuild.js';
import { _addSrcLineToBlocks } from '../../../page/js/text/reader.js';
import { _buildAutostartPrgCore } from '../../../page/js/asm/prg.js';
import { assemblyInputs } from '../../../page/js/asm/layout.js';
import { collectUserMacros } from '../../../page/js/model/user-macros.js';

before(installEnglish);

const TOOLS = {
  acme: { present: hasAcme, missing: 'acme is not installed (scripts/install-deps installs it)', args: (src) => ['--cpu', '6510', '-f', 'cbm', '-o', 'out.prg', src] },
  '64tass': { present: has64tass, missing: MISSING_64TASS, args: (src) => ['--quiet', '--no-warn', '--cbm-prg', '-o', 'out.prg', src] },
};

/** The program file the assembler makes of `source`. */
function theirs(tool, source) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-startline-'));
  try {
    writeFileSync(join(dir, 'in.s'), source);
    const r = spawnSync(tool, TOOLS[tool].args('in.s'), { cwd: dir, encoding: 'utf8' });
    assert.equal(r.status, 0, `${tool}: ${r.stdout}${r.stderr}`);
    return [...readFileSync(join(dir, 'out.prg'))];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** The program file Save PRG writes for `blocks` with the start-line setting `basicSys`. */
function saved(blocks, basicSys) {
  const r = _buildAutostartPrgCore(assemblyInputs(blocks, collectUserMacros(blocks), { basicSys }));
  assert.ok(r.ok, r.error);
  return [...r.bytes];
}

const imported = (source) => {
  const { blocks, problems } = importAsmSource(source);
  placeBinaries(blocks, problems);
  assert.deepEqual(problems, []);
  return blocks;
};
const loaded = (source) => {
  const { blocks, keep } = readOpenedText(source);
  _addSrcLineToBlocks(source, blocks);
  keep(blocks);
  return blocks;
};

const CODE = ['        inc $d020', '        rts'];
// [tool, form, lines up to the code]
const FORMS = [
  ['acme', 'bytes and text, a gap up to the code (line 752)', ['* = $0801', '        !byte $0b,$08,$f0,$02,$9e', '        !text "2061"', '* = $080d']],
  ['acme', 'line 10 written the same way', ['* = $0801', '        !byte $0b,$08,$0a,$00,$9e', '        !text "2061"', '* = $080d']],
  ['acme', 'the closing zeros as a fill', ['* = $0801', '        !byte $0b,$08,$f0,$02,$9e', '        !text "2061"', '        !fill 3, 0']],
  ['acme', 'the closing zeros as a fill without a value', ['* = $0801', '        !byte $0b,$08,$f0,$02,$9e', '        !pet "2061"', '        !fill 3']],
  ['acme', 'a gap to code further up', ['* = $0801', '        !byte $0b,$08,$e4,$07,$9e', '        !text "4096"', '* = $1000']],
  ['acme', 'words with a link label', ['* = $0801', '        !word next, 752', '        !byte $9e', '        !text "2061", 0', 'next    !word 0']],
  ['acme', 'decimal bytes', ['* = $0801', '        !byte 11,8,240,2,158,50,48,54,49,0,0,0']],
  ['64tass', 'anonymous link, .null digits', ['* = $0801', '        .word (+), 752', '        .null $9e, "2061"', '+       .word 0']],
  ['64tass', 'bytes, then a gap to the code', ['* = $0801', '        .byte $0b,$08,$f0,$02,$9e,$32,$30,$36,$31', '* = $080d']],
];

for (const [tool, form, head] of FORMS) {
  test(`${tool}: a start line of the source's own (${form}) is kept as written with the start line on and off`, (t) => {
    if (!TOOLS[tool].present()) {
      t.skip(TOOLS[tool].missing);
      return;
    }
    const source = `${[...head, ...CODE].join('\n')}\n`;
    const want = hex(theirs(tool, source));
    for (const [door, read] of [['Import ASM', imported], ['Load .asm', loaded]]) {
      for (const basicSys of [true, false]) {
        assert.equal(hex(saved(read(source), basicSys)), want, `${door}, start line ${basicSys ? 'on' : 'off'}`);
      }
    }
  });
}
