// The Orvane editor in the real window, used with the keyboard and the
// pointer as a user does: typing, selecting, the clipboard, undo and redo
// over typing, Tab, completion and Format, completion by every key and the
// mouse, find, the minimap, a gutter breakpoint, and at 8, 14 and 28 px the
// coloured layer and the drawn caret where the text is. After each flow the
// full text must equal the expected one. Screenshots are kept beside the
// executable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { K, ctrl, shift } from './text-editor-session.js';
import { sharedOrvaneSession } from './orvane-editor-session.js';

const session = sharedOrvaneSession();
const { keys, source, exec } = session;
const redo = `${K.ctrl}${K.shift}z${K.null}`;

// a window point in the field: a text line's middle at a column
const FIELD_POINT = `const [line, column] = arguments; const f = document.getElementById('nq-editor');
  const cs = getComputedStyle(f); const r = f.getBoundingClientRect(); const lh = parseFloat(cs.lineHeight);
  const ch = parseFloat(cs.fontSize) * 0.6;
  return { x: Math.round(r.left + parseFloat(cs.paddingLeft) + column * ch + 1),
    y: Math.round(r.top + parseFloat(cs.paddingTop) + (line + 0.5) * lh - f.scrollTop) };`;

async function drag(from, to) {
  await session.ed.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', x: from.x, y: from.y, origin: 'viewport' },
    { type: 'pointerDown', button: 0 },
    { type: 'pointerMove', x: to.x, y: to.y, origin: 'viewport', duration: 150 },
    { type: 'pointerUp', button: 0 },
  ] }]);
  await session.ed.frames();
}

const shownEntries = () => exec(`const p = document.getElementById('nq-ac');
  return !p || p.hidden ? [] : [...p.querySelectorAll('.nq-ac-item')].map((r) => r.firstChild.textContent);`);

test('typing, Shift+arrows, a drag, the clipboard, undo and redo over typing, Tab, a completion and Format', async () => {
  const ed = session.ed;
  await ed.startWith('');
  const program = ['var n = 3', 'for i = 1 to n', 'print i', 'next'];
  await keys(program.join(K.enter));
  assert.equal(await source(), program.join('\n'));
  await ed.shot('typed');

  // Shift+arrows select "next"; cut it, paste it back twice, undo and redo
  await keys(shift(`${K.left}${K.left}${K.left}${K.left}`));
  await keys(ctrl('x'));
  const head = program.slice(0, 3).join('\n');
  assert.equal(await source(), `${head}\n`);
  await keys(ctrl('v'));
  await keys(ctrl('v'));
  assert.equal(await source(), `${head}\nnextnext`);
  await keys(ctrl('z'));
  assert.equal(await source(), `${head}\nnext`);
  await keys(redo);
  assert.equal(await source(), `${head}\nnextnext`);
  await keys(ctrl('z'));
  assert.equal(await source(), program.join('\n'));

  // typing is undone and redone as the field groups it
  await keys(' # end');
  assert.equal(await source(), `${program.join('\n')} # end`);
  await keys(ctrl('z'));
  assert.equal(await source(), program.join('\n'));
  await keys(redo);
  assert.equal(await source(), `${program.join('\n')} # end`);
  await keys(ctrl('z'));

  // a drag over the first line selects it; typing replaces it
  await drag(await exec(FIELD_POINT, [0, 0]), await exec(FIELD_POINT, [0, 30]));
  await keys('var n = 4');
  const edited = ['var n = 4', ...program.slice(1)];
  assert.equal(await source(), edited.join('\n'));

  // Tab puts two blanks at the caret; one undo takes them back
  await keys(`${K.down}${K.down}${K.home}${K.tab}`);
  assert.equal(await source(), ['var n = 4', 'for i = 1 to n', '  print i', 'next'].join('\n'));
  await keys(ctrl('z'));
  assert.equal(await source(), edited.join('\n'));

  // Format indents the loop's body; one undo takes it back, redo again
  await ed.click('#nq-format-btn');
  const formatted = ['var n = 4', 'for i = 1 to n', '  print i', 'next'].join('\n');
  assert.equal(await source(), formatted);
  await keys(ctrl('z'));
  assert.equal(await source(), edited.join('\n'));
  await keys(redo);
  assert.equal(await source(), formatted);

  // a completion is one undo step too
  await exec('window.__settings.nqAutocompleteEnabled = true; return true;');
  await keys(`${ctrl(K.end)}${K.enter}bor`);
  assert.deepEqual(await shownEntries(), ['border']);
  await keys(K.tab);
  assert.equal(await source(), `${formatted}\nborder`);
  await keys(ctrl('z'));
  assert.equal(await source(), `${formatted}\nbor`);
  await keys(K.escape);
  await exec('window.__settings.nqAutocompleteEnabled = false; return true;');

  // Ctrl+A and copy, delete, paste: the same text
  await keys(ctrl('a'));
  await keys(ctrl('c'));
  await keys(K.delete);
  assert.equal(await source(), '');
  await keys(ctrl('v'));
  assert.equal(await source(), `${formatted}\nbor`);
  await ed.shot('edited');
});

test('completion by arrows, Enter, Tab, Escape and the mouse', async () => {
  const ed = session.ed;
  await ed.startWith('', { completion: true });
  await keys('c');
  assert.deepEqual(await shownEntries(), [], 'one letter offers nothing');
  await keys('o');
  assert.deepEqual(await shownEntries(), ['color', 'const', 'continue', 'cos']);
  await ed.shot('completion');
  await keys(K.enter);
  assert.equal(await source(), 'co\n', 'Enter without an active entry is a line feed');
  await keys(K.backspace);
  assert.deepEqual(await shownEntries(), ['color', 'const', 'continue', 'cos'], 'back after the word, the list is back');
  await keys(`${K.down}${K.down}${K.up}${K.up}${K.enter}`);
  assert.equal(await source(), 'cos', 'up from the first entry wraps to the last');
  await keys(' pri');
  await keys(K.tab);
  assert.equal(await source(), 'cos print');
  assert.deepEqual(await shownEntries(), ['print#'], 'the committed word is offered its longer form');
  await keys(K.escape);
  assert.deepEqual(await shownEntries(), []);
  await keys(`${K.enter}sp`);
  const entries = await shownEntries();
  await ed.click(`#nq-ac .nq-ac-item:nth-child(${entries.indexOf('speed') + 1})`);
  assert.equal(await source(), 'cos print\nspeed');
  assert.equal(await exec('return document.activeElement.id'), 'nq-editor');
  await keys('!');
  assert.equal(await source(), 'cos print\nspeed!');
});

test('find: Ctrl+F, Enter, Shift+Enter and Escape', async () => {
  const ed = session.ed;
  const text = ['poke 53280, 0', 'print "POKE"', 'poke 53281, 0', 'rem poke'].join('\n');
  await ed.startWith(text);
  await keys(ctrl('f'));
  await keys('poke');
  const count = () => exec('return document.getElementById("nq-find-count").textContent');
  const selected = () => exec('const f = document.getElementById("nq-editor"); return [f.selectionStart, f.selectionEnd];');
  assert.equal(await count(), '1 / 4');
  assert.deepEqual(await selected(), [0, 4]);
  await keys(K.enter);
  assert.equal(await count(), '2 / 4');
  await keys(K.enter);
  await keys(K.enter);
  await keys(K.enter);
  assert.equal(await count(), '1 / 4', 'Enter on the last wraps to the first');
  await keys(shift(K.enter));
  assert.equal(await count(), '4 / 4', 'Shift+Enter on the first wraps to the last');
  assert.deepEqual(await selected(), [text.length - 4, text.length]);
  await ed.shot('find');
  await keys(K.escape);
  assert.equal(await exec('return document.getElementById("nq-find-bar").hidden'), true);
  assert.equal(await exec('return document.activeElement.id'), 'nq-editor');
  assert.equal(await source(), text);
});

test('a minimap drag scrolls the editor and the coloured lines follow', async () => {
  const ed = session.ed;
  const lines = Array.from({ length: 3000 }, (_, i) => (i % 40 === 0 ? `sub part${i}()` : `  poke 1024 + ${i}, ${i % 256}`));
  await ed.startWith(lines.join('\n'));
  const box = await exec('const r = document.getElementById("nq-minimap").getBoundingClientRect(); return { x: r.left + r.width / 2, top: r.top, h: r.height };');
  const top = () => exec('return document.getElementById("nq-editor").scrollTop');
  await drag({ x: Math.round(box.x), y: Math.round(box.top + 10) }, { x: Math.round(box.x), y: Math.round(box.top + box.h * 0.6) });
  const down = await top();
  assert.ok(down > 1000, `dragged down to ${down}`);
  await drag({ x: Math.round(box.x), y: Math.round(box.top + box.h * 0.6) }, { x: Math.round(box.x), y: Math.round(box.top + box.h * 0.3) });
  const up = await top();
  assert.ok(up < down, `dragged back up from ${down} to ${up}`);
  const r = await exec(`const f = document.getElementById('nq-editor'); const lh = parseFloat(getComputedStyle(f).lineHeight);
    const line = Math.floor((f.scrollTop + f.clientHeight / 2 - 16) / lh);
    const want = f.getBoundingClientRect().top + 16 + line * lh - f.scrollTop;
    const el = [...document.querySelectorAll('#nq-highlight-code .nq-line')].find((l) => Math.abs(l.getBoundingClientRect().top - want) < lh / 2);
    return { text: el?.textContent, want: f.value.split('\\n')[line] + '\\n', off: el ? Math.abs(el.getBoundingClientRect().top - want) : 99 };`);
  assert.equal(r.text, r.want);
  assert.ok(r.off < 1, `the coloured line sits on its text line (${r.off})`);
  assert.equal(await source(), lines.join('\n'));
  await ed.shot('minimap');
});

test('a gutter click sets and clears a breakpoint', async () => {
  const ed = session.ed;
  const text = 'var a = 1\nprint a\nend';
  await ed.startWith(text);
  const marked = () => exec('return window.__nq._nqGetBreakpointLines()');
  await ed.click('#nq-line-numbers-content button[data-line="1"]');
  assert.deepEqual(await marked(), [1]);
  assert.equal(await exec('return document.querySelector("#nq-line-numbers-content button[data-line=\\"1\\"]").classList.contains("bp-active")'), true);
  await ed.shot('breakpoint');
  await ed.click('#nq-line-numbers-content button[data-line="1"]');
  assert.deepEqual(await marked(), []);
  assert.equal(await source(), text);
});

// every written coloured line against where the field lays out that line, and
// the drawn caret's box
const PLACES = `const f = document.getElementById('nq-editor');
  const box = f.getBoundingClientRect();
  const cs = getComputedStyle(f);
  const lh = parseFloat(cs.lineHeight);
  const top = box.top + parseFloat(cs.paddingTop) - f.scrollTop;
  const left = box.left + parseFloat(cs.paddingLeft) - f.scrollLeft;
  const lines = [...document.querySelectorAll('#nq-highlight-code .nq-line')];
  const first = Math.round((lines[0].getBoundingClientRect().top - top) / lh);
  const c = document.getElementById('nq-caret');
  const cb = c.getBoundingClientRect();
  return { text: f.value, overlay: lines.map((l) => l.textContent).join(''), caret: c.hidden ? null : { left: cb.left, top: cb.top, height: cb.height },
    off: lines.map((l, k) => { const r = l.getBoundingClientRect();
      return Math.max(Math.abs(r.top - (top + (first + k) * lh)), Math.abs(r.left - left)); }) };`;

// the window box of the character at an offset in the coloured layer
const GLYPH = `const [offset] = arguments; const f = document.getElementById('nq-editor');
  const before = f.value.slice(0, offset); const line = before.split('\\n').length - 1; const col = offset - before.lastIndexOf('\\n') - 1;
  const el = document.querySelectorAll('#nq-highlight-code .nq-line')[line];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT); let n = walker.nextNode(); let left = col;
  while (n && left >= n.data.length) { left -= n.data.length; n = walker.nextNode(); }
  const range = document.createRange(); range.setStart(n, left); range.setEnd(n, left + 1);
  const r = range.getBoundingClientRect(); return { left: r.left, top: r.top, text: range.toString() };`;

test('at 8, 14 and 28 px the coloured lines sit on the text and the next character appears where the caret stood', async () => {
  const ed = session.ed;
  await ed.startWith('');
  const program = 'var n = 3\nfor i = 1 to n\nprint "hello # ", i # count\nnext\nasm { nop }\nrem done';
  await keys(program.split('\n').join(K.enter));
  for (const size of [8, 14, 28]) {
    await exec(`window.__settings.nqFontSize = ${size}; return true;`);
    await ed.driver.execAsync(`const done = arguments[0];
      import('./js/orvane/panel.js').then((m) => { m._nqApplyFontSize(); done(true); });`);
    // the caret goes into the string of the third line
    await keys(`${ctrl(K.home)}${K.down}${K.down}${K.end}`);
    await keys(`${K.left}${K.left}${K.left}${K.left}${K.left}${K.left}${K.left}${K.left}${K.left}${K.left}${K.left}`);
    await ed.frames();
    const r = await exec(PLACES);
    assert.equal(r.text, program);
    assert.equal(r.overlay, `${program}\n`);
    assert.ok(Math.max(...r.off) < 1, `at ${size} px every coloured line sits on its text line (${r.off})`);
    assert.ok(r.caret, `at ${size} px the caret is drawn`);
    const at = await exec('return document.getElementById("nq-editor").selectionStart');
    await ed.shot(`${size}px`);
    await keys('Z');
    await ed.frames();
    const glyph = await exec(GLYPH, [at]);
    assert.equal(glyph.text, 'Z');
    assert.ok(Math.abs(glyph.left - r.caret.left) < 1.5, `at ${size} px: Z at ${glyph.left}, caret stood at ${r.caret.left}`);
    assert.ok(glyph.top >= r.caret.top - 1 && glyph.top < r.caret.top + r.caret.height, `at ${size} px the caret is on Z's line`);
    await keys(K.backspace);
    assert.equal(await source(), program);
  }
});

// the drawn caret's box, and where a zero-width element put in at the caret's
// place in its coloured line lays out (taken out again at once)
const CARET_AND_MARK = `const [offset] = arguments; const f = document.getElementById('nq-editor');
  const before = f.value.slice(0, offset); const line = before.split('\\n').length - 1; const col = offset - before.lastIndexOf('\\n') - 1;
  const c = document.getElementById('nq-caret').getBoundingClientRect();
  const el = document.querySelectorAll('#nq-highlight-code .nq-line')[line];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT); let n = walker.nextNode(); let left = col;
  while (n && left > n.data.length) { left -= n.data.length; n = walker.nextNode(); }
  const mark = document.createElement('span'); const parent = n.parentNode;
  parent.insertBefore(mark, left < n.data.length ? n.splitText(left) : n.nextSibling);
  const m = mark.getBoundingClientRect(); mark.remove(); parent.normalize();
  return { caret: [c.left, c.top, c.height], mark: [m.left, m.top, m.height] };`;

test('the drawn caret stands where the text would take a character, at every kind of place in a line', async () => {
  const ed = session.ed;
  const program = 'print "hi # ", n # note\n\n  lda #$01 ; load\nrem x';
  await ed.startWith(program);
  const places = [
    ['the line start', 0], ['inside a word', 3], ['after a word, before a blank', 5], ['inside a string', 8],
    ['before a comment', 16], ['the line end', 23], ['an empty line', 24], ['after an indent', 27], ['the text end', program.length],
  ];
  // the caret box stands off its place by the frame's border: the same at every place
  let shift = null;
  for (const [what, offset] of places) {
    await exec('const f = document.getElementById("nq-editor"); f.focus(); f.setSelectionRange(arguments[0], arguments[0]); return true;', [offset]);
    await ed.frames();
    const r = await exec(CARET_AND_MARK, [offset]);
    const apart = r.caret.map((v, i) => v - r.mark[i]);
    shift ??= apart;
    assert.ok(Math.max(...apart.map(Math.abs)) <= 1.5, `${what}: caret ${r.caret}, the text's place ${r.mark}`);
    assert.ok(Math.max(...apart.map((v, i) => Math.abs(v - shift[i]))) < 0.5, `${what}: caret ${r.caret}, the text's place ${r.mark}`);
  }
});
