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
    // the line word of a message shown in another language
    ['Zeile 9: unerwartet', 100, 8],
    ['regel 4: onverwacht', 100, 3],
    ['línea 2: inesperado', 100, 1],
  ];
  for (const [message, count, want] of cases) assert.equal(nqMessageLine(message, count), want, message);
  assert.equal(nqMessageLine({ text: 'line 5: x' }), 4);
  assert.equal(nqMessageLine({ message: 'sor 2' }), 1);
  assert.equal(nqMessageLine(null), -1);
  assert.deepEqual([nqMessageText({ message: 'm' }), nqMessageText(7), nqMessageText(undefined)], ['m', '7', '']);
});

test('compiler messages in the interface language, the parts the compiler fills in kept', () => {
  const cases = [
    // [language, the compiler's text, shown]
    ['en', "line 3: variable 'x' is not declared (use 'var x' first)", "line 3: variable 'x' is not declared (use 'var x' first)"],
    ['de', "line 3: variable 'x' is not declared (use 'var x' first)", "Zeile 3: die Variable 'x' ist nicht deklariert (zuerst 'var x' schreiben)"],
    ['hu', "line 12: 'while' is never closed: finish its block with 'end'", "sor 12: a(z) 'while' nincs lezárva: zárd le a blokkját ezzel: 'end'"],
    // a part that is itself a message is translated too; hexadecimal parts stay
    ['nl', "line 5: zero page is full: no room for variable 'score'", "regel 5: de zeropage is vol: geen ruimte voor de variabele 'score'"],
    ['es', 'line 2: for: the end value is missing', 'línea 2: for: falta el valor final'],
    ['de', 'program too large: it ends at $1F0A2, beyond $FFFF', 'Programm zu groß: es endet bei $1F0A2, jenseits von $FFFF'],
    ['hu', "map load: 'a.nqmap' has 10 bytes, expected 8 for 2x2 with colors", "map load: a(z) 'a.nqmap' 10 bájtos, 2x2 méretre színekkel 8 bájt kellene"],
    // the general form does not swallow a more particular one
    ['nl', "line 1: include 'x.nq' is already being included (include cycle)", "regel 1: include 'x.nq' wordt al ingevoegd (include-cyclus)"],
    ['nl', "line 1: include 'y.nq': No such file or directory", "regel 1: include 'y.nq': No such file or directory"],
    // not one of the compiler's messages: shown as it came, its line word translated
    ['de', 'line 4: something new', 'Zeile 4: something new'],
    ['hu', 'Out of memory', 'Out of memory'],
  ];
  for (const [lang, text, shown] of cases) {
    globalThis.currentLanguage = lang;
    assert.equal(nqCompilerMessage(text), shown, `${lang}: ${text}`);
  }
});

test('every message the compiler shows has its form in the table, its English the compiler\'s own', () => {
  const header = readFileSync(new URL('compiler/src/compiler/messages.hpp', root), 'utf8');
  // written to the error output only, or the line prefix the page handles itself
  const NOT_SHOWN = new Set(['kIncludeStderr', 'kSidOverlaps', 'kAtLine', 'kRejectExpectedFieldName']);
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
