// What jsdom leaves out of the browser the page runs in, filled in once for
// every page test: dialogs open and close by their open attribute, and closing
// an open one fires its "close" event a task later, as the browser does; a
// selector of one id finds its element by the id, and any other selector as
// quickly as in the browser.

/** @param {Window} win a jsdom window */
export function fillJsdomGaps(win) {
  const proto = win.HTMLDialogElement?.prototype;
  if (proto && typeof proto.showModal !== 'function') {
    proto.show = function show() {
      this.setAttribute('open', '');
    };
    proto.showModal = proto.show;
    proto.close = function close() {
      if (!this.hasAttribute('open')) return;
      this.removeAttribute('open');
      win.setTimeout(() => this.dispatchEvent(new win.Event('close')), 0);
    };
  }
  // jsdom's selector engine walks the whole page for "#name": the started page's hundreds of
  // translation bindings made that the slowest step of every page test that starts the page.
  // Its first match also compiles the selector anew on every call, where the list of all matches
  // reuses the compiled one: the first of that list is the same element.
  const ONE_ID = /^#[A-Za-z][\w-]*$/;
  for (const proto of [win.Document?.prototype, win.DocumentFragment?.prototype, win.Element?.prototype]) {
    if (!proto?.querySelectorAll) continue;
    const byId = proto === win.Document.prototype;
    proto.querySelector = function querySelector(selectors) {
      if (arguments.length === 0) return this.querySelectorAll();
      if (byId && typeof selectors === 'string' && ONE_ID.test(selectors)) return this.getElementById(selectors.slice(1));
      return this.querySelectorAll(selectors)[0] ?? null;
    };
  }
}
