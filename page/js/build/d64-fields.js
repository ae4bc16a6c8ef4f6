// What the D64 export dialog makes of typed and stored values, without the
// DOM: the name and address fields' filters, the names the disk will hold,
// the remembered settings as read back from local storage, and the packing
// request of an extra file.

/** The local storage key of the last confirmed dialog settings. */
export const D64_SETTINGS_KEY = 'd64LastSettings';
/** Names on a disk, as the directory holds them. */
export const D64_NAME_LENGTH = 16;
/** A disk's directory holds 144 files, the program among them: more extras are never read back. */
export const D64_MAX_EXTRAS = 143;

const NAME_REFUSED = new Set(['"', ',', '/', '\\', ':', '*', '?', '<', '>', '|']);

/** The name field's filter: upper case, printable ASCII without the characters DOS gives a meaning. */
export function filterExtraName(text) {
  let out = '';
  for (const ch of String(text ?? '').toUpperCase()) {
    const code = ch.codePointAt(0);
    if (code < 0x20 || code > 0x7E || NAME_REFUSED.has(ch)) continue;
    out += ch;
    if (out.length === D64_NAME_LENGTH) break;
  }
  return out;
}

/** The address fields' filter: one leading "$" dropped, hexadecimal digits only, at most four; case kept. */
export function filterHexField(text) {
  const s = String(text ?? '');
  return (s.startsWith('$') ? s.slice(1) : s).replace(/[^0-9a-fA-F]/g, '').slice(0, 4);
}

/**
 * A typed or stored address: null when blank, NaN when it does not read as
 * hexadecimal 0000-FFFF, else the number.
 */
export function parseHexAddress(text) {
  const s = String(text ?? '').trim();
  if (!s) return null;
  const digits = s.startsWith('$') ? s.slice(1) : s;
  if (!/^[0-9a-fA-F]{1,4}$/.test(digits)) return Number.NaN;
  return Number.parseInt(digits, 16);
}

/** The disk name a sample suggests: its letters and digits, upper case, or "DISK". */
export function diskNameFromSample(sample) {
  const name = String(sample ?? '').replace(/[^A-Za-z0-9]/g, '').toUpperCase().slice(0, D64_NAME_LENGTH);
  return name || 'DISK';
}

/**
 * The name a file gets in the disk's directory, as the host makes it: only
 * ASCII 1-127 without " , / : \, at most 16 characters, lower case, "disk"
 * when nothing is left. Two files with the same directory name cannot both
 * be loaded by name, so the dialog compares these.
 */
export function directoryName(name) {
  let out = '';
  for (const ch of String(name ?? '')) {
    const code = ch.codePointAt(0);
    if (code < 1 || code > 127 || '",/:\\'.includes(ch)) continue;
    out += ch;
    if (out.length === D64_NAME_LENGTH) break;
  }
  return out.toLowerCase() || 'disk';
}

/** Whether a path is absolute: "/" first, or a drive letter, a colon and a slash or backslash. */
export const isAbsolutePath = (path) => path.startsWith('/') || /^[A-Za-z]:[\\/]/.test(path);

/** A stored source path resolved against the folder of the file that named it. */
export function resolveSourcePath(path, baseDir = '') {
  if (isAbsolutePath(path) || !baseDir) return path;
  return /[\\/]$/.test(baseDir) ? `${baseDir}${path}` : `${baseDir}/${path}`;
}

const text = (v) => (typeof v === 'string' ? v : '');
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * The remembered settings from their stored text: {diskName, progName, extras, document}
 * with only the members of the right type, or null when the text is missing,
 * not JSON or not an object. Extras keep their stored fields; bytes are read later.
 */
export function readStoredD64Settings(stored) {
  if (typeof stored !== 'string' || !stored) return null;
  let value;
  try {
    value = JSON.parse(stored);
  } catch {
    return null;
  }
  if (!isRecord(value)) return null;
  return {
    diskName: text(value.diskName),
    progName: text(value.progName),
    extras: Array.isArray(value.extras) ? value.extras.filter(isRecord) : [],
    // the document the names were confirmed for; null in records that do not say
    document: typeof value.document === 'string' ? value.document : null,
  };
}

/** An extra file as stored: everything but its bytes, both addresses present, the flag a flag. */
export const storedExtra = (x) => ({
  name: text(x.name),
  sourcePath: text(x.sourcePath),
  loadAddress: text(x.loadAddress),
  decompressAddress: text(x.decompressAddress),
  crunch: x.crunch === true,
});

/** The file name an extra picked from disk gets: without its last extension, filtered, or "DATA". */
export function extraNameFromFile(fileName) {
  const base = String(fileName ?? '').split(/[\\/]/).pop();
  const dot = base.lastIndexOf('.');
  return filterExtraName(dot >= 0 ? base.slice(0, dot) : base) || 'DATA';
}

const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, '0');

/**
 * How an extra is packed: a program at $0801 becomes a self-extracting PRG;
 * anything else is packed in memory mode for its load address, unpacking to
 * the decompress address when one is given.
 * @returns {{command: 'buildExomizerPrg' | 'buildExomizerRaw', payload: object}}
 */
export function crunchRequest(entry) {
  const bytes = Array.from(entry.bytes);
  if (entry.loadAddress === 0x0801) {
    return { command: 'buildExomizerPrg', payload: { bytes: [0x01, 0x08, ...bytes], fileName: `${entry.name}.prg` } };
  }
  const payload = { bytes, fileName: `${entry.name}.bin`, targetAddress: hex4(entry.loadAddress) };
  const dst = entry.decompressAddress.replace(/^\$/, '').toUpperCase();
  if (dst) payload.decompressAddress = dst.padStart(4, '0');
  return { command: 'buildExomizerRaw', payload };
}

/** Texts of the host that say c1541 or VICE is missing or cannot be started (not a failing c1541 run). */
const TOOL_MISSING = [/^c1541 not found\./, /^c1541 could not be started /, /^VICE is not set\./];

/** Whether the host's error means the VICE path has to be set. */
export const needsVicePath = (error) => TOOL_MISSING.some((re) => re.test(String(error ?? '')));
