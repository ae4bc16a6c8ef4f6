// Sample programs push-pull-demo to joystick-demo: each file is a program file
// made from its source, builds from its blocks and from its text, and does on
// the test machine what its header comment says.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { programPayloadProblem } from '../../../page/js/docs/program-file.js';
import { sampleFileText } from '../../../tools/samples/make-samples.mjs';
import { multicolorPicture, PICTURE, dataFiles } from '../../../tools/samples/make-data.mjs';
import {
  SAMPLES_DIR, sampleProgram, buildBlocks, runSample, readSampleFile, readSampleData, hasSim, MISSING_SIM,
} from '../support/sample-machine.js';
import { runSim } from '../support/c64sim.js';
import { packStream } from '../support/exo-pack.js';

const NAMES = [
  'push-pull-demo', 'if-else', 'user-macro-demo', 'incbin-demo', 'map-copy-demo', 'loadfile-demo',
  'exo-multicolor-demo', 'include-demo', 'sid-demo', 'sid-direct-demo', 'sprite-macro-demo', 'joystick-demo',
];

const FRAME = 63 * 312; // cycles of a PAL frame on the test machine
const line = (r, row) => r.screen[row].trimEnd();
const rows = (r, from, to) => r.screen.slice(from, to).map((l) => l.trim());
const sidWrites = (log, reg) => log.filter(([, g]) => g === reg).map(([, , v]) => v);
const keyAt = (cycle) => ({ events: [{ cycle, kind: 'type-keys', text: ' ' }] });
const message = ['THIS TEXT WAS LOADED FROM DISK', 'BY THE LOADFILE MACRO AT RUN TIME', 'FILE "MESSAGE", LOAD ADDRESS $3000'];

/** The tune's first step, then more steps, until the key silences it. */
function checkTune(r) {
  assert.equal(r.exit, 'returned', r.message);
  // init clears the SID and ends by turning the volume up; play follows
  const played = r.sidLog.slice(r.sidLog.findIndex(([, g, v]) => g === 0x18 && v === 0x0F));
  assert.ok(played.length > 0, 'init turns the volume up');
  assert.deepEqual([sidWrites(played, 0)[0], sidWrites(played, 1)[0]], [0x45, 0x1D], 'voice 1 starts on A4');
  assert.deepEqual([sidWrites(played, 7)[0], sidWrites(played, 8)[0]], [0x51, 0x07], 'voice 2 starts on A2');
  assert.ok(sidWrites(played, 4).filter((v) => v === 0x41).length >= 10, 'play keeps starting notes, frame after frame');
  assert.equal(sidWrites(played, 0x18).at(-1), 0, 'the key silences the SID');
}
const colour = (r, row, col = 0) => r.colors[row * 40 + col];
const spriteX = (r, n) => r.vic[2 * n] + ((r.vic[0x10] >> n) & 1) * 256;

describe('sample files', () => {
  for (const name of NAMES) {
    test(`${name}: a program file made from its source, building from blocks and text`, () => {
      const text = readFileSync(join(SAMPLES_DIR, `${name}.json`), 'utf8');
      assert.equal(programPayloadProblem(JSON.parse(text)), null);
      assert.equal(text, sampleFileText(name), 'the committed file differs from its source: run tools/samples/make-samples.mjs');
      assert.match(readSampleFile(name).expertText, new RegExp(`^; ${name}\\n`), 'the source starts with its header comment');
      // the blocks as stored (also without the data file, as the tutorials load them), and the text: the same bytes
      const [fromBlocks, fromSource] = [false, true].map((fromText) => {
        const r = buildBlocks(sampleProgram(name, { text: fromText, dataFile: fromText }));
        assert.ok(r.ok, `${fromText ? 'text' : 'blocks'}: ${r.errors?.join('\n')}`);
        return r.bytes;
      });
      assert.deepEqual(fromSource, fromBlocks);
    });
  }
});

test('data files: each as the sample tool makes it from its source', () => {
  for (const [name, bytes] of Object.entries(dataFiles())) {
    assert.deepEqual(readSampleData(name), bytes, `${name}: run tools/samples/make-data.mjs`);
  }
  // every file a sample names: D64 extras and the files of its INCLUDE, INCBIN and SID blocks
  const named = NAMES.flatMap((n) => {
    const sample = readSampleFile(n);
    return [...sample.d64.extras.map((e) => e.sourcePath), ...sample.program.map((b) => b.includeFile || b.incBinFile || b.sidFile).filter(Boolean)];
  });
  assert.ok(named.includes('screen-lib.asm'));
  for (const file of named) assert.ok(readSampleData(file).length > 0, file);
});

// What each sample claims, and what the test machine shows of it.
const RUNS = [
  {
    name: 'push-pull-demo', claim: 'registers saved across PRINT colour border, background and text',
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual([r.vic[0x20] & 15, r.vic[0x21] & 15], [2, 6]);
      assert.equal(line(r, 0), 'PUSH AND PULL KEEP A, X AND Y');
      assert.equal(line(r, 1), 'THE SAVED COLOURS CAME BACK');
      assert.equal(colour(r, 1), 1);
    },
  },
  {
    name: 'if-else', claim: 'each number takes its branch, both sides of $80',
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual([0, 1, 2, 3].map((row) => line(r, row)), ['SMALL', 'BIG', 'SMALL', 'BIG']);
      assert.deepEqual([0, 1].map((row) => colour(r, row)), [5, 7]);
      assert.equal(r.vic[0x20] & 15, 7);
    },
  },
  {
    name: 'user-macro-demo', claim: 'three calls of one macro paint three bars',
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual([0, 1, 2].map((row) => line(r, row)), ['A', 'B', 'C'].map((c) => c.repeat(40)));
      assert.deepEqual([0, 1, 2].map((row) => [colour(r, row), colour(r, row, 39)]), [[2, 2], [5, 5], [6, 6]]);
    },
  },
  {
    name: 'sprite-macro-demo', claim: 'three sprites on, coloured, placed, one multicolour',
    options: { dumps: [[0x07F8, 0x07FA], [0x0C00, 0x0C3E]] },
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.equal(r.vic[0x15] & 7, 7);
      assert.equal(r.vic[0x1C] & 7, 2);
      assert.deepEqual([0, 1, 2].map((n) => r.vic[0x27 + n] & 15), [1, 7, 3]);
      assert.deepEqual([0, 1, 2].map((n) => [spriteX(r, n), r.vic[2 * n + 1]]), [[100, 120], [160, 120], [220, 120]]);
      assert.deepEqual([0, 1, 2].map((n) => r.memory(0x07F8 + n)), [0x30, 0x30, 0x30]);
      assert.equal(r.memory(0x0C00 + 3 * 10 + 1), 0x3C, 'the shape lies on page $30');
    },
  },
  {
    name: 'incbin-demo', claim: 'the included colours paint five bars',
    check(r) {
      const colours = readSampleData('demo-colors.bin');
      assert.equal(r.exit, 'returned');
      assert.equal(line(r, 0), 'COLOURS FROM DEMO-COLORS.BIN');
      for (let row = 2; row <= 6; row++) {
        assert.deepEqual(r.screenCodes.slice(row * 40, row * 40 + 40), new Array(40).fill(0xA0));
        assert.deepEqual(r.colors.slice(row * 40, row * 40 + 40), colours, `row ${row}`);
      }
    },
  },
  {
    name: 'map-copy-demo', claim: 'one MAP_COPY fills screen and colour RAM from the file',
    check(r) {
      const map = readSampleData('map-color.bin');
      assert.equal(r.exit, 'returned');
      assert.deepEqual(r.screenCodes, map.slice(0, 1000));
      assert.deepEqual(r.colors, map.slice(1000).map((c) => c & 15));
      assert.equal(line(r, 2).trim(), 'MAP COPY DEMO');
    },
  },
  {
    name: 'loadfile-demo', claim: 'MESSAGE loads from the disk and shows',
    options: { disk: { MESSAGE: readSampleData('loadfile-message.prg') } },
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual(rows(r, 2, 5), message);
      assert.equal(r.vic[0x20] & 15, 5);
    },
  },
  {
    name: 'loadfile-demo', claim: 'without the file on the disk the error label runs',
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.equal(line(r, 0), 'LOAD ERROR: MESSAGE NOT FOUND ON DRIVE 8');
      assert.equal(r.vic[0x20] & 15, 2);
    },
  },
  {
    // the picture was packed by tests/page/support/exo-pack.js; exomizer itself is not on this machine
    name: 'exo-multicolor-demo', claim: 'the loaded file unpacks to the picture, shown in multicolour bitmap mode',
    options: {
      maxCycles: 20_000_000, disk: { PICTURE: readSampleData('exo-picture.prg') },
      dumps: [[PICTURE.start, PICTURE.start + 10_000], [0x5C00, 0x5C00 + 999]],
    },
    check(r) {
      const picture = multicolorPicture();
      assert.equal(r.exit, 'cycle-limit', 'the picture stays until a key');
      assert.deepEqual(r.ram[0].bytes, picture, 'the unpacked bitmap, screen, colours and background');
      assert.deepEqual(r.ram[1].bytes, picture.slice(8000, 9000), 'the screen colours where the VIC reads them');
      assert.deepEqual(r.colors, picture.slice(9000, 10000));
      assert.equal(r.vic[0x21] & 15, picture[10000]);
      assert.deepEqual([r.vic[0x11] & 0x20, r.vic[0x16] & 0x10, r.vic[0x18], r.cia2[0] & 3], [0x20, 0x10, 0x78, 2]);
    },
  },
  {
    name: 'include-demo', claim: 'the included routines clear the screen and draw a frame',
    check(r) {
      const at = (row, col) => r.screenCodes[row * 40 + col];
      assert.equal(r.exit, 'returned');
      assert.deepEqual([at(0, 0), at(0, 39), at(24, 0), at(24, 39)], [0x70, 0x6E, 0x6D, 0x7D]);
      assert.deepEqual([at(0, 20), at(24, 20), at(12, 0), at(12, 39), at(1, 0), at(23, 39)], [0x40, 0x40, 0x5D, 0x5D, 0x5D, 0x5D]);
      assert.deepEqual([colour(r, 0, 0), colour(r, 12, 39), colour(r, 24, 20), colour(r, 5, 5)], [3, 3, 3, 1]);
      assert.equal(line(r, 12).slice(1, 39).trim(), 'ROUTINES FROM SCREEN-LIB.ASM');
    },
  },
  {
    name: 'sid-demo', claim: 'init, then play once a frame, writes the tune to the SID until a key',
    options: { maxCycles: 6_000_000, script: keyAt(100 * FRAME) },
    check: checkTune,
  },
  {
    name: 'sid-direct-demo', claim: 'the tune from the SID file plays from a raster interrupt until a key',
    options: { maxCycles: 6_000_000, script: keyAt(100 * FRAME), dumps: [[0x0314, 0x0315]] },
    check(r) {
      checkTune(r);
      assert.deepEqual([r.memory(0x0314), r.memory(0x0315)], [0x31, 0xEA], 'the KERNAL interrupt is back');
      assert.equal(r.vic[0x1A] & 1, 0);
    },
  },
  {
    name: 'joystick-demo', claim: 'the sprite follows the scripted joystick, fire ends it',
    options: {
      script: {
        joystick2: 8,
        events: [{ cycle: 30 * FRAME, kind: 'joystick', port: 2, value: 2 }, { cycle: 50 * FRAME, kind: 'joystick', port: 2, value: 16 }],
      },
    },
    check(r) {
      assert.equal(r.exit, 'returned', r.message);
      assert.deepEqual([r.vic[0x15] & 1, r.vic[0x27] & 15], [1, 7]);
      const right = spriteX(r, 0) - 172;
      const down = r.vic[1] - 140;
      assert.ok(Math.abs(right - 30) <= 2, `moved right ${right} pixels in 30 frames`);
      assert.ok(Math.abs(down - 20) <= 2, `moved down ${down} pixels in 20 frames`);
    },
  },
];

describe('samples on the test machine', () => {
  for (const run of RUNS) {
    test(`${run.name}: ${run.claim}`, { skip: !hasSim() && MISSING_SIM }, () => {
      run.check(runSample(run.name, { maxCycles: 2_000_000, ...run.options }));
    });
  }
});

// The decruncher on data that reaches the corners of its format: long runs
// split over several sequences, incompressible stretches, offsets beyond 4 KiB
// and one-byte sequences.
describe('exo-decrunch.bin', () => {
  const noise = (n, seed) => Array.from({ length: n }, () => {
    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF;
    return seed >> 23;
  });
  const CASES = [
    ['one byte', [0x42]],
    ['a run longer than one sequence', new Array(9000).fill(0xAA)],
    ['noise', noise(700, 1)],
    ['a block repeated 5 KiB later', (() => {
      const block = noise(300, 7);
      return [...block, ...new Array(5000).fill(0), ...block];
    })()],
    ['short repeats', Array.from({ length: 2000 }, (_, i) => (i % 3 ? i & 7 : 0x55))],
  ];
  for (const [label, data] of CASES) {
    test(label, { skip: !hasSim() && MISSING_SIM }, () => {
      const depacker = readSampleData('exo-decrunch.bin');
      const end = 0x4000 + data.length;
      const packed = packStream(data, end).reverse();
      const packedAt = 0xA000 - packed.length;
      // $0C00 the decruncher, $0F00 a call to it, the packed data right below the BASIC ROM
      const image = new Array(0xA000 - 0x0C00).fill(0);
      image.splice(0, depacker.length, ...depacker);
      const call = [0xA9, 0x00, 0x85, 0x04, 0xA9, 0xA0, 0x85, 0x05, 0x20, 0x00, 0x0C, 0x60];
      image.splice(0x0300, call.length, ...call);
      image.splice(packedAt - 0x0C00, packed.length, ...packed);
      const r = runSim([0x00, 0x0C, ...image], { start: 0x0F00, maxCycles: 30_000_000, dumps: [[0x4000, end - 1]] });
      assert.equal(r.exit, 'returned', r.message);
      assert.deepEqual(r.ram[0].bytes, data);
    });
  }
});

describe('Velmo_Intro.sid', () => {
  const hasSidplay = spawnSync('sh', ['-c', 'command -v sidplayfp']).status === 0;
  test('sidplayfp reads its header and renders sound', { skip: !hasSidplay && 'sidplayfp is not installed (scripts/install-deps installs it)' }, () => {
    const dir = mkdtempSync(join(tmpdir(), 'quorvel-tune-'));
    try {
      const wav = join(dir, 'tune.wav');
      const r = spawnSync('sidplayfp', ['-v', '-t3', `-w${wav}`, join(SAMPLES_DIR, 'Velmo_Intro.sid')], { encoding: 'latin1', timeout: 60_000 });
      const out = r.stdout + r.stderr;
      assert.match(out, /Title\s*: Velmo Intro/);
      assert.match(out, /Author\s*: Quorvel developers/);
      assert.match(out, /INIT = \$1000/);
      assert.match(out, /LOAD\s*= \$1000-/);
      assert.match(out, /PLAY = \$1003/);
      const samples = new Int16Array(readFileSync(wav).buffer.slice(44));
      const loud = samples.filter((v) => Math.abs(v) > 1000).length;
      assert.ok(loud > samples.length / 10, `only ${loud} of ${samples.length} samples are not quiet`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
