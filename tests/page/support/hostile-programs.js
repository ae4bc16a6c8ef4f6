// Random block programs of valid and hostile records, made again from their
// seed, for the tests that feed them to the build and to the program-file loader.
import assert from 'node:assert/strict';
import { mnemonicLibrary, categoryKeys } from '../../../page/js/model/catalogue.js';
import { createBlockFromMnemonic } from '../../../page/js/asm/block-factory.js';
import { blockKinds } from '../../../page/js/asm/kinds.js';
import * as B from './blocks.js';

export const nest = (n, inner = '1') => `${'('.repeat(n)}${inner}${')'.repeat(n)}`;

/** A build result as the page may take it: bytes within 64 KiB, or errors that each carry a message. */
export function assertAnswered(r, what) {
  assert.equal(typeof r, 'object', what);
  if (r.ok) {
    assert.ok(r.bytes instanceof Uint8Array && r.bytes.length <= 0x10002, `${what}: ${r.bytes.length} bytes`);
  } else {
    assert.ok(Array.isArray(r.errors) && r.errors.length > 0, what);
    for (const e of r.errors) assert.ok(typeof e.text === 'string' && e.text.length > 0, what);
  }
}

/** A small seeded generator, so a failing program can be made again from its seed. */
export function random(seed) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6D2B79F5) >>> 0;
    let x = s;
    x = Math.imul(x ^ (x >>> 15), x | 1);
    x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
    return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return { next, int, pick: (list) => list[int(list.length)] };
}

const ITEMS = categoryKeys.flatMap((k) => mnemonicLibrary[k]);
const KIND_FLAGS = [...blockKinds.keys()];
const TEXTS = ['', ' ', '0', '1', 'FF', '$FFFF', 'FFFFFFFF', '$FFFFFFFF', '-1', '65536', '1,2,3', '256,0', 'start', 'start+1',
  '<start+1', '>start+1', 'lo(start)', '#$10', '(FB),Y', '*', '-', '+', 'k', 'k*2', '1/0', 'sin(1)', 'max(1,2)', '((1)', 'i', '"x"',
  '{val}', 'zz!', '\u00e9\u{1F600}', 'MY_CONST'];
const ODD = [null, undefined, 0, -1, 1.5, NaN, Infinity, -Infinity, true, false, [], ['1'], {}, { toString: null }, 0xFFFFFFFF];

function hostileValue(rnd) {
  const roll = rnd.int(100);
  if (roll < 40) return rnd.pick(TEXTS);
  if (roll < 75) return rnd.pick(ODD);
  if (roll < 85) return nest(200 + rnd.int(4000));
  if (roll < 92) return `${'-'.repeat(200 + rnd.int(12000))}1`;
  if (roll < 99) return rnd.pick(TEXTS).repeat(1 + rnd.int(2000));
  return 'A'.repeat(1 << 20);
}

function randomBlock(rnd) {
  const item = rnd.pick(ITEMS);
  const block = createBlockFromMnemonic(item, { text: rnd.pick(TEXTS), mode: rnd.pick(item.modes ?? ['implied']), base: rnd.pick(['hex', 'dec', 'bin']) });
  const changes = rnd.int(3);
  for (let k = 0; k < changes; k++) {
    const keys = Object.keys(block);
    const roll = rnd.int(10);
    if (roll === 0) block[rnd.pick(KIND_FLAGS)] = true;
    else if (roll === 1) block.isNoSuchKind = true;
    else block[rnd.pick(keys)] = hostileValue(rnd);
  }
  return block;
}

export function randomProgram(rnd) {
  const program = [B.org(rnd.pick(['0801', '1000', 'FFF0'])), B.label('start'), B.constant('k', rnd.pick(['10', 'start+1', 'FFFFFFFF']))];
  if (rnd.int(3) === 0) program.push(B.macro('m', 'val'), B.ins('LDA', 'immediate', '{val}'), randomBlock(rnd), B.endm(), B.invoke('m', String(rnd.pick(TEXTS))));
  const n = 1 + rnd.int(25);
  for (let k = 0; k < n; k++) program.push(rnd.int(4) === 0 ? rnd.pick(ODD) : randomBlock(rnd));
  return program;
}

