// Which source line a compiler message names, as the error dialog and the
// build selection use it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nqMessageLine, nqMessageText } from '../../../page/js/orvane/messages.js';

test('a message names the line after "line" or "sor" as words, clamped to the source', () => {
  const cases = [
    // [message, line count, 0-based line]
    ['line 12: variable x is not declared', 100, 11],
    ['3. sor 3: hiba', 100, 2],
    ['LINE12 unexpected', 100, 11],
    ["incbin 'cursor2.bin' not found", 100, -1],
    ['inline 4 is no line', 100, -1],
    ['(line 0) odd', 100, 0],
    ['line 40: in an included file', 10, 9],
    ['no number here', 100, -1],
    ['line 7 then line 2', Infinity, 6],
  ];
  for (const [message, count, want] of cases) assert.equal(nqMessageLine(message, count), want, message);
  assert.equal(nqMessageLine({ text: 'line 5: x' }), 4);
  assert.equal(nqMessageLine({ message: 'sor 2' }), 1);
  assert.equal(nqMessageLine(null), -1);
  assert.deepEqual([nqMessageText({ message: 'm' }), nqMessageText(7), nqMessageText(undefined)], ['m', '7', '']);
});
