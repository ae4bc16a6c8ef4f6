// An independent model of the curve generator, written from the published
// formulas only (it imports nothing of the page): the tests hold the page's
// sampler against it value for value.

function bounce(t) {
  const n = 7.5625;
  const d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) return n * (t - 1.5 / d) * (t - 1.5 / d) + 0.75;
  if (t < 2.5 / d) return n * (t - 2.25 / d) * (t - 2.25 / d) + 0.9375;
  return n * (t - 2.625 / d) * (t - 2.625 / d) + 0.984375;
}

const curves = {
  sine: (t, ph) => 0.5 - 0.5 * Math.cos(2 * Math.PI * t + ph),
  cosine: (t, ph) => 0.5 + 0.5 * Math.cos(2 * Math.PI * t + ph),
  linear: (t) => t,
  easeInQuad: (t) => Math.pow(t, 2),
  easeOutQuad: (t) => 1 - Math.pow(1 - t, 2),
  easeInOutQuad: (t) => (t < 0.5 ? 2 * Math.pow(t, 2) : 1 - Math.pow(-2 * t + 2, 2) / 2),
  easeInCubic: (t) => Math.pow(t, 3),
  easeOutCubic: (t) => 1 - Math.pow(1 - t, 3),
  easeInOutCubic: (t) => (t < 0.5 ? 4 * Math.pow(t, 3) : 1 - Math.pow(-2 * t + 2, 3) / 2),
  easeInCirc: (t) => 1 - Math.sqrt(1 - Math.pow(t, 2)),
  easeOutCirc: (t) => Math.sqrt(1 - Math.pow(t - 1, 2)),
  triangle: (t) => 1 - Math.abs(2 * t - 1),
  sawtooth: (t) => t,
  square: (t) => (t < 0.5 ? 0 : 1),
  easeInBounce: (t) => 1 - bounce(1 - t),
  easeOutBounce: (t) => bounce(t),
  easeInOutBounce: (t) => (t < 0.5 ? 0.5 * (1 - bounce(1 - 2 * t)) : 0.5 + 0.5 * bounce(2 * t - 1)),
};
export const CURVE_NAMES = Object.keys(curves);
const cyclic = ['sine', 'cosine', 'triangle', 'sawtooth', 'square'];

// x % 1 is exact; only a negative remainder needs the step up by one
const frac = (x) => {
  const r = x % 1;
  if (r >= 0) return r;
  const f = r + 1;
  return f < 1 ? f : 0;
};

export function curveAt(name, t, ph, cycles) {
  const key = name in curves ? name : 'sine';
  return curves[key](cyclic.includes(key) ? frac(t * cycles) : t, ph);
}

const c01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);

export function combine(a, b, mode, amount) {
  const w = c01(amount);
  if (mode === 'add') return c01(a + b * w);
  if (mode === 'mul') return c01(a * (b * w + 1 - w));
  if (mode === 'min') return Math.min(a, b * w + a * (1 - w));
  if (mode === 'max') return Math.max(a, b * w);
  if (mode === 'sub') return c01(a - b * w);
  return a * (1 - w) + b * w;
}

const clip = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);

/** The table for a settings record shaped like the generator's state. */
export function referenceTable(s) {
  const n = clip(Math.trunc(s.count), 2, 4096);
  const top = s.bits === 16 ? 320 : 255;
  const lo = clip(Math.trunc(s.start), 0, top);
  const hi = clip(Math.trunc(s.end), 0, top);
  const ph1 = (s.phase / 360) * 2 * Math.PI;
  const ph2 = (s.curve2Phase / 360) * 2 * Math.PI;
  const out = [];
  for (let i = 0; i < n; i++) {
    const t = i / n;
    let r = curveAt(s.curve, t, ph1, s.cycles);
    if (s.combine) r = combine(r, curveAt(s.curve2, t, ph2, s.curve2Cycles), s.combineMode, s.mix / 100);
    out.push(clip(Math.floor(lo + (hi - lo) * c01(r) + 0.5), 0, top));
  }
  return out;
}
