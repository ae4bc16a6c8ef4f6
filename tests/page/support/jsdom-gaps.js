// What jsdom leaves out of the browser the page runs in, filled in once for
// every page test: dialogs open and close by their open attribute.

/** @param {Window} win a jsdom window */
export function fillJsdomGaps(win) {
  const proto = win.HTMLDialogElement?.prototype;
  if (proto && typeof proto.showModal !== 'function') {
    proto.show = function show() {
      this.setAttribute('open', '');
    };
    proto.showModal = proto.show;
    proto.close = function close() {
      this.removeAttribute('open');
    };
  }
}
