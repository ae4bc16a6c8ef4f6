// Cartridge test helpers: a small reader of CRT images (the header fields and
// the CHIP packets as the format lays them out, big-endian numbers), and
// seeded bytes to fill program bodies with.
const text = (bytes, from, length) => String.fromCharCode(...bytes.subarray(from, from + length));
const u16 = (b, at) => (b[at] << 8) | b[at + 1];
const u32 = (b, at) => ((b[at] << 24) >>> 0) + (b[at + 1] << 16) + (b[at + 2] << 8) + b[at + 3];

export function readCrt(image) {
  const b = image instanceof Uint8Array ? image : Uint8Array.from(image);
  const header = {
    signature: text(b, 0, 16),
    headerLength: u32(b, 0x10),
    version: u16(b, 0x14),
    hardwareType: u16(b, 0x16),
    exrom: b[0x18],
    game: b[0x19],
    subtype: b[0x1A],
    reserved: [...b.subarray(0x1B, 0x20)],
    name: new TextDecoder().decode(b.subarray(0x20, 0x40)),
  };
  const chips = [];
  for (let at = header.headerLength; at + 16 <= b.length;) {
    const length = u32(b, at + 4);
    chips.push({
      tag: text(b, at, 4),
      length,
      chipType: u16(b, at + 8),
      bank: u16(b, at + 10),
      loadAddress: u16(b, at + 12),
      size: u16(b, at + 14),
      data: b.subarray(at + 16, at + 16 + u16(b, at + 14)),
    });
    if (length < 16) break;
    at += length;
  }
  return { header, chips };
}

/** `n` pseudo-random bytes, the same for the same seed. */
export function seededBytes(n, seed) {
  const out = new Uint8Array(n);
  let x = seed;
  for (let i = 0; i < n; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    out[i] = (x >>> 16) & 0xFF;
  }
  return out;
}
