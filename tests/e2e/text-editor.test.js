// The text editor in the real window, used with the keyboard and the
// pointer as a user does: typing, selecting, the clipboard, undo and redo,
// Tab, moving through a long source, folding, live validation, completion,
// find, breakpoints and zoom. After each flow the full source must equal the
// expected text exactly.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedEditorSession, K, ctrl, shift } from './text-editor-session.js';

const session = sharedEditorSession();
const { keys, source, exec } = session;

/** The field's text line `line` top against its overlay line's top, in px. */
const OVERLAY_CHECK = `const line = arguments[0];
  const f = document.getElementById('expert-editor');
  const cs = getComputedStyle(f);
  const lh = parseFloat(cs.lineHeight);
  const fieldTop = f.getBoundingClientRect().top + parseFloat(cs.borderTopWidth) + parseFloat(cs.paddingTop) + line * lh - f.scrollTop;
  const span = [...document.querySelectorAll('#expert-hl-code .expert-hl-line')]
    .find((s) => Math.abs(s.getBoundingClientRect().top - fieldTop) < lh / 2);
  const lines = f.scrollHeight > f.clientHeight ? f.value.split('\\n').length : null;
  return { lh, fieldTop, spanTop: span ? span.getBoundingClientRect().top : null, spanHeight: span ? span.getBoundingClientRect().height : null,
    spanText: span ? span.textContent.replace(/\\u200b|\\n/g, '') : null, text: f.value.split('\\n')[line],
    fieldLines: lines === null ? null : Math.round((f.scrollHeight - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom)) / lh), lines };`;

async function assertOverlayOnText(line, label) {
  // as painted: scrolling reports itself in the next frame
  await session.ed.frames();
  const r = await exec(OVERLAY_CHECK, [line]);
  assert.ok(r.spanTop !== null, `${label}: an overlay line at text line ${line}`);
  assert.ok(Math.abs(r.spanTop - r.fieldTop) < 0.6, `${label}: overlay ${r.spanTop} vs text ${r.fieldTop}`);
  assert.ok(Math.abs(r.spanHeight - r.lh) < 0.6, `${label}: overlay line height ${r.spanHeight} vs ${r.lh}`);
  assert.equal(r.spanText, r.text, label);
  assert.equal(r.fieldLines, r.lines, `${label}: every text line is one line height`);
}

test('typing a program, selecting, the clipboard, undo, redo and Tab', async () => {
  await session.ed.startWith('');
  const program = ['* = $C000', 'start:', '    lda #$01', '    sta $d020', '    rts'];
  await keys(program.join(K.enter));
  assert.equal(await source(), program.join('\n'));
  await session.ed.shot('typed');

  // Shift+arrows select "rts"; cut it; paste it back twice
  await keys(shift(`${K.left}${K.left}${K.left}`));
  await keys(ctrl('x'));
  assert.equal(await source(), program.slice(0, 4).join('\n') + '\n    ');
  await keys(ctrl('v'));
  await keys(ctrl('v'));
  assert.equal(await source(), program.slice(0, 4).join('\n') + '\n    rtsrts');

  // undo and redo by keyboard
  await keys(ctrl('z'));
  assert.equal(await source(), program.slice(0, 4).join('\n') + '\n    rts');
  await keys(`${K.ctrl}${K.shift}z${K.null}`);
  assert.equal(await source(), program.slice(0, 4).join('\n') + '\n    rtsrts');
  await keys(ctrl('z'));

  // a mouse drag over the label line selects it; typing replaces it
  const box = await exec(`const f = document.getElementById('expert-editor');
    const cs = getComputedStyle(f); const r = f.getBoundingClientRect(); const lh = parseFloat(cs.lineHeight);
    return { x: r.left + parseFloat(cs.paddingLeft) + 1, y: r.top + parseFloat(cs.paddingTop) + lh * 1.5, lh };`);
  await session.ed.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', x: Math.round(box.x), y: Math.round(box.y), origin: 'viewport' },
    { type: 'pointerDown', button: 0 },
    { type: 'pointerMove', x: Math.round(box.x + 300), y: Math.round(box.y), origin: 'viewport', duration: 100 },
    { type: 'pointerUp', button: 0 },
  ] }]);
  await keys('main:');
  assert.equal(await source(), ['* = $C000', 'main:', '    lda #$01', '    sta $d020', '    rts'].join('\n'));

  // Tab over a selection puts two blanks in its place
  await keys(`${K.down}${K.home}${shift(`${K.right}${K.right}${K.right}${K.right}`)}${K.tab}`);
  assert.equal(await source(), ['* = $C000', 'main:', '  lda #$01', '    sta $d020', '    rts'].join('\n'));

  // Ctrl+A and copy, then paste over everything: the same text
  await keys(ctrl('a'));
  await keys(ctrl('c'));
  await keys(K.delete);
  assert.equal(await source(), '');
  await keys(ctrl('v'));
  assert.equal(await source(), ['* = $C000', 'main:', '  lda #$01', '    sta $d020', '    rts'].join('\n'));
});

test('a 5,000-line source: Home, End, PageDown and the wheel keep the overlay under the text', async () => {
  const lines = Array.from({ length: 5000 }, (_, i) => (i % 50 === 0 ? `l${i}:` : `    lda #${i % 256}`));
  await session.ed.startWith(lines.join('\n'));
  await keys(`${K.pageDown}${K.pageDown}${K.pageDown}${K.end}x`);
  const after = await exec(`const f = document.getElementById('expert-editor');
    return { line: f.value.slice(0, f.selectionStart).split('\\n').length - 1, top: f.scrollTop };`);
  assert.ok(after.line > 20 && after.top > 0, JSON.stringify(after));
  const expected = lines.slice();
  expected[after.line] += 'x';
  assert.equal(await source(), expected.join('\n'));
  await keys(`${K.home}y`);
  expected[after.line] = `y${expected[after.line]}`;
  assert.equal(await source(), expected.join('\n'));
  await assertOverlayOnText(after.line, 'after PageDown');

  const r = await exec('const b = document.getElementById("expert-editor").getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 };');
  // the wheel goes back up half way
  const deltaY = -Math.round(after.top / 2);
  await session.ed.actions([{ type: 'wheel', id: 'wheel', actions: [
    { type: 'scroll', x: Math.round(r.x), y: Math.round(r.y), deltaX: 0, deltaY, origin: 'viewport' },
  ] }]);
  await session.ed.frames();
  const top = await exec('return document.getElementById("expert-editor").scrollTop');
  assert.ok(top < after.top, `the wheel scrolled from ${after.top} to ${top}`);
  const middle = await exec(`const f = document.getElementById('expert-editor'); const lh = parseFloat(getComputedStyle(f).lineHeight);
    return Math.floor((f.scrollTop + f.clientHeight / 2) / lh);`);
  await assertOverlayOnText(middle, 'after the wheel');
  assert.ok(await exec('return document.querySelectorAll("#expert-hl-code .expert-hl-line").length') < 400, 'only lines near the view are drawn');
  await session.ed.shot('long');
});

test('folding: typing after and above a fold keeps the hidden lines; unfolding shows them', async () => {
  const text = ['.region Init', '    lda #1', '    sta $d020', '.endregion', 'next:', '    rts'].join('\n');
  await session.ed.startWith(text);
  await session.ed.click('.expert-region-fold-btn');
  await session.ed.frames();
  assert.equal(await exec('return document.getElementById("expert-editor").value'), ['.region Init', 'next:', '    rts'].join('\n'));
  assert.deepEqual(await exec('const f = document.getElementById("expert-editor"); return [document.activeElement.id, f.selectionStart]'), ['expert-editor', 0]);
  assert.equal(await exec('return document.querySelector(".expert-region-fold-btn").textContent'), '\u25B8');
  // type on the line after the fold and on the line above it
  await keys(`${K.down}${K.end}2${K.up}${K.end} Setup`);
  const folded = ['.region Init Setup', '    lda #1', '    sta $d020', '.endregion', 'next:2', '    rts'].join('\n');
  assert.equal(await source(), folded);
  // Enter at the end of the folded header opens the region and puts a visible line inside it
  await keys(K.enter);
  assert.equal(await source(), folded.replace('Setup\n', 'Setup\n\n'));
  assert.equal(await exec('return document.getElementById("expert-editor").value'), folded.replace('Setup\n', 'Setup\n\n'));
  await keys(K.backspace);
  // fold again, then undo is refused while lines are hidden (it would write over the wrong lines)
  await session.ed.click('.expert-region-fold-btn');
  await keys(ctrl('z'));
  assert.equal(await source(), folded);
  await session.ed.click('.expert-region-fold-btn');
  assert.equal(await exec('return document.getElementById("expert-editor").value'), folded);
  await session.ed.shot('folds');
});

test('a wrong line turns red once typing pauses and the status names it', async () => {
  await session.ed.startWith('* = $C000\n    nop\n');
  await keys(`${K.down}${K.down}    ldx`);
  await session.ed.driver.waitFor('return /LDX/.test(document.getElementById("expert-status").textContent)', 3000);
  assert.equal(await exec('return document.getElementById("expert-status").className'), 'expert-status expert-status--error');
  assert.deepEqual(await exec('return [...document.querySelectorAll(".expert-err-line")].map((e) => e.textContent.trim())'), ['ldx']);
  await keys(' #1');
  await session.ed.driver.waitFor('return document.getElementById("expert-status").textContent.endsWith(": OK")', 3000);
  assert.equal(await exec('return document.querySelectorAll(".expert-err-line").length'), 0);
  await session.ed.shot('validation');
});

test('completion by arrows and Enter', async () => {
  await session.ed.startWith('', { completion: true });
  await keys('    ld');
  await session.ed.driver.waitFor('return !document.getElementById("expert-ac").hidden');
  assert.deepEqual(await exec('return [...document.querySelectorAll("#expert-ac .expert-ac-item-kw")].map((e) => e.textContent)'), ['LDA', 'LDX', 'LDY']);
  await keys(`${K.down}${K.down}${K.enter}#0${K.enter}.wa`);
  assert.deepEqual(await exec('return [...document.querySelectorAll("#expert-ac .expert-ac-item-kw")].map((e) => e.textContent)'), ['.wait_raster', '.wait', '.wait_key']);
  await keys(`${K.up}${K.enter}`);
  assert.equal(await source(), '    LDX #0\n.wait_key ');
  await keys(K.escape);
});

test('find: Ctrl+F, Enter, Shift+Enter and Escape', async () => {
  await session.ed.startWith('lda one\nnop\nLDA two\nlda.three');
  await keys(ctrl('f'));
  await keys('lda');
  assert.equal(await exec('return document.getElementById("expert-find-counter").textContent'), '1 / 3');
  assert.equal(await exec('return document.querySelectorAll("#expert-hl-code mark").length'), 3);
  await keys(K.enter);
  assert.equal(await exec('return document.getElementById("expert-find-counter").textContent'), '2 / 3');
  await keys(shift(K.enter));
  await keys(shift(K.enter));
  assert.equal(await exec('return document.getElementById("expert-find-counter").textContent'), '3 / 3');
  assert.equal(await exec('const f = document.getElementById("expert-editor"); return f.value.slice(f.selectionStart, f.selectionEnd)'), 'lda');
  await keys(`${K.backspace}${K.backspace}${K.backspace}a.t`);
  assert.equal(await exec('return document.getElementById("expert-find-counter").textContent'), '1 / 1');
  await session.ed.shot('find');
  await keys(K.escape);
  assert.equal(await exec('return document.getElementById("expert-find-bar").hidden'), true);
  assert.equal(await exec('return document.querySelectorAll("#expert-hl-code mark").length'), 0);
  assert.equal(await exec('return document.activeElement.id'), 'expert-editor');
  // Enter and Shift+Enter in the find field never typed into the text
  assert.equal(await source(), 'lda one\nnop\nLDA two\nlda.three');
});

test('a gutter click toggles a breakpoint, which stays on its line when a line is typed above it', async () => {
  await session.ed.startWith('* = $C000\n    nop\n    rts');
  await session.ed.click('#expert-breakpoints-btn');
  await session.ed.frames();
  await session.ed.click('#expert-line-numbers-inner .bp-toggle:nth-of-type(2)');
  assert.deepEqual(await exec('return window.__te._expertGetBreakpointLines()'), [1]);
  assert.equal(await exec('return document.querySelector(".bp-active").textContent'), '2');
  // a line typed above it (the caret back in the text, at the end of the first line): the breakpoint
  // stays on the NOP, now the third line
  await exec("const f = document.getElementById('expert-editor'); f.focus(); f.setSelectionRange(9, 9); return true");
  await keys(`${K.enter}    inx`);
  await session.ed.frames();
  assert.equal(await source(), '* = $C000\n    inx\n    nop\n    rts');
  assert.deepEqual(await exec('return window.__te._expertGetBreakpointLines()'), [2]);
  assert.equal(await exec('return document.querySelector(".bp-active").textContent'), '3');
  await session.ed.shot('breakpoint-follows-its-line');
  await session.ed.click('#expert-line-numbers-inner .bp-toggle:nth-of-type(3)');
  assert.deepEqual(await exec('return window.__te._expertGetBreakpointLines()'), []);
});

test('at 13.44, 8 and 28 px every overlay line sits on its text line', async () => {
  await session.ed.startWith(['* = $C000', 'start:', '    lda #$01 ; one', '', '    rts'].join('\n'));
  const sizes = [];
  const check = async (label) => {
    await session.ed.frames();
    sizes.push(await exec('return window.__settings.expertFontSize'));
    for (let line = 0; line < 5; line++) await assertOverlayOnText(line, `${label} line ${line}`);
  };
  await check('start');
  for (let i = 0; i < 6; i++) await session.ed.click('#expert-zoom-out-btn');
  await check('smallest');
  for (let i = 0; i < 21; i++) await session.ed.click('#expert-zoom-in-btn');
  await check('largest');
  await session.ed.shot('zoom-28');
  assert.deepEqual(sizes, [13.44, 8, 28]);
});
