// A session on the real app with the Orvane editor shown, on the keyboard and
// pointer helpers of the text editor's session. The page's modules are
// reachable as window.__nq (the editor view) and window.__settings.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { EditorSession, sharedEditorSession } from './text-editor-session.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

export class OrvaneSession extends EditorSession {
  source() {
    return this.driver.exec('return document.getElementById("nq-editor").value');
  }

  async shot(name) {
    await this.frames();
    writeFileSync(join(artifacts, `orvane-editor-${name}.png`), await this.driver.screenshot());
  }

  /** Starts a flow from a given source with the caret at its start (setup, not a user action). */
  async startWith(text, { completion = false } = {}) {
    await this.driver.exec(`const [text, completion] = arguments;
      window.__settings.nqAutocompleteEnabled = completion;
      window.__nq._nqSetText(text);
      const f = document.getElementById('nq-editor');
      f.focus(); f.setSelectionRange(0, 0); f.scrollTop = 0; return true;`, [text, completion]);
    await this.frames();
  }
}

/** Starts the app and switches to the Orvane editor with its button. */
export async function openOrvaneEditor() {
  mkdirSync(artifacts, { recursive: true });
  const home = makeTestHome();
  const driver = await Driver.start({ env: home.env });
  await driver.openReady();
  await driver.click('#nq-mode-tb-btn');
  const ready = await driver.execAsync(`const done = arguments[0];
    Promise.all([import('./js/orvane/editor-view.js'), import('./js/shell/page-state.js')]).then(([nq, ps]) => {
      window.__nq = nq; window.__settings = ps.pageState.editorSettings; done(true);
    }, (e) => done(String(e)));`);
  if (ready !== true) throw new Error(`the Orvane editor did not start: ${ready}`);
  return new OrvaneSession(driver, home);
}

/** One session for the tests of a file; the page must have logged no error. */
export const sharedOrvaneSession = () => sharedEditorSession(openOrvaneEditor);
