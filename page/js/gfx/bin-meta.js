// The graphics editors' binary file: the payload, extra sections, a compact JSON
// manifest, its length as u32 LE and the magic "ZK-BIN1!". A C64 program loads
// the payload as it stands; the compiler's `map load` finds its settings by the
// manifest's text, so settings stay JSON booleans and numbers.

export const _ZK_BIN_META_MAGIC = 'ZK-BIN1!';
const MAGIC = Uint8Array.from(_ZK_BIN_META_MAGIC, (c) => c.charCodeAt(0));
const TRAILER = MAGIC.length + 4;

const isBytes = (v) => v instanceof Uint8Array || (Array.isArray(v) && v.every((b) => Number.isInteger(b)));
const toBytes = (v) => (v instanceof Uint8Array ? v : Uint8Array.from(v ?? [], (b) => b & 0xff));

/**
 * Writes a file: the payload, then every non-empty extra in the object's key order.
 * @param {Uint8Array|number[]} baseBytes
 * @param {{kind?: string, settings?: object, extras?: Record<string, Uint8Array|number[]>}} [meta]
 * @returns {Uint8Array}
 */
export function _zkBuildBinWithMeta(baseBytes, meta = {}) {
  const payload = toBytes(baseBytes);
  const sections = [];
  const extras = [];
  let offset = 0;
  for (const [id, value] of Object.entries(meta.extras ?? {})) {
    if (!isBytes(value) || value.length === 0) continue;
    const bytes = toBytes(value);
    extras.push({ id, offset, length: bytes.length });
    sections.push(bytes);
    offset += bytes.length;
  }
  const manifest = {
    version: 1,
    kind: typeof meta.kind === 'string' ? meta.kind : '',
    baseLength: payload.length,
    settings: meta.settings && typeof meta.settings === 'object' ? meta.settings : {},
    extras,
  };
  const text = new TextEncoder().encode(JSON.stringify(manifest));
  const out = new Uint8Array(payload.length + offset + text.length + TRAILER);
  let at = 0;
  for (const part of [payload, ...sections, text]) {
    out.set(part, at);
    at += part.length;
  }
  new DataView(out.buffer).setUint32(at, text.length, true);
  out.set(MAGIC, at + 4);
  return out;
}

/**
 * Reads a file. Anything that is not a well-formed file of this kind comes back as a
 * plain payload of all its bytes, with no manifest and no extras.
 * @param {Uint8Array|ArrayBuffer|number[]} input
 * @returns {{payload: Uint8Array, manifest: object|null, extras: Record<string, Uint8Array>}}
 */
export function _zkReadBinWithMeta(input) {
  const bytes = input instanceof ArrayBuffer ? new Uint8Array(input) : toBytes(input);
  const plain = { payload: bytes, manifest: null, extras: {} };
  if (bytes.length < TRAILER) return plain;
  const end = bytes.length - MAGIC.length;
  for (let i = 0; i < MAGIC.length; i++) if (bytes[end + i] !== MAGIC[i]) return plain;
  const n = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(end - 4, true);
  const manifestAt = bytes.length - TRAILER - n;
  if (n === 0 || manifestAt < 0) return plain;
  let manifest;
  try {
    manifest = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes.subarray(manifestAt, manifestAt + n)));
  } catch {
    return plain;
  }
  if (!manifest || typeof manifest !== 'object' || Array.isArray(manifest)) return plain;
  // a length that is not a whole, non-negative number would make every check pass and lose the data
  const base = manifest.baseLength;
  if (!Number.isSafeInteger(base) || base < 0 || base > manifestAt) return plain;
  const extras = {};
  for (const entry of Array.isArray(manifest.extras) ? manifest.extras : []) {
    if (!entry || typeof entry.id !== 'string') continue;
    const { offset, length } = entry;
    if (!Number.isSafeInteger(offset) || !Number.isSafeInteger(length) || length <= 0) continue;
    const start = base + offset;
    const stop = start + length;
    if (start < base || stop > manifestAt) continue;
    extras[entry.id] = bytes.slice(start, stop);
  }
  return { payload: bytes.slice(0, base), manifest, extras };
}
