// What a chosen file holds for the editor that loads it, judged before anything
// changes: a file an editor cannot read is refused with the reason, a file that
// fills only part of the work is read with a note saying what was read. Each
// rule gives {ok: false, reason} or {ok: true, bytes, note}; `reason` and `note`
// are {key, args} for the translation table, `note` null for a whole file.
import { _zkReadBinWithMeta } from './bin-meta.js';

export const CHARSET_SIZE = 2048;
export const MAP_CELLS = 1000;
export const SPRITE_FRAME = 64;
export const SPRITE_BYTES = 63;
const COLOUR_DUMP = 1024; // colour RAM $D800-$DBFF as a machine-code monitor saves it
const SCREEN_DUMP = 1024; // screen RAM with the sprite pointers, $0400-$07FF
const LOAD_ADDRESS = 2;

const MAP_KINDS = new Set(['me-map', 'cc-map']);
const CHARSET_KINDS = new Set(['ce-charset', 'cc-charset']);

const refuse = (key, args = {}) => ({ ok: false, reason: { key, args } });
const accept = (bytes, note = null) => ({ ok: true, bytes, note });
const toBytes = (src) => (src instanceof Uint8Array ? src : Uint8Array.from(src ?? []));

/** The note for a set filled from `n` bytes: the characters read, the rest cleared. */
const charsetNote = (n) => (n >= CHARSET_SIZE ? null
  : { key: 'gfxCharsetPartial', args: { n, last: Math.ceil(n / 8) - 1 } });

/**
 * A character set: a file of the editors' own format, or a raw set of at most
 * 2048 bytes, or 2048 bytes behind a two-byte load address. A shorter raw set
 * fills the first characters. `mapsToo` lets a "cc-map" file through (its
 * charset rides along as an extra), as the character canvas reads it.
 */
export function judgeCharsetFile(src, { mapsToo = false } = {}) {
  const bytes = toBytes(src);
  if (bytes.length === 0) return refuse('gfxFileEmpty');
  const { payload, manifest, extras } = _zkReadBinWithMeta(bytes);
  if (manifest) {
    if (MAP_KINDS.has(manifest.kind) && !(mapsToo && manifest.kind === 'cc-map' && extras.charset)) {
      return refuse('gfxNotACharset');
    }
    if (manifest.kind === 'cc-map') return accept(bytes, charsetNote(extras.charset.length));
    if (payload.length === 0) return refuse('gfxFileEmpty');
    return accept(bytes, charsetNote(payload.length));
  }
  // a raw set is whole characters of 8 bytes; two more are the load address a C64 save puts first
  if (bytes.length % 8 === LOAD_ADDRESS && bytes.length > 8 && bytes.length <= CHARSET_SIZE + LOAD_ADDRESS) {
    return accept(bytes.subarray(LOAD_ADDRESS), charsetNote(bytes.length - LOAD_ADDRESS));
  }
  if (bytes.length > CHARSET_SIZE) return refuse('gfxCharsetTooLong', { n: bytes.length, max: CHARSET_SIZE });
  return accept(bytes, charsetNote(bytes.length));
}

/**
 * A screen map: the map editor's own files, or raw screen codes (1000), optionally
 * followed by their 1000 colours. A set of characters is no map; fewer codes fill
 * the first cells, and codes without a whole colour part keep the colours.
 */
export function judgeMapFile(src) {
  const bytes = toBytes(src);
  if (bytes.length === 0) return refuse('gfxFileEmpty');
  const { payload, manifest } = _zkReadBinWithMeta(bytes);
  if (manifest) {
    if (CHARSET_KINDS.has(manifest.kind)) return refuse('gfxNotAMap');
    if (payload.length === 0) return refuse('gfxFileEmpty');
    return accept(bytes);
  }
  // the screen, the screen with its sprite pointers, or codes and colours, saved behind a load address
  const codes = [MAP_CELLS, SCREEN_DUMP, 2 * MAP_CELLS].includes(bytes.length - LOAD_ADDRESS) ? bytes.subarray(LOAD_ADDRESS) : bytes;
  const n = codes.length;
  if (n > 2 * MAP_CELLS) return refuse('meMapTooLong', { n, max: 2 * MAP_CELLS });
  if (n < MAP_CELLS) return accept(codes, { key: 'meMapPartial', args: { n } });
  if (n > MAP_CELLS && n < 2 * MAP_CELLS) return accept(codes, { key: 'meMapNoColours', args: { n: MAP_CELLS, rest: n - MAP_CELLS } });
  return accept(codes);
}

/**
 * A colour map: 1000 colours, or colour RAM as saved from the machine (1024),
 * either one behind a two-byte load address.
 */
export function judgeColourMapFile(src) {
  const bytes = toBytes(src);
  const n = bytes.length;
  if (n === 0) return refuse('gfxFileEmpty');
  if (n === MAP_CELLS || n === COLOUR_DUMP) return accept(bytes);
  if (n === MAP_CELLS + 2 || n === COLOUR_DUMP + 2) return accept(bytes.subarray(2));
  return refuse('meColourMapSize', { n, size: MAP_CELLS, dump: COLOUR_DUMP });
}

/**
 * Raw sprite data, 64 bytes a frame (a lone frame may lack its unused 64th byte).
 * A shorter file fills one frame; bytes after the last whole frame are not read.
 */
export function judgeSpriteFile(src) {
  const bytes = toBytes(src);
  const n = bytes.length;
  if (n === 0) return refuse('gfxFileEmpty');
  if (n < SPRITE_BYTES) return accept(bytes, { key: 'seFramePartial', args: { n, size: SPRITE_BYTES } });
  const rest = n % SPRITE_FRAME;
  if (rest === 0 || n < SPRITE_FRAME) return accept(bytes);
  return accept(bytes, { key: 'seFramesRest', args: { frames: Math.floor(n / SPRITE_FRAME), rest } });
}

/** The file sizes the bitmap editor reads in a layout of their own (a load address counted). */
export const BITMAP_LAYOUTS = [8000, 8002, 9000, 9002, 9009, 10000, 10001, 10003, 32000, 64000];

/**
 * Bytes for the bitmap editor: one of its layouts, or one colour a pixel for at
 * most the pixels of the current mode (`pixels`); fewer fill the first pixels.
 */
export function judgeBitmapBytes(src, pixels) {
  const bytes = toBytes(src);
  const n = bytes.length;
  if (n === 0) return refuse('gfxFileEmpty');
  if (BITMAP_LAYOUTS.includes(n) || n === pixels) return accept(bytes);
  if (n > pixels) return refuse('hgBitmapSize', { n, max: pixels });
  return accept(bytes, { key: 'hgPixelsPartial', args: { n, max: pixels } });
}

const INST_SIZE = 9;
const PATTERN_SIZE = 192;

/**
 * A "sound.bin": two counts, then 9 bytes an instrument and 192 a pattern. A
 * file longer than its counts tell is some other file; a shorter one is read,
 * the missing bytes as 0.
 */
export function judgeSongFile(src) {
  const bytes = toBytes(src);
  const n = bytes.length;
  if (n === 0) return refuse('gfxFileEmpty');
  if (n < 2) return refuse('sidSongTooShort', { n });
  const insts = bytes[0];
  const pats = bytes[1];
  if (insts === 0 || pats === 0) return refuse('sidSongNoCounts', { insts, pats });
  const size = 2 + insts * INST_SIZE + pats * PATTERN_SIZE;
  if (n > size) return refuse('sidSongTooLong', { n, insts, pats, size });
  if (n < size) return accept(bytes, { key: 'sidSongPartial', args: { n, size } });
  return accept(bytes);
}
