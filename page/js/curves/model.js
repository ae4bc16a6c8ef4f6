// The curve generator's model: one state record, the curve library, sampling
// into an 8-bit (0-255) or 16-bit (0-320, the sprite X range) table, the table's
// ".byte" text with optional sprite reader routines, and the raw table file.
// Pure: nothing here touches the page.

/** The generator's state; the dialog edits it, everything below reads it. */
export const _CG_STATE = {};

const DEFAULTS = {
  curve: 'sine', start: 0, end: 255, count: 256, cycles: 1, phase: 270,
  combine: false, curve2: 'cosine', curve2Cycles: 1, curve2Phase: 270, mix: 50, combineMode: 'mix',
  label: 'sinusTable', base: 'hex', perLine: 16, bits: 8, emitReader: false, spriteNum: 0, tempo: 50,
  animPlaying: true, animIndex: 0, animLastTime: 0, animRaf: 0,
  samples: null, samples1: null, samples2: null,
};

/** Puts every field back to its default (start-up and tests). */
export function _cgResetState() {
  for (const key of Object.keys(_CG_STATE)) delete _CG_STATE[key];
  Object.assign(_CG_STATE, DEFAULTS);
}
_cgResetState();

/** The most values a table holds, sampled or loaded. */
export const CG_MAX_COUNT = 4096;

function bounceOut(t) {
  const n = 7.5625;
  const d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) return n * (t - 1.5 / d) ** 2 + 0.75;
  if (t < 2.5 / d) return n * (t - 2.25 / d) ** 2 + 0.9375;
  return n * (t - 2.625 / d) ** 2 + 0.984375;
}
const easeInBounce = (t) => 1 - bounceOut(1 - t);

/** The curves over t in [0, 1), each giving a value in [0, 1]; `ph` is the phase in radians. */
export const _CG_CURVES = {
  sine: (t, ph) => 0.5 - 0.5 * Math.cos(2 * Math.PI * t + ph),
  cosine: (t, ph) => 0.5 + 0.5 * Math.cos(2 * Math.PI * t + ph),
  linear: (t) => t,
  easeInQuad: (t) => t * t,
  easeOutQuad: (t) => 1 - (1 - t) * (1 - t),
  easeInOutQuad: (t) => (t < 0.5 ? 2 * t * t : 1 - (-2 * t + 2) ** 2 / 2),
  easeInCubic: (t) => t * t * t,
  easeOutCubic: (t) => 1 - (1 - t) ** 3,
  easeInOutCubic: (t) => (t < 0.5 ? 4 * t * t * t : 1 - (-2 * t + 2) ** 3 / 2),
  easeInCirc: (t) => 1 - Math.sqrt(1 - t * t),
  easeOutCirc: (t) => Math.sqrt(1 - (t - 1) ** 2),
  triangle: (t) => 1 - Math.abs(2 * t - 1),
  sawtooth: (t) => t,
  square: (t) => (t < 0.5 ? 0 : 1),
  easeInBounce,
  easeOutBounce: bounceOut,
  easeInOutBounce: (t) => (t < 0.5 ? 0.5 * easeInBounce(2 * t) : 0.5 + 0.5 * bounceOut(2 * t - 1)),
};

export const _CG_CURVE_LABELS = {
  sine: 'Sine', cosine: 'Cosine', linear: 'Linear',
  easeInQuad: 'Ease In (Quad)', easeOutQuad: 'Ease Out (Quad)', easeInOutQuad: 'Ease InOut (Quad)',
  easeInCubic: 'Ease In (Cubic)', easeOutCubic: 'Ease Out (Cubic)', easeInOutCubic: 'Ease InOut (Cubic)',
  easeInCirc: 'Ease In (Circ)', easeOutCirc: 'Ease Out (Circ)',
  triangle: 'Triangle', sawtooth: 'Sawtooth', square: 'Square',
  easeInBounce: 'Ease In Bounce', easeOutBounce: 'Ease Out Bounce', easeInOutBounce: 'Ease InOut Bounce',
};

/** Curves that repeat `cycles` times over the table. */
export const _CG_CYCLIC = new Set(['sine', 'cosine', 'triangle', 'sawtooth', 'square']);
/** Curves that take a phase. */
export const _CG_PHASED = new Set(['sine', 'cosine']);
/** The curves offered as the second curve. */
export const _CG_CURVE2_NAMES = ['sine', 'cosine', 'linear', 'triangle', 'sawtooth', 'easeOutQuad', 'easeInOutCubic'];
export const _CG_COMBINE_MODES = ['mix', 'add', 'mul', 'min', 'max', 'sub'];

const labelOf = (name) => _CG_CURVE_LABELS[name] ?? _CG_CURVE_LABELS.sine;

/**
 * The value of curve `name` at t; an unknown name is the sine. A cyclic curve
 * runs `cycles` times: it is taken at the fractional part of t·cycles, kept in
 * [0, 1) also when the product is negative.
 */
export function _cgSampleCurve(name, t, phaseRad, cycles) {
  const key = Object.hasOwn(_CG_CURVES, name) ? name : 'sine';
  let x = t;
  if (_CG_CYCLIC.has(key)) {
    const p = t * cycles;
    x = p - Math.floor(p);
    if (!(x >= 0 && x < 1)) x = 0; // a tiny negative product rounds up to 1 (or the product is not a number)
  }
  return _CG_CURVES[key](x, phaseRad);
}

const clamp01 = (v) => Math.min(1, Math.max(0, v));

/** Combines curve 1's value a with curve 2's value b; `amount` (0-1) weighs b. */
export function _cgCombine(a, b, mode, amount) {
  const w = clamp01(Number(amount) || 0);
  switch (mode) {
    case 'add': return clamp01(a + b * w);
    case 'mul': return clamp01(a * (b * w + 1 - w));
    case 'min': return Math.min(a, b * w + a * (1 - w));
    case 'max': return Math.max(a, b * w);
    case 'sub': return clamp01(a - b * w);
    default: return a * (1 - w) + b * w;
  }
}

/** The largest table value: 320 (sprite X) in 16-bit mode, else 255. */
export function _cgRefMax() {
  return Number(_CG_STATE.bits) === 16 ? 320 : 255;
}

// an integer from a field's value, `fallback` when it is no number
const whole = (v, fallback) => {
  const n = Math.trunc(Number(v));
  return Number.isFinite(n) ? n : fallback;
};
const clampInt = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const finiteOr = (v, fallback) => (Number.isFinite(Number(v)) ? Number(v) : fallback);

/** The number of values a count gives: whole, 2-4096. */
export const _cgClampCount = (count) => clampInt(whole(count, 256), 2, CG_MAX_COUNT);

/** Samples the curve(s) into the table; also keeps each curve alone, scaled alike, for the graph. */
export function _cgGenerateSamples() {
  const s = _CG_STATE;
  const n = _cgClampCount(s.count);
  const refMax = _cgRefMax();
  const lo = clampInt(whole(s.start, 0), 0, refMax);
  const hi = clampInt(whole(s.end, refMax), 0, refMax);
  const ph1 = (finiteOr(s.phase, 0) / 360) * 2 * Math.PI;
  const ph2 = (finiteOr(s.curve2Phase, 0) / 360) * 2 * Math.PI;
  const cycles1 = finiteOr(s.cycles, 1);
  const cycles2 = finiteOr(s.curve2Cycles, 1);
  const amount = finiteOr(s.mix, 0) / 100;
  const scale = (r) => clampInt(Math.round(lo + (hi - lo) * clamp01(r)), 0, refMax);
  const samples = new Uint16Array(n);
  const samples1 = new Uint16Array(n);
  const samples2 = s.combine ? new Uint16Array(n) : null;
  for (let i = 0; i < n; i++) {
    const t = i / n;
    const a = _cgSampleCurve(s.curve, t, ph1, cycles1);
    samples1[i] = scale(a);
    if (samples2) {
      const b = _cgSampleCurve(s.curve2, t, ph2, cycles2);
      samples2[i] = scale(b);
      samples[i] = scale(_cgCombine(a, b, s.combineMode, amount));
    } else {
      samples[i] = samples1[i];
    }
  }
  s.samples = samples;
  s.samples1 = samples1;
  s.samples2 = samples2;
  return samples;
}

/** The label the texts use: the typed one, trimmed, or "table". */
export function _cgLabel() {
  const text = String(_CG_STATE.label ?? '').trim();
  return text === '' ? 'table' : text;
}

/**
 * Whether `name` can stand as a label in the generated text: a letter or "_",
 * then letters, digits and "_"; the texts add "_lo", "_set_y" and the like to it.
 */
export const _cgLabelIsValid = (name) => /^[A-Za-z_][A-Za-z0-9_]*$/.test(name);

/** Curve 1's label, with curve 2's after " + " while combining. */
export function _cgDescription() {
  const s = _CG_STATE;
  return s.combine ? `${labelOf(s.curve)} + ${labelOf(s.curve2)}` : labelOf(s.curve);
}

/** The sprite the reader routines write: 0-7. */
export const _cgSpriteNum = () => clampInt(whole(_CG_STATE.spriteNum, 0), 0, 7);

const hex2 = (v) => `$${(v & 0xff).toString(16).toUpperCase().padStart(2, '0')}`;
const hex4 = (v) => `$${(v & 0xffff).toString(16).toUpperCase().padStart(4, '0')}`;
const bin8 = (v) => `%${(v & 0xff).toString(2).padStart(8, '0')}`;
const DASHES = '; -----------------------------------------------';

function byteLines(values, per, dec) {
  const lines = [];
  for (let i = 0; i < values.length; i += per) {
    const cells = Array.from(values.subarray(i, i + per), (v) => (dec ? String(v) : hex2(v)));
    lines.push(`    .byte ${cells.join(', ')}`);
  }
  return lines;
}

/**
 * The table as assembly text: a comment header, the ".byte" lines (two parallel
 * tables, low bytes and 9th bits, in 16-bit mode) and, when asked for, the
 * routine that writes a sprite register from it. "" without a table.
 * @param {{reader?: boolean, spriteNum?: number}} [force] overrides of the reader choice
 */
export function _cgFormatBytes(force = {}) {
  const s = _CG_STATE;
  const table = s.samples;
  if (!table || !table.length) return '';
  const values = table instanceof Uint16Array ? table : Uint16Array.from(table);
  const n = values.length;
  const label = _cgLabel();
  const per = Math.max(1, whole(s.perLine, 16));
  const dec = s.base === 'dec';
  const sprite = force.spriteNum ?? _cgSpriteNum();
  const reader = force.reader ?? !!s.emitReader;
  let min = values[0];
  let max = values[0];
  for (const v of values) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  const combineLine = s.combine ? [`; Combine: ${s.combineMode} - Amount ${s.mix}%`] : [];
  const lines = [];
  if (Number(s.bits) === 16) {
    const xReg = hex4(0xd000 + 2 * sprite);
    lines.push(
      DASHES,
      `; Curve Editor - ${_cgDescription()}  (16-bit, sprite ${sprite})`,
      `; Range: ${min}..${max}   Count: ${n} entries (${2 * n} bytes)`,
      '; Two parallel tables, index BOTH with the same X:',
      `;   ${label}_lo[X] = low 8 bits  -> ${xReg}`,
      `;   ${label}_hi[X] = 9th bit (0/1) -> $D010 bit ${sprite}`,
      ...combineLine,
      DASHES,
      `${label}_lo:`,
      ...byteLines(values.map((v) => v & 0xff), per, dec),
      `${label}_hi:`,
      ...byteLines(values.map((v) => v >> 8), per, dec),
    );
    if (reader) {
      const mask = 1 << sprite;
      lines.push(
        `; --- Set sprite ${sprite} X from the 16-bit table (index in X) ---`,
        `; Usage:  LDX #index  /  JSR ${label}_set_x`,
        `${label}_set_x:`,
        `    lda ${label}_lo,x`,
        `    sta ${xReg}           ; sprite ${sprite} X low byte`,
        `    lda ${label}_hi,x`,
        `    beq ${label}_clr_msb`,
        '    lda $D010',
        `    ora #${bin8(mask)}   ; set sprite ${sprite} MSB`,
        '    sta $D010',
        '    rts',
        `${label}_clr_msb:`,
        '    lda $D010',
        `    and #${bin8(~mask)}   ; clear sprite ${sprite} MSB`,
        '    sta $D010',
        '    rts',
      );
    }
    return lines.join('\n');
  }
  lines.push(
    DASHES,
    `; Curve Editor - ${_cgDescription()}`,
    `; Range: ${min}..${max}   Count: ${n} bytes`,
    `; X (index): 0..${n - 1}  ->  Y (value): ${label}[X]`,
    `; Usage:  LDX #index  /  LDA ${label},X  -> value in A`,
    ...combineLine,
    DASHES,
    `${label}:`,
    ...byteLines(values, per, dec),
  );
  if (reader) {
    lines.push(
      '',
      `; --- Set sprite ${sprite} Y from the table (index in X) ---`,
      `; Usage:  LDX #index  /  JSR ${label}_set_y`,
      `${label}_set_y:`,
      `    lda ${label},x`,
      `    sta ${hex4(0xd001 + 2 * sprite)}           ; sprite ${sprite} Y`,
      '    rts',
    );
  }
  return lines.join('\n');
}

/** The raw table file: one byte per value, or in 16-bit mode the low bytes, then the high bytes. */
export function _cgSamplesToBin() {
  const table = _CG_STATE.samples;
  if (!table || !table.length) return new Uint8Array(0);
  const n = table.length;
  if (Number(_CG_STATE.bits) !== 16) return Uint8Array.from(table, (v) => v & 0xff);
  const out = new Uint8Array(2 * n);
  for (let i = 0; i < n; i++) {
    out[i] = table[i] & 0xff;
    out[n + i] = (table[i] >> 8) & 0xff;
  }
  return out;
}

/**
 * Reads a raw table file in the current bit depth and makes it the table.
 * Refused, with the table unchanged: fewer than two values (`cgEmptyBin`), more
 * than a table holds (`cgBinTooLong`), and in 16-bit mode a value above 320
 * (`cgBinOutOfRange`, naming the first such index).
 * @returns {{ok: true, n: number} | {ok: false, key: string, values?: object}}
 */
export function _cgLoadBinBytes(raw) {
  const bytes = raw instanceof Uint8Array ? raw : Uint8Array.from(raw ?? [], (b) => b & 0xff);
  const wide = Number(_CG_STATE.bits) === 16;
  const n = wide ? bytes.length >> 1 : bytes.length;
  if (n < 2) return { ok: false, key: 'cgEmptyBin' };
  if (n > CG_MAX_COUNT) return { ok: false, key: 'cgBinTooLong', values: { n, max: CG_MAX_COUNT } };
  const values = new Uint16Array(n);
  for (let i = 0; i < n; i++) {
    const v = wide ? bytes[i] | (bytes[n + i] << 8) : bytes[i];
    if (v > 320) return { ok: false, key: 'cgBinOutOfRange', values: { index: i, value: v } };
    values[i] = v;
  }
  _CG_STATE.samples = values;
  _CG_STATE.samples1 = values;
  _CG_STATE.samples2 = null;
  _CG_STATE.count = n;
  return { ok: true, n };
}
