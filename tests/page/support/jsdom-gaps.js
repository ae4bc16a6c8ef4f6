// What jsdom leaves out of the browser the page runs in, filled in once for
// every page test: dialogs open and close by their open attribute, and closing
// an open one fires its "close" event a task later, as the browser does; a
// selector of one id finds its element by the id, as quickly as in the browser.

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
  // translation bindings made that the slowest step of every page test that starts the page
  const docProto = win.Document?.prototype;
  const select = docProto?.querySelector;
  const ONE_ID = /^#[A-Za-z][\w-]*$/;
  if (select) {
    docProto.querySelector = function querySelector(selectors) {
      return typeof selectors === 'string' && ONE_ID.test(selectors) ? this.getElementById(selectors.slice(1)) : select.call(this, selectors);
    };
  }
}
