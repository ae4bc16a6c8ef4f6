// Undo and redo: each tab keeps a linear history of whole-document states of
// the editor it is shown in. A change notice schedules one capture for the
// next task, so one user action (one keystroke, one block edit) is one step.
// The capture takes the state in that task and writes it into the history
// after the frame that shows the edit: comparing a large program's state
// with the last one is not work the user should wait for to see a keystroke.
//
// States are kept as text (the block program and its macro table as JSON, the
// text and Orvane editors' sources as they are) and compared as text. Only the
// base, the state the document has now, is kept whole; every stack entry is
// the span in which it differs from its neighbour nearer the base, so a
// keystroke in a large source costs a few bytes, not a copy of the source.
import { call } from '../shell/hooks.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { doc as live, setProgram, setUserMacros } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { changedRun } from '../model/blocks.js';
import { _expertBuildProgramFromText } from '../text/rebuild.js';
import { _getActiveTab, markTabDirty, renderTabBar } from './tabs.js';
import { resetsWithPage } from '../shell/page-state.js';

const el = (id) => globalThis.document?.getElementById(id) ?? null;

export const historyState = {
  /** the pending capture's timer, 0 when none */
  observeTimer: 0,
  /** true while a state is written back; captures wait meanwhile */
  applying: false,
  /** a state taken at the end of its task and not yet written into its tab's history: {tab, state}, or null */
  taken: null,
};

/** @typedef {{mode: 'block' | 'expert' | 'nq', text: string}} HistoryState */

const liveMode = () => (editorShown('nq') ? 'nq' : editorShown('expert') ? 'expert' : 'block');

// A keystroke changes one block of thousands: each block's JSON is kept with
// the values it was made from and made again only when one of them changed.
// A block holding a record or a list of anything but numbers is written out
// every time; a list of numbers (a loaded file's bytes) is replaced on a new
// load, never changed in place, so the same list is the same bytes.
const blockJson = new WeakMap();
const numberLists = new WeakMap();

function isNumberList(list) {
  const known = numberLists.get(list);
  if (known !== undefined && known.length === list.length) return known.numbers;
  const numbers = list.every((v) => typeof v === 'number');
  numberLists.set(list, { length: list.length, numbers });
  return numbers;
}

const keepable = (v) => v === null || typeof v !== 'object' || (Array.isArray(v) && isNumberList(v));

/** Whether `b` holds the keys, in order, and the values its kept text was made from. */
function sameValues(b, keys, known) {
  if (known.keys.length !== keys.length) return false;
  for (let i = 0; i < keys.length; i++) {
    if (keys[i] !== known.keys[i] || !Object.is(b[keys[i]], known.values[i])) return false;
  }
  return true;
}

/** JSON.stringify(block) as an element of the program list, from the kept text when no value changed. */
function jsonOfBlock(b) {
  if (b === null || typeof b !== 'object' || Array.isArray(b)) return JSON.stringify(b) ?? 'null';
  const keys = Object.keys(b);
  const known = blockJson.get(b);
  if (known && sameValues(b, keys, known)) return known.json;
  const values = keys.map((k) => b[k]);
  const json = JSON.stringify(b);
  if (values.every(keepable)) blockJson.set(b, { keys, values, json });
  else blockJson.delete(b);
  return json;
}

// The last block state made: its blocks' texts, where each starts in it, the
// macro table's text and the whole. A state whose blocks' texts are those
// with one run of them put in, taken out or changed (an edit, an insert, a
// paste) is that text with the run replaced.
let lastBlockState = null;
const PROGRAM_HEAD = '{"program":[';

/** Where each of `parts` starts in the state text, and where the text after them starts. */
function partStarts(parts) {
  const starts = new Int32Array(parts.length + 1);
  let at = PROGRAM_HEAD.length;
  for (let i = 0; i < parts.length; i++) {
    starts[i] = at;
    at += parts[i].length + 1;
  }
  starts[parts.length] = parts.length ? at - 1 : at;
  return starts;
}

/**
 * The text of the blocks `parts`, made from the last state's: the texts
 * before and after the run that differs are taken as they stand; null when
 * no block's text differs.
 */
function splicedText(last, parts) {
  const before = last.parts;
  const run = changedRun(before, parts);
  if (!run) return null;
  const { head: first, tail } = run;
  const oldEnd = before.length - tail;
  // a block's text is never empty: a piece is empty when it holds no block
  const pieces = [
    first ? last.text.slice(PROGRAM_HEAD.length, last.starts[first - 1] + before[first - 1].length) : '',
    parts.slice(first, parts.length - tail).join(','),
    tail ? last.text.slice(last.starts[oldEnd], last.starts[before.length]) : '',
  ];
  return pieces.filter((piece) => piece !== '').join(',');
}

/** The state text of the blocks' texts `parts` and the macro table's text. */
function stateText(parts, macros) {
  const last = lastBlockState;
  const same = last && last.macros === macros;
  const blocks = same ? splicedText(last, parts) : parts.join(',');
  if (blocks === null) return last.text;
  const text = `${PROGRAM_HEAD}${blocks}],"userMacros":${macros}}`;
  lastBlockState = { parts, starts: partStarts(parts), macros, text };
  return text;
}

function blockParts(program) {
  const parts = new Array(program.length);
  for (let i = 0; i < program.length; i++) parts[i] = jsonOfBlock(program[i]);
  return parts;
}

/**
 * Makes the state text of `blocks` without macros ahead of a state that reads
 * it (a long open, in tasks of its own): with `from` and `to`, the texts of
 * those blocks only, and the whole text once `to` reaches the last block.
 */
export function prepareBlockTexts(blocks, from = 0, to = blocks.length) {
  const end = Math.min(to, blocks.length);
  for (let i = from; i < end; i++) jsonOfBlock(blocks[i]);
  if (end === blocks.length) stateText(blockParts(blocks), '[]');
}

/** The block editor's state: the same text as JSON.stringify({program, userMacros}). */
export function blockText() {
  return blockTextOf(takeBlockState());
}

/** The blocks' texts and the macro table's text as they are now (a program that is no list: its whole text). */
function takeBlockState() {
  const macros = live.userMacros instanceof Map ? [...live.userMacros] : [];
  const program = live.program ?? [];
  if (!Array.isArray(program)) return { text: JSON.stringify({ program, userMacros: macros }) };
  return { parts: blockParts(program), macros: JSON.stringify(macros) };
}

const blockTextOf = (taken) => taken.text ?? stateText(taken.parts, taken.macros);

/** The state of the editor now shown. */
export function _historyCaptureState() {
  const mode = liveMode();
  if (mode === 'nq') return { mode, text: String(editorOf('nq')?.getText() ?? '') };
  if (mode === 'expert') return { mode, text: String(editorOf('expert')?.getText() ?? '') };
  return { mode, text: blockText() };
}

export function _historyStateEqual(a, b) {
  return Boolean(a && b) && a.mode === b.mode && a.text === b.text;
}

// ---------- compact entries ----------

/** The length of the pieces two states are compared in before their characters are. */
const SPAN = 1024;

/** `state` as the span in which it differs from `neighbour`, or whole when their modes differ. */
export function shrinkState(state, neighbour) {
  if (!neighbour || neighbour.mode !== state.mode) return { mode: state.mode, text: state.text };
  const a = state.text;
  const b = neighbour.text;
  const most = Math.min(a.length, b.length);
  // a program's state is megabytes: equal pieces are skipped a piece at a time, then a character
  let head = 0;
  while (head + SPAN <= most && a.slice(head, head + SPAN) === b.slice(head, head + SPAN)) head += SPAN;
  while (head < most && a.charCodeAt(head) === b.charCodeAt(head)) head++;
  let tail = 0;
  while (tail + SPAN <= most - head && a.slice(a.length - tail - SPAN, a.length - tail) === b.slice(b.length - tail - SPAN, b.length - tail)) tail += SPAN;
  while (tail < most - head && a.charCodeAt(a.length - 1 - tail) === b.charCodeAt(b.length - 1 - tail)) tail++;
  return { mode: state.mode, head, tail, mid: a.slice(head, a.length - tail) };
}

/** The whole state of an entry made by shrinkState against `neighbour`. */
export function expandState(entry, neighbour) {
  if (typeof entry.text === 'string') return { mode: entry.mode, text: entry.text };
  const b = neighbour.text;
  return { mode: entry.mode, text: b.slice(0, entry.head) + entry.mid + b.slice(b.length - entry.tail) };
}

// ---------- buttons ----------

export function _historyUpdateButtons() {
  const tab = _getActiveTab();
  const undo = el('undo-action');
  const redo = el('redo-action');
  if (undo) undo.disabled = !(tab?.undoStack?.length > 0);
  if (redo) redo.disabled = !(tab?.redoStack?.length > 0);
}

// ---------- capture ----------

function cancelObserve() {
  if (historyState.observeTimer) clearTimeout(historyState.observeTimer);
  historyState.observeTimer = 0;
}

// The frame is painted before the taken state is written; a hidden window paints
// none, so it is written after this long at the latest.
const LATEST_MS = 100;
const afterFrame = (fn) => {
  const raf = globalThis.requestAnimationFrame;
  if (raf) raf(() => setTimeout(fn, 0));
  setTimeout(fn, raf ? LATEST_MS : 0);
};

/** The state of the editor now shown, as it stands at the end of this task; its text is made when it is written. */
function takeState() {
  const mode = liveMode();
  return mode === 'block' ? { mode, block: takeBlockState() } : _historyCaptureState();
}

function observeNow() {
  historyState.observeTimer = 0;
  writeTaken();
  const tab = _getActiveTab();
  if (!tab || historyState.applying) return;
  const taken = { tab, state: takeState() };
  historyState.taken = taken;
  afterFrame(() => {
    if (historyState.taken === taken) writeTaken();
  });
}

/** Writes the state taken at the end of an earlier task into its tab's history. */
function writeTaken() {
  const taken = historyState.taken;
  if (!taken) return;
  historyState.taken = null;
  const { tab, state } = taken;
  const current = state.block ? { mode: state.mode, text: blockTextOf(state.block) } : state;
  if (!tab.historyState) {
    tab.historyState = current;
    _historyUpdateButtons();
    return;
  }
  if (_historyStateEqual(current, tab.historyState)) return;
  tab.undoStack.push(shrinkState(tab.historyState, current));
  tab.redoStack = [];
  tab.historyState = current;
  _historyUpdateButtons();
}

/** Change notice: one capture in the next task for every notice of this one. */
export function _historyScheduleObserve() {
  if (historyState.applying) return;
  cancelObserve();
  historyState.observeTimer = setTimeout(observeNow, 0);
}

/** Runs a pending capture at once (the tab is about to be left or saved, a step undone). */
export function _historyFlush() {
  if (historyState.observeTimer) {
    cancelObserve();
    observeNow();
  }
  writeTaken();
}

// The top entry of each stack is kept against the base: a new base takes them along.
function rebase(tab, base) {
  for (const stack of [tab.undoStack, tab.redoStack]) {
    if (stack.length === 0 || !tab.historyState) continue;
    stack[stack.length - 1] = shrinkState(expandState(stack[stack.length - 1], tab.historyState), base);
  }
  tab.historyState = base;
}

/** The base becomes the live state; the stacks stay. */
export function _historySyncCurrent() {
  // a state taken earlier is a step of its own; an edit of this task becomes part of the base
  writeTaken();
  cancelObserve();
  const tab = _getActiveTab();
  if (!tab) return;
  tab.undoStack ??= [];
  tab.redoStack ??= [];
  rebase(tab, _historyCaptureState());
  _historyUpdateButtons();
}

/** Empties both stacks and takes the live state as the base. */
export function _historyResetCurrent() {
  cancelObserve();
  historyState.taken = null;
  const tab = _getActiveTab();
  if (tab) {
    tab.undoStack = [];
    tab.redoStack = [];
    tab.historyState = _historyCaptureState();
  }
  _historyUpdateButtons();
}

// ---------- writing a state back ----------

function showBlocks(program, macros) {
  setProgram(program);
  setUserMacros(new Map(macros));
  live.selectedBlockId = null;
  live.selectedBlockIds = new Set();
  live.selectionAnchorIndex = -1;
  call('clearBlockSelection');
  parseUserMacros();
  call('renderProgram');
  call('renderAsmOutput');
}

// A state of another editor is shown in the one on screen: a block state
// writes its text, a text state is read into blocks. Writing into the hidden
// editor would leave the step without a visible effect, and the next read of
// the text would overwrite it.
function applyBlockState(state) {
  const { program, userMacros } = JSON.parse(state.text);
  showBlocks(Array.isArray(program) ? program : [], Array.isArray(userMacros) ? userMacros : []);
  if (liveMode() === 'expert') editorOf('expert')?.syncFromProgram();
}

function applyTextState(state) {
  if (liveMode() === 'expert') {
    editorOf('expert')?.setText(state.text);
    return;
  }
  const blocks = _expertBuildProgramFromText(state.text, live.program);
  showBlocks(Array.isArray(blocks) ? blocks : [], []);
}

// The Orvane source is a document of its own beside the program: with another
// editor shown, the tab keeps it until the Orvane editor shows it again.
function applyOrvaneState(state) {
  const tab = _getActiveTab();
  if (liveMode() !== 'nq' && tab) {
    tab.nqText = state.text;
    tab.nqDirty = true;
    return;
  }
  editorOf('nq')?.setText(state.text);
  editorOf('nq')?.redraw();
}

// The state of the document `state` writes, as it is now. The Orvane editor
// shows the Orvane source alone, the two others the program: a step into the
// document that is not shown changes it out of sight, and it is this state, not
// the shown editor's, that takes the step back.
function unshownDocument(state) {
  const mode = liveMode();
  if ((state.mode === 'nq') === (mode === 'nq')) return null;
  if (state.mode === 'nq') return { mode: 'nq', text: String(_getActiveTab()?.nqText ?? '') };
  return { mode: 'block', text: blockText() };
}

/** Writes a state back into the editor now shown. */
export function _historyApplyState(state) {
  historyState.applying = true;
  try {
    if (state.mode === 'block') applyBlockState(state);
    else if (state.mode === 'expert') applyTextState(state);
    else applyOrvaneState(state);
  } finally {
    historyState.applying = false;
  }
}

// One step from `from` to `to` (undo: from the undo stack to the redo stack).
function step(from, to) {
  const tab = _getActiveTab();
  if (!tab) return;
  // an edit whose state is not written yet is the step to undo
  _historyFlush();
  if (!(tab[from]?.length > 0)) return;
  const current = tab.historyState ?? _historyCaptureState();
  const target = expandState(tab[from].pop(), current);
  // the entry below was kept against the state being restored
  const below = tab[from].length > 0 ? expandState(tab[from][tab[from].length - 1], target) : null;
  const before = unshownDocument(target);
  try {
    _historyApplyState(target);
  } catch (err) {
    console.error('Restoring a history step failed', err);
  }
  // what the editor shows now: the state itself, or its form in the other editor
  const shown = _historyCaptureState();
  if (below) tab[from][tab[from].length - 1] = shrinkState(below, shown);
  // the entry under the one pushed is kept against it
  const under = tab[to].length - 1;
  if (before && under >= 0) tab[to][under] = shrinkState(expandState(tab[to][under], current), before);
  tab[to].push(shrinkState(before ?? current, shown));
  tab.historyState = shown;
  markTabDirty();
  if (before) {
    // the notice marks the document shown; a program changed behind the Orvane editor is unsaved work
    // too, and the mark is drawn for whichever changed (an Orvane source undone out of sight is marked already)
    if (before.mode !== 'nq') tab.dirty = true;
    renderTabBar();
  }
  _historyUpdateButtons();
}

export const _historyUndo = () => step('undoStack', 'redoStack');
export const _historyRedo = () => step('redoStack', 'undoStack');

/** The undo and redo buttons of the toolbar. */
export function setupHistoryButtons() {
  el('undo-action')?.addEventListener('click', () => _historyUndo());
  el('redo-action')?.addEventListener('click', () => _historyRedo());
}

// Forgets the pending capture (tests load a fresh page each time).
resetsWithPage(() => {
  cancelObserve();
  historyState.taken = null;
  historyState.applying = false;
});
