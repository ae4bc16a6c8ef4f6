// The overlay editor surface shared by the text editor and the Orvane editor:
// a transparent text field over a layer of highlighted lines and a gutter of
// line buttons. Only the lines in and near the viewport are written. The
// differences between the two editors are per-instance options.

/** Per-instance options of the two editors. */
export const SURFACE_OPTIONS = Object.freeze({
  text: Object.freeze({
    spacerClass: 'expert-hl-spacer',
    caret: 'native',
    gutter: Object.freeze({ min: 36, minDigits: 1, pad: 22, round: false }),
  }),
  orvane: Object.freeze({
    spacerClass: 'nq-hl-spacer',
    caret: 'drawn',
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
 * so a keystroke replaces one line element; given the text's line count, the
 * lines below an edit that added or removed lines are kept where they now
 * stand, so Enter adds one element and takes one off the far end.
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
    this.total = -1;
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
    this.total = -1;
  }

  /** Writes one markup per line, from `first` to `last` of a text of `total` lines (where known). */
  write(code, first, last, markups, [top, bottom], total = -1) {
    const old = this.lines;
    if (this.first !== first || !old || code.childElementCount !== old.length + 2) {
      code.innerHTML = this.spacer(top) + markups.join('') + this.spacer(bottom);
    } else {
      let head = 0;
      while (head < old.length && head < markups.length && old[head] === markups[head]) head++;
      const shift = total >= 0 && this.total >= 0 ? total - this.total : 0;
      // the lines kept: those below the edit, where they were or moved by the lines it added or removed
      let run = keptRun(old, markups, head, markups.length - old.length);
      for (const s of [0, shift]) {
        const other = keptRun(old, markups, head, s);
        if (other.to - other.from > run.to - run.from) run = other;
      }
      const children = code.children;
      // the far end first, so the places nearer the head stay where they are counted
      for (let k = old.length - 1; k >= run.to - run.shift; k--) children[1 + k].remove();
      const end = markups.slice(run.to).join('');
      if (end) code.lastElementChild.insertAdjacentHTML('beforebegin', end);
      for (let k = run.from - run.shift - 1; k >= head; k--) children[1 + k].remove();
      const fresh = markups.slice(head, run.from).join('');
      if (fresh) children[head].insertAdjacentHTML('afterend', fresh);
      setHeight(code.firstElementChild, top);
      setHeight(code.lastElementChild, bottom);
    }
    this.first = first;
    this.last = last;
    this.lines = markups;
    this.total = total;
  }
}

// The longest run of new lines [from, to) at or after `head`, ending where
// the old lines end, that equals the old lines `shift` places earlier.
function keptRun(old, markups, head, shift) {
  const to = Math.min(markups.length, old.length + shift);
  let from = to;
  while (from > head && from - 1 - shift >= head && markups[from - 1] === old[from - 1 - shift]) from--;
  return from < to ? { from, to, shift } : { from: markups.length, to: markups.length, shift: markups.length - old.length };
}

// a spacer's height, written only where it differs: every write of a style is a change to the page
function setHeight(el, px) {
  const h = `${px}px`;
  if (el.style.height !== h) el.style.height = h;
}

/**
 * The field's own history command a key asks for: Ctrl+Z "undo", Ctrl+Shift+Z
 * and Ctrl+Y "redo", else null. The editors run it themselves, so that every
 * platform key path reaches the field's undo.
 */
export function historyCommand(ev) {
  const key = String(ev.key).toLowerCase();
  if (!(ev.ctrlKey || ev.metaKey) || ev.altKey || (key !== 'z' && key !== 'y')) return null;
  return key === 'y' || ev.shiftKey ? 'redo' : 'undo';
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

/** `button`, or where there is none a new button put last into `parent`. */
export function buttonOrNew(parent, button) {
  if (button) return button;
  const made = parent.ownerDocument.createElement('button');
  made.type = 'button';
  parent.append(made);
  return made;
}

/**
 * Writes the gutter: a spacer `top` px high, then one breakpoint button per
 * entry of `lines` (0-based line numbers). The buttons already there are
 * relabelled and reused, so scrolling and typing create none.
 */
export function writeGutter(inner, top, lines, active, label) {
  const doc = inner.ownerDocument;
  let spacer = inner.firstElementChild;
  if (!spacer || spacer.tagName !== 'DIV') {
    spacer = doc.createElement('div');
    inner.prepend(spacer);
  }
  spacer.style.height = `${top}px`;
  let button = spacer.nextElementSibling;
  for (const line of lines) {
    button = buttonOrNew(inner, button);
    const cls = `source-line-number bp-toggle${active.has(line) ? ' bp-active' : ''}`;
    if (button.className !== cls) button.className = cls;
    if (button.dataset.line !== String(line)) {
      button.dataset.line = String(line);
      // the number's own text node rewritten where there is one: no node made or dropped
      const number = button.firstChild;
      if (number?.nodeType === 3 && !number.nextSibling) number.data = String(line + 1);
      else button.textContent = String(line + 1);
    }
    const name = `${label} ${line + 1}`;
    if (button.getAttribute('aria-label') !== name) button.setAttribute('aria-label', name);
    button = button.nextElementSibling;
  }
  while (button) {
    const next = button.nextElementSibling;
    button.remove();
    button = next;
  }
}

/**
 * The completion popup: a list appended to the page body on first use,
 * hidden while not in use. Pressing a mouse button on an entry activates and
 * commits it (`onPick(item)`) without taking the focus from the field.
 */
export class CompletionPopup {
  constructor({ id, className, rowClass, onPick }) {
    Object.assign(this, { id, className, rowClass, onPick });
    this.el = null;
    this.items = [];
    this.index = -1;
  }

  element() {
    if (this.el) return this.el;
    const doc = globalThis.document;
    const list = doc.createElement('div');
    list.id = this.id;
    list.className = this.className;
    list.hidden = true;
    list.setAttribute('role', 'listbox');
    list.addEventListener('mousedown', (ev) => {
      const row = ev.target.closest?.('[data-index]');
      if (!row || !list.contains(row)) return;
      ev.preventDefault();
      this.index = Number(row.dataset.index);
      this.onPick(this.items[this.index]);
    });
    doc.body.appendChild(list);
    this.el = list;
    return list;
  }

  get visible() {
    return Boolean(this.el && !this.el.hidden);
  }

  hide() {
    if (this.el) this.el.hidden = true;
    this.index = -1;
  }

  /** Lists `items` ({value, desc?, kind?}), none active, and shows the list; returns it for placing. */
  show(items) {
    const list = this.element();
    this.items = items;
    this.index = -1;
    const doc = list.ownerDocument;
    list.replaceChildren(...items.map((item, k) => {
      const row = doc.createElement('div');
      row.className = this.rowClass;
      row.dataset.index = String(k);
      row.dataset.value = item.value;
      if (item.kind) row.dataset.kind = item.kind;
      row.setAttribute('role', 'option');
      const word = doc.createElement('span');
      word.className = 'expert-ac-item-kw';
      word.textContent = item.value;
      row.append(word);
      if (item.desc) {
        const desc = doc.createElement('span');
        desc.className = 'expert-ac-item-desc';
        desc.textContent = item.desc;
        row.append(desc);
      }
      return row;
    }));
    list.style.maxHeight = '';
    list.hidden = false;
    return list;
  }

  /** Moves the active entry: from none down takes the first, up the last; else one step with wrap-around. */
  move(dir) {
    if (!this.visible || !this.items.length) return;
    const n = this.items.length;
    this.index = this.index === -1 ? (dir > 0 ? 0 : n - 1) : (this.index + dir + n) % n;
    [...this.el.children].forEach((row, k) => row.classList.toggle('active', k === this.index));
    this.el.children[this.index]?.scrollIntoView?.({ block: 'nearest' });
  }

  /** The active entry, the first when none is active, or null. */
  chosen() {
    return this.visible && this.items.length ? this.items[Math.max(0, this.index)] : null;
  }
}

/**
 * Where a completion popup opens in the band of the field that stays in the
 * window: below the caret's line when there is room for it (or more room than
 * above), else above.
 * @param {{box: {top: number, bottom: number, left: number, right: number}, lineHeight: number,
 *   padding: number, scrollTop: number, lineIndex: number, windowHeight: number, naturalHeight: number}} m
 * @returns {{left: number, top: number, maxHeight: number, below: boolean}}
 */
export function bandPlacement(m) {
  const lh = m.lineHeight || 21;
  const lineTop = m.box.top + m.padding + m.lineIndex * lh - m.scrollTop;
  const lineBottom = lineTop + lh;
  const bandTop = Math.max(8, m.box.top + 8);
  const bandBottom = Math.min(m.windowHeight - 8, m.box.bottom - 8);
  const spaceBelow = Math.max(32, bandBottom - lineBottom - 4);
  const spaceAbove = Math.max(32, lineTop - bandTop - 4);
  const below = spaceBelow >= Math.min(m.naturalHeight, 120) || spaceBelow >= spaceAbove;
  const maxHeight = Math.min(260, below ? spaceBelow : spaceAbove);
  const height = Math.min(m.naturalHeight, maxHeight);
  return {
    left: Math.min(m.box.right - 300, m.box.left + 60),
    top: below ? lineBottom + 4 : lineTop - height - 4,
    maxHeight,
    below,
  };
}

/**
 * The caret's box in the window, measured in its drawn line at `column`
 * from the rendered characters beside it, so the caret follows the rendered
 * font exactly; where they have no box (an empty line) a zero-width element
 * goes in, its box is read and it is taken out again. Null without a line
 * element.
 */
export function measureCaret(lineEl, column) {
  if (!lineEl) return null;
  const doc = lineEl.ownerDocument;
  const walker = doc.createTreeWalker(lineEl, 4 /* text nodes */);
  let left = Math.max(0, column);
  let node = walker.nextNode();
  let last = null;
  while (node) {
    last = node;
    if (left <= node.data.length) break;
    left -= node.data.length;
    node = walker.nextNode();
  }
  if (node) {
    // read from the characters beside the place: the line is not touched, so
    // the layer is not laid out again for the measure and once more after it
    return besideCharacters(doc, node, left)
      ?? markBox(node.parentNode, left < node.data.length ? node.splitText(left) : node.nextSibling);
  }
  // past the end of the line: after its last character
  return markBox(last?.parentNode ?? lineEl, null);
}

// the box of a zero-width element put in `parent` before `next` (null: at its end), taken out again
function markBox(parent, next) {
  const mark = parent.ownerDocument.createElement('span');
  parent.insertBefore(mark, next);
  const box = mark.getBoundingClientRect();
  mark.remove();
  parent.normalize();
  return box;
}

// The caret's box at offset `at` of a text node, from the character after it
// (its left edge) or, before the line's end, the one before it (its right
// edge); null where neither has a box (an empty line, no layout).
function besideCharacters(doc, node, at) {
  const range = doc.createRange?.();
  if (!range?.getBoundingClientRect) return null;
  const edge = (start, side) => {
    range.setStart(node, start);
    range.setEnd(node, start + 1);
    const r = range.getBoundingClientRect();
    if (!r || !(r.width > 0) || !(r.height > 0)) return null;
    const x = side === 'left' ? r.left : r.right;
    return { left: x, right: x, top: r.top, bottom: r.bottom, width: 0, height: r.height, x, y: r.top };
  };
  const data = node.data;
  if (at < data.length && data[at] !== '\n') return edge(at, 'left');
  if (at > 0 && data[at - 1] !== '\n') return edge(at - 1, 'right');
  return null;
}

/**
 * Shows, hides and places an editor's drawn caret. With `caret: 'native'` in
 * the editor's options the field's own caret is the visible one and the
 * drawn one stays hidden. Otherwise it shows only while the field has the
 * focus and no range is selected; each placement restarts the blink, except
 * with `restart: false` (neither text nor selection changed) for a caret
 * already shown where it is: then nothing is written, and the frame has
 * nothing new to paint.
 */
export function placeCaret(caretEl, options, { field: f, lineEl, column, lineHeight, restart = true }) {
  if (!caretEl) return;
  const focused = f && f.ownerDocument.activeElement === f;
  if (options.caret === 'native' || !focused || f.selectionStart !== f.selectionEnd) {
    if (!caretEl.hidden) caretEl.hidden = true;
    return;
  }
  const box = measureCaret(lineEl, column);
  if (!box) {
    caretEl.hidden = true;
    return;
  }
  const frame = (caretEl.offsetParent ?? f.parentElement).getBoundingClientRect();
  const fieldBox = f.getBoundingClientRect();
  const width = 2;
  const place = {
    left: `${Math.min(box.left, fieldBox.right - width) - frame.left}px`,
    top: `${box.top - frame.top}px`,
    height: `${box.height || lineHeight || 21}px`,
  };
  const style = caretEl.style;
  if (!restart && !caretEl.hidden && style.left === place.left && style.top === place.top && style.height === place.height) return;
  Object.assign(style, place);
  caretEl.hidden = false;
  // a moved caret shows at once and starts its blink again (rewound where the
  // engine allows, else restarted through a style flush)
  const blinks = caretEl.getAnimations?.() ?? [];
  if (blinks.length) {
    for (const blink of blinks) blink.currentTime = 0;
    return;
  }
  caretEl.style.animation = 'none';
  void caretEl.offsetWidth;
  caretEl.style.animation = '';
}
