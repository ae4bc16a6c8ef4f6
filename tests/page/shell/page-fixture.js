// Loads index.html into jsdom with the translation table script evaluated in
// it, and installs the DOM globals the page modules read (document, window,
// localStorage...). The module scripts are not run: tests call them directly.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { Script } from 'node:vm';
import { JSDOM } from 'jsdom';
import { fillJsdomGaps } from '../support/jsdom-gaps.js';

const root = fileURLToPath(new URL('../../../', import.meta.url));
export const pagePath = (rel) => `${root}page/${rel}`;
// the page's files are read once per test process: every page a test builds starts from the same files
const texts = new Map();
const pageText = (rel) => {
  if (!texts.has(rel)) texts.set(rel, readFileSync(pagePath(rel), 'utf8'));
  return texts.get(rel);
};
export const indexHtml = () => pageText('index.html');

// The translation table's script is compiled once per test process and run in each page's own
// context: an eval compiles the whole table anew for every new window.
let tableScript = null;
const i18nScript = () => (tableScript ??= new Script(pageText('i18n.js'), { filename: pagePath('i18n.js') }));

/** The translation table as the page's i18n.js script makes it, without a DOM. */
export function translationTable() {
  const sandbox = { window: {} };
  i18nScript().runInNewContext(sandbox);
  return sandbox.window.translations;
}

// index.html is parsed once per test process; each page gets a deep copy of that document, which
// shows what a parse of its own shows (form states and template contents included) for about a
// third less of the time a parse takes.
let parsed = null;
export const parsedIndex = () => {
  parsed ??= new JSDOM(indexHtml()).window.document;
  return parsed;
};

const GLOBALS = ['window', 'document', 'localStorage', 'MutationObserver', 'requestAnimationFrame', 'HTMLElement', 'Node'];
// The page's modules set their timers on the process's own clock; a closed page's timers (the
// splash's last one runs out after 8 s) must not hold the test's process open after its last test.
const TIMERS = ['setTimeout', 'setInterval'];

/**
 * @param {{storage?: Record<string,string>, table?: boolean, url?: string}} [opts]
 * @returns {{dom: JSDOM, window: any, document: Document, restore: () => void}}
 */
export function loadPage(opts = {}) {
  const dom = new JSDOM('<!DOCTYPE html>', { url: opts.url ?? 'http://localhost/', runScripts: 'outside-only', pretendToBeVisual: true });
  const win = dom.window;
  const doc = win.document;
  doc.replaceChild(doc.importNode(parsedIndex().documentElement, true), doc.documentElement);
  fillJsdomGaps(win);
  for (const [k, v] of Object.entries(opts.storage ?? {})) win.localStorage.setItem(k, v);
  if (opts.table !== false) i18nScript().runInContext(dom.getInternalVMContext());
  const saved = {};
  for (const name of GLOBALS) {
    saved[name] = Object.getOwnPropertyDescriptor(globalThis, name);
    Object.defineProperty(globalThis, name, { value: name === 'window' ? win : win[name], configurable: true, writable: true });
  }
  const savedTable = globalThis.translations;
  globalThis.translations = win.translations;
  const timers = [];
  const clocks = TIMERS.map((name) => {
    const make = globalThis[name];
    const recorded = (...args) => {
      const handle = make(...args);
      timers.push(handle);
      return handle;
    };
    globalThis[name] = recorded;
    return { name, make, recorded };
  });
  const restore = () => {
    for (const name of GLOBALS) {
      if (saved[name]) Object.defineProperty(globalThis, name, saved[name]);
      else delete globalThis[name];
    }
    globalThis.translations = savedTable;
    // a timer still set runs while the process lives on, but no longer keeps it alive
    for (const { name, make, recorded } of clocks) if (globalThis[name] === recorded) globalThis[name] = make;
    for (const handle of timers) handle?.unref?.();
    win.close();
  };
  return { dom, window: win, document: win.document, restore };
}
