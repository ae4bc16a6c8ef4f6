// The listing panel: the program as numbered, coloured assembly text that
// follows every edit, with the selected block's lines highlighted. The panel
// draws only the rows in view, and of those only the ones whose text or
// highlight changed are replaced, so a keystroke touches a handful of nodes.

import { doc } from '../model/state.js';
import { placesData } from '../asm/memory.js';
import { noteProgramChange, sharedAssembly, regionCommentsEnabled } from './assembly-inputs.js';
import { buildListing, listingInSteps, emptyListingText } from './listing-text.js';
import { updateListing } from './listing-update.js';
import { nextTask, afterNextFrame } from '../shell/tasks.js';
import { renderMemoryMap } from './memory-view.js';
import { renderMonitorAndDisasm } from './output-panes.js';
import { builtAssembly, builtMemoryUsage, activeStartLineRun } from './built-memory.js';

export { withAsmLineNumbers, chunkBytes } from './listing-text.js';

// The listing is kept as its lines without numbers: the panel numbers the
// rows it draws, and the texts are joined only when asked for. A listing
// after a structural edit makes its texts when they are read: the panel
// reads the rows it draws, and the whole text is made after the frame.
const state = {
  /** The lines: an array, or a listing's lines read one at a time ({length, at(i), all()}). */
  lines: [],
  plainText: '',
  displayText: '',
  /** The last listing of a non-empty program (its index is made when first asked for), or null. */
  listing: null,
};

const NO_RANGES = new Map();
/** The lines of the layout lines of `key` in the last listing, or null. */
const rangeOf = (key) => state.listing?.rangeOf(key) ?? null;

/** The number part of line `i` (0-based) of a listing of `count` lines: at least three digits, as many as the count needs. */
const numberText = (i, count) => `${String(i + 1).padStart(Math.max(3, String(count).length), '0')} | `;

function setLines(lines) {
  state.lines = lines;
  state.plainText = null;
  state.displayText = null;
}

/** The lines of `listing` as the panel reads them: each made when first read. */
const linesOf = (listing) => (listing.filledIn ? listing.lines : {
  get length() {
    return listing.lineCount;
  },
  at: listing.lineAt,
  all: () => listing.lines,
});

/** Every line of `lines` (an array, or lines read one at a time), made now if they were not. */
const everyLine = (lines) => (Array.isArray(lines) ? lines : lines.all());

export const getAsmPlainText = () => {
  state.plainText ??= everyLine(state.lines).join('\n');
  return state.plainText;
};
export const getAsmDisplayText = () => {
  state.displayText ??= everyLine(state.lines).map((line, i, all) => numberText(i, all.length) + line).join('\n');
  return state.displayText;
};
/** The block-to-line index of the last render of a non-empty program. */
export const getAsmBlockRanges = () => state.listing?.ranges ?? NO_RANGES;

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

// The panel holds the whole listing as lines but draws only the rows in and
// around its view: an empty box above them and one below stand in for the
// other rows, so it scrolls as if it held them all, and an edit, a paste or
// a long appendix of placed data costs the few rows on screen. A drawn row
// whose text past its number and highlight are unchanged is kept (an insert
// above only renumbers it). Where the panel is scrolled to and how tall it is are
// kept from its own events: reading them during a render would force the
// layout of everything the render changed.

/** Rows drawn beyond each edge of the view, rows drawn while the panel's height is not known, the panel's padding. */
// The drawn rows are one layer as wide as the widest of them: a keystroke that
// brings or takes a warning on its line has the browser make and paint that
// whole layer anew, so the margin is what a scroll needs and no more.
const OVERSCAN = 20;
const ROWS_WITHOUT_HEIGHT = 120;
const PAD = 8;

/** The listing's lines (without numbers) and the highlighted ones (0-based, inclusive; -1 when none). */
const model = { lines: [], first: -1, last: -1 };

/**
 * The panel, its scroll position, view height (-1: not known yet) and row
 * height, the scroll position last written (null: none) and one held back
 * while a render of the page is under way (null: none).
 */
const port = { panel: null, top: 0, height: -1, rowHeight: 0, written: null, held: null };
/** @type {{line: number, num: string, body: string, hl: boolean, node: HTMLElement}[]} in listing order */
let rows = [];

/** Where a selection in the panel began and ended, in listing terms, as last seen on drawn rows. */
const selected = { anchor: null, focus: null };

function lineNode(d, text, highlighted) {
  const span = d.createElement('span');
  if (highlighted) {
    span.className = 'asm-line-highlight';
    span.textContent = text;
  } else {
    span.className = 'asm-line';
    appendTokens(span, tokenizeAsmLine(text));
  }
  return span;
}

/**
 * Writes `text` into the text node `el` holds alone, in place: a text node put
 * in instead has the browser style and lay out its line anew, and an insert or
 * delete above renumbers every row drawn.
 */
function setTextIn(el, text) {
  const only = el.firstChild;
  if (only?.nodeType === 3 && !only.nextSibling) only.data = text;
  else el.textContent = text;
}

/** Gives a kept row its new number. */
function renumber(row, text, num) {
  if (row.num === num) return;
  row.num = num;
  const first = row.node.firstChild;
  if (row.node.className === 'asm-line' && first?.className === 'asm-tok-lineno') setTextIn(first, num);
  else setTextIn(row.node, text);
}

/** The panel's line height in pixels (a value that is not in pixels, "normal" or a bare factor, counts as 18). */
function lineHeightOf(panel) {
  const text = String(panel.ownerDocument.defaultView?.getComputedStyle(panel).lineHeight ?? '');
  const v = text.endsWith('px') ? parseFloat(text) : NaN;
  return Number.isFinite(v) && v > 0 ? v : 18;
}

function rowHeight(panel) {
  if (!(port.rowHeight > 0)) port.rowHeight = lineHeightOf(panel);
  return port.rowHeight;
}

/** The lines first..last (exclusive) drawn for the panel's view and its margins. */
function windowOf(panel) {
  const n = model.lines.length;
  const h = rowHeight(panel);
  if (!(port.height > 0)) {
    const top = Math.min(Math.floor(Math.max(0, port.top - PAD) / h), Math.max(0, n - ROWS_WITHOUT_HEIGHT));
    return [top, Math.min(n, top + ROWS_WITHOUT_HEIGHT)];
  }
  // a listing that got shorter leaves the panel scrolled at most to its new end
  const end = Math.max(0, n * h + 2 * PAD - port.height);
  const top = Math.floor(Math.max(0, Math.min(port.top, end) - PAD) / h);
  const shown = Math.ceil(port.height / h);
  const a = Math.max(0, top - OVERSCAN);
  const b = Math.min(n, top + shown + OVERSCAN);
  // the rows drawn stay while they cover the view with half the margin on each side: a scroll
  // or an edit that moves the view by a few rows then moves no drawn row within the box, which
  // the browser would otherwise paint anew whole
  if (rows.length) {
    const drawnA = rows[0].line;
    const drawnB = drawnA + rows.length;
    const half = OVERSCAN >> 1;
    if (drawnA <= Math.max(0, top - half) && drawnB >= Math.min(n, top + shown + half) && drawnB <= n && drawnB - drawnA <= b - a + OVERSCAN) {
      return [drawnA, drawnB];
    }
  }
  return [a, b];
}

/** A style written, even unchanged, costs the panel a new layout: only changes are written. */
function setHeight(el, px) {
  const value = `${px}px`;
  if (el.style.height !== value) el.style.height = value;
}

/**
 * The box the panel's rows are drawn in, between the empty boxes that stand
 * in for the rows above and below: painted on a layer of its own, so the
 * panel's scrolled area, as tall as the whole listing, holds nothing to
 * paint. A listing that grows or shrinks by a line then only moves an empty
 * edge, and a scroll redraws the box's few rows, where it would otherwise
 * have the browser paint the scrolled area anew. The stand-ins' heights are
 * their own: a height the rows inherited would have the browser style every
 * drawn row anew each time the listing's length changes.
 */
function rowsBox(panel) {
  const [above, box, below] = panel.children;
  if (panel.childNodes.length === 3 && panel.children.length === 3 && box.className === 'asm-rows' && above.className === 'asm-spacer' && below.className === 'asm-spacer') return box;
  const div = (className) => Object.assign(panel.ownerDocument.createElement('div'), { className });
  const made = div('asm-rows');
  panel.replaceChildren(div('asm-spacer'), made, div('asm-spacer'));
  return made;
}

// The box of the drawn rows is one layer, as wide as the widest of them: a
// width that changes has the browser make and paint that whole layer anew. A
// warning that comes and goes on a line as its operand is typed would do so at
// each keystroke, so the box keeps the widest width it had for the same window
// of lines of the same program, in characters (the rows are monospace); a
// scroll that draws another window, or another program, starts afresh.
const widest = { box: null, program: null, first: -1, chars: 0 };

function holdWidth(box, drawn, first) {
  let chars = 0;
  for (const row of drawn) chars = Math.max(chars, row.num.length + row.body.length);
  if (widest.box !== box || widest.program !== doc.program || widest.first !== first) Object.assign(widest, { box, program: doc.program, first, chars });
  else widest.chars = Math.max(widest.chars, chars);
  const value = widest.chars > 0 ? `max(100%, ${widest.chars}ch)` : '';
  if (box.style.minWidth !== value) box.style.minWidth = value;
}

/** Draws the rows of the panel's window, keeping the rows that did not change. */
function drawWindow(panel) {
  const d = panel.ownerDocument;
  const box = rowsBox(panel);
  if (box.childNodes.length !== rows.length || (rows.length && box.firstChild !== rows[0].node)) {
    // a new panel, or something else wrote into it: start over
    box.replaceChildren();
    rows = [];
  }
  const [a, b] = windowOf(panel);
  const { lines, first, last } = model;
  // the drawn rows by highlight and text past the number, to be taken in order
  const pool = new Map();
  for (const row of rows) {
    const key = (row.hl ? '1' : '0') + row.body;
    const list = pool.get(key);
    if (list) list.push(row);
    else pool.set(key, [row]);
  }
  const next = [];
  for (let i = a; i < b; i++) {
    const body = lines.at(i);
    const num = numberText(i, lines.length);
    const text = num + body;
    const hl = i >= first && i <= last;
    const list = pool.get((hl ? '1' : '0') + body);
    let row = list?.length ? list.shift() : null;
    if (row) renumber(row, text, num);
    else row = { num, body, hl, node: lineNode(d, text, hl) };
    row.line = i;
    next.push(row);
  }
  for (const list of pool.values()) for (const row of list) row.node.remove();
  let at = box.firstChild;
  for (const row of next) {
    if (row.node === at) at = at.nextSibling;
    else box.insertBefore(row.node, at);
  }
  rows = next;
  holdWidth(box, next, a);
  const h = rowHeight(panel);
  setHeight(box.previousSibling, a * h);
  setHeight(box.nextSibling, (lines.length - b) * h);
}

/** Shows `lines` with the lines first..last (0-based, inclusive) highlighted. */
function drawLines(panel, lines, first = -1, last = -1) {
  Object.assign(model, { lines, first, last });
  watchPort(panel);
  drawWindow(panel);
}

function watchPort(panel) {
  if (port.panel === panel) return;
  Object.assign(port, { panel, top: panel.scrollTop || 0, height: -1, rowHeight: 0, written: null, held: null });
  rows = [];
  panel.addEventListener('scroll', () => {
    if (port.panel !== panel || port.top === panel.scrollTop) return;
    port.top = panel.scrollTop;
    drawWindow(panel);
  }, { passive: true });
  panel.addEventListener('copy', (event) => copySelection(panel, event));
  panel.ownerDocument.addEventListener('selectionchange', () => noteSelection(panel));
  const RO = panel.ownerDocument.defaultView?.ResizeObserver;
  if (typeof RO !== 'function') return;
  new RO(() => {
    if (port.panel !== panel) return;
    // a panel not yet held to the page's height shows no more than the window does
    const most = panel.ownerDocument.defaultView?.innerHeight || Infinity;
    port.height = Math.max(0, Math.min(panel.clientHeight, most) - 2 * PAD);
    port.rowHeight = lineHeightOf(panel);
    // a panel shown again (or first laid out) is scrolled where its rows were drawn for
    if (port.written !== null && panel.scrollTop !== port.top) panel.scrollTop = port.top;
    drawWindow(panel);
  }).observe(panel);
}

// A scroll position written makes the browser lay out the page at once. A
// render of the page holds the write back to its end, after its other
// changes, so the page is laid out once; and a highlight that stays where
// the panel is scrolled (a keystroke) writes nothing.
let holding = 0;

function scrollPanel(panel, top) {
  if (holding) {
    port.held = top;
    return;
  }
  port.held = null;
  port.written = top;
  panel.scrollTop = top;
}

/** Runs `work` (a render of the page) with the listing's scroll write held back to its end. */
export function holdListingScroll(work) {
  holding += 1;
  try {
    return work();
  } finally {
    holding -= 1;
    if (!holding && port.held !== null && port.panel?.isConnected) scrollPanel(port.panel, port.held);
  }
}

/**
 * Highlights the lines first..last (0-based, inclusive) and scrolls the panel
 * to show `line` with three lines above it: the rows are drawn once, for the
 * place scrolled to.
 */
function showLine(panel, first, last, line) {
  Object.assign(model, { lines: state.lines, first, last });
  watchPort(panel);
  const top = Math.max(0, (line - 3) * rowHeight(panel));
  const there = port.top === top && (port.written === top || port.held === top);
  port.top = top;
  drawWindow(panel);
  if (!there) scrollPanel(panel, top);
}

// ---------------------------------------------------------------- copying

/** A selection boundary as {line, offset} in the listing, or null when it is not on a drawn row. */
function pointOf(panel, node, offset) {
  const el = node?.nodeType === 1 ? node : node?.parentElement;
  const rowEl = el?.closest?.('.asm-line, .asm-line-highlight');
  const row = rowEl?.parentElement?.parentElement === panel ? rows.find((r) => r.node === rowEl) : null;
  if (!row) return null;
  const range = panel.ownerDocument.createRange();
  range.setStart(rowEl, 0);
  range.setEnd(node, offset);
  return { line: row.line, offset: range.toString().length };
}

function noteSelection(panel) {
  const sel = panel.ownerDocument.defaultView?.getSelection();
  if (!sel?.rangeCount || sel.isCollapsed) return;
  selected.anchor = pointOf(panel, sel.anchorNode, sel.anchorOffset) ?? selected.anchor;
  selected.focus = pointOf(panel, sel.focusNode, sel.focusOffset) ?? selected.focus;
}

/**
 * A selection whose end rows were scrolled out of the drawn window is copied
 * from the listing's lines: an end whose row is gone is where the selection
 * was seen last, an end outside the panel is the listing's first or last line.
 */
function copySelection(panel, event) {
  const sel = panel.ownerDocument.defaultView?.getSelection();
  if (!sel?.rangeCount || sel.isCollapsed || !event.clipboardData) return;
  const ends = [[sel.anchorNode, sel.anchorOffset, 'anchor'], [sel.focusNode, sel.focusOffset, 'focus']];
  const points = ends.map(([node, offset]) => pointOf(panel, node, offset));
  if (points.every(Boolean)) return;
  const lines = everyLine(model.lines).map((line, i, all) => numberText(i, all.length) + line);
  const whole = panel.ownerDocument.createRange();
  whole.selectNode(panel);
  const edge = (node, offset) => (whole.comparePoint(node, offset) < 0
    ? { line: 0, offset: 0 } : { line: lines.length - 1, offset: (lines.at(-1) ?? '').length });
  const [p, q] = ends.map(([node, offset, name], k) => points[k] ?? (panel.contains(node) ? selected[name] : edge(node, offset)));
  if (!p || !q || !lines.length) return;
  const [from, to] = p.line < q.line || (p.line === q.line && p.offset <= q.offset) ? [p, q] : [q, p];
  const text = from.line === to.line
    ? lines[from.line].slice(from.offset, to.offset)
    : [lines[from.line].slice(from.offset), ...lines.slice(from.line + 1, to.line), lines[to.line].slice(0, to.offset)].join('\n');
  event.clipboardData.setData('text/plain', text);
  event.preventDefault();
}

/** The whole text the panel shows when scrolled through, one line per line. */
export function shownListingText() {
  return getAsmDisplayText();
}

/** The rows drawn now: {line (0-based), text, highlighted, node}, in listing order. */
export function drawnListingRows() {
  return rows.map((r) => ({ line: r.line, text: r.node.textContent, highlighted: r.hl, node: r.node }));
}

const panelOf = () => globalThis.document?.getElementById('asm-output') ?? null;
// ---------------------------------------------------------------- interfaces

// Blocks changed in place since the listing was last made: a field edit
// notes its block, and the next refresh after edits redoes only their lines
// when nothing else moved.
let edited = new Set();
/** @type {ReturnType<typeof buildListing>|null} */
let lastListing = null;
/** The memory in use as the last refresh found it. */
let lastUsage = null;
/** The memory usage the last refresh drew the memory map from (null after an empty program). */
export const drawnMemoryUsage = () => lastUsage;

/** A field edit changed `block` in place: the listing redoes its lines at the next refresh. */
export function noteBlockEdited(block) {
  if (block && typeof block === 'object') edited.add(block);
}

/** The assembly the listing shows: placed where the program file has the code (behind the start line, or off $0801 without it). */
const listedAssembly = builtAssembly;

/**
 * Rebuilds the listing, its index, the highlight, the monitor, the
 * disassembly and the memory map. `inPlace` tells that since the last
 * refresh no block changed in place but those noted by field edits (blocks
 * may have come, gone or moved): the listing then keeps the texts of the
 * lines that stand as they stood.
 */
export function renderAsmOutput(inPlace = false) {
  // every edit ends here: the views assemble the program anew, once
  const changed = edited;
  edited = new Set();
  renders += 1;
  noteProgramChange(inPlace === true ? changed : null);
  const assembly = listedAssembly();
  if (!doc.program.length) {
    showEmpty(assembly);
    return;
  }
  // an assembly kept from the last one names the lines its edits changed
  const listing = (inPlace === true && updateListing(lastListing, assembly.layout, assembly.labels, listingOptions(), changed, assembly.changed))
    || buildListing(assembly.layout, assembly.labels, listingOptions());
  showListing(listing, assembly, changed);
}

// the listings made so far: one made in steps is dropped when another came meanwhile
let renders = 0;
// layout lines listed in one task by a listing made in steps
const LINES_PER_TASK = 2000;

/**
 * The refresh `renderAsmOutput()` makes, for a program laid out anew (a long
 * open): the listing is made some thousand lines a task, and the views are
 * drawn in the task after its last lines. Resolves true once drawn, or
 * false when an edit or another refresh came meanwhile (that one draws).
 */
export async function renderAsmOutputInSteps(linesPerTask = LINES_PER_TASK) {
  const changed = edited;
  edited = new Set();
  const own = ++renders;
  // a refresh made meanwhile lists the whole program, not the lines changed since the listing shown
  lastListing = null;
  noteProgramChange(null);
  if (!doc.program.length) {
    showEmpty(listedAssembly());
    return true;
  }
  const meanwhile = () => renders !== own || edited.size > 0;
  // the program's own assembly (the cards') and the listing's and memory map's,
  // placed where the program file has the code, take a task each
  sharedAssembly();
  await nextTask();
  if (meanwhile()) return false;
  const assembly = listedAssembly();
  const steps = listingInSteps(assembly.layout, assembly.labels, listingOptions());
  let listing = null;
  for (;;) {
    await nextTask();
    if (meanwhile() || listedAssembly() !== assembly) return false;
    // the views are drawn in a task of their own
    if (listing) break;
    listing = steps.step(linesPerTask);
  }
  holdListingScroll(() => showListing(listing, assembly, changed));
  return true;
}

const listingOptions = () => ({ showRegionComments: regionCommentsEnabled() });

function showEmpty(assembly) {
  lastListing = null;
  lastUsage = null;
  setLines(emptyListingText(assembly.layout.origin.text).split('\n'));
  const panel = panelOf();
  if (panel) drawLines(panel, state.lines);
  renderMonitorAndDisasm();
}

// The listing made for `assembly` on the panel, and the views that follow it.
function showListing(listing, assembly, changed) {
  lastListing = listing;
  setLines(linesOf(listing));
  state.listing = listing;
  if (!listing.filledIn) fillInAfterFrame(listing);
  const range = doc.selectedBlockId ? rangeOf(doc.selectedBlockId) : null;
  const panel = panelOf();
  if (panel) {
    if (range) applyAsmHighlight(doc.selectedBlockId);
    else drawLines(panel, state.lines);
  }
  renderMonitorAndDisasm();
  // the memory map reads the addresses the listing shows, those of the program file;
  // no code byte moved, the start line stands and no placed data changed: the memory in use is as it was
  const line = activeStartLineRun();
  const same = listing.unmoved && lastUsage && lastUsage.startLineEnd === (line?.end ?? null) && ![...changed].some(placesData);
  lastUsage = same ? lastUsage : builtMemoryUsage(assembly, line);
  renderMemoryMap(lastUsage);
}

/**
 * The lines of a listing made when read are all made in a task after the
 * frame that shows it, so that the next edit, copy or keystroke starts from
 * whole lines.
 */
function fillInAfterFrame(listing) {
  afterNextFrame().then(() => {
    if (lastListing !== listing) return;
    listing.fillIn();
  });
}

/** Redraws the listing with the lines of `blockId` highlighted and scrolls to them. */
export function applyAsmHighlight(blockId) {
  const range = rangeOf(blockId);
  const panel = panelOf();
  if (!range || !state.lines.length || !panel) return;
  showLine(panel, range.firstLine, range.lastLine, range.firstLine);
}

/** Highlights the 1-based listing line `targetLine` and scrolls to it. */
export function scrollAsmOutputToLine(targetLine) {
  const panel = panelOf();
  if (!targetLine || !state.lines.length || !panel) return;
  showLine(panel, targetLine - 1, targetLine - 1, targetLine);
}

/** The key whose range holds the 0-based listing line (the narrowest one), or null. */
export function blockKeyAtLine(line) {
  let best = null;
  let span = Infinity;
  for (const [key, r] of getAsmBlockRanges()) {
    if (line >= r.firstLine && line <= r.lastLine && r.lastLine - r.firstLine < span) {
      best = key;
      span = r.lastLine - r.firstLine;
    }
  }
  return best;
}

/**
 * The 0-based listing line under a pointer: the row hit, or, for a point
 * between the text pieces of a row (its right end, the gap between rows),
 * the last drawn row that starts above the point. -1 when none.
 */
export function listingLineAt(target, clientY) {
  const el = target?.closest?.('.asm-line, .asm-line-highlight');
  if (el) return rows.find((r) => r.node === el)?.line ?? -1;
  if (!rows.length || !Number.isFinite(clientY)) return -1;
  let lo = 0;
  let hi = rows.length - 1;
  if (clientY < rows[0].node.getBoundingClientRect().top) return -1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (rows[mid].node.getBoundingClientRect().top <= clientY) lo = mid;
    else hi = mid - 1;
  }
  return clientY <= rows[lo].node.getBoundingClientRect().bottom + rowHeight(port.panel) ? rows[lo].line : -1;
}
