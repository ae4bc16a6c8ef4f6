// Seeded random walks through tabs in the real window: block, text and Orvane
// tabs are typed in, get blocks from the palette, are switched between, shown
// in the other editor, undone, saved and closed (with and without the
// question answered), against a model of what each tab holds. After every
// step every tab shows what was last typed in it, the marks of unsaved changes
// and the documents Exit names are the model's, and every file holds what was
// last saved into it.
//
// A walk is played twice: first on the model alone, which gives the order of
// the save dialogs' answers the app is started with, then in the window. Each
// test file plays its own seeds (TABS_WALK_SEEDS plays others).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { random } from '../page/support/hostile-programs.js';
import { shot, tabItem, confirmOpen, exitOpen, exitMessage } from './tabs-session.js';

const STEPS = Number(process.env.TABS_WALK_STEPS ?? 150);
const MNEMONICS = ['INX', 'DEX', 'INY', 'DEY', 'NOP', 'CLC', 'SEC'];
const STARTER = ['color bg 0', 'color border 0', '', 'print "HELLO FROM ORVANE"'].join('\n');

// ---------- the model ----------

const baseName = (path) => path.split('/').pop();

class Model {
  constructor(work) {
    this.work = work;
    this.counter = 1;
    this.tabs = [this.newTab(1, 'block')];
    this.active = 1;
    this.dialogs = [];
    this.files = new Map();
  }

  newTab(id, editor) {
    return { id, editor, lines: [], nq: '', file: null, dirty: false, history: [] };
  }

  get tab() {
    return this.tabs.find((t) => t.id === this.active);
  }

  name(t) {
    return t.file ? baseName(t.file) : `Untitled ${t.id}`;
  }

  // what the tab holds: a file, a block beyond its ORG, or an Orvane source that is not blank
  hasContent(t) {
    if (t.file) return true;
    return t.editor === 'nq' ? t.nq.trim() !== '' : t.lines.length > 0;
  }

  modified(t) {
    return t.dirty && this.hasContent(t);
  }

  document(t) {
    return t.editor === 'nq' ? t.nq : t.lines.slice();
  }

  edit(t, document) {
    t.history.push(this.document(t));
    if (t.editor === 'nq') t.nq = document;
    else t.lines = document;
    t.dirty = true;
  }

  /** The path the save dialog answers for `t`: its own file, or the next one the script gives. */
  savePath(t) {
    if (t.file && (t.editor === 'nq' || t.file.endsWith('.json'))) return null;
    const path = join(this.work, t.editor === 'nq' ? `source-${this.dialogs.length + 1}.nq` : `program-${this.dialogs.length + 1}.json`);
    this.dialogs.push({ choose: path });
    return path;
  }

  // the steps the active tab allows, with how often each is taken
  choices() {
    const t = this.tab;
    const list = [['switch', 6], ['new', this.tabs.length < 6 ? 2 : 0], ['close', this.tabs.length > 1 ? 2 : 0], ['save', 1.5],
      ['undo', 2], ['exit', this.tabs.some((x) => this.modified(x)) ? 0.4 : 0]];
    if (t.editor === 'block') list.push(['add', 4], ['editor', 1.5]);
    if (t.editor === 'expert') list.push(['type', 4], ['editor', 1.5]);
    if (t.editor === 'nq') list.push(['type', 4]);
    return list.filter(([, w]) => w > 0);
  }
}

function choose(rng, choices) {
  const total = choices.reduce((s, [, w]) => s + w, 0);
  let at = rng.int(1000) / 1000 * total;
  for (const [name, w] of choices) {
    if (at < w) return name;
    at -= w;
  }
  return choices[choices.length - 1][0];
}

/**
 * One walk: `act(step, model)` performs each step in the window (or nothing, on
 * the model alone) after the model has taken it; `step` says what was done.
 */
async function walk(seed, work, act) {
  const rng = random(seed);
  const m = new Model(work);
  for (let n = 1; n <= STEPS; n++) {
    const t = m.tab;
    const kind = choose(rng, m.choices());
    const step = { n, kind, tab: t.id };
    if (kind === 'switch') {
      const others = m.tabs.filter((x) => x.id !== t.id);
      if (others.length === 0) continue;
      step.to = rng.pick(others).id;
      m.active = step.to;
    } else if (kind === 'new') {
      m.counter += 1;
      // a new tab opens in the editor shown; the toolbar then shows the one wanted
      step.editor = rng.pick(['block', 'block', 'expert', 'expert', 'nq']);
      const tab = m.newTab(m.counter, step.editor);
      // an Orvane editor shown anew on an empty source starts it with a few lines
      if (step.editor === 'nq' && t.editor !== 'nq') tab.nq = STARTER;
      m.tabs.push(tab);
      m.active = m.counter;
      step.to = m.counter;
      step.from = t.editor;
    } else if (kind === 'close') {
      const target = rng.pick(m.tabs);
      step.target = target.id;
      step.asked = m.modified(target);
      step.answer = step.asked ? rng.next() < 0.5 : true;
      if (step.answer) {
        const index = m.tabs.indexOf(target);
        m.tabs.splice(index, 1);
        if (target.id === m.active) m.active = m.tabs[Math.min(index, m.tabs.length - 1)].id;
      }
    } else if (kind === 'save') {
      step.path = m.savePath(t) ?? t.file;
      t.file = step.path;
      t.dirty = false;
      m.files.set(step.path, t.editor === 'nq' ? { nq: t.nq } : { lines: t.lines.slice() });
    } else if (kind === 'undo') {
      step.enabled = t.history.length > 0;
      if (step.enabled) {
        const back = t.history.pop();
        if (t.editor === 'nq') t.nq = back;
        else t.lines = back;
        // a step undone is a change, also back to the saved state
        t.dirty = true;
      }
    } else if (kind === 'exit') {
      step.names = m.tabs.filter((x) => m.modified(x)).map((x) => `"${m.name(x)}"`);
    } else if (kind === 'add') {
      step.mnemonic = rng.pick(MNEMONICS);
      // placed after the selected block: the window says where
      step.before = t.lines.slice();
      m.edit(t, [...t.lines, step.mnemonic]);
    } else if (kind === 'type') {
      if (t.editor === 'nq') {
        step.text = `\nprint ${rng.int(100)}`;
        m.edit(t, t.nq + step.text);
      } else {
        step.mnemonic = rng.pick(MNEMONICS);
        step.text = `\n    ${step.mnemonic.toLowerCase()}`;
        m.edit(t, [...t.lines, step.mnemonic]);
      }
    } else if (kind === 'editor') {
      t.editor = t.editor === 'block' ? 'expert' : 'block';
    }
    await act(step, m);
  }
  return m;
}

// ---------- the window ----------

// what the window shows and holds of every tab, read in one go
const READ_PAGE = `const done = arguments[arguments.length - 1];
Promise.all([import('./js/docs/tabs.js'), import('./js/docs/close-app.js'), import('./js/model/state.js')]).then(([tabs, close, { doc }]) => {
  const body = document.body.classList;
  done({
    strip: [...document.querySelectorAll('#tab-strip .tab-item')].map((item) => ({
      id: Number(item.dataset.tabId), name: item.querySelector('.tab-name').textContent.replace('●', ''),
      marked: !!item.querySelector('.tab-dirty-dot'), active: item.classList.contains('tab-item--active') })),
    editor: body.contains('nq-mode') ? 'nq' : body.contains('expert-mode') ? 'expert' : 'block',
    cards: [...document.querySelectorAll('#program-list .asm-block .block-mnemonic')].map((e) => e.textContent),
    text: document.getElementById('expert-editor').value,
    nq: document.getElementById('nq-editor').value,
    undoOff: document.getElementById('undo-action').disabled,
    records: tabs.tabsState.tabs.map((t) => ({ id: t.id, editorMode: t.editorMode, expertText: t.expertText, nqText: t.nqText,
      program: (t.program ?? []).map((b) => b.mnemonic) })),
    exitNames: close.modifiedDocumentNames(),
    confirm: document.getElementById('app-confirm-dialog').open,
    exit: document.getElementById('app-exit-dialog').open,
  });
}, (err) => done({ error: String(err) }));`;

// the instructions of an assembly text (its ORG line left out), in capitals
const textLines = (text) => text.split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('*') && !/^org\b/i.test(l))
  .map((l) => l.toUpperCase());
// the blocks of a program after its ORG
const programLines = (mnemonics) => mnemonics.filter((mn, i) => !(i === 0 && mn === 'ORG'));

/** What differs between the window and the model, in words; empty when nothing does. */
function differences(page, m) {
  const out = [];
  const same = (what, shown, want) => {
    if (JSON.stringify(shown) !== JSON.stringify(want)) out.push(`${what}: the window has ${JSON.stringify(shown)}, the model ${JSON.stringify(want)}`);
  };
  same('tabs', page.strip.map((s) => [s.id, s.name, s.marked, s.active]), m.tabs.map((t) => [t.id, m.name(t), t.dirty, t.id === m.active]));
  const t = m.tab;
  same('editor shown', page.editor, t.editor);
  if (t.editor === 'block') same(`blocks of tab ${t.id}`, programLines(page.cards), t.lines);
  if (t.editor === 'expert') same(`text of tab ${t.id}`, textLines(page.text), t.lines);
  if (t.editor === 'nq') same(`Orvane source of tab ${t.id}`, page.nq, t.nq);
  same('undo button off', page.undoOff, t.history.length === 0);
  for (const other of m.tabs.filter((x) => x.id !== m.active)) {
    const r = page.records.find((x) => x.id === other.id);
    if (!r) continue;
    same(`editor of tab ${other.id}`, r.editorMode, other.editor);
    if (other.editor === 'nq') same(`kept source of tab ${other.id}`, r.nqText, other.nq);
    else if (r.editorMode === 'expert' && r.expertText) same(`kept text of tab ${other.id}`, textLines(r.expertText), other.lines);
    else same(`kept blocks of tab ${other.id}`, programLines(r.program), other.lines);
  }
  same('documents Exit names', page.exitNames, m.tabs.filter((x) => m.modified(x)).map((x) => `"${m.name(x)}"`));
  for (const [path, want] of m.files) {
    if (!existsSync(path)) {
      out.push(`${path} is not written`);
      continue;
    }
    const text = readFileSync(path, 'utf8');
    if (want.nq !== undefined) same(baseName(path), text, want.nq);
    else {
      let program = null;
      try {
        program = JSON.parse(text).program.map((b) => b.mnemonic);
      } catch {
        // shown as a difference below
      }
      same(baseName(path), program && programLines(program), want.lines);
    }
  }
  return out;
}

async function playInWindow(driver, seed, shotName) {
  const trail = [];
  let page = null;
  const read = () => driver.look(READ_PAGE);
  // the window may still be drawing, or writing a file: it is asked again for a while, never as long
  // as the automatic snapshot waits after an edit (it reads the text into blocks)
  const agree = async (m, ms) => {
    const end = Date.now() + ms;
    for (;;) {
      page = await read();
      const found = page.error ? [page.error] : differences(page, m);
      if (found.length === 0) return;
      if (Date.now() > end) {
        await shot(driver, shotName);
        assert.fail(`seed ${seed}, step ${trail.at(-1)?.n}: ${found.join('; ')}\nlast steps: ${JSON.stringify(trail.slice(-6))}`);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  // the walk presses the controls through their click events, as many steps as it can in its time;
  // the pointer's own way to them is the other window tests' business
  const press = async (css) => {
    const pressed = `const e = document.querySelector(${JSON.stringify(css)}); if (!e || e.disabled) return false; e.click(); return true;`;
    await driver.waitFor(pressed, 3000).catch(() => assert.fail(`seed ${seed}, step ${trail.at(-1)?.n}: ${css} cannot be pressed`));
  };
  const menu = async (css) => {
    await driver.waitFor('return !document.getElementById("control-menu").open');
    await press('#control-menu-trigger');
    await driver.waitFor('return document.getElementById("control-menu").open');
    await press(css);
  };
  const insertAtEnd = (id, text) => driver.exec(`const [id, text] = arguments;
    const f = document.getElementById(id);
    f.focus();
    f.setSelectionRange(f.value.length, f.value.length);
    document.execCommand('insertText', false, text);
    return true;`, [id, text]);

  const act = async (step, m) => {
    trail.push(step);
    const t = m.tabs.find((x) => x.id === step.tab) ?? null;
    switch (step.kind) {
      case 'switch':
        await press(`${tabItem(step.to)} .tab-name`);
        break;
      case 'new':
        await press('#tab-new-btn');
        if (step.editor === 'nq' ? step.from !== 'nq' : step.editor === 'block' && step.from === 'nq') {
          await press('#nq-mode-tb-btn');
        } else if (step.editor !== 'nq' && (step.editor === 'expert') !== (step.from === 'expert')) {
          await press('#expert-mode-tb-btn');
        }
        break;
      case 'close': {
        await press(`${tabItem(step.target)} .tab-close`);
        if (step.asked) {
          await driver.waitFor(confirmOpen, 5000).catch(() => assert.fail(
            `seed ${seed}, step ${step.n}: closing tab ${step.target} did not ask, with unsaved work in it\nlast steps: ${JSON.stringify(trail.slice(-6))}`));
          await press(step.answer ? '#app-confirm-yes' : '#app-confirm-no');
        } else {
          await driver.nextFrames();
          assert.equal(await driver.exec(confirmOpen), false, `seed ${seed}, step ${step.n}: closing tab ${step.target} asked, with nothing unsaved`);
        }
        break;
      }
      case 'save':
        await menu('#save-project');
        break;
      case 'undo':
        if (step.enabled) await press('#undo-action');
        break;
      case 'exit':
        await menu('#exit-app');
        await driver.waitFor(exitOpen, 5000);
        assert.equal(await driver.exec(exitMessage), `Unsaved changes: ${step.names.join(', ')}. Save them before closing?`,
          `seed ${seed}, step ${step.n}`);
        await press('#app-exit-cancel');
        break;
      case 'add': {
        await driver.exec(`const search = document.getElementById('palette-search');
          search.value = arguments[0];
          search.dispatchEvent(new Event('input', { bubbles: true }));
          return true;`, [step.mnemonic]);
        await press(`#palette-list .palette-item[data-mnemonic="${step.mnemonic}"]`);
        await press('#add-selected');
        // the block goes after the selected one: the model takes the place the window shows, once it shows one more
        // block (a new card near the view is filled after its assembly)
        await driver.waitFor(`return document.querySelectorAll('#program-list .asm-block .block-mnemonic').length === ${step.before.length + 2}`,
          3000).catch(() => {});
        const shown = programLines((await read()).cards);
        const at = shown.findIndex((mn, i) => mn !== step.before[i]);
        const placed = [...step.before.slice(0, at), step.mnemonic, ...step.before.slice(at)];
        if (at >= 0 && JSON.stringify(placed) === JSON.stringify(shown)) t.lines = placed;
        break;
      }
      case 'type':
        await insertAtEnd(t.editor === 'nq' ? 'nq-editor' : 'expert-editor', step.text);
        break;
      case 'editor':
        await press('#expert-mode-tb-btn');
        break;
      default:
        break;
    }
    await agree(m, step.kind === 'save' ? 5000 : 1500);
  };
  return act;
}

/**
 * A test per seed, each walk in an app of its own; `frameDelay` (ms) makes
 * every frame the page asks for come that much later, as on a slow machine.
 */
export function walkTests(seeds, { frameDelay = Number(process.env.TABS_WALK_FRAME_DELAY ?? 0) } = {}) {
  const chosen = process.env.TABS_WALK_SEEDS ? process.env.TABS_WALK_SEEDS.split(',').map(Number) : seeds;
  for (const seed of chosen) walkTest(seed, frameDelay);
}

function walkTest(seed, frameDelay) {
  const slow = frameDelay ? ` (every frame ${frameDelay} ms late)` : '';
  test(`walk ${seed}${slow}: ${STEPS} steps through block, text and Orvane tabs keep every tab, mark and file right`, async (t) => {
    // each walk starts as a first start does, in the block editor
    const home = makeTestHome();
    t.after(() => home.remove());
    const work = join(home.root, `walk-${seed}`);
    mkdirSync(work, { recursive: true });
    const planned = await walk(seed, work, async () => {});
    const dialogs = join(home.root, `dialogs-${seed}.json`);
    writeFileSync(dialogs, JSON.stringify(planned.dialogs));
    const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
    try {
      await driver.openReady();
      // a slow machine: every frame the page asks for comes that much later
      if (frameDelay) {
        await driver.exec(`const [ms] = arguments; const frame = window.requestAnimationFrame.bind(window);
          window.requestAnimationFrame = (fn) => frame(() => setTimeout(() => frame(fn), ms));
          return true;`, [frameDelay]);
      }
      const played = await walk(seed, work, await playInWindow(driver, seed, `tabs-walk-${seed}-failed`));
      await shot(driver, `tabs-walk-${seed}-end`);
      assert.deepEqual(played.dialogs, planned.dialogs);
    } finally {
      await driver.stop();
    }
    assert.deepEqual(driver.consoleErrors(), []);
  });
}
