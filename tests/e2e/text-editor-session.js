// A session on the real app with the text editor shown, and the keyboard
// and pointer helpers its real-window tests and its benchmark use.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
export const K = {
  null: '\uE000', backspace: '\uE003', tab: '\uE004', enter: '\uE007', shift: '\uE008', ctrl: '\uE009', escape: '\uE00C',
  pageDown: '\uE00F', end: '\uE010', home: '\uE011', left: '\uE012', up: '\uE013', right: '\uE014', down: '\uE015', delete: '\uE017',
};
export const ctrl = (k) => `${K.ctrl}${k}${K.null}`;
export const shift = (k) => `${K.shift}${k}${K.null}`;
const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';

/** Starts the app with the text editor's panel shown; the page's modules are reachable as window.__te and window.__settings. */
export async function openTextEditor() {
  mkdirSync(artifacts, { recursive: true });
  const home = makeTestHome();
  const driver = await Driver.start({ env: home.env });
  await driver.openReady();
  const ready = await driver.execAsync(`const done = arguments[0];
    Promise.all([import('./js/text/editor-view.js'), import('./js/shell/page-state.js')]).then(([te, ps]) => {
      window.__te = te; window.__settings = ps.pageState.editorSettings;
      te.showTextEditorPanel(true);
      done(true);
    }, (e) => done(String(e)));`);
  if (ready !== true) throw new Error(`the text editor did not start: ${ready}`);
  return new EditorSession(driver, home);
}

/**
 * One session for the tests of a file (the text editor's unless `open`
 * opens another): opened before them, closed after them, and the page must
 * have logged no error. Returns shortcuts to it.
 */
export function sharedEditorSession(open = openTextEditor) {
  let ed = null;
  before(async () => {
    ed = await open();
  });
  after(async () => {
    const errors = await ed?.stop();
    assert.deepEqual(errors, []);
  });
  return {
    get ed() {
      return ed;
    },
    keys: (text) => ed.keys(text),
    source: () => ed.source(),
    exec: (script, args) => ed.exec(script, args),
  };
}

export class EditorSession {
  constructor(driver, home) {
    this.driver = driver;
    this.home = home;
  }

  async stop() {
    await this.driver.stop();
    this.home.remove();
    return this.driver.consoleErrors();
  }

  exec(script, args) {
    return this.driver.exec(script, args);
  }

  async find(css) {
    return (await this.driver.request('POST', this.driver.sessionPath('/element'), { using: 'css selector', value: css }))[ELEMENT];
  }

  // the gutter and its buttons are drawn in the frame after a change: a control that is
  // not there or not clickable yet is tried again for a while
  async click(css) {
    for (let attempt = 1; ; attempt++) {
      try {
        await this.driver.request('POST', this.driver.sessionPath(`/element/${await this.find(css)}/click`), {});
        return;
      } catch (e) {
        if (attempt === 40 || !/not interactable|no such element|stale element/.test(String(e.message))) throw e;
        await new Promise((r) => setTimeout(r, 50));
      }
    }
  }

  async actions(list) {
    await this.driver.request('POST', this.driver.sessionPath('/actions'), { actions: list });
    await this.driver.request('DELETE', this.driver.sessionPath('/actions'));
  }

  /** Real key events into the focused element; Shift and Ctrl stay pressed until a NULL key or the end. */
  async keys(text) {
    const list = [];
    const held = [];
    const release = () => {
      while (held.length) list.push({ type: 'keyUp', value: held.pop() });
    };
    for (const ch of text) {
      if (ch === K.null) release();
      else if (ch === K.shift || ch === K.ctrl) {
        list.push({ type: 'keyDown', value: ch });
        held.push(ch);
      } else list.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
    }
    release();
    await this.actions([{ type: 'key', id: 'keyboard', actions: list }]);
  }

  source() {
    return this.driver.exec('return window.__te._expertGetSourceText()');
  }

  frames() {
    return this.driver.execAsync(twoFrames);
  }

  async shot(name) {
    await this.frames();
    writeFileSync(join(artifacts, `text-editor-${name}.png`), await this.driver.screenshot());
  }

  /** Starts a flow from a given source with the caret at its start (setup, not a user action). */
  async startWith(text, { completion = false } = {}) {
    await this.driver.exec(`const [text, completion] = arguments;
      window.__settings.expertAutocompleteEnabled = completion;
      window.__te._expertSetSourceText(text);
      const f = document.getElementById('expert-editor');
      f.focus(); f.setSelectionRange(0, 0); f.scrollTop = 0; return true;`, [text, completion]);
  }

  /**
   * Copies `text` to the clipboard from a scratch field, with the keyboard. A long text is given
   * by the field's copy event while the field holds a stand-in: a field that held megabytes laid
   * out every line of them first, half a minute of CPU before the paste the test is about. (A
   * short one is the field's own, as the clipboard takes it from a field: without its NULs.)
   */
  async copyToClipboard(text) {
    await this.driver.exec(`const [text] = arguments; let s = document.getElementById('scratch');
      if (!s) { s = document.createElement('textarea'); s.id = 'scratch'; document.body.append(s); }
      const long = text.length > 65536;
      s.value = long ? 'scratch' : text; s.focus(); s.select();
      if (long) s.addEventListener('copy', (e) => { e.clipboardData.setData('text/plain', text); e.preventDefault(); }, { once: true });
      return true;`, [text]);
    await this.keys(ctrl('c'));
  }
}
