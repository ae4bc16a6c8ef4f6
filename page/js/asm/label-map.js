// The names an assembly defines: the label map with its lookups in any case,
// and the anonymous labels ("-" and "+") of a layout.

/** Whether a map (a label map, or none) holds the name as written. */
export const hasLabel = (map, k) => map && typeof map.has === 'function' && map.has(k);

/** Exact name, then lower case, then upper case. */
export function nameVariantLookup(map, name) {
  if (!map || typeof name !== 'string') return undefined;
  if (hasLabel(map, name)) return map.get(name);
  const lower = name.toLowerCase();
  if (hasLabel(map, lower)) return map.get(lower);
  const upper = name.toUpperCase();
  if (hasLabel(map, upper)) return map.get(upper);
  return undefined;
}

const addVariants = (idx, name, v) => {
  if (typeof name !== 'string') return;
  idx.set(name, v);
  idx.set(name.toLowerCase(), v);
  idx.set(name.toUpperCase(), v);
};

/** Every label reachable as written, in lower and in upper case; a later label wins. Cached on a LabelMap. */
function labelVariantIndex(labels) {
  if (!labels) return null;
  if (labels._variantIndex && !labels._variantDirty) return labels._variantIndex;
  const idx = new Map();
  for (const [name, v] of labels) addVariants(idx, name, v);
  if (labels instanceof LabelMap) {
    labels._variantIndex = idx;
    labels._variantDirty = false;
  }
  return idx;
}

export const NOT_FOUND = Symbol('not found');
const isAscii = (s) => {
  for (let i = 0; i < s.length; i++) if (s.charCodeAt(i) > 127) return false;
  return true;
};
// ASCII without capital letters: a name that is its own lower case
const isPlainName = (s) => {
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c > 127 || (c >= 65 && c <= 90)) return false;
  }
  return true;
};
export const isVariantOf = (name, q) => name === q || name.toLowerCase() === q || name.toUpperCase() === q;

/**
 * The value of the latest label that `q` names as written, in lower or in
 * upper case (the lookup of labelVariantIndex), or NOT_FOUND. A LabelMap of
 * ASCII names answers from its names grouped by lower case, which grows by
 * one entry per new label and needs no rebuild when a value changes.
 */
export function labelVariantLookup(labels, q) {
  if (labels instanceof LabelMap && labels.hasOnlyPlainNames()) {
    // every name is ASCII without capitals: the one that q can spell is q in lower case
    const name = q.toLowerCase();
    return labels.has(name) && (name === q || name.toUpperCase() === q) ? labels.get(name) : NOT_FOUND;
  }
  const groups = labels instanceof LabelMap ? labels.caseGroups() : null;
  if (groups) {
    const g = groups.get(q.toLowerCase());
    if (g === undefined) return NOT_FOUND;
    if (typeof g === 'string') return isVariantOf(g, q) ? labels.get(g) : NOT_FOUND;
    for (let k = g.length - 1; k >= 0; k--) if (isVariantOf(g[k], q)) return labels.get(g[k]);
    return NOT_FOUND;
  }
  const idx = labelVariantIndex(labels);
  return idx && idx.has(q) ? idx.get(q) : NOT_FOUND;
}

/** Name to value map of an assembly; remembers how its names are found in any case until changed. */
export class LabelMap extends Map {
  constructor(entries) {
    super();
    // every field from the start: all label maps share one shape, whichever of them a lookup filled
    this._variantIndex = null;
    this._variantDirty = true;
    this._groups = null;
    this._nonAscii = false;
    this._plainNames = true;
    // the addresses of the anonymous labels, set by the label pass
    this._anonAddrs = null;
    // the label pass's record of who defined each name, and the names defined again with another value
    this._definitions = null;
    this._duplicates = null;
    // the CONST values of the program the map was made for, read by the field readers after the labels
    this.consts = null;
    if (entries) for (const [k, v] of entries) this.set(k, v);
  }

  set(k, v) {
    // one lookup: the size tells whether the name is new
    const before = this.size;
    super.set(k, v);
    const added = this.size !== before;
    // a new name is the latest, so its variants win: the index grows in place
    if (this._variantIndex && !this._variantDirty && added) addVariants(this._variantIndex, k, v);
    else this._variantDirty = true;
    if (added && this._groups) this.group(k);
    if (added && this._plainNames !== false && typeof k === 'string' && !isPlainName(k)) this._plainNames = false;
    return this;
  }

  /** Whether every name set so far is ASCII without capital letters (the usual program). */
  hasOnlyPlainNames() {
    return this._plainNames !== false;
  }

  delete(k) {
    this._variantDirty = true;
    this._groups = null;
    return super.delete(k);
  }

  clear() {
    this._variantDirty = true;
    this._groups = null;
    super.clear();
  }

  /** Lower-case name -> the names of that spelling in the order they came; null when a name is not ASCII. */
  caseGroups() {
    if (!this._groups && !this._nonAscii) {
      this._groups = new Map();
      for (const k of this.keys()) if (!this.group(k)) break;
    }
    return this._groups ?? null;
  }

  group(k) {
    if (typeof k !== 'string') return true;
    // the case of other alphabets does not keep to one spelling per group: those maps use the full index
    if (!isAscii(k)) {
      this._nonAscii = true;
      this._groups = null;
      return false;
    }
    const key = k.toLowerCase();
    const g = this._groups.get(key);
    if (g === undefined) this._groups.set(key, k);
    else if (typeof g === 'string') this._groups.set(key, [g, k]);
    else g.push(k);
    return true;
  }
}

// One label map held for as long as the page runs: the engine drops compiled code that reads
// a shape of object no live object has, and every map of one assembly is let go after it.
const KEPT_SHAPE = new LabelMap();
export const _keptLabelMapShape = () => KEPT_SHAPE;

// ---------------------------------------------------------------- anonymous labels

export function _collectAnonLabels(layout) {
  const out = [];
  for (const line of layout?.lines || []) {
    if (line.block?.isAnonymousLabel && !line.conditionallySkipped) out.push(line.address);
  }
  return out.sort((a, b) => a - b);
}

export function _resolveAnonymousLabel(op, address, list) {
  if (!Array.isArray(list) || list.length === 0) return null;
  // first index whose address is above `address` (upper bound)
  let lo = 0;
  let hi = list.length;
  const target = op === '-' ? address - 1 : address;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid] <= target) lo = mid + 1;
    else hi = mid;
  }
  if (op === '-') return lo > 0 ? list[lo - 1] : null;
  if (op === '+') return lo < list.length ? list[lo] : null;
  return null;
}
