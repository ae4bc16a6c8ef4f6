// Screen-code and PETSCII encoders, the PRINT_CHAR reader, the program origin
// with its two panels, the shared DELAY routine and small byte emitters.

import { doc } from '../model/state.js';
import { t, tf } from '../shell/i18n-lookup.js';
import { opcodeMap, addressingModes, modeText } from '../model/catalogue.js';
import {
  parseAddressValue, formatAddress, parseMacroNumber, isIdentifier, resolveProgramConstValue, nameVariantLookup,
} from './numbers.js';
import { buildOperandPreview } from './operands.js';

export const defaultOrigin = 0x0801;
export const DELAY_HELPER_LABEL = '__delay_wait_frames';
export const DELAY_HELPER_SIZE = 34;

// Characters whose screen code is not their ASCII code: @ [ £ ] ↑ ←, with the
// ASCII stand-ins \ ^ _ that keyboards offer for the last three.
const SCREEN_SPECIALS = new Map([
  ['@', 0], ['[', 27], ['£', 28], ['\\', 28], [']', 29], ['↑', 30], ['^', 30], ['←', 31], ['_', 31],
]);

/** C64 screen codes, one per character; "lower"/"lowercase" pick the lower-case set. */
export function encodeTextMacro(text, charset = 'upper') {
  const s = text === null || text === undefined || text === '' ? 'HELLO C64' : String(text);
  const lower = charset === 'lower' || charset === 'lowercase';
  const out = [];
  for (const ch of s) {
    const code = ch.charCodeAt(0);
    if (ch === '\n') out.push(13);
    else if (SCREEN_SPECIALS.has(ch)) out.push(SCREEN_SPECIALS.get(ch));
    else if (code >= 65 && code <= 90) out.push(lower ? code : code - 64);
    else if (code >= 97 && code <= 122) out.push(code - 96);
    else if (code >= 32) out.push(code);
    else out.push(32);
  }
  return out;
}

/** PETSCII bytes, one per character; only "lower" picks the lower-case set. */
export function encodePetsciiMacro(text, charset = 'upper') {
  const s = text === null || text === undefined || text === '' ? 'HELLO' : String(text);
  const lower = charset === 'lower';
  const out = [];
  for (const ch of s) {
    const code = ch.charCodeAt(0);
    if (ch === '\n') out.push(13);
    else if (code >= 65 && code <= 90) out.push(lower ? code + 32 : code);
    else if (code >= 97 && code <= 122) out.push(lower ? code - 32 : code);
    else if (code >= 32 && code <= 126) out.push(code);
    else out.push(32);
  }
  return out;
}

export function parsePetsciiCharValue(text, labels) {
  if (text === null || text === undefined) return null;
  let s = String(text).trim();
  if (s.startsWith('#')) s = s.slice(1);
  if (s === '') return null;
  if (/^%[01]+$/.test(s)) return parseInt(s.slice(1), 2);
  if (/^\$[0-9a-fA-F]+$/.test(s)) return parseInt(s.slice(1), 16);
  if (/^0[xX][0-9a-fA-F]+$/.test(s)) return parseInt(s.slice(2), 16);
  if (/^\d+$/.test(s)) return parseInt(s, 10);
  if (isIdentifier(s)) {
    if (labels) {
      const v = nameVariantLookup(labels, s);
      return typeof v === 'number' ? v : null;
    }
    return resolveProgramConstValue(s);
  }
  return null;
}

// ---------------------------------------------------------------- origin

/** The first readable top-level ORG outside macro definitions, else $0801. */
export function parseOriginValue(blocks = doc.program) {
  let inMacro = false;
  for (const block of blocks) {
    if (block?.isMacroDefStart) inMacro = true;
    else if (block?.isMacroDefEnd) inMacro = false;
    else if (!inMacro && block?.isOrgMacro && String(block.orgAddress ?? '').trim() !== '') {
      const v = parseAddressValue(block.orgAddress);
      if (v !== null && v >= 0 && v <= 0xFFFF) return { value: v, text: formatAddress(v), error: '' };
    }
  }
  return { value: defaultOrigin, text: formatAddress(defaultOrigin), error: '' };
}

/** Where a generated BASIC start line's SYS points for a program origin. */
export const getSysAddressForOrigin = (origin) => (origin >= 0x080D ? origin : 0x080D);

function basicSysEnabled() {
  const el = globalThis.document?.getElementById?.('basic-sys-toggle');
  return el ? Boolean(el.checked) : true;
}

/** Rows of the origin preview: {address (text after "*= "), noteHtml}. */
export function getOriginPreviewRows(basicSys = basicSysEnabled()) {
  const rows = [];
  let inMacro = false;
  for (const block of doc.program) {
    if (block?.isMacroDefStart) inMacro = true;
    else if (block?.isMacroDefEnd) inMacro = false;
    else if (!inMacro && block?.isOrgMacro && String(block.orgAddress ?? '').trim() !== '') {
      rows.push(String(block.orgAddress).trim().toUpperCase());
    }
  }
  const list = rows.length ? rows.map((a) => ({ address: `$${a}`, hex: a })) : [{ address: '$0801', hex: '0801' }];
  return list.map((row, i) => {
    const value = /^[0-9A-F]+$/.test(row.hex) ? parseInt(row.hex, 16) : null;
    let noteHtml = '';
    if (value !== null) {
      if (i === 0 && basicSys) {
        const sys = getSysAddressForOrigin(value);
        noteHtml = tf('basicStubInfo', { addr: sys, text: formatAddress(sys) });
      } else if (i === 0 && value === 0x0801) {
        noteHtml = `<small>${t('autoSwitchedToC000FreeRamBrSpanStyleColo')}</small>`;
      } else {
        noteHtml = `<small>${value} dec | $${row.hex} hex</small>`;
      }
    }
    return { address: row.address, noteHtml };
  });
}

export function renderOriginPreview() {
  const el = globalThis.document?.getElementById?.('origin-preview');
  if (!el) return;
  el.replaceChildren();
  for (const row of getOriginPreviewRows()) {
    const div = el.ownerDocument.createElement('div');
    const strong = el.ownerDocument.createElement('strong');
    strong.textContent = `*= ${row.address}`;
    div.append(strong, ' ');
    const note = el.ownerDocument.createElement('span');
    note.innerHTML = row.noteHtml; // translation texts that are markup by design
    div.append(note);
    el.append(div);
  }
}

export function getEmulatorRunHintHtml(basicSys = basicSysEnabled()) {
  const origin = parseOriginValue().value;
  if (!basicSys) {
    const target = origin === 0x0801 ? 0xC000 : origin;
    return tf('runHintNoBasic', { text: formatAddress(target), addr: target });
  }
  const sys = getSysAddressForOrigin(origin);
  return tf('runHintSys', { addr: sys, fmt: formatAddress(sys) });
}

export function renderEmulatorRunHint() {
  const el = globalThis.document?.getElementById?.('emulator-run-hint');
  if (!el) return;
  el.innerHTML = getEmulatorRunHintHtml(); // translation text, markup by design
}

// ---------------------------------------------------------------- DELAY

export function parseDelayFrameCount(text, labels) {
  const s = String(text ?? '').trim();
  const v = parseMacroNumber(s, labels, 'dec');
  if (v !== null && v >= 1 && v <= 255) return v;
  if (isIdentifier(s)) {
    const c = resolveProgramConstValue(s);
    if (c !== null && c >= 1 && c <= 255) return c;
  }
  return null;
}

/** The shared frame-wait routine at `address`; the frame count arrives in X. */
export function buildDelayHelperBytes(address) {
  const c = (address + 33) & 0xFFFF;
  const lo = c & 0xFF;
  const hi = c >> 8;
  return [
    0x48, 0x8A, 0x48, 0x98, 0x48, // PHA TXA PHA TYA PHA
    0x8E, lo, hi, // STX count
    0xAD, 0x12, 0xD0, 0xC9, 0xFF, 0xD0, 0xF9, // wait for raster line 255
    0xAD, 0x12, 0xD0, 0xC9, 0xFF, 0xF0, 0xF9, // wait until it has passed
    0xCE, lo, hi, 0xD0, 0xED, // DEC count, BNE next frame
    0x68, 0xA8, 0x68, 0xAA, 0x68, 0x60, // PLA TAY PLA TAX PLA RTS
    0x00, // count cell
  ];
}

export function formatDelayFramesValue(text) {
  const s = String(text ?? '1').trim();
  const word = (n) => `${n} ${n === 1 ? 'frame' : 'frames'}`;
  if (isIdentifier(s)) {
    const c = resolveProgramConstValue(s);
    return c === null ? s : word(c);
  }
  const m = /^\d+/.exec(s);
  let n = m ? parseInt(m[0], 10) : 0;
  if (n < 1) n = 1;
  if (n > 255) n = 255;
  return word(n);
}

// ---------------------------------------------------------------- emitters

export function compileAbsoluteStore(address, value) {
  return [0xA9, value & 0xFF, 0x8D, address & 0xFF, (address >> 8) & 0xFF];
}

export function compilePrintHexA(prefix = []) {
  const nibble = [0xC9, 0x0A, 0x90, 0x02, 0x69, 0x06, 0x69, 0x30, 0x20, 0xD2, 0xFF];
  return [...prefix, 0x48, 0x4A, 0x4A, 0x4A, 0x4A, ...nibble, 0x68, 0x29, 0x0F, ...nibble];
}

// ---------------------------------------------------------------- live validation

const PLACEHOLDER_RE = /\{[A-Za-z_][A-Za-z0-9_]*\}/;
export const hasMacroPlaceholder = (text) => PLACEHOLDER_RE.test(String(text ?? ''));

export function getLiveValidationError(block) {
  if (block && opcodeMap[block.mnemonic] && block.addressingMode) {
    if ((block._macroSourceBlock || block._fromMacroDef) && hasMacroPlaceholder(block.rawOperand)) {
      block.validationError = '';
      return '';
    }
    const error = buildOperandPreview(block.addressingMode, block.rawOperand ?? '', block.base || 'hex').error;
    block.validationError = error;
    return error;
  }
  return block?.validationError || '';
}

export function getOperandPlaceholder(modeRecord, base) {
  let key = Object.keys(addressingModes).find((k) => addressingModes[k] === modeRecord);
  if (!key) key = globalThis.document?.getElementById?.('addressing-select')?.value;
  if (!key || !addressingModes[key]) return modeRecord?.placeholder ?? '';
  if (!addressingModes[key].needsOperand) return modeText(key, 'placeholder');
  if (base === 'hex') {
    if (key === 'immediate') return t('forExample01OrFf');
    if (key === 'absolute') return t('forExampleC000OrD020');
    if (key === 'zeroPage') return t('forExample10OrA0');
  } else if (base === 'bin') {
    if (key === 'immediate' || key === 'zeroPage') return t('forExample11111000');
    if (key === 'absolute') return t('forExample1101000000010001');
  }
  return modeText(key, 'placeholder');
}
