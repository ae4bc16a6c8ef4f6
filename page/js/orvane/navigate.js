// The Orvane editor's ways around a source: find (every match, no limit), the
// minimap beside the field and the list of labels, subroutines and functions.
// The line rules are pure; the rest works on the page's elements.
import { currentLanguage } from '../shell/i18n-lookup.js';
import { bindText } from '../shell/bound-texts.js';
import { findMatches, findCounterText } from '../text/aids.js';
import { drawTextMinimap, TEXT_MINIMAP } from '../views/minimap.js';
import { nqView, _nqSetToggle } from './panel.js';
import { _nqGotoLine, _nqRefreshEditor } from './editor-view.js';

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const field = () => byId('nq-editor');

// ---------- find ----------

const find = { matches: [], index: -1, term: '' };

/** Start offsets of every case-insensitive match of `term` in `text`; matches do not overlap. */
export const nqFindMatches = (text, term) => findMatches(String(text ?? ''), String(term ?? ''), Infinity).map((m) => m.start);

/** The match after a search or step: none without matches, the first for a new search, else one step with wrap-around. */
export function nqFindStep(count, index, direction) {
  if (!count) return -1;
  if (!direction || index < 0) return 0;
  return (index + direction + count) % count;
}

// the field's line height and top padding, with the fallbacks of a field not yet laid out
function lineMetrics(f) {
  const style = globalThis.getComputedStyle?.(f);
  const lh = parseFloat(style?.lineHeight);
  const pad = parseFloat(style?.paddingTop);
  return { lineHeight: lh > 0 ? lh : 21, padding: Number.isFinite(pad) ? pad : 16 };
}

/**
 * Searches the input's term anew (direction 0) or steps to the next (1) or
 * previous (-1) match, selects it and brings its line to the field's middle.
 */
export function _nqFind(direction = 0) {
  const f = field();
  const input = byId('nq-find-input');
  if (!f || !input) return;
  find.term = input.value;
  if (direction === 0 || find.matches.length === 0) find.matches = nqFindMatches(f.value, find.term);
  find.index = nqFindStep(find.matches.length, find.index, direction);
  const count = byId('nq-find-count');
  if (count) {
    count.textContent = findCounterText(find.term, find.matches, find.index, currentLanguage());
    count.classList.toggle('nq-find-count--none', Boolean(find.term) && !find.matches.length);
  }
  if (find.index < 0) return;
  const start = find.matches[find.index];
  f.setSelectionRange(start, start + find.term.length);
  const line = f.value.slice(0, start).split('\n').length - 1;
  const { lineHeight, padding } = lineMetrics(f);
  f.scrollTop = Math.max(0, padding + line * lineHeight - f.clientHeight / 2);
  _nqRefreshEditor();
}

/** Shows the find bar; a short one-line selection becomes the term, and a new search runs. */
export function _nqOpenFind() {
  const bar = byId('nq-find-bar');
  const input = byId('nq-find-input');
  const f = field();
  if (!bar || !input || !f) return;
  bar.hidden = false;
  _nqSetToggle('nq-find-btn', true);
  const selected = f.value.slice(f.selectionStart, f.selectionEnd);
  if (selected && selected.length < 80 && !selected.includes('\n')) input.value = selected;
  input.focus();
  input.select();
  _nqFind(0);
}

/** Hides the find bar, forgets the matches and gives the editor the focus. */
export function _nqCloseFind() {
  const bar = byId('nq-find-bar');
  if (bar) bar.hidden = true;
  _nqSetToggle('nq-find-btn', false);
  Object.assign(find, { matches: [], index: -1 });
  field()?.focus();
}

const findOpen = () => byId('nq-find-bar')?.hidden === false;

// ---------- minimap ----------

const DECLARATION = /^(var|const|sub|fn|label|include|incbin|load|data)(?![A-Za-z0-9_$])/i;

/** The colour role of a source line's minimap bar; null for a blank line. */
export function nqLineRole(line) {
  const s = String(line ?? '').trim();
  if (!s) return null;
  if (s.startsWith('#') || /^rem(?![A-Za-z0-9_$])/i.test(s)) return 'comment';
  if (/^[A-Za-z_][A-Za-z0-9_]*:/.test(s)) return 'label';
  if (DECLARATION.test(s)) return 'directive';
  if (/^([0-9]|\$[0-9a-f]|%[01])/i.test(s)) return 'number';
  return 'mnemonic';
}

let minimapFrame = 0;

/** Redraws the minimap (once per frame however often it is asked) while it is on and has a size. */
export function _nqDrawMinimap() {
  if (minimapFrame) return;
  const frame = globalThis.requestAnimationFrame ?? ((fn) => setTimeout(fn, 16));
  minimapFrame = frame(() => {
    minimapFrame = 0;
    const canvas = byId('nq-minimap');
    const f = field();
    if (!canvas || !f || !nqView.minimapEnabled || !(canvas.clientHeight > 0)) return;
    drawTextMinimap(canvas, nqLinesOf(f.value), f, canvas.clientWidth || TEXT_MINIMAP.width, canvas.clientHeight, nqLineRole);
  });
}

// ---------- symbols ----------

const SYMBOL = /^\s*(label|sub|fn)\s+([A-Za-z_][A-Za-z0-9_]*)/i;
const GROUPS = [['label', 'projLabels'], ['sub', 'nqSubs'], ['fn', 'nqFunctions']];

// the declaration a line makes, or null
function declarationOf(line) {
  const m = SYMBOL.exec(line);
  return m ? { kind: m[1].toLowerCase(), name: m[2] } : null;
}

// The lines of the text last read and their declarations: a keystroke changes
// a line or a few, so only the lines between the equal head and tail of the
// old and new text are read again (the minimap draws from the same lines).
const scanned = { text: '', lines: [''], declared: [null] };

function scan(text) {
  if (text === scanned.text) return scanned;
  const lines = text.split('\n');
  const before = scanned.lines;
  const most = Math.min(before.length, lines.length);
  let head = 0;
  while (head < most && before[head] === lines[head]) head++;
  let tail = 0;
  while (tail < most - head && before[before.length - 1 - tail] === lines[lines.length - 1 - tail]) tail++;
  const middle = [];
  for (let i = head; i < lines.length - tail; i++) middle.push(declarationOf(lines[i]));
  // joined, not spliced: a middle of many thousand lines is more than a call's arguments may be
  scanned.declared = scanned.declared.slice(0, head).concat(middle, scanned.declared.slice(before.length - tail));
  scanned.text = text;
  scanned.lines = lines;
  return scanned;
}

/** The lines of `text`, split once per text. */
export const nqLinesOf = (text) => scan(String(text ?? '')).lines;

/** The labels, subroutines and functions a source declares, each with its 0-based line. */
export function nqSymbolsOfText(text) {
  const found = { label: [], sub: [], fn: [] };
  const { declared } = scan(String(text ?? ''));
  for (let line = 0; line < declared.length; line++) {
    const d = declared[line];
    if (d) found[d.kind].push({ name: d.name, line });
  }
  return found;
}

const shown = { key: null, entries: [] };

/** Rebuilds the symbol list when the declarations or the language changed. */
export function _nqRenderProjectSymbols() {
  const list = byId('nq-project-symbols');
  const f = field();
  if (!list || !f || list.closest('[hidden]')) return;
  const found = nqSymbolsOfText(f.value);
  const entries = GROUPS.flatMap(([kind]) => found[kind].map((s) => ({ ...s, kind })));
  const key = `${currentLanguage()}\u0001${entries.map((e) => `${e.kind}\u0000${e.name}\u0000${e.line}`).join('\u0001')}`;
  shown.entries = entries;
  if (key === shown.key && list.childElementCount) return;
  shown.key = key;
  const doc = list.ownerDocument;
  const rows = [];
  for (const [kind, heading] of GROUPS) {
    const group = entries.filter((e) => e.kind === kind);
    if (!group.length) continue;
    const head = doc.createElement('div');
    head.className = 'expert-symbols-heading';
    bindText(head, ['text'], heading);
    rows.push(head);
    for (const entry of group) {
      const row = doc.createElement('div');
      row.className = `expert-symbol nq-symbol nq-symbol--${kind}`;
      row.dataset.index = String(entries.indexOf(entry));
      row.setAttribute('role', 'button');
      row.tabIndex = 0;
      row.textContent = entry.name;
      bindText(row, ['aria-label'], 'nqSymbolAtLine', { name: entry.name, line: entry.line + 1 });
      rows.push(row);
    }
  }
  if (!rows.length) {
    const none = doc.createElement('div');
    none.className = 'expert-project-hint';
    bindText(none, ['text'], 'nqNoSymbols');
    rows.push(none);
  }
  list.replaceChildren(...rows);
}

function onSymbolPick(ev) {
  const row = ev.target.closest?.('.nq-symbol');
  if (!row) return;
  if (ev.type === 'keydown') {
    if (ev.key !== 'Enter' && ev.key !== ' ') return;
    ev.preventDefault();
  }
  const entry = shown.entries[Number(row.dataset.index)];
  if (entry) _nqGotoLine(entry.line);
}

// ---------- wiring ----------

/** Binds the find bar, Ctrl+F in the field and the symbol list; once, at start-up. */
export function setupOrvaneNavigation(page = globalThis.document) {
  const f = page?.getElementById('nq-editor');
  if (!f) return;
  f.addEventListener('keydown', (ev) => {
    if ((ev.ctrlKey || ev.metaKey) && !ev.altKey && ev.key.toLowerCase() === 'f') {
      ev.preventDefault();
      _nqOpenFind();
    }
  });
  const on = (id, fn) => page.getElementById(id)?.addEventListener('click', fn);
  on('nq-find-btn', () => (findOpen() ? _nqCloseFind() : _nqOpenFind()));
  // the buttons step and hand the selected match to the editor
  on('nq-find-prev', () => {
    _nqFind(-1);
    f.focus();
  });
  on('nq-find-next', () => {
    _nqFind(1);
    f.focus();
  });
  on('nq-find-close', _nqCloseFind);
  const input = page.getElementById('nq-find-input');
  input?.addEventListener('input', () => _nqFind(0));
  // the keys keep the focus in the input, so a second Enter steps again instead of typing over the match
  input?.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      _nqFind(ev.shiftKey ? -1 : 1);
    } else if (ev.key === 'Escape') {
      ev.preventDefault();
      _nqCloseFind();
    }
  });
  const list = page.getElementById('nq-project-symbols');
  list?.addEventListener('click', onSymbolPick);
  list?.addEventListener('keydown', onSymbolPick);
}
