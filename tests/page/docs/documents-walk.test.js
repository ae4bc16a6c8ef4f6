// Seeded random walks through an afternoon's documents on the started page,
// against a model of what each tab holds: block, text and Orvane tabs are
// edited, switched between, shown in another editor, undone and redone,
// saved, opened from files, snapshot and restored, and closed (with the
// question answered either way). After every step the tab shown holds the
// model's document, every tab left keeps its own, and every file holds what
// was last saved into it; a tab closed with work that no file holds must have
// asked first, and an undo followed by a redo gives back what it took.
//
// The host is a map of files; its dialogs answer what each step chooses.
// DOCS_WALK_SEEDS and DOCS_WALK_STEPS play other walks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';
import { random } from '../support/hostile-programs.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { doc as live } from '../../../page/js/model/state.js';
import { editorShown } from '../../../page/js/shell/editors.js';
import { tabsState, _getActiveTab, isTabModified, isProgramModified, _closeTabsWithConfirm } from '../../../page/js/docs/tabs.js';
import { _historyFlush } from '../../../page/js/docs/history.js';
import { insertBlock } from '../../../page/js/editors/block-operations.js';
import { _saveManualProjectSnapshot, _restoreLatestProjectSnapshot, takeAutomaticSnapshot } from '../../../page/js/docs/snapshots.js';
import { loadProjectFromFile, saveProjectToFile, isProgramFilePath } from '../../../page/js/docs/program-file.js';
import { _expertSaveAsm, _expertLoadAsm } from '../../../page/js/editors/asm-files.js';

const STEPS = Number(process.env.DOCS_WALK_STEPS ?? 100);
const SEEDS = process.env.DOCS_WALK_SEEDS ? process.env.DOCS_WALK_SEEDS.split(',').map(Number) : [9, 14];
const MNEMONICS = ['INX', 'DEX', 'INY', 'DEY', 'NOP', 'CLC', 'SEC'];
const STARTER = ['color bg 0', 'color border 0', '', 'print "HELLO FROM ORVANE"'].join('\n');
const CONFIG = '/home/u/.config/app.kelvora.quorvel';
const WORK = '/home/u/work';

// ---------- the host: files in a map, dialogs answered by the step ----------

const files = new Map();
// `next`: the file the next dialog picks; `auto`: every dialog picks a new file (Exit's saves); `quits`: the app ended
const dialog = { next: null, auto: false, picked: 0, quits: 0 };
const chosen = (extension) => {
  const path = dialog.auto ? `${WORK}/saved-on-exit-${++dialog.picked}.${extension}` : dialog.next;
  dialog.next = null;
  return path;
};
function snapshotPath({ projectPath, snapshotId }) {
  if (!projectPath) return { ok: true, path: `${CONFIG}/tab-${snapshotId}.snapshots.json` };
  const cut = projectPath.lastIndexOf('/');
  return { ok: true, path: `${projectPath.slice(0, cut)}/${projectPath.slice(cut + 1).replace(/\.[^.]*$/, '')}.snapshots.json` };
}
const writes = new Map();
const reads = new Map();
const answers = {
  save_ui_settings: null,
  set_window_title: null,
  quit_app: () => {
    dialog.quits += 1;
    return null;
  },
  save_project: ({ payload }) => {
    const path = payload._filePath || chosen('json');
    if (!path) return { canceled: true };
    const kept = { ...payload };
    delete kept._filePath;
    delete kept._defaultName;
    files.set(path, JSON.stringify(kept));
    return { ok: true, filePath: path };
  },
  load_project: () => {
    const path = chosen();
    if (!path) return { canceled: true };
    return { ok: true, filePath: path, project: JSON.parse(files.get(path)) };
  },
  save_nq_file: ({ path, content }) => {
    const target = path || chosen('nq');
    if (!target) return { canceled: true };
    files.set(target, content);
    return { ok: true, filePath: target };
  },
  save_asm_file: ({ path, content }) => {
    const target = path || chosen('asm');
    if (!target) return { canceled: true };
    files.set(target, content);
    return { ok: true, filePath: target };
  },
  choose_asm_file: () => {
    const path = chosen('asm');
    return path ? { ok: true, filePath: path, content: files.get(path) } : { canceled: true };
  },
  get_project_snapshot_path: snapshotPath,
  read_text_file: ({ path }) => (files.has(path) ? { ok: true, content: files.get(path) } : { ok: false, error: 'No such file or directory (os error 2)' }),
  save_text_file: ({ path, content }) => {
    files.set(path, content);
    return { ok: true, path };
  },
  start_text_file: ({ path }) => {
    const write = String(writes.size + 1);
    writes.set(write, { path, parts: [] });
    return { ok: true, write };
  },
  add_text_file_part: ({ write, content }) => {
    writes.get(write).parts.push(content);
    return { ok: true };
  },
  finish_text_file: ({ write }) => {
    const { path, parts } = writes.get(write);
    files.set(path, parts.join(''));
    return { ok: true, path };
  },
  open_text_file: ({ path }) => {
    if (!files.has(path)) return { ok: false, error: 'No such file or directory (os error 2)' };
    const read = `r${reads.size + 1}`;
    reads.set(read, files.get(path));
    return { ok: true, read, size: files.get(path).length };
  },
  read_text_file_part: ({ read }) => ({ ok: true, content: reads.get(read), done: true }),
};

const held = startedPage({ answers });
const $ = (id) => held.page.document.getElementById(id);
const tick = () => new Promise((r) => setTimeout(r, 0));
// the step's task ends, its frame is painted and the history has taken it
const settle = async () => {
  await tick();
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  _historyFlush();
};
async function until(check, what) {
  for (let i = 0; i < 200; i++) {
    if (check()) return;
    await tick();
  }
  assert.fail(`waited in vain: ${what}`);
}

// ---------- the model ----------

// the documents snapshots were taken of, in every walk (the files of a walk stay for the next one)
const snapshotsTaken = new Set();

class Model {
  constructor(first) {
    this.tabs = [this.newTab(first, 'block')];
    this.active = first;
    this.saves = 0;
    // path -> what was last saved there
    this.written = new Map();
    this.snapshots = snapshotsTaken;
  }

  newTab(id, editor) {
    // `saved`: what the tab's files hold, its work counts as kept; `history`: whole tab documents, for undo
    return { id, editor, lines: [], nq: '', file: null, nqFile: null, saved: { lines: [], nq: '' }, undo: [], redo: [] };
  }

  get tab() {
    return this.tabs.find((t) => t.id === this.active);
  }

  // work that no file holds: closing the tab loses it
  unsaved(t) {
    const nqWork = t.nq !== t.saved.nq && !(t.saved.nq === '' && (t.nq.trim() === '' || t.nq === STARTER));
    return JSON.stringify(t.lines) !== JSON.stringify(t.saved.lines) || nqWork;
  }

  edit(t, change) {
    t.undo.push({ lines: t.lines.slice(), nq: t.nq });
    t.redo = [];
    change();
  }
}

function choose(rng, list) {
  const total = list.reduce((s, [, w]) => s + w, 0);
  let at = rng.next() * total;
  for (const [name, w] of list) {
    if (at < w) return name;
    at -= w;
  }
  return list[list.length - 1][0];
}

function choices(m) {
  const t = m.tab;
  return [
    ['switch', m.tabs.length > 1 ? 5 : 0], ['new', m.tabs.length < 5 ? 2 : 0], ['close', m.tabs.length > 1 ? 1.5 : 0],
    ['edit', 6], ['undo', 2.5], ['redo', 1.5], ['save', 1.5], ['open', [...m.written.keys()].some((p) => p.endsWith('.json')) ? 0.7 : 0],
    ['mode', 2.5], ['snapshot', t.editor === 'nq' ? 0 : 0.7], ['restore', t.editor === 'nq' ? 0 : 0.7],
    ['exit', m.tabs.some((x) => m.unsaved(x)) ? 0.4 : 0], ['new program', 0.3],
    ['save asm', t.editor === 'expert' ? 1 : 0],
    ['load asm', t.editor === 'expert' && m.tabs.length < 5 && [...m.written.keys()].some((p) => p.endsWith('.asm')) ? 0.5 : 0],
  ].filter(([, w]) => w > 0);
}

// ---------- reading the page ----------

const programLines = () => live.program.filter((b, i) => !(i === 0 && b.isOrgMacro)).map((b) => b.mnemonic);
const textLines = (text) => text.split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('*') && !/^org\b/i.test(l))
  .map((l) => l.toUpperCase());
const shownEditor = () => (editorShown('nq') ? 'nq' : editorShown('expert') ? 'expert' : 'block');

function differences(m) {
  const out = [];
  const same = (what, shown, want) => {
    if (JSON.stringify(shown) !== JSON.stringify(want)) out.push(`${what}: the page has ${JSON.stringify(shown)}, the model ${JSON.stringify(want)}`);
  };
  const t = m.tab;
  same('tabs', tabsState.tabs.map((x) => x.id), m.tabs.map((x) => x.id));
  same('active tab', _getActiveTab()?.id, t.id);
  same('editor shown', shownEditor(), t.editor);
  if (t.editor === 'block') same(`blocks of tab ${t.id}`, programLines(), t.lines);
  if (t.editor === 'expert') same(`text of tab ${t.id}`, textLines($('expert-editor').value), t.lines);
  if (t.editor === 'nq') same(`Orvane source of tab ${t.id}`, $('nq-editor').value, t.nq);
  for (const x of m.tabs) {
    const record = tabsState.tabs.find((r) => r.id === x.id);
    if (!record) continue;
    if (!m.unsaved(x)) continue;
    same(`tab ${x.id} with unsaved work counts as modified`, isTabModified(record), true);
    same(`tab ${x.id} with unsaved work shows its mark`, Boolean(held.page.document.querySelector(`#tab-strip .tab-item[data-tab-id="${x.id}"] .tab-dirty-dot`)), true);
  }
  for (const [path, want] of m.written) {
    if (path.endsWith('.nq')) same(path, files.get(path), want);
    else if (path.endsWith('.asm')) same(path, textLines(files.get(path) ?? ''), want);
    else same(path, JSON.parse(files.get(path) ?? 'null')?.program?.filter((b, i) => !(i === 0 && b.isOrgMacro)).map((b) => b.mnemonic), want);
  }
  return out;
}

// ---------- the walk ----------

// "Restore latest", its question answered "yes" when it asks
async function restoreLatest() {
  let done = false;
  const restoring = _restoreLatestProjectSnapshot().finally(() => { done = true; });
  await until(() => $('app-confirm-dialog').open || done, 'the question');
  const asked = $('app-confirm-dialog').open;
  if (asked) $('app-confirm-yes').click();
  return { asked, restored: await restoring };
}

// Every walk starts as a first start does: one empty tab in the block editor.
async function freshStart() {
  if (editorShown('nq')) $('nq-mode-tb-btn').click();
  if (editorShown('expert')) $('expert-mode-tb-btn').click();
  await _closeTabsWithConfirm(tabsState.tabs.slice(), { ask: false });
  await settle();
  return _getActiveTab().id;
}

async function walk(seed) {
  const rng = random(seed);
  const m = new Model(await freshStart());
  const trail = [];
  const check = (n) => {
    const found = differences(m);
    if (found.length) assert.fail(`seed ${seed}, step ${n}: ${found.join('; ')}\nlast steps: ${JSON.stringify(trail.slice(-8))}`);
  };
  for (let n = 1; n <= STEPS; n++) {
    const t = m.tab;
    const kind = choose(rng, choices(m));
    const step = { n, kind, tab: t.id, editor: t.editor };
    trail.push(step);
    if (kind === 'switch') {
      const to = rng.pick(m.tabs.filter((x) => x.id !== t.id));
      step.to = to.id;
      held.page.document.querySelector(`#tab-strip .tab-item[data-tab-id="${to.id}"]`).click();
      m.active = to.id;
    } else if (kind === 'new') {
      $('tab-new-btn').click();
      const id = tabsState.tabCounter;
      m.tabs.push(m.newTab(id, t.editor));
      m.active = id;
    } else if (kind === 'close') {
      const target = rng.pick(m.tabs);
      const yes = rng.next() < 0.5;
      step.target = target.id;
      held.page.document.querySelector(`#tab-strip .tab-item[data-tab-id="${target.id}"] .tab-close`).click();
      await tick();
      const asked = $('app-confirm-dialog').open;
      step.asked = asked;
      if (!asked && m.unsaved(target)) assert.fail(`seed ${seed}, step ${n}: tab ${target.id} closed without a question, its work in no file\n${JSON.stringify(trail.slice(-8))}`);
      if (asked) $(yes ? 'app-confirm-yes' : 'app-confirm-no').click();
      await tick();
      if (!asked || yes) {
        const index = m.tabs.indexOf(target);
        if (m.tabs.length === 1) {
          Object.assign(target, m.newTab(target.id, target.editor));
        } else {
          m.tabs.splice(index, 1);
          if (target.id === m.active) m.active = m.tabs[Math.min(index, m.tabs.length - 1)].id;
        }
      }
    } else if (kind === 'edit') {
      if (t.editor === 'block') {
        const mnemonic = rng.pick(MNEMONICS);
        step.mnemonic = mnemonic;
        insertBlock(live.program.length, { id: `w${n}`, mnemonic, addressingMode: 'implied', rawOperand: '', operand: '' });
        m.edit(t, () => t.lines.push(mnemonic));
      } else {
        const field = $(t.editor === 'nq' ? 'nq-editor' : 'expert-editor');
        const line = t.editor === 'nq' ? `print ${rng.int(100)}` : rng.pick(MNEMONICS);
        step.line = line;
        field.focus();
        field.value += `\n${t.editor === 'nq' ? line : `    ${line.toLowerCase()}`}`;
        field.setSelectionRange(field.value.length, field.value.length);
        field.dispatchEvent(new held.page.window.InputEvent('input', { inputType: 'insertText', data: line, bubbles: true }));
        m.edit(t, () => {
          if (t.editor === 'nq') t.nq = `${t.nq}\n${line}`;
          else t.lines.push(line);
        });
      }
    } else if (kind === 'undo' || kind === 'redo') {
      const [from, to] = kind === 'undo' ? ['undo', 'redo'] : ['redo', 'undo'];
      step.enabled = !$(`${kind}-action`).disabled;
      if (step.enabled !== t[from].length > 0) {
        assert.fail(`seed ${seed}, step ${n}: ${kind} is ${step.enabled ? 'on' : 'off'} with ${t[from].length} steps to take\n${JSON.stringify(trail.slice(-8))}`);
      }
      if (step.enabled) {
        $(`${kind}-action`).click();
        t[to].push({ lines: t.lines.slice(), nq: t.nq });
        Object.assign(t, t[from].pop());
        t.lines = t.lines.slice();
      }
    } else if (kind === 'save') {
      const nq = t.editor === 'nq';
      // which file the save goes to is the page's word (a tab holding an Orvane source and a program
      // is named after the one it last showed); what the file then holds is checked
      const record = _getActiveTab();
      const own = (nq ? record.nqFilePath : isProgramFilePath(record.filePath) && record.filePath) || null;
      if (!own) dialog.next = `${WORK}/${nq ? 'source' : 'program'}-${++m.saves}.${nq ? 'nq' : 'json'}`;
      const path = own ?? dialog.next;
      step.file = path;
      assert.equal(await saveProjectToFile(), true, `seed ${seed}, step ${n}: saved ${JSON.stringify([_getActiveTab().filePath, _getActiveTab().nqFilePath])}\n${JSON.stringify(trail.filter((x) => x.tab === t.id || x.to === t.id || x.target === t.id).slice(-30))}`);
      if (nq) {
        // the tab is named after the source now: its program's next save asks for a file again
        t.nqFile = path;
        t.file = null;
        t.saved.nq = t.nq;
        m.written.set(path, t.nq);
      } else {
        t.file = path;
        t.saved.lines = t.lines.slice();
        m.written.set(path, t.lines.slice());
      }
    } else if (kind === 'open') {
      const path = rng.pick([...m.written.keys()].filter((p) => p.endsWith('.json')));
      step.path = path;
      dialog.next = path;
      const holder = tabsState.tabs.find((x) => x.id !== t.id && x.filePath === path);
      if (holder) {
        // the tab that holds the file is shown, and no other takes it
        step.shown = holder.id;
        assert.equal(await loadProjectFromFile(), true, `seed ${seed}, step ${n}: opened`);
        m.active = holder.id;
        await settle();
        check(n);
        continue;
      }
      const loading = loadProjectFromFile();
      await tick();
      await tick();
      step.asked = $('app-confirm-dialog').open;
      if (step.asked) $('app-confirm-yes').click();
      else if (JSON.stringify(t.lines) !== JSON.stringify(t.saved.lines)) {
        assert.fail(`seed ${seed}, step ${n}: Open replaced tab ${t.id} without a question, its work in no file\n${JSON.stringify(trail.slice(-8))}`);
      }
      assert.equal(await loading, true, `seed ${seed}, step ${n}: opened`);
      t.lines = m.written.get(path).slice();
      t.file = path;
      t.saved.lines = t.lines.slice();
      t.undo = [];
      t.redo = [];
      // the tab's Orvane source is its own: the program file leaves it alone
    } else if (kind === 'mode') {
      const want = rng.pick(['block', 'expert', 'nq'].filter((e) => e !== t.editor));
      step.to = want;
      if (t.editor === 'nq') {
        $('nq-mode-tb-btn').click();
        if (want === 'expert') $('expert-mode-tb-btn').click();
      } else if (want === 'nq') {
        $('nq-mode-tb-btn').click();
      } else {
        $('expert-mode-tb-btn').click();
      }
      if (want === 'nq' && t.nq === '') {
        // an empty Orvane source starts with a few lines, as if it always had them
        t.nq = STARTER;
        for (const state of [...t.undo, ...t.redo]) if (state.nq === '') state.nq = STARTER;
      }
      t.editor = want;
    } else if (kind === 'exit') {
      // Exit, answered "save": every document with work no file holds is written, and the app ends
      $('exit-app').click();
      await tick();
      step.asked = $('app-exit-dialog').open;
      if (!step.asked) assert.fail(`seed ${seed}, step ${n}: Exit did not ask, with unsaved work\n${JSON.stringify(trail.slice(-8))}`);
      const quits = dialog.quits;
      // a tab saves its program to its program file, then may be named after its Orvane source
      const programFiles = new Map(tabsState.tabs.map((r) => [r.id, r.filePath]));
      const picked = dialog.picked;
      dialog.auto = true;
      $('app-exit-save').click();
      await until(() => dialog.quits > quits, 'the app ends');
      dialog.auto = false;
      // the saves showed each document in its tab and editor
      m.active = _getActiveTab().id;
      for (const x of m.tabs) {
        const record = tabsState.tabs.find((r) => r.id === x.id);
        x.editor = x.id === m.active ? shownEditor() : record.editorMode;
        const pickedNow = Array.from({ length: dialog.picked - picked }, (_, k) => `${WORK}/saved-on-exit-${picked + k + 1}.json`);
        for (const path of new Set([programFiles.get(x.id), record.filePath, ...pickedNow])) {
          const program = isProgramFilePath(path) ? JSON.parse(files.get(path) ?? 'null')?.program : null;
          if (program && JSON.stringify(program.filter((b, i) => !(i === 0 && b.isOrgMacro)).map((b) => b.mnemonic)) === JSON.stringify(x.lines)) {
            x.saved.lines = x.lines.slice();
            m.written.set(path, x.lines.slice());
          }
        }
        // shown to be saved, an emptied source took the lines an empty Orvane editor starts with
        if (x.nq === '' && record.nqFilePath && files.get(record.nqFilePath) === STARTER) x.nq = STARTER;
        if (record.nqFilePath && files.get(record.nqFilePath) === x.nq) {
          x.saved.nq = x.nq;
          m.written.set(record.nqFilePath, x.nq);
        }
        if (m.unsaved(x)) {
          const held = [record.filePath, record.filePath && files.get(record.filePath), record.nqFilePath, record.nqFilePath && files.get(record.nqFilePath)];
          assert.fail(`seed ${seed}, step ${n}: Exit saved everything, yet tab ${x.id}'s work is in no file: ${JSON.stringify({ held, lines: x.lines, saved: x.saved, programFile: programFiles.get(x.id), pickedNow, files: [programFiles.get(x.id), ...pickedNow].map((p) => files.get(p)) })}\n${JSON.stringify(trail.filter((y) => [y.tab, y.to, y.target, y.of].includes(x.id)).slice(-30))}`);
        }
      }
    } else if (kind === 'new program') {
      // the menu's new program, confirmed: the tab holds an empty document of the editor shown, and no file
      $('clear-program').click();
      $('new-program-confirm').click();
      // a tab's Orvane source is a document of its own: it stays unless the Orvane editor shows it
      const kept = t.editor === 'nq' ? null : { nq: t.nq, saved: t.saved.nq };
      Object.assign(t, m.newTab(t.id, t.editor));
      if (kept) Object.assign(t, { nq: kept.nq, saved: { lines: [], nq: kept.saved } });
    } else if (kind === 'save asm') {
      const record = _getActiveTab();
      const own = /\.asm$/.test(record.filePath ?? '') ? record.filePath : null;
      if (!own) dialog.next = `${WORK}/source-${++m.saves}.asm`;
      const path = own ?? dialog.next;
      step.file = path;
      await _expertSaveAsm(false);
      t.saved.lines = t.lines.slice();
      m.written.set(path, t.lines.slice());
    } else if (kind === 'load asm') {
      const path = rng.pick([...m.written.keys()].filter((p) => p.endsWith('.asm')));
      step.path = path;
      dialog.next = path;
      await _expertLoadAsm();
      const id = tabsState.tabCounter;
      const tab = m.newTab(id, 'expert');
      tab.lines = m.written.get(path).slice();
      tab.saved.lines = tab.lines.slice();
      m.tabs.push(tab);
      m.active = id;
    } else if (kind === 'snapshot') {
      // by hand in the tab shown, or the automatic one of any tab with changes, also one left
      const of = rng.next() < 0.5 ? t : rng.pick(m.tabs);
      step.of = of.id;
      step.taken = of === t ? await _saveManualProjectSnapshot() : await takeAutomaticSnapshot(of.id);
      if (step.taken) m.snapshots.add(JSON.stringify(of.lines));
    } else if (kind === 'restore') {
      ({ asked: step.asked, restored: step.restored } = await restoreLatest());
      if (step.restored) {
        await settle();
        const now = t.editor === 'expert' ? textLines($('expert-editor').value) : programLines();
        if (!m.snapshots.has(JSON.stringify(now))) assert.fail(`seed ${seed}, step ${n}: restored ${JSON.stringify(now)}, which no snapshot held\n${JSON.stringify(trail.filter((x) => x.tab === t.id || x.to === t.id || x.of === t.id).slice(-30))}`);
        t.lines = now;
        t.undo = [];
        t.redo = [];
      }
    }
    await settle();
    check(n);
  }
  return m;
}

// ---------- the faults the walks met, each in its shortest form ----------

const mnemonics = () => live.program.map((b) => b.mnemonic);
async function typeInto(id, line) {
  const field = $(id);
  field.value += `\n${line}`;
  field.setSelectionRange(field.value.length, field.value.length);
  field.dispatchEvent(new held.page.window.InputEvent('input', { inputType: 'insertText', data: line, bubbles: true }));
  await settle();
}
async function press(id) {
  $(id).click();
  await settle();
}

test('undo and redo reach the document the editor shown does not show, and give back what they took', async () => {
  await freshStart();
  await press('tab-new-btn');
  const tab = _getActiveTab();
  insertBlock(live.program.length, { id: 'inx', mnemonic: 'INX', addressingMode: 'implied', rawOperand: '', operand: '' });
  await settle();
  await press('nq-mode-tb-btn');
  await typeInto('nq-editor', 'print 1');
  await press('undo-action');
  await press('undo-action');
  assert.deepEqual([mnemonics(), $('nq-editor').value], [['ORG'], STARTER], 'both steps undone, the block one out of sight');
  await press('redo-action');
  await press('redo-action');
  assert.deepEqual([mnemonics(), $('nq-editor').value], [['ORG', 'INX'], `${STARTER}\nprint 1`], 'both steps back');

  // an Orvane step undone in the block editor is undone in the tab's source, which stays unsaved work
  await typeInto('nq-editor', 'print 2');
  await press('nq-mode-tb-btn');
  await press('undo-action');
  assert.equal(isTabModified(tab), true);
  await press('nq-mode-tb-btn');
  assert.equal($('nq-editor').value, `${STARTER}\nprint 1`);
  await press('redo-action');
  assert.equal($('nq-editor').value, `${STARTER}\nprint 1\nprint 2`);
});

const marked = () => Boolean(held.page.document.querySelector('#tab-strip .tab-item--active .tab-dirty-dot'));

test('a saved document undone out of sight is unsaved work, and its tab shows the mark', async () => {
  await freshStart();
  await press('tab-new-btn');
  await press('nq-mode-tb-btn');
  await typeInto('nq-editor', 'print 1');
  dialog.next = `${WORK}/undone.nq`;
  assert.equal(await saveProjectToFile(), true);
  await press('nq-mode-tb-btn');
  assert.equal(marked(), false);
  await press('undo-action');
  assert.deepEqual([isTabModified(_getActiveTab()), marked()], [true, true]);
});

test('a saved program changed by an undo behind the Orvane editor is unsaved work', async () => {
  await freshStart();
  await press('tab-new-btn');
  insertBlock(live.program.length, { id: 'inx', mnemonic: 'INX', addressingMode: 'implied', rawOperand: '', operand: '' });
  await settle();
  dialog.next = `${WORK}/undone.json`;
  assert.equal(await saveProjectToFile(), true);
  await press('nq-mode-tb-btn');
  await press('undo-action');
  assert.deepEqual(mnemonics(), ['ORG']);
  // Exit's save then writes the program, not only the Orvane source
  assert.equal(isProgramModified(_getActiveTab()), true);
});

test('after New program or closing the last tab, undo goes back no further than the empty document', async () => {
  const cases = [['expert-editor', 'expert-mode-tb-btn', '    inx'], ['nq-editor', 'nq-mode-tb-btn', 'print 1']];
  const ways = {
    'New program': () => {
      $('clear-program').click();
      $('new-program-confirm').click();
    },
    'closing the last tab': async () => {
      held.page.document.querySelector('#tab-strip .tab-item .tab-close').click();
      await until(() => $('app-confirm-dialog').open, 'the question');
      $('app-confirm-yes').click();
    },
  };
  for (const [field, mode, line] of cases) {
    for (const [way, clear] of Object.entries(ways)) {
      await freshStart();
      await press(mode);
      await typeInto(field, line);
      await clear();
      await settle();
      const empty = $(field).value;
      await typeInto(field, line);
      await press('undo-action');
      assert.equal($(field).value, empty, `${way} in ${field}`);
      assert.equal($('undo-action').disabled, true, `${way} in ${field}`);
    }
  }
});

test('a snapshot of a tab left in the text editor holds the lines typed there, also as blocks', async () => {
  await freshStart();
  await press('expert-mode-tb-btn');
  const left = _getActiveTab();
  await typeInto('expert-editor', '    inx');
  await typeInto('expert-editor', '    dey');
  await press('tab-new-btn');
  assert.equal(await takeAutomaticSnapshot(left.id), true);
  held.page.document.querySelector(`#tab-strip .tab-item[data-tab-id="${left.id}"]`).click();
  // shown as blocks and changed, the tab takes the snapshot back
  await press('expert-mode-tb-btn');
  insertBlock(live.program.length, { id: 'nop', mnemonic: 'NOP', addressingMode: 'implied', rawOperand: '', operand: '' });
  await settle();
  assert.deepEqual(await restoreLatest(), { asked: true, restored: true });
  assert.deepEqual(mnemonics(), ['ORG', 'INX', 'DEY']);
});

test('a snapshot of a tab left as blocks, restored in the text editor, shows its program as text', async () => {
  await freshStart();
  insertBlock(live.program.length, { id: 'inx', mnemonic: 'INX', addressingMode: 'implied', rawOperand: '', operand: '' });
  await settle();
  const left = _getActiveTab();
  await press('tab-new-btn');
  assert.equal(await takeAutomaticSnapshot(left.id), true);
  held.page.document.querySelector(`#tab-strip .tab-item[data-tab-id="${left.id}"]`).click();
  await press('expert-mode-tb-btn');
  await typeInto('expert-editor', '    dey');
  assert.deepEqual(await restoreLatest(), { asked: true, restored: true });
  assert.deepEqual(textLines($('expert-editor').value), ['INX']);
  await typeInto('expert-editor', '    nop');
  await press('expert-mode-tb-btn');
  assert.deepEqual(mnemonics(), ['ORG', 'INX', 'NOP'], 'typing on keeps the restored program');
});

test('Open of a program file another tab holds shows that tab, so no two tabs save over each other', async () => {
  await freshStart();
  insertBlock(live.program.length, { id: 'inx', mnemonic: 'INX', addressingMode: 'implied', rawOperand: '', operand: '' });
  dialog.next = `${WORK}/held.json`;
  assert.equal(await saveProjectToFile(), true);
  const holder = _getActiveTab();
  insertBlock(live.program.length, { id: 'dey', mnemonic: 'DEY', addressingMode: 'implied', rawOperand: '', operand: '' });
  await press('tab-new-btn');
  const other = _getActiveTab();
  insertBlock(live.program.length, { id: 'nop', mnemonic: 'NOP', addressingMode: 'implied', rawOperand: '', operand: '' });
  dialog.next = `${WORK}/held.json`;
  assert.equal(await loadProjectFromFile(), true);
  await settle();
  assert.equal(_getActiveTab(), holder);
  assert.deepEqual(mnemonics(), ['ORG', 'INX', 'DEY'], 'its unsaved line kept');
  assert.deepEqual([other.filePath, other.program.map((b) => b.mnemonic)], [null, ['ORG', 'NOP']], 'the other tab as it was');
});

test('with every tab closed, the fresh one offers no undo or redo of the closed ones', async () => {
  await freshStart();
  insertBlock(live.program.length, { id: 'nop', mnemonic: 'NOP', addressingMode: 'implied', rawOperand: '', operand: '' });
  await settle();
  await press('undo-action');
  assert.deepEqual([$('undo-action').disabled, $('redo-action').disabled], [true, false]);
  await _closeTabsWithConfirm(tabsState.tabs.slice(), { ask: false });
  await settle();
  assert.deepEqual([$('undo-action').disabled, $('redo-action').disabled], [true, true]);
});

for (const seed of SEEDS) {
  test(`walk ${seed}: ${STEPS} steps through block, text and Orvane tabs lose nothing`, async () => {
    pageState.autoSnapshotEnabled = false;
    await walk(seed);
  });
}
