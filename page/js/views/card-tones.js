// The colour tone of each palette category on the block cards. It keeps one
// cache: the tone found for each category key, filled on its first lookup
// and never started anew (the table of tones is fixed, and a program has a
// handful of categories; at most 256 keys are held).

const TONES = [
  [['adatmozgas'], 'data'],
  [['aritmetika', 'logika', 'shiftesrotate'], 'math'],
  [['ugras'], 'jump'],
  [['rendszer'], 'system'],
  [['regiszter'], 'register'],
  [['stack'], 'stack'],
  [['makro'], 'macro'],
  [['illegalis'], 'illegal'],
  [['szerkezet'], 'structure'],
];

const toneOf = new Map();

/** The colour tone of a palette category key. */
export function getCategoryTone(category) {
  const key = String(category ?? '').toLowerCase();
  let tone = toneOf.get(key);
  if (tone === undefined) {
    tone = TONES.find(([words]) => words.some((w) => key.includes(w)))?.[1] ?? 'default';
    // a program has a handful of categories: each is looked up once
    if (toneOf.size < 256) toneOf.set(key, tone);
  }
  return tone;
}
