// Hostile pastes into the Orvane editor in the real window: control
// characters, a 100,000-character line and 5 MB of source. Nothing throws,
// typing goes on and the text holds exactly what was pasted, or, for more
// than the editor holds, exactly what it held. (Its own file: the page's
// text field takes seconds near the editor's limits.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { K, ctrl } from './text-editor-session.js';
import { sharedOrvaneSession } from './orvane-editor-session.js';

const session = sharedOrvaneSession();
const { keys, source, exec } = session;

test('hostile pastes: control characters, a 100,000-character line, 5 MB, as much as the editor holds', { timeout: 600000 }, async () => {
  const ed = session.ed;
  const scratch = (text) => ed.copyToClipboard(text);
  const controls = `print "a\u0000b\u0001c\u0007d\u001be\u007ff\tg" # \u2028x`;
  await scratch(controls);
  await ed.startWith('');
  await keys(ctrl('v'));
  // the clipboard drops NUL: the text holds what the field shows
  assert.equal(await source(), controls.replace('\u0000', ''));
  await keys('!');
  assert.equal(await source(), `${controls.replace('\u0000', '')}!`);
  assert.equal(await exec('return document.getElementById("nq-highlight-code").textContent'), `${controls.replace('\u0000', '')}!\n`);

  const long = `data ${'1,'.repeat(50000)}`;
  await scratch(long);
  await ed.startWith('var a = 1\n');
  await keys(K.down);
  await keys(ctrl('v'));
  await keys(`${K.enter}x`);
  assert.equal(await source(), `var a = 1\n${long}\nx`);
  await ed.shot('long-line');

  // 5 MB is more than the editor holds: the paste is not made and the status says why
  const lines = (n) => Array.from({ length: n }, (_, i) => `poke 1024 + ${String(i).padStart(6, '0')}, ${i & 255} # n`.padEnd(31)).join('\n');
  await scratch(lines(5 * 1024 * 1024 / 32));
  await ed.startWith('end');
  await keys(ctrl('v'));
  assert.equal(await exec('return document.getElementById("nq-status").textContent'),
    'The text would grow beyond what the editor holds (at most 5000 lines and 256 KiB), so the edit is not made.');
  await ed.shot('hostile');
  await keys('q');
  assert.equal(await source(), 'qend');
  // as much as the editor holds is pasted whole
  const most = lines(4999);
  await scratch(most);
  await ed.startWith('');
  await keys(ctrl('v'));
  await keys(ctrl(K.home));
  await keys('q');
  assert.equal(await source(), `q${most}`);
  assert.ok(await exec('return document.querySelectorAll("#nq-highlight-code .nq-line").length') < 400, 'only lines near the view are drawn');
});
