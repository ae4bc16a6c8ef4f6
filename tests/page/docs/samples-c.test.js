// Sample programs mouse-demo to macro-showcase: each file is the program file
// made from its source, builds from its blocks and from its text (only
// memory-overlap-demo has overlapping memory, and the build reports it), and
// does on the test machine what its header comment says.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { getProgramLayout } from '../../../page/js/asm/layout.js';
import { detectMemoryOverlaps } from '../../../page/js/asm/memory.js';
import { collapseLoadedProgram } from '../../../page/js/asm/block-factory.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';
import { inputs } from '../support/asm-env.js';
import { sampleProgram, buildBlocks, runSample, hasSim, MISSING_SIM } from '../support/sample-machine.js';
import { assertSampleFile } from '../support/sample-files.js';

const NAMES = [
  'mouse-demo', 'collision-demo', '10-print', 'irq-demo', 'overlapping-raster-demo', 'memory-overlap-demo',
  'rand-lines-demo', 'reu-demo', 'scroll-text-demo', 'name-input-demo', 'box', 'macro-showcase',
];

describe('sample files', () => {
  for (const name of NAMES) {
    test(`${name}: made from its source, builds from blocks and text, overlaps only where meant`, () => {
      assertSampleFile(name, () => {
        // the sample is the document now: the memory map reads the same layout
        const overlaps = detectMemoryOverlaps(getProgramLayout(inputs()));
        const parties = overlaps.map((o) => [o.regionA.type, o.regionB.type, o.bytes]);
        assert.deepEqual(parties, name === 'memory-overlap-demo' ? [['code', 'data', 16]] : []);
      });
      // the text editor shows the blocks as text of its own; that text builds the same program
      const blocks = sampleProgram(name);
      const shown = collapseLoadedProgram(parseExpertText(_expertProgramText(blocks)));
      assert.deepEqual(buildBlocks(shown).bytes, buildBlocks(blocks).bytes);
    });
  }
});

const line = (r, row) => r.screen[row].trimEnd();
const codes = (r, row, from = 0, to = 40) => r.screenCodes.slice(row * 40 + from, row * 40 + to);
const colours = (r, row, from = 0, to = 40) => r.colors.slice(row * 40 + from, row * 40 + to);
const spriteX = (r, n) => r.vic[2 * n] + ((r.vic[0x10] >> n) & 1) * 256;
const word = (r, at) => r.memory(at) | (r.memory(at + 1) << 8);
const rows = (r) => Array.from({ length: 25 }, (_, row) => row);

// The colour table of overlapping-raster-demo as its two bar positions make it: red in front.
function barTable(front, back) {
  const red = [9, 2, 8, 10, 10, 8, 2, 9];
  const blue = [6, 14, 3, 1, 1, 3, 14, 6];
  return Array.from({ length: 64 }, (_, i) => {
    if (i >= front && i < front + 8) return red[i - front];
    if (i >= back && i < back + 8) return blue[i - back];
    return 0;
  });
}
function checkBars(r, overlap) {
  const [front, back] = [r.memory(0xFB), r.memory(0xFC)];
  assert.equal(overlap(front, back), true, `bars at ${front} and ${back}`);
  assert.deepEqual(Array.from({ length: 64 }, (_, i) => r.memory(0xC000 + i)), barTable(front, back));
  assert.equal(r.vic[0x12], 0x5F, 'one interrupt a frame, on the line above the bars');
  assert.ok(r.memory(0x02) >= 20, `the handler ran every frame (${r.memory(0x02)} times)`);
}

const TICKER = '*** QUORVEL SAYS HELLO: THIS LINE IS PRINTED BY THE KERNAL, ONE WINDOW AT A TIME ***        ';

// What each sample claims, and what the test machine shows of it. A demo that runs for ever
// is looked at when its cycle budget runs out.
const RUNS = [
  {
    name: 'mouse-demo', claim: 'pot changes move sprite 0 by half, the button turns the border red',
    options: {
      maxCycles: 600_000,
      dumps: [[0x07F8, 0x07F8]],
      script: {
        potX: 100, potY: 100,
        events: [
          { cycle: 200_000, kind: 'pot', x: 120, y: 90 },
          { cycle: 300_000, kind: 'pot', x: 110, y: 100 },
          { cycle: 400_000, kind: 'pot', x: 110, y: 100 },
          { cycle: 500_000, kind: 'joystick', port: 1, value: 16 },
        ],
      },
    },
    check(r) {
      assert.equal(r.exit, 'cycle-limit');
      assert.equal(line(r, 0), 'MOVE THE MOUSE IN PORT 1');
      assert.equal(r.vic[0x15] & 1, 1);
      assert.equal(r.memory(0x07F8), 13);
      // +20/-10 then -10/+10 from (160, 140): right 10 and left 5, down 5 and up 5
      assert.deepEqual([spriteX(r, 0), r.vic[1]], [165, 140]);
      assert.equal(r.vic[0x20] & 15, 2);
    },
  },
  {
    name: 'mouse-demo', claim: 'steps of +60 on the pot, wrapping past 255, carry the sprite over x 255',
    options: {
      maxCycles: 600_000,
      script: { potX: 100, potY: 50, events: [160, 220, 24, 84].map((x, k) => ({ cycle: 100_000 * (k + 1), kind: 'pot', x, y: 50 })) },
    },
    check(r) {
      assert.deepEqual([spriteX(r, 0), r.vic[0x10] & 1, r.vic[1]], [280, 1, 140]);
    },
  },
  {
    name: 'mouse-demo', claim: 'a mouse that does not move leaves the sprite where it starts',
    options: { maxCycles: 300_000, script: { potX: 77, potY: 200 } },
    check(r) {
      assert.deepEqual([spriteX(r, 0), r.vic[1]], [160, 140]);
      assert.equal(r.vic[0x20] & 15, 0);
    },
  },
  {
    name: 'collision-demo', claim: 'sprite 0 flies until the VIC reports the touch, then red border and stop',
    options: { maxCycles: 4_000_000, script: { events: [{ cycle: 2_800_000, kind: 'sprite-sprite', value: 3 }] } },
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual([0, 1].map((row) => line(r, row)), ['SPRITE 0 MEETS SPRITE 1...', 'COLLISION!']);
      assert.equal(r.vic[0x20] & 15, 2);
      assert.deepEqual([spriteX(r, 1), r.vic[3]], [200, 120]);
      const x = spriteX(r, 0);
      assert.ok(x >= 177 && x < 200, `sprite 0 reaches sprite 1 (x ${x})`);
    },
  },
  {
    name: 'collision-demo', claim: 'no collision: it keeps flying',
    options: { maxCycles: 1_000_000 },
    check(r) {
      assert.equal(r.exit, 'cycle-limit');
      assert.equal(r.vic[0x20] & 15, 6);
      assert.ok(spriteX(r, 0) > 80, `sprite 0 moved (x ${spriteX(r, 0)})`);
    },
  },
  {
    name: '10-print', claim: 'the screen fills and scrolls with the two diagonals only, in light blue',
    options: { maxCycles: 600_000 },
    check(r) {
      assert.equal(r.exit, 'cycle-limit');
      assert.deepEqual([r.vic[0x20] & 15, r.vic[0x21] & 15], [14, 6]);
      const maze = r.screenCodes.slice(0, 960);
      assert.ok(maze.every((c) => c === 77 || c === 78), 'only the two diagonal characters');
      assert.ok(maze.filter((c) => c === 77).length > 300 && maze.filter((c) => c === 78).length > 300, 'both, mixed');
      assert.ok(r.colors.slice(0, 960).every((c) => c === 14));
      assert.ok(r.transcript.length > 1500, 'it printed past the end of the screen');
    },
  },
  {
    name: 'irq-demo', claim: 'IRQ_SETUP points $0314 at the handler, which runs once a frame on line $80',
    options: { maxCycles: 300_000, dumps: [[0xFB, 0xFC], [0x0314, 0x0315], [0x0801, 0x08FF]] },
    check(r) {
      assert.equal(r.exit, 'cycle-limit');
      assert.equal(line(r, 0), 'RASTER IRQ ON LINE $80');
      const handler = word(r, 0x0314);
      assert.deepEqual([0, 1, 2].map((k) => r.memory(handler + k)), [0xAD, 0x12, 0xD0], 'the vector points at LDA $D012');
      assert.equal(r.vic[0x12], 0x80);
      assert.equal(r.vic[0x1A] & 1, 1);
      assert.equal(r.memory(0xFC), 0x80, 'the handler started on its line');
      const frames = Math.floor(300_000 / (63 * 312));
      assert.ok(Math.abs(r.memory(0xFB) - frames) <= 1, `once a frame (${r.memory(0xFB)} runs)`);
      assert.equal(r.vic[0x20] & 15, 6, 'the border is blue again outside the band');
    },
  },
  {
    name: 'overlapping-raster-demo', claim: 'bars partly overlapping: red drawn over blue',
    options: { maxCycles: 520_000, dumps: [[0x02, 0x02], [0xFB, 0xFC], [0xC000, 0xC03F]] },
    check: (r) => checkBars(r, (front, back) => front !== back && Math.abs(front - back) < 8),
  },
  {
    name: 'overlapping-raster-demo', claim: 'bars on the same lines: only red shows',
    options: { maxCycles: 560_000, dumps: [[0x02, 0x02], [0xFB, 0xFC], [0xC000, 0xC03F]] },
    check: (r) => checkBars(r, (front, back) => front === back),
  },
  {
    name: 'memory-overlap-demo', claim: 'the DATA block overwrites the zero buffer: a coloured stripe',
    options: { maxCycles: 200_000 },
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.equal(line(r, 0), 'THE DATA BYTES WON');
      assert.deepEqual(codes(r, 2, 0, 16), Array(16).fill(160));
      assert.deepEqual(colours(r, 2, 0, 16), [2, 8, 7, 5, 3, 14, 4, 6, 2, 8, 7, 5, 3, 14, 4, 6]);
    },
  },
  {
    name: 'rand-lines-demo', claim: 'whole rows of one stroke character in one colour, at random',
    options: { maxCycles: 2_000_000 },
    check(r) {
      assert.equal(r.exit, 'cycle-limit');
      const drawn = rows(r).filter((row) => codes(r, row).some((c) => c !== 32));
      assert.ok(drawn.length >= 10, `${drawn.length} lines drawn`);
      for (const row of drawn) {
        const c = codes(r, row);
        assert.ok([0x40, 0x43, 0x44, 0x46].includes(c[0]) && c.every((x) => x === c[0]), `row ${row} is one stroke`);
        const k = colours(r, row);
        assert.ok(k[0] !== 0 && k.every((x) => x === k[0]), `row ${row} has one colour`);
      }
      assert.ok(new Set(drawn.map((row) => colours(r, row)[0])).size > 2, 'the colours vary');
    },
  },
  {
    name: 'reu-demo', claim: 'without an REU it says so',
    options: { maxCycles: 200_000 },
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.equal(line(r, 0), 'NO REU FOUND');
    },
  },
  {
    name: 'reu-demo', claim: 'with an REU: stash, swap and fetch bring the pattern and the message back',
    options: { maxCycles: 3_000_000, reu: 512 },
    check(r) {
      assert.equal(r.exit, 'returned');
      // the fill loop's four stores of X: $0400, $0500, $0600 and $06E8 (the last one from X = 24 on)
      assert.deepEqual(r.screenCodes.slice(0, 960), Array.from({ length: 960 }, (_, i) => (i < 768 ? i & 255 : i - 744)));
      assert.equal(line(r, 24), 'SCREEN PARKED IN THE REU');
    },
  },
  ...[1_000_000, 1_300_000].map((maxCycles) => ({
    name: 'scroll-text-demo', claim: `row 12 shows a 39-character window of the message (${maxCycles} cycles)`,
    options: { maxCycles, dumps: [[0xFB, 0xFB]] },
    check(r) {
      assert.equal(line(r, 0), 'SCROLLING WITH CHROUT:');
      const window = r.screen[12].slice(0, 39);
      const start = (r.memory(0xFB) + TICKER.length - 1) % TICKER.length;
      assert.equal(window, (TICKER + TICKER).slice(start, start + 39));
      assert.ok(colours(r, 12, 0, 39).every((c) => c === 1));
      assert.equal(r.vic[0x20] & 15, 11);
    },
  })),
  {
    name: 'name-input-demo', claim: 'typed letters, a DEL and a control key: the greeting has the name',
    options: { keys: 'QUORX{20}V{133}EL\n' },
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual([0, 1, 2].map((row) => line(r, row)), ['WHAT IS YOUR NAME?', 'QUORVEL', 'HELLO, QUORVEL!']);
    },
  },
  {
    name: 'name-input-demo', claim: 'a long name stops at 16 characters; DEL on an empty line does nothing',
    options: { keys: '{20}ABCDEFGHIJKLMNOPQRSTUV\n' },
    check(r) {
      assert.deepEqual([1, 2].map((row) => line(r, row)), ['ABCDEFGHIJKLMNOP', 'HELLO, ABCDEFGHIJKLMNOP!']);
    },
  },
  {
    name: 'box', claim: 'the yellow box slides left until BOX_HIT sees it touch the green one',
    options: { maxCycles: 3_000_000, dumps: [[0x02, 0x09]] },
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.equal(line(r, 0), 'THE BOXES TOUCH');
      assert.equal(r.vic[0x20] & 15, 2);
      assert.deepEqual(Array.from({ length: 8 }, (_, i) => r.memory(0x02 + i)), [4, 8, 13, 15, 13, 10, 20, 17]);
      assert.deepEqual(codes(r, 12, 4, 21), Array(17).fill(160));
      assert.deepEqual(colours(r, 12, 4, 21), [...Array(9).fill(5), ...Array(8).fill(7)], 'yellow drawn over the shared column');
      assert.deepEqual(codes(r, 16, 13, 21), Array(8).fill(160), 'the yellow box is whole');
      assert.ok(codes(r, 12, 21, 40).every((c) => c === 32), 'nothing left behind on its way');
    },
  },
  {
    name: 'macro-showcase', claim: 'every part leaves its mark on its row',
    options: { dumps: [[0xC200, 0xC202]] },
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual([r.vic[0x20] & 15, r.vic[0x21] & 15], [6, 0], 'the own macro "frame"');
      assert.deepEqual([1, 3, 5, 8, 9, 11].map((row) => line(r, row)), [
        '  MACRO SHOWCASE', '  A BYTE IN HEX: C6', '                    123456789', 'MACRO SHOWCASE', '003750', 'TEN, AS EXPECTED',
      ]);
      assert.deepEqual(colours(r, 5, 0, 16), Array.from({ length: 16 }, (_, i) => i), 'the rainbow');
      assert.deepEqual(codes(r, 7, 0, 21), [...Array(20).fill(160), 32], 'the MEMSET bar');
      assert.deepEqual([0, 1, 2].map((k) => r.memory(0xC200 + k)), [0x50, 0x37, 0x00], 'the score in BCD');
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
