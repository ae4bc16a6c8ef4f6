// Which source line a compiler message names, as the error dialog and the
// build selection use it, and the compiler's messages in the interface language.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { nqMessageLine, nqMessageText } from '../../../page/js/orvane/messages.js';
import { nqCompilerMessage } from '../../../page/js/orvane/compiler-messages.js';
import { translationTable } from '../shell/page-fixture.js';

const root = new URL('../../../', import.meta.url);
before(() => { globalThis.translations = translationTable(); });
after(() => { globalThis.currentLanguage = 'en'; delete globalThis.translations; });

test('a message names the line it carries, clamped to the source; its text never names one', () => {
  const cases = [
    // [message, line count, 0-based line]
    [{ line: 12, text: 'variable x is not declared' }, 100, 11],
    [{ line: 0, text: 'odd' }, 100, 0],
    [{ line: 40, text: 'in an included file' }, 10, 9],
    [{ line: 3, text: 'in an empty source' }, 0, 0],
    // no line, or none the compiler gives: the words of the text are not read
    [{ line: null, text: 'line 7: unexpected' }, 100, -1],
    [{ line: '3', text: 'x' }, 100, -1],
    [{ line: 2.5, text: 'x' }, 100, -1],
    [{ text: 'sor 2: hiba' }, 100, -1],
    ['line 12: a plain text', 100, -1],
    ['Zeile 9: unerwartet', 100, -1],
    [null, 100, -1],
  ];
  for (const [message, count, want] of cases) assert.equal(nqMessageLine(message, count), want, JSON.stringify(message));
  assert.equal(nqMessageLine({ line: 5, text: 'x' }), 4);
  assert.deepEqual([nqMessageText({ message: 'm' }), nqMessageText(7), nqMessageText(undefined)], ['m', '7', '']);
});

test('compiler messages in the interface language, the parts the compiler fills in kept', () => {
  const cases = [
    // [language, the compiler's message, shown]
    ['en', { line: 3, text: "variable 'x' is not declared (use 'var x' first)" }, "line 3: variable 'x' is not declared (use 'var x' first)"],
    ['de', { line: 3, text: "variable 'x' is not declared (use 'var x' first)" }, "Zeile 3: die Variable 'x' ist nicht deklariert (zuerst 'var x' schreiben)"],
    ['hu', { line: 12, text: "'while' is never closed: finish its block with 'end'" }, "sor 12: a(z) 'while' nincs lezárva: zárd le a blokkját ezzel: 'end'"],
    // a part that is itself a message is translated too; hexadecimal parts stay
    ['nl', { line: 5, text: "zero page is full: no room for variable 'score'" }, "regel 5: de zeropage is vol: geen ruimte voor de variabele 'score'"],
    ['es', { line: 2, text: 'for: the end value is missing' }, 'línea 2: for: falta el valor final'],
    ['de', { line: 1, text: "'tab' is a word of the language: it cannot name a variable" }, "Zeile 1: 'tab' ist ein Wort der Sprache: es kann keine Variable benennen"],
    ['de', { line: null, text: 'program too large: it ends at $1F0A2, beyond $FFFF' }, 'Programm zu groß: es endet bei $1F0A2, jenseits von $FFFF'],
    ['hu', { line: null, text: "map load: 'a.nqmap' has 10 bytes, expected 8 for 2x2 with colors" }, "map load: a(z) 'a.nqmap' 10 bájtos, 2x2 méretre színekkel 8 bájt kellene"],
    // the general form does not swallow a more particular one
    ['nl', { line: 1, text: "include 'x.nq' is already being included (include cycle)" }, "regel 1: include 'x.nq' wordt al ingevoegd (include-cyclus)"],
    ['nl', { line: 1, text: "include 'y.nq': No such file or directory" }, "regel 1: include 'y.nq': No such file or directory"],
    // not one of the compiler's messages: shown as it came, its line word translated
    ['de', { line: 4, text: 'something new' }, 'Zeile 4: something new'],
    // a plain text (a failed call) names no line: a line word in it stays as it came
    ['hu', 'Out of memory', 'Out of memory'],
    ['de', 'line 4: something new', 'line 4: something new'],
  ];
  for (const [lang, message, shown] of cases) {
    globalThis.currentLanguage = lang;
    assert.equal(nqCompilerMessage(message), shown, `${lang}: ${JSON.stringify(message)}`);
  }
});

test('every message the compiler shows has its form in the table, its English the compiler\'s own', () => {
  const header = readFileSync(new URL('compiler/src/compiler/messages.hpp', root), 'utf8');
  // written to the error output only, or the line prefix the page handles itself
  const NOT_SHOWN = new Set(['kIncludeStderr', 'kAtLine', 'kRejectExpectedFieldName']);
  const english = globalThis.translations.en;
  const missing = [];
  for (const [, name, literal] of header.matchAll(/inline constexpr std::string_view (k\w+)\s*=\s*((?:\s*"(?:[^"\\]|\\.)*")+);/g)) {
    if (NOT_SHOWN.has(name)) continue;
    let n = 0;
    const text = [...literal.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]).join('')
      .replace(/\\u2014/g, '\u2014').replace(/\\"/g, '"').replace(/^line \{\}: /, '')
      .replace(/\{(?::0[24]X)?\}/g, () => `{${++n}}`);
    if (english[`nqMsg${name.slice(1)}`] !== text) missing.push(`${name}: ${text}`);
  }
  assert.deepEqual(missing, []);
});
