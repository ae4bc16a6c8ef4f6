import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildMagicDeskCrt, buildMagicDeskLoaderBank0, magicDeskRoomAt, MAGIC_DESK_MAX_PAYLOAD, MAGIC_DESK_BANK_SIZE,
} from '../../../page/js/build/magic-desk.js';
import { readCrt, seededBytes } from './crt-reader.js';

const body = (n, seed = 7) => seededBytes(n, seed);
const hex = (bytes) => [...bytes].map((v) => v.toString(16).toUpperCase().padStart(2, '0')).join(' ');

test('header and CHIP packets', () => {
  const { header, chips } = readCrt(buildMagicDeskCrt(body(300), 0x0801, 0x080D));
  assert.deepEqual({ ...header, name: undefined }, {
    signature: 'C64 CARTRIDGE   ', headerLength: 64, version: 0x0100, hardwareType: 19, exrom: 0, game: 1, subtype: 0,
    reserved: [0, 0, 0, 0, 0], name: undefined,
  });
  assert.equal(header.name, `ZK CART${' '.repeat(25)}`);
  assert.equal(chips.length, 8);
  chips.forEach((c, b) => assert.deepEqual({ ...c, data: c.data.length },
    { tag: 'CHIP', length: 0x2010, chipType: 0, bank: b, loadAddress: 0x8000, size: 0x2000, data: 0x2000 }));
});

test('body placement across the banks', () => {
  for (const n of [1, 8063, 8064, 8065, 16384, MAGIC_DESK_MAX_PAYLOAD]) {
    const data = body(n);
    const image = buildMagicDeskCrt(data, 0x0801, 0x0801);
    assert.equal(image.length, 65728, `${n}`);
    const { chips } = readCrt(image);
    const joined = new Uint8Array(8 * MAGIC_DESK_BANK_SIZE - 0x80);
    joined.set(chips[0].data.subarray(0x80), 0);
    for (let b = 1; b < 8; b++) joined.set(chips[b].data, 0x1F80 + (b - 1) * 0x2000);
    assert.deepEqual(joined.subarray(0, n), data, `${n}: the body in bank order`);
    assert.ok(joined.subarray(n).every((v) => v === 0), `${n}: zero after the body`);
  }
  // the 8,065th byte opens bank 1
  const { chips } = readCrt(buildMagicDeskCrt(body(8065), 0x0801, 0x0801));
  assert.equal(chips[1].data[0], body(8065)[8064]);
  assert.ok(chips[2].data.every((v) => v === 0));
});

test('vectors, signature and the loader bytes the load address, length and entry fill in', () => {
  const { bank, bytesInBank0 } = buildMagicDeskLoaderBank0(0x0801, 300, 0x080D, body(300));
  assert.equal(bytesInBank0, 300);
  assert.equal(hex(bank.subarray(0, 9)), '09 80 09 80 C3 C2 CD 38 30');
  assert.equal(hex(bank.subarray(0x09, 0x1A)), '78 A2 FF 9A D8 20 A3 FD 20 50 FD 20 15 FD 20 5B FF');
  assert.equal(hex(bank.subarray(0x22, 0x2A)), 'A9 01 85 FD A9 08 85 FE');
  assert.equal(hex(bank.subarray(0x2A, 0x32)), 'A9 2C 85 02 A9 01 85 03');
  // the program is called from RAM and its RTS comes back to an endless loop
  assert.equal(hex(bank.subarray(0x7A, 0x80)), '20 0D 08 4C 49 01');
  assert.equal(buildMagicDeskLoaderBank0(0x0801, 9000, 0x080D, body(9000)).bytesInBank0, 8064);
});

test('cartridge names are upper case, cut to 32 bytes and padded', () => {
  const name = (n) => readCrt(buildMagicDeskCrt(body(1), 0xC000, 0xC000, n)).header.name;
  assert.equal(name('my game'), `MY GAME${' '.repeat(25)}`);
  assert.equal(name('x'.repeat(40)), 'X'.repeat(32));
  assert.equal(name(''), `ZK CART${' '.repeat(25)}`);
  assert.equal(name('árvíz'), `ÁRVÍZ${' '.repeat(25)}`);
});

test('a 1-byte body', () => {
  const { chips } = readCrt(buildMagicDeskCrt([0x60], 0xC000, 0xC000));
  assert.equal(chips[0].data[0x80], 0x60);
  assert.ok(chips[0].data.subarray(0x81).every((v) => v === 0));
  for (let b = 1; b < 8; b++) assert.ok(chips[b].data.every((v) => v === 0));
});

test('room in RAM at a load address: below the I/O chips, above the stack page, not past $FFFF', () => {
  const cases = [[0x0801, 0xD000 - 0x0801], [0x0200, 0xD000 - 0x0200], [0x01FF, 0], [0x0000, 0], [0xC000, 0x1000],
    [0xCFFF, 1], [0xD000, 0], [0xDFFF, 0], [0xE000, 0x2000], [0xFFFF, 1]];
  for (const [load, room] of cases) assert.equal(magicDeskRoomAt(load), room, `$${load.toString(16)}`);
});
