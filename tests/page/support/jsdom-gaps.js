// What jsdom leaves out of the browser the page runs in, filled in once for
// every page test: dialogs open and close by their open attribute, and closing
// an open one fires its "close" event a task later, as the browser does.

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
}
