// Cartridge images built by the page, run on the test machine: the loader
// copies every body to RAM byte for byte, the program runs with the cartridge
// off, and its final RTS ends in the loader's endless loop. The loader as it
// first was (copy loop in ROM, program entered by JMP) is kept beside it: it
// crashes as soon as the body reaches bank 1.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hasSim, MISSING_SIM, runSimCartridge } from '../support/c64sim.js';
import { buildMagicDeskCrt, MAGIC_DESK_RAM_CODE } from '../../../page/js/build/magic-desk.js';
import { seededBytes } from './crt-reader.js';

const skip = hasSim() ? false : MISSING_SIM;
const STOP = MAGIC_DESK_RAM_CODE + 0x39;

// LDA $8000 / STA $02A7 / LDA $9FFF / STA $02A8 / RTS, then seeded data
const PROBE = [0xAD, 0x00, 0x80, 0x8D, 0xA7, 0x02, 0xAD, 0xFF, 0x9F, 0x8D, 0xA8, 0x02, 0x60];
function program(n) {
  if (n < PROBE.length) return Uint8Array.from([0x60]);
  const body = seededBytes(n, n);
  body.set(PROBE, 0);
  return body;
}

test('bodies of every size land in RAM and the program returns into the stop', { skip }, () => {
  for (const [n, load] of [[1, 0xC000], [8063, 0x0801], [8064, 0x0801], [8065, 0x0801], [16384, 0x0801], [51000, 0x0801]]) {
    const body = program(n);
    const r = runSimCartridge(buildMagicDeskCrt(body, load, load), {
      dumps: [[load, load + n - 1], [0x02A7, 0x02A8], [0x8000, 0x8000], [0x9FFF, 0x9FFF]],
      maxCycles: 20_000_000,
    });
    assert.equal(r.exit, 'idle-loop', `${n}: ${r.message}`);
    assert.equal(r.pc, STOP, `${n}: RTS came back to the stop`);
    assert.deepEqual(r.cartridge, { on: false, bank: 0 }, `${n}`);
    assert.ok(Buffer.from(r.ram[0].bytes).equals(Buffer.from(body)), `${n}: RAM equals the body`);
    if (n >= PROBE.length) {
      // what the program read at $8000 and $9FFF was RAM, not the cartridge's ROM
      assert.deepEqual([r.memory(0x02A7), r.memory(0x02A8)], [r.memory(0x8000), r.memory(0x9FFF)], `${n}`);
    }
  }
});

test('the program finds the screen, the vectors and the KERNAL as after a start', { skip }, () => {
  // INC $D020 ; LDA #$01 ; STA $0400 ; RTS
  const body = Uint8Array.from([0xEE, 0x20, 0xD0, 0xA9, 0x01, 0x8D, 0x00, 0x04, 0x60]);
  const r = runSimCartridge(buildMagicDeskCrt(body, 0xC000, 0xC000), { screen: true, dumps: [[0x0314, 0x0315]] });
  assert.equal(r.exit, 'idle-loop', r.message);
  assert.equal(r.screen[0], 'A');
  assert.equal(r.vic[0x20] & 15, 0x0F);
  assert.deepEqual(r.ram[0].bytes, [0x31, 0xEA]);
});

// The first loader, byte for byte: the copy loop runs in ROM and writes the
// next bank to $DE00 at $804E, so the instruction at $8055 comes from the new
// bank; the program is entered with JMP and S=$FF.
function firstLoaderCrt(body, load, entry) {
  const image = buildMagicDeskCrt(body, load, entry);
  const n = body.length;
  const loader = [
    0x09, 0x80, 0x09, 0x80, 0xC3, 0xC2, 0xCD, 0x38, 0x30,
    0x78, 0xA2, 0xFF, 0x9A, 0xD8, 0x20, 0xA3, 0xFD, 0x20, 0x50, 0xFD, 0x20, 0x15, 0xFD, 0x20, 0x5B, 0xFF,
    0xA9, 0x80, 0x85, 0xFB, 0xA9, 0x80, 0x85, 0xFC,
    0xA9, load & 0xFF, 0x85, 0xFD, 0xA9, load >> 8, 0x85, 0xFE,
    0xA9, n & 0xFF, 0x85, 0x02, 0xA9, n >> 8, 0x85, 0x03,
    0xA9, 0x00, 0x85, 0x04,
    0xA5, 0x02, 0x05, 0x03, 0xF0, 0x2E,
    0xA0, 0x00, 0xB1, 0xFB, 0x91, 0xFD,
    0xE6, 0xFB, 0xD0, 0x02, 0xE6, 0xFC,
    0xA5, 0xFC, 0xC9, 0xA0, 0xD0, 0x0B,
    0xE6, 0x04, 0xA5, 0x04, 0x8D, 0x00, 0xDE,
    0xA9, 0x80, 0x85, 0xFC,
    0xE6, 0xFD, 0xD0, 0x02, 0xE6, 0xFE,
    0xA5, 0x02, 0xD0, 0x02, 0xC6, 0x03, 0xC6, 0x02,
    0x4C, 0x36, 0x80,
    0xA2, 0x07, 0xBD, 0x78, 0x80, 0x9D, 0x00, 0x01, 0xCA, 0x10, 0xF7,
    0x4C, 0x00, 0x01,
    0xA9, 0x80, 0x8D, 0x00, 0xDE, 0x4C, entry & 0xFF, entry >> 8,
  ];
  assert.equal(loader.length, 0x80);
  image.set(loader, 64 + 16);
  return image;
}

test('the first loader crashes once the body reaches bank 1', { skip }, () => {
  const rest = (n) => {
    const body = seededBytes(n, 3);
    body.set([0x4C, 0x01, 0x08], 0); // JMP $0801: the program rests at once
    return body;
  };
  const fine = runSimCartridge(firstLoaderCrt(rest(8063), 0x0801, 0x0801));
  assert.equal(fine.exit, 'idle-loop', fine.message);
  assert.equal(fine.pc, 0x0801);
  const broken = runSimCartridge(firstLoaderCrt(rest(8064), 0x0801, 0x0801));
  assert.notEqual(broken.pc, 0x0801, `${broken.exit}: ${broken.message}`);
  const fixed = runSimCartridge(buildMagicDeskCrt(rest(8064), 0x0801, 0x0801));
  assert.equal(fixed.pc, 0x0801, fixed.message);

  // and its program is entered with an empty stack: a final RTS has nowhere to go
  const ret = runSimCartridge(firstLoaderCrt(Uint8Array.from([0x60]), 0xC000, 0xC000));
  assert.notEqual(ret.exit, 'idle-loop', ret.message);
});

test('the program runs with interrupts on, so a key typed while it waits for one reaches it', { skip }, () => {
  // as the WAIT_KEY block: JSR GETIN / CMP #0 / BEQ back; then STA $02A7 / RTS. The
  // keys go into the buffer only from the system interrupt's keyboard scan, as on a C64.
  const waitKey = [0x20, 0xE4, 0xFF, 0xC9, 0x00, 0xF0, 0xF9, 0x8D, 0xA7, 0x02, 0x60];
  for (const [load, extra] of [[0xC000, 0], [0x0801, 20000]]) {
    const body = Uint8Array.from([...waitKey, ...seededBytes(extra, 5)]);
    const r = runSimCartridge(buildMagicDeskCrt(body, load, load), {
      keys: 'A', keysThroughIrq: true, dumps: [[0x02A7, 0x02A7]], maxCycles: 20_000_000,
    });
    assert.equal(r.exit, 'idle-loop', `$${load.toString(16)}: ${r.exit} ${r.message ?? ''}`);
    assert.equal(r.pc, STOP);
    assert.equal(r.memory(0x02A7), 0x41, 'the key the program read');
    assert.deepEqual(r.cartridge, { on: false, bank: 0 });
  }
});
