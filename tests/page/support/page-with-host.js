// The page in jsdom with a fake host, for tests that build, save or launch the
// program: every test starts on a fresh page holding a small program, and
// afterwards the feedback, hooks, page state and tabs are back as at start.
import { beforeEach, afterEach } from 'node:test';
import { loadPage } from '../shell/page-fixture.js';
import { installFakeNative } from './fake-native.js';
import { resetDocument } from './asm-env.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { resetPageState } from '../../../page/js/shell/page-state.js';
import { freshAreas } from './fresh-areas.js';

/**
 * Registers the set-up and reset hooks of the calling test file.
 * `program()` gives the document's blocks; `setup(document)` runs after every
 * start; `reset()` runs first after every test, for the area's own state.
 * @param {{program: () => object[], setup?: (document: Document) => void, reset?: () => void}} opts
 */
export function usePageWithHost({ program, setup, reset }) {
  const fixture = {
    /** The page of the running test (see loadPage). */
    page: null,
    /** A fresh page, with `storage` in its local storage. */
    start(storage) {
      fixture.page = loadPage({ storage });
      resetDocument(program());
      setup?.(fixture.page.document);
    },
    /** Leaves the page of the test for a fresh one, as if the app started again. */
    restart(storage) {
      fixture.page.restore();
      fixture.start(storage);
    },
    $: (id) => fixture.page.document.getElementById(id),
    /** Installs a fake host with canned `answers` (see createFakeNative). */
    host: (answers) => installFakeNative(fixture.page.window, answers),
    /** The payloads of every `cmd` call the fake host received. */
    sent: (fake, cmd) => fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args.payload),
  };
  beforeEach(() => fixture.start());
  afterEach(() => {
    reset?.();
    freshAreas();
    resetHooks();
    resetPageState();
    fixture.page.restore();
  });
  return fixture;
}
