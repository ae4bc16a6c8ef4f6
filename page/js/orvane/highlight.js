// Colouring of Orvane source for the editor's overlay. The scanner reads the
// text the way the compiler's lexer does: strings have no escapes and end at
// their line's end, "#" and the word "rem" start a comment anywhere outside a
// string, and "asm {" captures everything up to the first "}", where 6502
// mnemonics, numbers and ";" comments are coloured. Each line is coloured
// from the state the previous line leaves, so a cache keyed by that state and
// the line's text lets a keystroke recolour only the lines it changed.
import { _NQ_KEYWORDS, _NQ_TYPES, _NQ_FUNCTIONS, _NQ_ASM_MNEMONICS } from './words.js';

/** The value as text with "&", "<" and ">" escaped. */
export const _nqEsc = (value) => String(value ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** Line states: plain code, inside an asm block. */
export const NQ_CODE = 0;
export const NQ_ASM = 2;

const WORD_START = /[\p{L}_]/u;
const WORD_CHAR = /[\p{L}\p{N}_]/u;
const DIGIT = /[0-9]/;
const HEX = /[0-9A-Fa-f]/;

// Builds a line's markup: runs without a class are escaped together.
class Markup {
  out = '';
  plain = '';
  add(cls, text) {
    if (!cls) {
      this.plain += text;
      return;
    }
    this.flush();
    this.out += `<span class="${cls}">${_nqEsc(text)}</span>`;
  }
  flush() {
    this.out += _nqEsc(this.plain);
    this.plain = '';
  }
  html() {
    this.flush();
    return this.out;
  }
}

function wordClass(lower, inAsm) {
  if (_NQ_TYPES.has(lower)) return 'nq-type';
  if (_NQ_FUNCTIONS.has(lower)) return 'nq-fn';
  if (_NQ_KEYWORDS.has(lower) || (inAsm && _NQ_ASM_MNEMONICS.has(lower))) return 'nq-kw';
  return '';
}

function wordEnd(line, at) {
  let j = at + 1;
  while (j < line.length && WORD_CHAR.test(line[j])) j += 1;
  return j;
}

// A number from `at`: "$" with hex digits, "%" with binary digits (assembly
// only), or decimal digits with an optional fraction; the end, or -1.
function numberEnd(line, at, inAsm) {
  const c = line[at];
  let j = at + 1;
  if (c === '$' || (c === '%' && inAsm)) {
    const digit = c === '$' ? HEX : /[01]/;
    while (j < line.length && digit.test(line[j])) j += 1;
    return j > at + 1 ? j : -1;
  }
  if (!DIGIT.test(c)) return -1;
  while (j < line.length && DIGIT.test(line[j])) j += 1;
  if (line[j] === '.' && DIGIT.test(line[j + 1] ?? '')) {
    j += 1;
    while (j < line.length && DIGIT.test(line[j])) j += 1;
  }
  return j;
}

// Colours a string from `from` to its closing quote, or to the line's end when
// it has none; returns the index after it.
function stringPart(m, line, from) {
  const q = line.indexOf('"', from + 1);
  const end = q === -1 ? line.length : q + 1;
  m.add('nq-string', line.slice(from, end));
  return end;
}

// Colours the part of an asm block on this line into `m`; returns [end, closed].
function asmPart(m, line, from) {
  const close = line.indexOf('}', from);
  const end = close === -1 ? line.length : close;
  let i = from;
  while (i < end) {
    const c = line[i];
    if (c === ';') {
      m.add('nq-comment', line.slice(i, end));
      i = end;
      break;
    }
    const n = WORD_CHAR.test(line[i - 1] ?? '') ? -1 : numberEnd(line, i, true);
    if (n !== -1) {
      m.add('nq-number', line.slice(i, n));
      i = n;
    } else if (WORD_START.test(c)) {
      const j = wordEnd(line, i);
      const word = line.slice(i, j);
      m.add(wordClass(word.toLowerCase(), true), word);
      i = j;
    } else {
      m.add('', c);
      i += 1;
    }
  }
  return [end, close !== -1];
}

/**
 * Colours one line that starts in `state`.
 * @returns {{html: string, state: number}} the markup and the state the next line starts in
 */
export function nqHighlightLine(line, state = NQ_CODE) {
  const m = new Markup();
  let i = 0;
  let st = state;
  while (i < line.length) {
    if (st === NQ_ASM) {
      const [end, closed] = asmPart(m, line, i);
      i = end;
      if (closed) {
        m.add('', '}');
        i += 1;
        st = NQ_CODE;
      }
      continue;
    }
    const c = line[i];
    if (c === '#') {
      m.add('nq-comment', line.slice(i));
      i = line.length;
    } else if (c === '"') {
      i = stringPart(m, line, i);
    } else if (WORD_START.test(c)) {
      let j = wordEnd(line, i);
      const lower = line.slice(i, j).toLowerCase();
      if (lower === 'rem') {
        m.add('nq-comment', line.slice(i));
        i = line.length;
        continue;
      }
      if ((lower === 'print' && line[j] === '#') || ((lower === 'str' || lower === 'chr') && line[j] === '$')) j += 1;
      const word = line.slice(i, j);
      m.add(wordClass(word.toLowerCase(), false), word);
      i = j;
      if (lower === 'asm') {
        let k = i;
        while (line[k] === ' ' || line[k] === '\t') k += 1;
        if (line[k] === '{') {
          m.add('', line.slice(i, k + 1));
          i = k + 1;
          st = NQ_ASM;
        }
      }
    } else {
      const n = numberEnd(line, i, false);
      if (n === -1) {
        m.add('', c);
        i += 1;
      } else {
        m.add('nq-number', line.slice(i, n));
        i = n;
      }
    }
  }
  // "asm" with its "{" on a later line stays a plain keyword, as in the lexer
  return { html: m.html(), state: st };
}

// the equal head and tail of two texts are first compared in pieces this long
const CHUNK = 2048;

/**
 * Colours a source line by line and follows it through edits: each line's
 * markup is kept with the state after it, and a changed text is compared
 * with the last one so that only the edited lines (and the lines after them
 * whose start state changed) are coloured again. Markups are also kept by
 * start state and text, so a line typed back costs a map lookup.
 */
export class NqHighlighter {
  #cache = new Map();
  #text = null;
  #starts = [];
  #rows = [];

  #row(line, state) {
    const key = `${state}${line}`;
    let hit = this.#cache.get(key);
    if (!hit) {
      hit = nqHighlightLine(line, state);
      this.#cache.set(key, hit);
    }
    return hit;
  }

  /** The text of line `i` of the last text. */
  lineText(i) {
    const end = i + 1 < this.#starts.length ? this.#starts[i + 1] - 1 : this.#text.length;
    return this.#text.slice(this.#starts[i], end);
  }

  /** Takes the current text; the work is in proportion to what changed since the last one. */
  update(value) {
    const text = String(value ?? '');
    const old = this.#text;
    if (old === text) return;
    if (old === null) {
      this.#text = '';
      this.#starts = [0];
      this.#rows = [this.#row('', NQ_CODE)];
      this.update(text);
      return;
    }
    const min = Math.min(old.length, text.length);
    // the equal head and tail, in whole chunks first (a string compare), then by characters
    let head = 0;
    while (head + CHUNK <= min && old.slice(head, head + CHUNK) === text.slice(head, head + CHUNK)) head += CHUNK;
    while (head < min && old.charCodeAt(head) === text.charCodeAt(head)) head++;
    let tail = 0;
    while (tail + CHUNK <= min - head
      && old.slice(old.length - tail - CHUNK, old.length - tail) === text.slice(text.length - tail - CHUNK, text.length - tail)) tail += CHUNK;
    while (tail < min - head && old.charCodeAt(old.length - 1 - tail) === text.charCodeAt(text.length - 1 - tail)) tail++;
    const first = this.lineOf(head);
    const lastOld = this.lineOf(old.length - tail);
    const oldEnd = lastOld + 1 < this.#starts.length ? this.#starts[lastOld + 1] - 1 : old.length;
    const newEnd = text.length - (old.length - oldEnd);
    const from = this.#starts[first];
    const fresh = text.slice(from, newEnd).split('\n');
    const delta = text.length - old.length;
    const starts = new Array(fresh.length);
    for (let k = 0, at = from; k < fresh.length; k += 1) {
      starts[k] = at;
      at += fresh[k].length + 1;
    }
    const oldRows = this.#rows;
    const tailStarts = this.#starts.slice(lastOld + 1);
    for (let k = 0; k < tailStarts.length; k += 1) tailStarts[k] += delta;
    this.#starts = this.#starts.slice(0, first).concat(starts, tailStarts);
    this.#text = text;
    let state = first > 0 ? oldRows[first - 1].state : NQ_CODE;
    const rows = oldRows.slice(0, first);
    for (const line of fresh) {
      const hit = this.#row(line, state);
      rows.push(hit);
      state = hit.state;
    }
    // the lines after the edit keep their colours once a line starts in the state it had
    for (let j = lastOld + 1; j < oldRows.length; j += 1) {
      if (state === oldRows[j - 1].state) {
        for (let k = j; k < oldRows.length; k += 1) rows.push(oldRows[k]);
        break;
      }
      const hit = this.#row(this.lineText(rows.length), state);
      rows.push(hit);
      state = hit.state;
    }
    this.#rows = rows;
    // lines no longer in the text would pile up while typing
    if (this.#cache.size > 2 * rows.length + 1024) this.#cache.clear();
  }

  get lineCount() {
    return this.#rows.length;
  }

  /** The markup of line `i` of the last text. */
  lineHtml(i) {
    return this.#rows[i].html;
  }

  /** The 0-based line of a text offset in the last text. */
  lineOf(offset) {
    const starts = this.#starts;
    let lo = 0;
    let hi = starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (starts[mid] <= offset) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  /** Where line `i` starts in the last text. */
  lineStart(i) {
    return this.#starts[i];
  }

  /** The markup of every line of `text`. */
  lines(text) {
    this.update(text);
    return this.#rows.map((r) => r.html);
  }
}

const shared = new NqHighlighter();

/** The highlighted markup of a text: its lines joined, with one line feed appended. */
export function _nqHighlightSource(text) {
  return `${shared.lines(text).join('\n')}\n`;
}
