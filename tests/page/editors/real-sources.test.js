// Real ACME and 64tass programs from public repositories (each folder under
// real-sources/ holds one repository's files with their origin and licence),
// taken in through Import ASM and Load .asm as a user does and built as Save
// PRG builds them. A program either comes out byte for byte as its assembler
// builds it, through every door, or is refused with exactly the message the
// table below expects: what is left to read is stated, never skipped.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startedPage } from './started-page.js';
import { sourceDoors } from './import-doors.js';
import { hasAcme, has64tass, hex } from '../support/asm-env.js';

const SOURCES = join(dirname(fileURLToPath(import.meta.url)), 'real-sources');
// one repository's folder only (ctest runs each folder as an entry of its own), else every program
const ONLY = process.env.REAL_SOURCES_FOLDER || null;

// The window's list watches which cards come near the view and draws only those whole; jsdom has no
// such watcher, and a long program would have every card drawn whole at each door. A watcher that
// never reports a card near leaves the list as the window has it before the user scrolls.
class NothingNear {
  observe() {}
  unobserve() {}
  disconnect() {}
}
after(() => { delete globalThis.IntersectionObserver; });

const held = startedPage({
  beforeStart: () => { globalThis.IntersectionObserver = NothingNear; },
  answers: {
    choose_asm_file: () => ({ ok: true, filePath: held.chosen, content: readFileSync(held.chosen, 'utf8') }),
    // the files a source names are read beside it (or where an absolute name points), as the host does
    reload_include_file: ({ filePath, baseDir }) => {
      const path = resolve(baseDir, filePath);
      return existsSync(path) ? { filePath: path, fileName: filePath, text: readFileSync(path, 'utf8') } : { error: `The system cannot find the file specified. (os error 2): ${filePath}` };
    },
    reload_incbin_file: ({ filePath, baseDir }) => {
      const path = resolve(baseDir, filePath);
      return existsSync(path) ? { filePath: path, fileName: filePath, bytes: [...readFileSync(path)] } : { error: `The system cannot find the file specified. (os error 2): ${filePath}` };
    },
  },
});

// the command lines the programs are built with, as their repositories build them
const COMMANDS = {
  acme: (out, file) => ['acme', ['-f', 'cbm', '-o', out, file]],
  '64tass': (out, file) => ['64tass', ['--quiet', '--cbm-prg', '-o', out, file]],
};

/** The assembler's PRG of a program, run in the program's folder. */
function theirs(path, asm) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-real-'));
  try {
    const out = join(dir, 'out.prg');
    const [cmd, args] = COMMANDS[asm](out, path);
    const r = spawnSync(cmd, args, { cwd: dirname(path), encoding: 'utf8' });
    assert.equal(r.status, 0, `${cmd} refuses ${path}:\n${r.stdout}${r.stderr}`);
    return [...readFileSync(out)];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const { doors: DOORS } = sourceDoors(held);

// A program that loads at $0801 writes its own start line: it must come out the same with BASIC SYS on
// and off. Any other program is compared with BASIC SYS off, as the assembler puts no start line in front;
// so is a refusal, which the box does not change.
const settingsFor = (bytes, refusal) => (!refusal && bytes[0] === 0x01 && bytes[1] === 0x08 ? [true, false] : [false]);

// [folder/file, assembler, what the build refuses first while the product cannot take the program yet:
// the error's text, or one text for each door where they differ]
const CASES = [
  ['cslarsen-c64-examples/black.asm', 'acme', null],
  ['cslarsen-c64-examples/flicker.asm', 'acme', null],
  ['cslarsen-c64-examples/flicker-vsync.asm', 'acme', null],
  ['cslarsen-c64-examples/raster.asm', 'acme', null],
  ['cslarsen-c64-examples/ywobble.asm', 'acme', null],
  ['wic64-library/00-detect-device-and-firmware.asm', 'acme', null],
  ['wic64-library/01-simple-execute.asm', 'acme', null],
  ['wic64-library/02-http-get.asm', 'acme', null],
  ['wic64-library/07-readme-example.asm', 'acme', null],
  ['wic64-library/08-timeout-and-error-handlers.asm', 'acme', null],
  // a sprite row written in "." and "#" digits, passed to a macro that splits it into three bytes
  ['acme-examples/ddrv.a', 'acme', null],
  ['acme-examples/trigono.a', 'acme', '[line 5] COMMENT — Line 5: 3.14159265358979323846 is not read by the import.'],
  ['digitsensitive-c64/drawACharacterAtScreenLocation.asm', '64tass', null],
  ['digitsensitive-c64/setColorOnMemoryMap.asm', '64tass', null],
  ['digitsensitive-c64/useOfAMacro.asm', '64tass', null],
  // a table before the first "* =", which 64tass builds at $0000 (a file from there on)
  ['digitsensitive-c64/snake.asm', '64tass', '[line 26] COMMENT — Line 26: .byte stands before the first "* =" and has no address; the import does not read it.'],
  // a macro called by its bare name, without "#" or "."
  ['c64-assembly-course/014-macro-e-organizzazione.asm', '64tass', null],
  // word macros built on a byte macro (+ldi16 calls +poke), and division and multiplication written as macros
  // a macro never called that names a name nothing defines, 40-bit values in a list of 32-bit ones, and a
  // binary file shorter than the part its line asks for
  ['llamato-c64-demos/random/main.asm', 'acme', null],
  ['llamato-c64-demos/sidplay/main.asm', 'acme', null],
  ['llamato-c64-demos/smoothpaddles/main.asm', 'acme', null],
  // a macro library whose BASIC start line sets "*", whose macros of one name differ by their number of arguments,
  // and which take the remainder and quotient of their parameters
  ['ozayturay-c64assembly/irqmusic_0314.asm', 'acme', null],
  ['ozayturay-c64assembly/irqmusic_fffe.asm', 'acme', null],
  // a cycle-exact delay: a macro that picks its instructions by its argument and calls itself for the rest
  ['kumakyoo64-cursor-haut-ab/rahmenauf.a', 'acme', null],
  // a macro library in a zone of its own, whose macros name their parameters without a dot, and a delay counted
  // down in a loop of its own until the cycles left are few
  ['kumakyoo64-tiefsee/Bilder/autor.a', 'acme', '[line 58] COMMENT — Line 3, rt_macros.a line 163: !do is not read by the import.'],
  ['kumakyoo64-tiefsee/Bilder/knopf.a', 'acme', '[line 58] COMMENT — Line 3, rt_macros.a line 163: !do is not read by the import.'],
];

const missing = (asm) => (asm === 'acme' ? !hasAcme() : !has64tass()) && `${asm} is not installed (scripts/install-deps installs it)`;

const folders = new Set(readdirSync(SOURCES, { withFileTypes: true }).filter((e) => e.isDirectory()).map((e) => e.name));
test('each repository folder has its programs in the table, and each program its folder', () => {
  assert.deepEqual([...new Set(CASES.map(([file]) => file.split('/')[0]))].sort(), [...folders].sort());
  if (ONLY) assert.ok(folders.has(ONLY), `${ONLY} is not a folder of real-sources/`);
});

for (const [file, asm, refusal] of CASES.filter(([file]) => !ONLY || file.split('/')[0] === ONLY)) {
  const path = join(SOURCES, file);
  test(`${file}: ${refusal ? 'refused with the expected message' : `the ${asm} program`} through every door`, { skip: missing(asm) }, async () => {
    const want = theirs(path, asm);
    for (const [door, build] of DOORS) {
      for (const sys of settingsFor(want, refusal)) {
        const ours = await build(path, sys);
        const first = ours.ok ? null : ours.errors[0].text;
        if (refusal) {
          assert.equal(first, typeof refusal === 'string' ? refusal : refusal[door], `${door}: ${ours.ok ? 'builds now: move it to the programs that build' : 'another first error'}`);
          continue;
        }
        assert.equal(first, null, `${door}: refused:\n${ours.ok ? '' : ours.errors.map((e) => e.text).join('\n')}`);
        assert.equal(hex([...ours.bytes]), hex(want), `${door}: different bytes (BASIC SYS ${sys ? 'on' : 'off'})`);
      }
    }
  });
}
