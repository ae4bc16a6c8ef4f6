// The origin line of the text editor's status bar and the width of its
// line-number gutter: small text functions of the source.

import { defaultOrigin } from '../asm/origin.js';

const ORIGIN_LINE = /^\*\s*=\s*(?:\$\s*([0-9A-Fa-f]{1,4})|(\d{1,5}))$/;

/**
 * The origin the source sets in its first origin line, else the default
 * $0801. It runs at every keystroke: only the lines holding a "*" are looked
 * at, found by searching the text, so a source with few of them costs a search.
 */
export function sourceOrigin(sourceText) {
  const text = String(sourceText ?? '');
  for (let star = text.indexOf('*'); star !== -1;) {
    const start = text.lastIndexOf('\n', star) + 1;
    const nl = text.indexOf('\n', star);
    const end = nl === -1 ? text.length : nl;
    const line = text.slice(start, end);
    const semi = line.indexOf(';');
    const code = (semi === -1 ? line : line.slice(0, semi)).trim();
    const m = ORIGIN_LINE.exec(code);
    if (m) return code.includes('$') ? parseInt(m[1], 16) : parseInt(m[2], 10);
    star = nl === -1 ? -1 : text.indexOf('*', nl);
  }
  return defaultOrigin;
}

const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, '0');

/**
 * The origin text: with a BASIC start line, the SYS address the program runs
 * from (`ownSys` when the program writes its own); without, the origin and a
 * warning.
 * @returns {{text: string, warn: boolean}}
 */
export function originInfoText(sourceText, basicSys, ownSys = null) {
  // a start line the program writes itself is built as it stands, whatever the setting
  if (ownSys !== null) return { text: `SYS ${ownSys} ($${hex4(ownSys)})`, warn: false };
  const origin = sourceOrigin(sourceText);
  if (!basicSys) return { text: `* = $${hex4(origin)} (${origin}) ⚠ No BASIC SYS`, warn: true };
  const r = origin === 0x0801 ? 0x080D : origin;
  const stub = 2 + 2 + 1 + String(r).length + 1 + 2;
  const address = Math.max(r, 0x0801 + stub);
  return { text: `SYS ${address} ($${hex4(address)})`, warn: false };
}

// the gutter's width lives with the editor surface
export { gutterWidth } from './surface.js';
