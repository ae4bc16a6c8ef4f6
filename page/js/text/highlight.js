// Syntax highlighting of the text editor: one source line to its coloured
// markup, the find marks laid into that markup, and the markup of a whole
// displayed line. The markup of a line depends on its text alone, so it is
// kept by text and a keystroke recolours only the lines it changed.

import { _EXPERT_MNEM_SET } from './vocabulary.js';
import { _splitAsmLineComment } from './quoting.js';

const HL_DIRECTIVES = [
  'text', 'string', 'rawtext', 'rawbytes', 'data', 'byte', 'word', 'fill', 'align', 'loop', 'next', 'for', 'endf',
  'push', 'pull', 'endif', 'endregion', 'region', 'macro', 'endm', 'endw', 'repeat', 'until', 'while', 'memcpy',
  'memset', 'print', 'print_char', 'print_hex', 'clear_screen', 'wait_key', 'delay', 'wait', 'set_border', 'set_bg',
  'irq_setup', 'sprite_init', 'sprite_pos', 'wait_raster', 'joystick', 'mouse', 'sprite_col', 'map_copy16x16',
  'map_copy', 'sprite_anim', 'score_bcd', 'define', 'else', 'if', 'const', 'end', 'var', 'incbin', 'include', 'sid',
  'petscii', 'charset', 'table', 'loadfile', 'invoke', 'call', 'rand', 'exodecrunch', 'reu_check', 'reu_stash',
  'reu_fetch', 'reu_swap', 'turbo_set', 'turbo_enable', 'supercpu_detect', 'chardef', 'box_hit',
];

// one pattern, its alternatives in the order they are tried at a position
const TOKEN = new RegExp([
  '("(?:[^"\\\\]|\\\\.)*")', // 1 string
  '(\\*\\s*=)', // 2 origin
  `(\\.(?:${HL_DIRECTIVES.join('|')})(?![A-Za-z0-9_]))`, // 3 directive
  '(#?\\$[0-9A-Fa-f]+|#\\d+)', // 4 number with a sign
  '(\\b\\d+\\b)', // 5 decimal number
  '([A-Za-z_][A-Za-z0-9_]*\\s*:)', // 6 label
  '([A-Za-z_][A-Za-z0-9_]*)', // 7 name
].join('|'), 'gi');

const CLASS_OF = [null, 'hl-string', 'hl-directive', 'hl-directive', 'hl-number', 'hl-number', 'hl-label'];

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;' };
/** The text with &, < and > escaped. */
export const escapeHtml = (s) => String(s).replace(/[&<>]/g, (c) => ESCAPES[c]);

/**
 * Where the comment of a line begins for the highlighting, else -1: where the
 * reader finds it, so that a quoted ";" or "//", also in a character such as
 * ';', shows as the code it assembles as.
 */
export function highlightCommentStart(line) {
  const split = _splitAsmLineComment(line);
  return split.commentPrefix ? split.code.length : -1;
}

const span = (cls, text) => `<span class="${cls}">${escapeHtml(text)}</span>`;

function highlightCode(code) {
  let out = '';
  let last = 0;
  TOKEN.lastIndex = 0;
  for (let m = TOKEN.exec(code); m; m = TOKEN.exec(code)) {
    out += escapeHtml(code.slice(last, m.index));
    const group = m.findIndex((g, k) => k > 0 && g !== undefined);
    if (group === 7) out += _EXPERT_MNEM_SET.has(m[0].toUpperCase()) ? span('hl-mnem', m[0]) : escapeHtml(m[0]);
    else out += span(CLASS_OF[group], m[0]);
    last = m.index + m[0].length;
  }
  return out + escapeHtml(code.slice(last));
}

/** The coloured markup of one source line. */
export function _expertHighlightLine(raw) {
  const line = String(raw ?? '');
  if (line === '') return '';
  const at = highlightCommentStart(line);
  if (at === -1) return highlightCode(line);
  return highlightCode(line.slice(0, at)) + span('hl-comment', line.slice(at));
}

// the markup of recently seen line texts; cleared whole when it grows large
const cache = new Map();
// the whole markup of plain displayed lines, by text
const plainLines = new Map();
const CACHE_LIMIT = 20000;

/** `_expertHighlightLine` kept by text. */
export function highlightLineCached(raw) {
  let html = cache.get(raw);
  if (html === undefined) {
    html = _expertHighlightLine(raw);
    if (cache.size >= CACHE_LIMIT) cache.clear();
    cache.set(raw, html);
  }
  return html;
}

const markOpen = (m) => `<mark class="${m.current ? 'hl-find-current' : 'hl-find-match'}">`;

/**
 * Lays find marks into a line's markup. `marks` are {start, end, current}
 * in characters of the raw line, in order; an escaped character counts as
 * one. A mark is closed before every tag and opened again after it, so
 * marks never cross element boundaries.
 */
export function _injectMarksInHtml(html, marks) {
  if (!marks || marks.length === 0) return html;
  let out = '';
  let raw = 0;
  let next = 0;
  let open = null;
  let i = 0;
  while (i < html.length) {
    if (open && raw >= open.end) {
      out += '</mark>';
      open = null;
    }
    if (html[i] === '<') {
      const close = html.indexOf('>', i);
      const tag = html.slice(i, close === -1 ? html.length : close + 1);
      out += open ? `</mark>${tag}${markOpen(open)}` : tag;
      i += tag.length;
      continue;
    }
    while (!open && next < marks.length && marks[next].end <= raw) next++;
    if (!open && next < marks.length && marks[next].start <= raw) {
      open = marks[next++];
      out += markOpen(open);
    }
    let width = 1;
    if (html[i] === '&') {
      const semi = html.indexOf(';', i);
      if (semi !== -1 && semi - i <= 5) width = semi - i + 1;
    }
    out += html.slice(i, i + width);
    i += width;
    raw++;
  }
  if (open) out += '</mark>';
  return out;
}

/**
 * The markup of one displayed line with highlighting on: a block span of
 * class "expert-hl-line" (plus "expert-err-line" for an error line), the
 * region's first and last lines bracketed, a zero-width space in an empty
 * line, a line feed ending every line but the last.
 */
export function displayLineMarkup(raw, { error = false, bracket = false, marks = null, last = false } = {}) {
  // most lines are plain: the same markup object for the same text, which the overlay's writer compares at once
  const plain = !error && !bracket && !last && !(marks && marks.length);
  if (plain) {
    const kept = plainLines.get(raw);
    if (kept !== undefined) return kept;
  }
  let inner = raw === '' ? '\u200b' : highlightLineCached(raw);
  if (marks && marks.length) inner = _injectMarksInHtml(inner, marks);
  if (bracket) inner = `<span class="hl-region-bracket">${inner}</span>`;
  const html = `<span class="expert-hl-line${error ? ' expert-err-line' : ''}">${inner}${last ? '' : '\n'}</span>`;
  if (plain) {
    if (plainLines.size >= CACHE_LIMIT) plainLines.clear();
    plainLines.set(raw, html);
  }
  return html;
}
