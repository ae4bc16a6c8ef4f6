// A small packer for the backward memory format that resources/samples'
// exo-decrunch.bin unpacks (exomizer's raw layout: 52 table entries of 4 bits,
// a 1 bit before each literal byte, a unary length entry, offset tables for
// lengths 1, 2 and more, entry 16 as the end). Greedy matching only: it makes
// the sample's picture and the tests' data, not the smallest files.
//
// Read order of a packed stream (the decruncher reads it from the end of the
// file downwards): the end address of the unpacked data (high, low), then the
// bits (highest bit first, a fresh byte whenever eight are used up) with the
// literal bytes in between, in the order the decruncher asks for them.

const LENGTH_BITS = [0, 0, 0, 1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11];
const OFFSET_BITS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15];
const SHORT_OFFSET_BITS = [0, 1, 2, 3];
/** Table entries: 0-15 lengths, 16-31 offsets of longer sequences, 32-47 of two bytes, 48-51 of one byte. */
const TABLE_BITS = [...LENGTH_BITS, ...OFFSET_BITS, ...OFFSET_BITS, ...SHORT_OFFSET_BITS];
const END_ENTRY = 16;

function tableBases() {
  const bases = [];
  let run = 1;
  TABLE_BITS.forEach((bits, i) => {
    if (i % 16 === 0) run = 1;
    bases.push(run);
    run += 1 << bits;
  });
  return bases;
}
const BASES = tableBases();

/** The entry of `group` (16 entries from `first`, or 4 for one-byte offsets) that holds `value`, or -1. */
function entryFor(value, first, count) {
  for (let i = first; i < first + count; i++) if (value >= BASES[i] && value < BASES[i] + (1 << TABLE_BITS[i])) return i;
  return -1;
}

const offsetGroup = (length) => (length === 1 ? [48, 4, 2] : length === 2 ? [32, 16, 4] : [16, 16, 4]);
const MAX_LENGTH = BASES[15] + (1 << LENGTH_BITS[15]) - 1;

class BitStream {
  constructor() {
    this.bytes = [];
    this.slot = -1;
    this.used = 8;
  }

  bit(b) {
    if (this.used === 8) {
      this.slot = this.bytes.length;
      this.bytes.push(0);
      this.used = 0;
    }
    if (b) this.bytes[this.slot] |= 0x80 >> this.used;
    this.used++;
  }

  bits(value, count) {
    for (let k = count - 1; k >= 0; k--) this.bit((value >> k) & 1);
  }

  byte(v) {
    this.bytes.push(v & 0xFF);
  }
}

/** The cost in bits of a sequence, or Infinity when the tables cannot say it. */
function sequenceCost(length, offset) {
  const li = entryFor(length, 0, 16);
  const [first, count, select] = offsetGroup(length);
  const oi = entryFor(offset, first, count);
  if (li < 0 || oi < 0) return Infinity;
  return 1 + li + 1 + LENGTH_BITS[li] + select + TABLE_BITS[oi];
}

function writeSequence(out, length, offset) {
  const li = entryFor(length, 0, 16);
  const [first, , select] = offsetGroup(length);
  const oi = entryFor(offset, first, first === 48 ? 4 : 16);
  out.bit(0);
  for (let k = 0; k < li; k++) out.bit(0);
  out.bit(1);
  out.bits(length - BASES[li], LENGTH_BITS[li]);
  out.bits(oi - first, select);
  out.bits(offset - BASES[oi], TABLE_BITS[oi]);
}

/** The longest usable match at `q` of `r` (the data reversed), as {length, offset}. */
function findMatch(r, q, chains) {
  let best = { length: 0, offset: 0, saving: 0 };
  const consider = (p) => {
    const offset = q - p;
    let length = 0;
    while (q + length < r.length && length < MAX_LENGTH && r[p + length] === r[q + length]) length++;
    const cost = sequenceCost(length, offset);
    const saving = 9 * length - cost;
    if (saving > best.saving) best = { length, offset, saving };
  };
  if (q + 1 < r.length) for (const p of chains.get(r[q] * 256 + r[q + 1]) ?? []) consider(p);
  for (let p = Math.max(0, q - 15); p < q; p++) if (r[p] === r[q]) consider(p);
  return best;
}

/** The packed stream of `data` (read order) for data that ends at `endAddress` (one past its last byte). */
export function packStream(data, endAddress) {
  const r = [...data].reverse();
  const out = new BitStream();
  out.byte(endAddress >> 8);
  out.byte(endAddress);
  for (const bits of TABLE_BITS) out.bits(bits, 4);
  const chains = new Map();
  const remember = (p) => {
    if (p + 1 >= r.length) return;
    const key = r[p] * 256 + r[p + 1];
    const list = chains.get(key) ?? [];
    list.unshift(p);
    if (list.length > 48) list.pop();
    chains.set(key, list);
  };
  let q = 0;
  while (q < r.length) {
    const m = findMatch(r, q, chains);
    if (m.length > 0) {
      writeSequence(out, m.length, m.offset);
      for (let k = 0; k < m.length; k++) remember(q + k);
      q += m.length;
    } else {
      out.bit(1);
      out.byte(r[q]);
      remember(q);
      q++;
    }
  }
  out.bit(0);
  for (let k = 0; k < END_ENTRY; k++) out.bit(0);
  out.bit(1);
  return out.bytes;
}

/** A PRG file at `loadAddress` holding `data` packed to unpack up to `endAddress`. */
export function packPrg(data, endAddress, loadAddress) {
  const stored = packStream(data, endAddress).reverse();
  return [loadAddress & 0xFF, loadAddress >> 8, ...stored];
}
