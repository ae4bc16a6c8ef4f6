// Every text a user meets follows the chosen language. One app session walks
// a group of the editors, modes, panels, menus and dialogs in English first,
// then in every other language (switched through the main menu's language
// select), and collects every visible text, tooltip, placeholder, accessible
// label and option of a shown select. A text is listed when, in a language
// other than English, it is still the English text at the same place, or when
// it reads as another language than the chosen one. Screenshots of every
// editor in German and Hungarian are kept. Each test walks one group of
// `VIEW_GROUPS` (the English walk is the costly part, so each view is walked
// in English once, in the walk of its group); two groups may take one app, one
// walk after the other.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { foreignWords, staysTheSame } from './language-words.js';
import { outsideTune } from './sid-tunes.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const SHOT_LANGUAGES = new Set(['de', 'hu']);

// Every visible text under the open dialogs, or under the page when none is
// open: [place, text] pairs. The place is the path from the nearest element
// with an id, so the same element has the same place in every language.
const COLLECT = `const [only] = arguments;
  const placeOf = (el) => {
    const steps = [];
    for (let e = el; e && e !== document.body; e = e.parentElement) {
      if (e.id) { steps.unshift('#' + e.id); break; }
      const i = e.parentElement ? [...e.parentElement.children].indexOf(e) : 0;
      steps.unshift(e.tagName.toLowerCase() + ':' + i);
    }
    return steps.join('>');
  };
  const open = [...document.querySelectorAll('dialog[open]')].filter((d) => !d.matches('#customer-message-dialog') || only === 'welcome');
  const roots = only === 'page' || open.length === 0 ? [document.body] : [open[open.length - 1]];
  const out = [];
  const add = (el, kind, text) => {
    const s = String(text ?? '').replace(/\\s+/g, ' ').trim();
    if (s) out.push([placeOf(el) + '|' + kind, s]);
  };
  // code is never translated: the program's own text, listings, Orvane command names and syntax
  const SKIP = 'script, style, svg, canvas, textarea, code, kbd, #splash, .memory-map, [hidden], [aria-hidden="true"], '
    + '.cm-content, .expert-editor-text, #nq-editor, .asm-listing-code, .disasm-code, .monitor-text, '
    + '.nq-command-name, .nq-command-syntax, #ce-asm-out, #cc-asm-out, #cg-output';
  // a field of code: its words are the user's, its label and hints are not
  const CODE_FIELDS = 'textarea, #nq-editor, .cm-content, .expert-editor-text';
  const attributes = (el) => {
    for (const attr of ['title', 'placeholder', 'aria-label', 'alt']) if (el.hasAttribute(attr)) add(el, attr, el.getAttribute(attr));
  };
  for (const root of roots) {
    for (const field of root.querySelectorAll(CODE_FIELDS)) {
      const shown = field.getClientRects().length > 0 && !field.closest('[hidden], [aria-hidden="true"]');
      if (shown && !(root === document.body && field.closest('dialog'))) attributes(field);
    }
    // a subtree that is not shown (a closed dialog, display: none) is left whole
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT, { acceptNode(el) {
      if (el.matches(SKIP) || (el.tagName === 'DIALOG' && (!el.open || root === document.body))) return NodeFilter.FILTER_REJECT;
      if (el.getClientRects().length === 0) return getComputedStyle(el).display === 'none' ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_SKIP;
      return getComputedStyle(el).visibility === 'hidden' ? NodeFilter.FILTER_SKIP : NodeFilter.FILTER_ACCEPT;
    } });
    for (let el = root; el; el = walker.nextNode()) {
      const own = [...el.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join(' ');
      add(el, 'text', own);
      attributes(el);
      if (el.tagName === 'SELECT') [...el.options].forEach((o, i) => add(el, 'option' + i, o.textContent));
      if (el.tagName === 'INPUT' && (el.type === 'button' || el.type === 'submit')) add(el, 'value', el.value);
    }
  }
  return out;`;

// Under a heavy load the driver now and then cannot read a script's answer
// ("Could not parse script result"). A script that only reads is asked again;
// one that acts has run by then, so its lost answer is let go (the walk's next
// wait checks what it did).
const lostAnswer = (e) => String(e?.message).includes('Could not parse script result');
async function read(d, script, args = []) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await act(d, script, args);
    } catch (e) {
      if (attempt === 4 || !lostAnswer(e)) throw e;
    }
  }
}
async function act(d, script, args = [], { async = false } = {}) {
  try {
    return await (async ? d.execAsync(script, args) : d.exec(script, args));
  } catch (e) {
    if (!lostAnswer(e)) throw e;
    return undefined;
  }
}
const actAsync = (d, script, args = []) => act(d, script, args, { async: true });
// the walk presses buttons through the page: a button scrolled out of a narrow toolbar still opens its view
const press = (d, css) => act(d, `document.querySelector('${css}').click(); return true;`).then(() => d.nextFrames());
const closeDialogs = `for (const d of [...document.querySelectorAll('dialog[open]')].reverse()) d.close(); return true;`;
// every dialog and the main menu closed, in one script (each answer of the driver costs time under load)
const closeAll = `for (const d of [...document.querySelectorAll('dialog[open]')].reverse()) d.close();
  const m = document.getElementById('control-menu'); if (m.open) m.open = false; return true;`;

async function openMenu(d) {
  await act(d, closeAll);
  await d.click('#control-menu-trigger');
  await d.waitFor('return document.getElementById("control-menu").open');
}
async function closeMenu(d) {
  await act(d, 'const m = document.getElementById("control-menu"); if (m.open) m.open = false; return true;');
}
/** Back to the block editor: a pressed mode button is pressed again. */
async function toBlocks(d) {
  await act(d, closeAll);
  const pressed = await read(d, `return ['#nq-mode-tb-btn', '#expert-mode-tb-btn']
    .filter((b) => document.querySelector(b).getAttribute('aria-pressed') === 'true');`);
  for (const button of pressed) await press(d, button);
}
async function mode(d, button) {
  await toBlocks(d);
  await press(d, button);
}
const openDialog = (button, id) => async (d) => {
  await act(d, closeAll);
  await press(d, button);
  await d.waitFor(`return !!document.getElementById('${id}')?.open`, 10000);
};
/** An asset editor with its file menu open. */
const withFileMenu = (button, id, fileButton) => async (d) => {
  await openDialog(button, id)(d);
  await press(d, fileButton);
  await d.waitFor(`return !document.querySelector('${fileButton}').parentElement.querySelector('.ed-file-menu').hidden`, 10000);
};
const fromMenu = (entry, id) => async (d) => {
  await openMenu(d);
  await press(d, entry);
  await d.waitFor(`return !!document.getElementById('${id}')?.open`, 10000);
};

// A block program with a card of every kind of field the editor shows.
const PROGRAM = [
  ['ORG', { operand: '$0801', rawOperand: '$0801' }],
  ['LABEL', { labelName: 'start' }],
  ['LDA', { addressingMode: 'immediate', operand: '#$01', rawOperand: '$01' }],
  ['STA', { addressingMode: 'absoluteY', operand: '$0400,Y', rawOperand: '$0400' }],
  ['INX', { addressingMode: 'implied' }],
  ['BNE', { addressingMode: 'relative', operand: 'start', rawOperand: 'start' }],
  ['TEXT', { textValue: 'HELLO', textX: '0', textY: '0' }],
  ['COMMENT', { commentText: 'note' }],
  ['RTS', { addressingMode: 'implied' }],
];

const ORVANE = 'var x = 1\nlabel start\nprint "hi"\nprint x\n';
// a source with mistakes: the compiler's messages open the error list
const ORVANE_WRONG = 'print y\nfor i = 1 to\nnext\ngoto nowhere\nwhile 1\n';

/** Runs `call` on one of the page's modules (`m`), e.g. to open a dialog the work opens. */
const onModule = (d, module, call) => actAsync(d, `const [module, done] = arguments; import(module).then((m) => { ${call}; done(true); });`, [module]);
/** Opens a dialog through one of the page's modules (`call` names its function and arguments). */
const fromModule = (module, call, id) => async (d) => {
  await act(d, closeAll);
  await onModule(d, module, call);
  await d.waitFor(`return !!document.getElementById('${id}')?.open`, 10000);
};
const isOpen = (id) => `return !!document.getElementById('${id}')?.open`;

/** Presses keys on the focused element, as a keyboard would. */
async function keys(d, text) {
  const steps = [...text].flatMap((k) => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }]);
  await d.request('POST', d.sessionPath('/actions'), { actions: [{ type: 'key', id: 'kb', actions: steps }] });
  await d.request('DELETE', d.sessionPath('/actions'));
  await d.nextFrames();
}
const ESCAPE = '\uE00C';

// The places the walk visits: [name, how to get there, what to collect,
// screenshot kept, how to leave it when closing its dialog is not enough].
const VIEWS = [
  // the welcome message as start-up shows it, in the language of the moment
  ['welcome', async (d) => {
    await act(d, closeDialogs);
    await actAsync(d, `const done = arguments[0]; import('./js/shell/info-dialogs.js').then((m) => {
      localStorage.removeItem(m.WELCOME_SEEN_KEY); m.showCustomerMessageIfNeeded(); done(true); });`);
  }, 'welcome', false],
  ['blocks', async (d) => {
    await toBlocks(d);
    await act(d, `const s = document.getElementById('palette-search'); s.value = ''; s.dispatchEvent(new Event('input', { bubbles: true })); return true;`);
  }, 'page', true],
  ['palette-lda', async (d) => {
    await act(d, `const item = [...document.querySelectorAll('.palette-item, [data-mnemonic]')].find((e) => (e.dataset.mnemonic || e.textContent.trim()) === 'LDA');
      item?.click(); return true;`);
    await act(d, `const s = document.getElementById('addressing-select'); if (s && [...s.options].some((o) => o.value === 'absoluteY')) { s.value = 'absoluteY'; s.dispatchEvent(new Event('change', { bubbles: true })); } return true;`);
  }, 'page', false],
  // the run-mode menu and a block's context menu
  ['block-menus', async (d) => {
    await toBlocks(d);
    await press(d, '#run-mode-arrow');
    await act(d, `const card = document.querySelector('.asm-block[data-index="2"]'); const r = card.getBoundingClientRect();
      card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 20, clientY: r.top + 10 })); return true;`);
    await d.waitFor(`const m = document.getElementById('block-ctx-menu'); return !!m && m.getClientRects().length > 0
      && !document.getElementById('run-mode-menu').hidden`, 10000);
  }, 'page', false, (d) => act(d, 'document.body.click(); return true;')],
  // the other output views of the block editor
  ...['both', 'disasm', 'toolkit'].map((view) => [`output-${view}`, async (d) => {
    await toBlocks(d);
    await press(d, `.view-mode-tab[data-mode="${view}"]`);
  }, 'page', false, (d) => press(d, '.view-mode-tab[data-mode="asm"]')]),
  ['menu', openMenu, 'page', false],
  ['text', async (d) => { await mode(d, '#expert-mode-tb-btn'); await press(d, '#expert-project-btn'); }, 'page', true],
  ['orvane', async (d) => {
    await mode(d, '#nq-mode-tb-btn');
    await actAsync(d, `const [src, done] = arguments; import('./js/orvane/editor-view.js').then((nq) => { nq._nqSetText(src); done(true); });`, [ORVANE]);
    await press(d, '#nq-build-btn');
    await d.waitFor('return /\\S/.test(document.getElementById("nq-build-output")?.textContent ?? "")', 30000).catch(() => {});
    await press(d, '#nq-help-btn');
  }, 'page', true],
  // completion offers the commands with their descriptions
  ['orvane-completion', async (d) => {
    await mode(d, '#nq-mode-tb-btn');
    await onModule(d, './js/orvane/editor-view.js', `m._nqSetText('');
      const f = document.getElementById('nq-editor'); f.focus(); f.setSelectionRange(0, 0)`);
    await keys(d, 'co');
    await d.waitFor('const p = document.getElementById("nq-ac"); return !!p && p.getClientRects().length > 0', 10000);
  }, 'page', false, (d) => keys(d, ESCAPE)],
  ['settings', fromMenu('#hardware-settings-btn', 'hardware-settings-dialog'), 'dialog', false],
  ['about', fromMenu('#about-btn', 'about-dialog'), 'dialog', false],
  ['whats-new', fromMenu('#whats-new-btn', 'whats-new-dialog'), 'dialog', false],
  ['knowledge-base', fromMenu('#knowledge-base-btn', 'knowledge-base-dialog'), 'dialog', false],
  ['build-info', fromMenu('#build-info-btn', 'build-info-dialog'), 'dialog', false],
  ['tutorials', async (d) => {
    await openDialog('#tutorial-btn', 'tutorial-dialog')(d);
    await act(d, 'document.querySelector("#tutorial-lesson-list button, #tutorial-lesson-list [role=button], #tutorial-lesson-list li")?.click(); return true;');
  }, 'dialog', false],
  // a reverse code chosen: its rows and the yes/no of "reverse"
  // the first step of the app's tour, started from its lesson
  ['tour', async (d) => {
    await openDialog('#tutorial-btn', 'tutorial-dialog')(d);
    await press(d, '.tutorial-lesson-btn[data-lesson-id="app-tour"]');
    await press(d, '.tutorial-start-tour');
    await d.waitFor('const c = document.getElementById("tour-card"); return !!c && c.getClientRects().length > 0', 10000);
  }, 'page', false, (d) => onModule(d, './js/tutorial/tour.js', 'm._tourEnd()')],
  ['rom-viewer', async (d) => {
    await openDialog('#c64-chrrom-btn', 'c64-chrrom-dialog')(d);
    await press(d, '#c64-chrrom-grid [data-sc="129"]');
    await d.waitFor('return !document.getElementById("c64-chrrom-info").hidden', 10000);
  }, 'dialog', true],
  ['char-editor', withFileMenu('#char-editor-btn', 'char-editor-dialog', '#ce-file-btn'), 'dialog', true],
  ['charset-canvas', withFileMenu('#charset-canvas-btn', 'charset-canvas-dialog', '#cc-file-btn'), 'dialog', true],
  ['map-editor', withFileMenu('#map-editor-btn', 'map-editor-dialog', '#me-file-btn'), 'dialog', true],
  // Copy without a selection: the editor's short note under the canvas
  ['bitmap-editor', async (d) => {
    await withFileMenu('#hires-editor-btn', 'hires-editor-dialog', '#hg-file-btn')(d);
    await press(d, '#hg-copy');
  }, 'dialog', true],
  ['sprite-editor', withFileMenu('#sprite-editor-btn', 'sprite-editor-dialog', '#se-file-btn'), 'dialog', true],
  ['sid-editor', withFileMenu('#sid-editor-btn', 'sid-editor-dialog', '#sid-file-btn'), 'dialog', true],
  ['curves', openDialog('#curve-gen-btn', 'curve-gen-dialog'), 'dialog', true],
  // the dialogs a step of the work opens
  ['map-layer-name', async (d) => {
    await openDialog('#map-editor-btn', 'map-editor-dialog')(d);
    await act(d, `document.querySelector('#map-editor-dialog .me-layer-name')?.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;`);
    await d.waitFor(`return !!document.getElementById('me-layer-name-dialog')?.open`, 10000);
  }, 'dialog', false],
  ['sid-keyboard', async (d) => {
    await openDialog('#sid-editor-btn', 'sid-editor-dialog')(d);
    await press(d, '#sid-virtual-keyboard');
    await d.waitFor(`return !!document.getElementById('sid-virtual-keyboard-dialog')?.open`, 10000);
  }, 'dialog', false],
  ['new-program', fromModule('./js/docs/tabs.js', 'm.clearProgram()', 'new-program-dialog'), 'dialog', false],
  ['snapshots', fromModule('./js/docs/snapshots.js', 'm._openProjectSnapshotDialog()', 'project-snapshot-dialog'), 'dialog', false],
  ['d64-export', fromModule('./js/build/d64-export.js', 'm.openD64ExportDialog(new Uint8Array([0x01, 0x08, 0x60]))', 'd64-export-dialog'), 'dialog', false],
  ['confirm', fromModule('./js/docs/confirm.js', 'm._showConfirm(window.translations[globalThis.currentLanguage]?.exitUnsavedMsg ?? "")', 'app-confirm-dialog'), 'dialog', false],
  // the progress dialog of a run, while it works and when it is done
  ['progress', fromModule('./js/shell/feedback.js', "m.showWorkProgress('workProgressRun')", 'work-progress-dialog'), 'dialog', false,
    (d) => onModule(d, './js/shell/feedback.js', 'm.hideWorkProgress()')],
  ['progress-done', fromModule('./js/shell/feedback.js', "m.showWorkProgress('workProgressRun'); m.completeWorkProgress('workProgressSuccessRun', 60000)",
    'work-progress-dialog'), 'dialog', false, (d) => onModule(d, './js/shell/feedback.js', 'm.hideWorkProgress()')],
  // an outside tune played from the SID editor's file menu (its file input)
  ['sid-player', async (d) => {
    await openDialog('#sid-editor-btn', 'sid-editor-dialog')(d);
    await act(d, `const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(arguments[0])], 'held.sid'));
      const input = document.getElementById('sid-sid-file');
      input.files = dt.files;
      input.dispatchEvent(new Event('change'));
      return true;`, [outsideTune()]);
    await d.waitFor(isOpen('websid-play-dialog'), 20000);
  }, 'dialog', false, (d) => press(d, '#websid-play-stop')],
  ['orvane-errors', async (d) => {
    await mode(d, '#nq-mode-tb-btn');
    await actAsync(d, `const [src, done] = arguments; import('./js/orvane/editor-view.js').then((nq) => { nq._nqSetText(src); done(true); });`, [ORVANE_WRONG]);
    await press(d, '#nq-build-btn');
    await d.waitFor(`return !!document.getElementById('compile-error-dialog')?.open`, 30000);
  }, 'dialog', false],
  // the question before the app ends with unsaved work (last: it leaves the document modified until answered)
  ['exit', async (d) => {
    await onModule(d, './js/docs/tabs.js', 'm.markTabDirty(); window.__walkModified = m.isTabModified(m._getActiveTab())');
    // with nothing modified Exit would end the app
    assert.equal(await read(d, 'return window.__walkModified;'), true);
    await openMenu(d);
    await press(d, '#exit-app');
    await d.waitFor(isOpen('app-exit-dialog'), 10000);
  }, 'dialog', false, async (d) => {
    await press(d, '#app-exit-cancel');
    await onModule(d, './js/docs/tabs.js', 'm.markTabClean()');
  }],
];

async function setLanguage(d, lang) {
  await openMenu(d);
  await act(d, `const s = document.getElementById('language-select'); s.value = arguments[0];
    s.dispatchEvent(new Event('change', { bubbles: true })); return true;`, [lang]);
  await closeMenu(d);
  await d.nextFrames();
}

// The views of each test file, by what they show; every view is in exactly one group.
export const VIEW_GROUPS = {
  // the block editor, its menus and output views, and the questions about the document
  blocks: ['welcome', 'blocks', 'palette-lda', 'block-menus', 'output-both', 'output-disasm', 'output-toolkit', 'menu',
    'new-program', 'snapshots', 'd64-export', 'confirm', 'progress', 'progress-done', 'exit'],
  // the text and Orvane editors
  text: ['text', 'orvane', 'orvane-completion', 'orvane-errors'],
  // the settings, the help and the tutorials
  help: ['settings', 'about', 'whats-new', 'knowledge-base', 'build-info', 'tutorials', 'tour'],
  // the character ROM viewer, the character editors and the screen map editor
  chars: ['rom-viewer', 'char-editor', 'charset-canvas', 'map-editor', 'map-layer-name'],
  // the bitmap and sprite editors and the curve generator
  pictures: ['bitmap-editor', 'sprite-editor', 'curves'],
  // the SID editor and its player
  sid: ['sid-editor', 'sid-keyboard', 'sid-player'],
};
const LANGUAGES = ['hu', 'de', 'es', 'nl'];
{
  const grouped = Object.values(VIEW_GROUPS).flat();
  const missing = VIEWS.map(([name]) => name).filter((name) => grouped.filter((n) => n === name).length !== 1);
  const unknown = grouped.filter((name) => !VIEWS.some(([n]) => n === name));
  if (missing.length || unknown.length) throw new Error(`views not in exactly one group: ${missing}; unknown views: ${unknown}`);
}

/**
 * Walks the views of `group` in English and then in every other language in
 * the app `driver` (ready for a user; the walk of another group may have come
 * before, and every dialog it opened is closed), and fails with the list of
 * texts not in the chosen language (printed whole first).
 */
export async function walkLanguages(driver, group) {
  const views = VIEWS.filter(([name]) => VIEW_GROUPS[group].includes(name));
  mkdirSync(artifacts, { recursive: true });
  const english = new Map();
  const listed = new Map();
  const took = new Map();
  await driver.loadProgram(PROGRAM);
  const tables = await read(driver, 'return window.translations;');
  for (const lang of ['en', ...LANGUAGES]) {
    await setLanguage(driver, lang);
    for (const [name, go, only, keep, leave] of views) {
      const started = Date.now();
      await go(driver);
      await driver.nextFrames();
      const found = await read(driver, COLLECT, [only]);
      for (const [place, text] of found) {
        const where = `${name} ${place}`;
        if (lang === 'en') english.set(where, text);
        const why = [];
        if (lang !== 'en' && english.get(where) === text && !staysTheSame(text, lang, tables)) why.push('English');
        const foreign = foreignWords(text, lang, tables);
        if (foreign) why.push(foreign);
        // an element seen in several views is listed once, under the first
        const key = `${lang} ${place} ${text}`;
        if (why.length && !listed.has(key)) listed.set(key, `${lang} ${name} ${place}: "${text.slice(0, 120)}" (${why.join('; ')})`);
      }
      if (keep && SHOT_LANGUAGES.has(lang)) writeFileSync(join(artifacts, `languages-${name}-${lang}.png`), await driver.screenshot());
      // a view that waits for an answer (a question, a running tune) is answered before the next one
      if (leave) await leave(driver);
      took.set(name, (took.get(name) ?? 0) + Date.now() - started);
    }
    await act(driver, closeDialogs);
  }
  // where the run's time goes (figures only, never asserted)
  console.log(`slowest views (ms, all languages): ${[...took].sort((a, b) => b[1] - a[1]).slice(0, 6).map(([n, ms]) => `${n} ${ms}`).join(', ')}`);
  const all = [...listed.values()];
  if (all.length) console.log(`texts not in the chosen language (${all.length}):\n${all.join('\n')}`);
  assert.deepEqual(all, []);
  assert.deepEqual(driver.consoleErrors(), []);
}
