// The two 16-colour tables of the graphics editors, indexed by C64 colour number.
// The named table labels the toolkit swatches and the colour selects; the editors
// draw with the second one, a darker rendering of the VIC-II's colours.

import { bindText, boundText } from '../shell/bound-texts.js';

/** Name (in English; the editors show the translation table's) and swatch colour of each C64 colour. */
export const _C64_COLORS = Object.freeze([
  ['Black', '#000000'], ['White', '#FFFFFF'], ['Red', '#9F4E44'], ['Cyan', '#6ABFC6'],
  ['Purple', '#A057A3'], ['Green', '#5CAB5E'], ['Blue', '#50459B'], ['Yellow', '#C9D487'],
  ['Orange', '#A1683C'], ['Brown', '#6D5412'], ['Light Red', '#CB7E75'], ['Dark Grey', '#626262'],
  ['Med. Grey', '#898989'], ['Light Green', '#9AE29B'], ['Light Blue', '#887ECB'], ['Light Grey', '#ADADAD'],
].map(([name, hex]) => Object.freeze({ name, hex })));

/** The colours every editor draws with. */
export const _CE_COLORS = Object.freeze([
  '#000000', '#ffffff', '#68372b', '#70a4b2', '#6f3d86', '#588d43', '#352879', '#b8c76f',
  '#6f4f25', '#433900', '#9a6759', '#444444', '#6c6c6c', '#9ad284', '#6c5eb5', '#959595',
]);

/** The translation key of colour `index`'s name. */
export const colourNameKey = (index) => `c64Colour${index}`;

/** Label of a colour in the editors' selects: "6 · Blue", the name in the interface language. */
export const colorOptionLabel = (index) => boundText('gfxColourOption', { n: index, colour: { key: colourNameKey(index) } });

/** `_CE_COLORS` as RGB triples, for pixel buffers. */
export const CE_RGB = Object.freeze(_CE_COLORS.map((hex) => Object.freeze([1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)))));

const LITTLE_ENDIAN = new Uint8Array(Uint32Array.of(1).buffer)[0] === 1;

/** `_CE_COLORS` as 32-bit words holding R, G, B, 255 in memory order, for writing whole pixels. */
export const CE_PIXEL32 = Uint32Array.from(CE_RGB, ([r, g, b]) => (LITTLE_ENDIAN ? (255 << 24) | (b << 16) | (g << 8) | r : (r << 24) | (g << 16) | (b << 8) | 255));

/** The 32-bit pixel words of RGBA bytes `bytes` (a view on the same memory). */
export const pixelWords = (bytes) => new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2);

/** Fills a <select> with the 16 colours and selects `value`. */
export function fillColorSelect(select, value) {
  if (!select) return;
  const doc = select.ownerDocument;
  select.replaceChildren(..._C64_COLORS.map((_, i) => {
    const option = doc.createElement('option');
    option.value = String(i);
    bindText(option, ['text'], 'gfxColourOption', { n: i, colour: { key: colourNameKey(i) } });
    return option;
  }));
  select.value = String(value);
}

/** Squared RGB distance of (r, g, b) to editor colour `c`. */
export function colourDistance(r, g, b, c) {
  const p = CE_RGB[c];
  return (r - p[0]) ** 2 + (g - p[1]) ** 2 + (b - p[2]) ** 2;
}

const ALL_COLOURS = Object.freeze(Array.from({ length: 16 }, (_, i) => i));

/** Position in `candidates` (editor colour numbers, all 16 by default) of the nearest colour; the first minimum wins. */
export function nearestColourIndex(r, g, b, candidates = ALL_COLOURS) {
  let best = 0;
  let bestD = Infinity;
  for (let i = 0; i < candidates.length; i++) {
    const d = colourDistance(r, g, b, candidates[i]);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}
