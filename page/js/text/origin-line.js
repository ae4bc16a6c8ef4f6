// The origin line of the text editor's status bar and the width of its
// line-number gutter: small text functions of the source.

import { defaultOrigin } from '../asm/origin.js';

const ORIGIN_LINE = /^\*\s*=\s*(?:\$\s*([0-9A-Fa-f]{1,4})|(\d{1,5}))$/;

/** The origin the source sets in its first origin line, else the default $0801. */
export function sourceOrigin(sourceText) {
  const text = String(sourceText ?? '');
  let at = 0;
  while (at <= text.length) {
    const nl = text.indexOf('\n', at);
    const line = text.slice(at, nl === -1 ? text.length : nl);
    at = nl === -1 ? text.length + 1 : nl + 1;
    if (!line.includes('*')) continue;
    const semi = line.indexOf(';');
    const code = (semi === -1 ? line : line.slice(0, semi)).trim();
    const m = ORIGIN_LINE.exec(code);
    if (m) return code.includes('$') ? parseInt(m[1], 16) : parseInt(m[2], 10);
  }
  return defaultOrigin;
}

const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, '0');

/**
 * The origin text: with a BASIC start line, the SYS address the program runs
 * from; without, the origin and a warning.
 * @returns {{text: string, warn: boolean}}
 */
export function originInfoText(sourceText, basicSys) {
  const origin = sourceOrigin(sourceText);
  if (!basicSys) return { text: `* = $${hex4(origin)} (${origin}) ⚠ No BASIC SYS`, warn: true };
  const r = origin === 0x0801 ? 0x080D : origin;
  const stub = 2 + 2 + 1 + String(r).length + 1 + 2;
  const address = Math.max(r, 0x0801 + stub);
  return { text: `SYS ${address} ($${hex4(address)})`, warn: false };
}

// the gutter's width lives with the editor surface
export { gutterWidth } from './surface.js';
