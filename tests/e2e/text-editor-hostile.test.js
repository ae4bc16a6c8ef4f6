// Hostile pastes into the text editor in the real window: 5 MB of text, a
// 100,000-character line, NUL and control characters. Nothing throws, typing
// goes on and the source holds exactly what was pasted, or, for a paste of
// more lines than the editor holds, exactly what it held. (Its own file: the
// page's text field takes seconds over 50,000 lines.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedEditorSession, K, ctrl } from './text-editor-session.js';

const session = sharedEditorSession();
const { keys, source, exec } = session;

test('hostile pastes: 5 MB, a 100,000-character line, NUL and control characters, more lines than the editor holds', async () => {
  const scratch = (text) => session.ed.copyToClipboard(text);
  const controls = `a\u0000b\u0001c\u0007d\u001be\u007ff\tg`;
  await scratch(controls);
  await session.ed.startWith('');
  await keys(ctrl('v'));
  // the clipboard drops NUL: the source holds what the field shows
  assert.equal(await source(), controls.replace('\u0000', ''));
  await keys('!');
  assert.equal(await source(), `${controls.replace('\u0000', '')}!`);
  // a source given by code keeps every character until it is edited
  await session.ed.startWith(controls);
  assert.equal(await source(), controls);

  const long = `    .byte ${'1,'.repeat(50000)}`;
  await scratch(long);
  await session.ed.startWith('* = $C000\n');
  await keys(K.down);
  await keys(ctrl('v'));
  await keys(`${K.enter}x`);
  assert.equal(await source(), `* = $C000\n${long}\nx`);

  const big = Array.from({ length: 5 * 1024 * 1024 / 32 }, (_, i) => `    lda #$${(i & 255).toString(16).padStart(2, '0')} ; ${String(i).padStart(12, '0')}`).join('\n');
  // 163,840 lines: more than the editor holds, so the paste is not made and the status says why
  await scratch(big);
  await session.ed.startWith('nop');
  await keys(ctrl('v'));
  const status = 'return document.getElementById("expert-status").textContent';
  const refused = 'The text would grow beyond what the editor holds (at most 5000 lines and 256 KiB), so the edit is not made.';
  assert.equal(await exec(status), refused);
  await session.ed.shot('hostile');
  // the check of the text before does not put its status over the refusal
  await new Promise((resolve) => setTimeout(resolve, 600));
  assert.equal(await exec(status), refused);
  await keys('q');
  assert.equal(await source(), 'qnop');
  // as much as the editor holds is pasted whole
  const most = `${'    nop\n'.repeat(4999)}`;
  await scratch(most);
  await session.ed.startWith('rts');
  await keys(ctrl('v'));
  assert.equal(await source(), `${most}rts`);
});
