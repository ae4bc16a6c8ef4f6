// The whole page started in jsdom, once per test file (start-up runs once per
// process): the stored settings and the fake host's answers are given, and
// `beforeStart` may register stand-ins for areas that are not built.
import { before, after } from 'node:test';
import { loadPage } from '../shell/page-fixture.js';
import { installFakeNative } from '../support/fake-native.js';

/** Returns a holder whose `page` and `fake` are set once the page has started. */
export function startedPage({ storage = {}, answers = {}, beforeStart = () => {}, url } = {}) {
  const held = { page: null, fake: null };
  before(async () => {
    held.page = loadPage({ storage, url });
    globalThis.getComputedStyle = (node) => held.page.window.getComputedStyle(node);
    // jsdom has no editing commands: the editor then writes into the field itself
    held.page.document.execCommand = () => false;
    held.fake = installFakeNative(held.page.window, answers);
    beforeStart(held.page);
    const { startPage } = await import('../../../page/js/app/startup.js');
    await startPage(held.page.document);
  });
  after(() => {
    delete globalThis.getComputedStyle;
    held.page.restore();
  });
  return held;
}
