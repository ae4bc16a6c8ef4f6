// The overlay editor surface shared by the text editor and the Orvane editor:
// a transparent text field over a layer of highlighted lines and a gutter of
// line buttons. Only the lines in and near the viewport are written. The
// differences between the two editors are per-instance options.

/** Per-instance options of the two editors. */
export const SURFACE_OPTIONS = Object.freeze({
  text: Object.freeze({
    spacerClass: 'expert-hl-spacer',
    gutter: Object.freeze({ min: 36, minDigits: 1, pad: 22, round: false }),
  }),
  orvane: Object.freeze({
    spacerClass: 'nq-hl-spacer',
    gutter: Object.freeze({ min: 48, minDigits: 2, pad: 28, round: true }),
  }),
});

/**
 * The gutter's width in px for a line count and font size: room for the
 * digits of the count (at least `minDigits`) plus `pad`, never below `min`.
 */
export function gutterWidth(lineCount, fontSize, o = SURFACE_OPTIONS.text.gutter) {
  const digits = Math.max(o.minDigits, String(Math.max(1, Math.floor(lineCount) || 1)).length);
  const width = digits * fontSize * 0.62 + o.pad;
  return Math.max(o.min, o.round ? Math.ceil(width) : width);
}

/** The lines to write: those in the viewport and `overscan` more above and below. */
export function viewportLines(view, { lineHeight, padding }, totalLines, overscan) {
  const top = Math.max(0, view.top - padding);
  const height = view.height || 600;
  const first = Math.max(0, Math.floor(top / lineHeight) - overscan);
  const last = Math.min(totalLines - 1, Math.ceil((top + height) / lineHeight) + overscan);
  return { first, last };
}

/**
 * Writes an overlay's lines between two spacers. With the same first line
 * as before only the lines between the unchanged head and tail are replaced,
 * so a keystroke replaces one line element and Enter adds one.
 */
export class OverlayWriter {
  constructor(spacerClass) {
    this.spacerClass = spacerClass;
    this.reset();
  }

  reset() {
    this.first = -1;
    this.last = -1;
    this.lines = null;
  }

  spacer(height) {
    return `<span class="${this.spacerClass}" style="height:${height}px"></span>`;
  }

  /** Writes plain (already escaped) text between the spacers, no line elements. */
  writePlain(code, first, last, html, [top, bottom]) {
    code.innerHTML = this.spacer(top) + html + this.spacer(bottom);
    this.first = first;
    this.last = last;
    this.lines = null;
  }

  /** Writes one markup per line, from `first` to `last`. */
  write(code, first, last, markups, [top, bottom]) {
    const old = this.lines;
    if (this.first !== first || !old || code.childElementCount !== old.length + 2) {
      code.innerHTML = this.spacer(top) + markups.join('') + this.spacer(bottom);
    } else {
      let head = 0;
      while (head < old.length && head < markups.length && old[head] === markups[head]) head++;
      let tail = 0;
      while (tail < old.length - head && tail < markups.length - head
        && old[old.length - 1 - tail] === markups[markups.length - 1 - tail]) tail++;
      const children = code.children;
      for (let k = old.length - tail - 1; k >= head; k--) children[1 + k].remove();
      const fresh = markups.slice(head, markups.length - tail).join('');
      if (fresh) children[head].insertAdjacentHTML('afterend', fresh);
      code.firstElementChild.style.height = `${top}px`;
      code.lastElementChild.style.height = `${bottom}px`;
    }
    this.first = first;
    this.last = last;
    this.lines = markups;
  }
}

/**
 * Replaces the field's selection through the page's editing command, so the
 * field's own undo takes it back in one step; where the command is missing
 * the text is written directly and `written` follows it up.
 */
export function insertByCommand(f, text, written) {
  const done = f.ownerDocument?.execCommand?.('insertText', false, text);
  if (!done) {
    f.setRangeText(text, f.selectionStart, f.selectionEnd, 'end');
    written();
  }
}
