// The listing panel: the program as numbered, coloured assembly text that
// follows every edit, with the selected block's lines highlighted. The panel
// is redrawn line by line, and only the lines whose text or highlight changed
// are replaced, so a keystroke touches a handful of nodes.

import { doc } from '../model/state.js';
import { getMemoryUsage } from '../asm/memory.js';
import { noteProgramChange, sharedAssembly, regionCommentsEnabled } from './assembly-inputs.js';
import { call } from '../shell/hooks.js';
import { buildListing, emptyListingText, withAsmLineNumbers, numberedLines } from './listing-text.js';
import { renderMemoryMap } from './memory-view.js';

export { withAsmLineNumbers, chunkBytes } from './listing-text.js';

const state = {
  plainText: '',
  displayText: '',
  /** @type {Map<string, {firstLine: number, lastLine: number}>} */
  ranges: new Map(),
};

export const getAsmPlainText = () => state.plainText;
export const getAsmDisplayText = () => state.displayText;
/** The block-to-line index of the last render of a non-empty program. */
export const getAsmBlockRanges = () => state.ranges;

// ---------------------------------------------------------------- colouring

const NUMBER_RE = /\$[0-9A-Fa-f]+/g;

/** Pieces of `text` with every "$" number as its own token. */
function withNumbers(text) {
  const out = [];
  let last = 0;
  for (const m of text.matchAll(NUMBER_RE)) {
    if (m.index > last) out.push([null, text.slice(last, m.index)]);
    out.push(['asm-tok-number', m[0]]);
    last = m.index + m[0].length;
  }
  if (last < text.length) out.push([null, text.slice(last)]);
  return out;
}

function directiveWord(prefix, content, prefixClass) {
  const rest = content.slice(prefix.length);
  const blank = rest.indexOf(' ');
  const word = blank === -1 ? rest : rest.slice(0, blank);
  const after = blank === -1 ? '' : rest.slice(blank);
  return [[prefixClass, prefix], ['asm-tok-macro', word], ...withNumbers(after)];
}

/**
 * The tokens of one listing line: [class or null, text] pairs, or for the
 * operand of an instruction [class, nested tokens].
 */
export function tokenizeAsmLine(line) {
  const tokens = [];
  let content = String(line ?? '');
  const num = /^\d+ \| /.exec(content);
  if (num) {
    tokens.push(['asm-tok-lineno', num[0]]);
    content = content.slice(num[0].length);
  }
  let m;
  if ((m = /^\*\s?=/.exec(content))) {
    tokens.push(['asm-tok-directive', m[0]], ...withNumbers(content.slice(m[0].length)));
  } else if ((m = /^[A-Za-z_][A-Za-z0-9_]*:/.exec(content))) {
    tokens.push(['asm-tok-label', m[0]], ...withNumbers(content.slice(m[0].length)));
  } else if (/^; (region|endregion)(?![A-Za-z0-9_])/.test(content)) {
    tokens.push(['asm-tok-region', content]);
  } else if (content.startsWith('; .')) {
    tokens.push(...directiveWord('; ', content, 'asm-tok-comment'));
  } else if (content.startsWith(';')) {
    tokens.push(['asm-tok-comment', content]);
  } else if (content.startsWith('    ; .')) {
    tokens.push(...directiveWord('    ; ', content, 'asm-tok-comment'));
  } else if ((m = /^( {4})(\.[A-Za-z_]\w*)/.exec(content))) {
    tokens.push([null, m[1]], ['asm-tok-directive', m[2]], ...withNumbers(content.slice(m[0].length)));
  } else if ((m = /^( {4})([A-Z]{2,4})/.exec(content))) {
    tokens.push([null, m[1]], ['asm-tok-mnemonic', m[2]]);
    const rest = content.slice(m[0].length);
    const cut = rest.indexOf(' ; ');
    const operand = cut === -1 ? rest : rest.slice(0, cut);
    if (operand) tokens.push(['asm-tok-operand', withNumbers(operand)]);
    if (cut !== -1) tokens.push(['asm-tok-comment', rest.slice(cut)]);
  } else if (content) {
    tokens.push([null, content]);
  }
  return tokens;
}

const escapeMarkup = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

function tokensToMarkup(tokens) {
  return tokens.map(([cls, v]) => {
    const inner = Array.isArray(v) ? tokensToMarkup(v) : escapeMarkup(v);
    return cls ? `<span class="${cls}">${inner}</span>` : inner;
  }).join('');
}

/** The markup of one listing line with its token classes (text escaped). */
export function syntaxHighlightAsmLine(line) {
  return tokensToMarkup(tokenizeAsmLine(line));
}

/** Every line coloured, joined with line breaks. */
export function highlightAsmHtml(text) {
  return String(text ?? '').split('\n').map(syntaxHighlightAsmLine).join('\n');
}

function appendTokens(el, tokens) {
  const d = el.ownerDocument;
  for (const [cls, v] of tokens) {
    if (!cls) {
      el.append(v);
      continue;
    }
    const span = d.createElement('span');
    span.className = cls;
    if (Array.isArray(v)) appendTokens(span, v);
    else span.textContent = v;
    el.append(span);
  }
}

// ---------------------------------------------------------------- drawing

/** What is on screen: one record per line, {text, hl, node}. */
let drawn = [];
let drawnPanel = null;

function lineNode(d, text, highlighted, plain = false) {
  const span = d.createElement('span');
  if (highlighted) {
    span.className = 'asm-line-highlight';
    span.textContent = text;
  } else if (plain) {
    span.className = 'asm-line';
    span.textContent = text;
  } else {
    span.className = 'asm-line';
    appendTokens(span, tokenizeAsmLine(text));
  }
  return span;
}

const LINE_NUMBER = /^\d+ \| /;

/** The line's number part ("012 | ") or ''. */
function numberOf(text) {
  const m = LINE_NUMBER.exec(text);
  return m ? m[0] : '';
}

/** Gives a kept line its new number: an insert above renumbers every line below without redrawing it. */
function renumber(rec, text, num) {
  if (rec.num === num) return;
  rec.num = num;
  const first = rec.node.firstChild;
  if (rec.node.className === 'asm-line' && first?.className === 'asm-tok-lineno') first.textContent = num;
  else rec.node.textContent = text;
}

/** Old lines searched ahead for one equal to a new line, beyond the one aligned with the end of the listing. */
const LOOK_AHEAD = 32;

/**
 * Shows `lines` with the lines first..last (0-based, inclusive) highlighted.
 * Each line is its own block, so a changed line is laid out alone; lines
 * equal to what is shown (their numbers aside) are kept and only the rest are
 * replaced. An insert moves every label after it to a new address: between
 * such lines the equal ones are kept too, found a little ahead or at the
 * place the length change puts them.
 */
function drawLines(panel, lines, first = -1, last = -1) {
  const d = panel.ownerDocument;
  if (drawnPanel !== panel || panel.childNodes.length !== drawn.length) {
    panel.replaceChildren();
    drawn = [];
    drawnPanel = panel;
  }
  watchPort(panel);
  // in a long listing, new lines far from the view are drawn as plain text and coloured when they come near
  const view = lines.length > RENUMBER_AT_ONCE ? viewLines() : null;
  const far = (i) => view !== null && (i < view[0] || i > view[1]);
  const nums = lines.map(numberOf);
  const hl = (i) => i >= first && i <= last;
  // a line is the same when its highlight and its text past the number are
  const same = (r, i) => r.hl === hl(i) && r.body.length === lines[i].length - nums[i].length && lines[i].endsWith(r.body);
  let head = 0;
  const max = Math.min(lines.length, drawn.length);
  while (head < max && same(drawn[head], head)) head += 1;
  let tail = 0;
  while (tail < max - head && same(drawn[drawn.length - 1 - tail], lines.length - 1 - tail)) tail += 1;

  const oldEnd = drawn.length - tail;
  const shift = drawn.length - lines.length;
  const middle = [];
  let frag = null;
  let j = head;
  const match = (i) => {
    const aligned = i + shift;
    // a line before the place the length change aligns with is a new one (an insert)
    if (aligned < j) return -1;
    if (aligned < oldEnd && same(drawn[aligned], i)) return aligned;
    for (let m = j; m < oldEnd && m < j + LOOK_AHEAD; m++) if (same(drawn[m], i)) return m;
    return -1;
  };
  for (let i = head; i < lines.length - tail; i++) {
    const k = match(i);
    if (k < 0) {
      const plain = far(i) && !hl(i);
      const rec = { body: lines[i].slice(nums[i].length), num: nums[i], hl: hl(i), plain, node: lineNode(d, lines[i], hl(i), plain) };
      (frag ??= d.createDocumentFragment()).append(rec.node);
      middle.push(rec);
      continue;
    }
    // the old lines passed over have no new line
    for (; j < k; j++) drawn[j].node.remove();
    if (frag) panel.insertBefore(frag, drawn[k].node);
    frag = null;
    middle.push(drawn[k]);
    j = k + 1;
  }
  for (; j < oldEnd; j++) drawn[j].node.remove();
  if (frag) panel.insertBefore(frag, tail ? drawn[oldEnd].node : null);
  if (middle.length === oldEnd - head) {
    // as many lines as before: replace the changed records in place
    for (let k = 0; k < middle.length; k++) drawn[head + k] = middle[k];
  } else drawn = [...drawn.slice(0, head), ...middle, ...drawn.slice(oldEnd)];
  renumberKept(lines, nums);
}

// ---------------------------------------------------------------- renumbering kept lines

// An insert near the top gives every line below it a new number. Rewriting
// thousands of numbers (and laying out their lines again) would cost an edit
// far more than the listing's change itself, so only the lines in and around
// the panel's view get theirs at once; the rest follow a slice per frame,
// and a scroll brings those it reveals up to date before they are painted.
// Where the panel is scrolled to is kept from its own events: reading it
// during a render would force the layout of everything the render changed.

/** Kept lines renumbered at once however far from the view; lines kept current beyond each edge of the view. */
const RENUMBER_AT_ONCE = 400;
const RENUMBER_MARGIN = 120;
const RENUMBER_SLICE = 600;

/** The panel, its scroll position and size, and its line height. */
const port = { panel: null, top: 0, height: -1, lineHeight: 0 };
/** @type {{i: number, text: string, num: string}[]} lines waiting for their number, in listing order */
let waiting = [];
let renumberTimer = 0;

function watchPort(panel) {
  if (port.panel === panel) return;
  Object.assign(port, { panel, top: panel.scrollTop || 0, height: -1, lineHeight: 0 });
  waiting = [];
  panel.addEventListener('scroll', () => {
    if (port.panel !== panel) return;
    port.top = panel.scrollTop;
    renumberInView();
  }, { passive: true });
  // copying from the panel takes its text as a whole
  panel.addEventListener('copy', () => flushRenumbering());
  const RO = panel.ownerDocument.defaultView?.ResizeObserver;
  if (typeof RO !== 'function') return;
  new RO(() => {
    if (port.panel !== panel) return;
    port.height = panel.clientHeight;
    port.lineHeight = lineHeightOf(panel);
    renumberInView();
  }).observe(panel);
}

/** The line indexes first..last (inclusive) in and around the view, or null when not known yet. */
function viewLines() {
  if (!(port.height >= 0) || !(port.lineHeight > 0)) return null;
  if (port.height === 0) return [0, -1];
  const top = Math.floor(port.top / port.lineHeight);
  return [top - RENUMBER_MARGIN, top + Math.ceil(port.height / port.lineHeight) + RENUMBER_MARGIN];
}

function renumberKept(lines, nums) {
  const stale = [];
  for (let i = 0; i < lines.length; i++) if (drawn[i].num !== nums[i]) stale.push(i);
  waiting = [];
  const range = stale.length > RENUMBER_AT_ONCE ? viewLines() : null;
  for (const i of stale) {
    if (!range || (i >= range[0] && i <= range[1])) renumber(drawn[i], lines[i], nums[i]);
    else waiting.push({ i, text: lines[i], num: nums[i] });
  }
  if (waiting.length) scheduleRenumbering();
  renumberInView();
}

/** Brings the lines in and around the view up to date: their numbers, and the colours of plain ones. */
function renumberInView() {
  const range = viewLines();
  if (!range) return;
  const [first, last] = range;
  if (waiting.length) {
    waiting = waiting.filter((w) => {
      if (w.i < first || w.i > last) return true;
      settle(w);
      return false;
    });
  }
  for (let i = Math.max(0, first); i <= last && i < drawn.length; i++) {
    const rec = drawn[i];
    if (!rec.plain) continue;
    rec.plain = false;
    if (rec.hl) continue;
    rec.node.textContent = '';
    appendTokens(rec.node, tokenizeAsmLine(rec.num + rec.body));
  }
}

// the records stay those of the last drawing until the next one, which starts the waiting anew
const settle = (w) => drawn[w.i] && renumber(drawn[w.i], w.text, w.num);

function scheduleRenumbering() {
  if (renumberTimer) return;
  const frame = globalThis.requestAnimationFrame ?? ((f) => setTimeout(f, 16));
  renumberTimer = frame(() => setTimeout(() => {
    renumberTimer = 0;
    for (const w of waiting.splice(0, RENUMBER_SLICE)) settle(w);
    if (waiting.length) scheduleRenumbering();
  }, 0));
}

/** Gives every waiting line its number now. */
function flushRenumbering() {
  for (const w of waiting) settle(w);
  waiting = [];
}

/** The text the panel shows, one line per line element. */
export function shownListingText(panel = panelOf()) {
  flushRenumbering();
  return panel ? [...panel.children].map((e) => e.textContent).join('\n') : '';
}

/** The panel's line height in pixels (a value that is not in pixels, "normal" or a bare factor, counts as 18). */
function lineHeightOf(panel) {
  const text = String(panel.ownerDocument.defaultView?.getComputedStyle(panel).lineHeight ?? '');
  const v = text.endsWith('px') ? parseFloat(text) : NaN;
  return Number.isFinite(v) && v > 0 ? v : 18;
}

/** Scrolls the panel to show `line` with `context` lines above it; the lines it brings into view get their numbers. */
function scrollToLine(panel, line, context) {
  const measured = port.panel === panel && port.lineHeight > 0;
  const top = Math.max(0, (line - context) * (measured ? port.lineHeight : lineHeightOf(panel)));
  panel.scrollTop = top;
  if (!measured) return;
  port.top = top;
  renumberInView();
}

const panelOf = () => globalThis.document?.getElementById('asm-output') ?? null;
const currentText = () => state.displayText || state.plainText;

/** The lines of `text`; those of the shown listing are split once per listing. */
let split = { text: null, lines: [] };
function linesOf(text) {
  if (split.text !== text) split = { text, lines: text.split('\n') };
  return split.lines;
}

// ---------------------------------------------------------------- interfaces

/** Rebuilds the listing, its index, the highlight, the monitor, the disassembly and the memory map. */
export function renderAsmOutput() {
  // every edit ends here: the views assemble the program anew, once
  noteProgramChange();
  const { layout, labels } = sharedAssembly();
  const panel = panelOf();
  if (!doc.program.length) {
    state.plainText = emptyListingText(layout.origin.text);
    state.displayText = withAsmLineNumbers(state.plainText);
    if (panel) drawLines(panel, linesOf(state.displayText));
    call('renderMonitorAndDisasm');
    return;
  }
  const { plainText, ranges } = buildListing(layout, labels, { showRegionComments: regionCommentsEnabled() });
  state.plainText = plainText;
  state.ranges = ranges;
  // the panel draws the numbered lines: they are made once, not joined and split again
  const lines = numberedLines(plainText);
  state.displayText = lines.join('\n');
  split = { text: state.displayText, lines };
  const range = doc.selectedBlockId ? ranges.get(doc.selectedBlockId) : null;
  if (panel) {
    if (range) applyAsmHighlight(doc.selectedBlockId);
    else drawLines(panel, linesOf(state.displayText));
  }
  call('renderMonitorAndDisasm');
  renderMemoryMap(getMemoryUsage(layout));
}

/** Redraws the listing with the lines of `blockId` highlighted and scrolls to them. */
export function applyAsmHighlight(blockId) {
  const range = state.ranges.get(blockId);
  const text = currentText();
  const panel = panelOf();
  if (!range || !text || !panel) return;
  drawLines(panel, linesOf(text), range.firstLine, range.lastLine);
  scrollToLine(panel, range.firstLine, 3);
}

/** Highlights the 1-based listing line `targetLine` and scrolls to it. */
export function scrollAsmOutputToLine(targetLine) {
  const text = state.displayText;
  const panel = panelOf();
  if (!targetLine || !text || !panel) return;
  drawLines(panel, linesOf(text), targetLine - 1, targetLine - 1);
  scrollToLine(panel, targetLine, 3);
}

/** The key whose range holds the 0-based listing line (the narrowest one), or null. */
export function blockKeyAtLine(line) {
  let best = null;
  let span = Infinity;
  for (const [key, r] of state.ranges) {
    if (line >= r.firstLine && line <= r.lastLine && r.lastLine - r.firstLine < span) {
      best = key;
      span = r.lastLine - r.firstLine;
    }
  }
  return best;
}

/**
 * The 0-based listing line under a pointer: the line element hit, or, for a
 * point between the text pieces of a row (its right end, the gap between
 * lines), the last line that starts above the point. -1 when none.
 */
export function listingLineAt(target, clientY) {
  const el = target?.closest?.('.asm-line, .asm-line-highlight');
  if (el) return drawn.findIndex((r) => r.node === el);
  if (!drawn.length || !Number.isFinite(clientY)) return -1;
  let lo = 0;
  let hi = drawn.length - 1;
  if (clientY < drawn[0].node.getBoundingClientRect().top) return -1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (drawn[mid].node.getBoundingClientRect().top <= clientY) lo = mid;
    else hi = mid - 1;
  }
  return clientY <= drawn[lo].node.getBoundingClientRect().bottom + lineHeightOf(drawnPanel) ? lo : -1;
}
