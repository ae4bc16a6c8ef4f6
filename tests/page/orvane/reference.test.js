// The Orvane editor's command reference and word sets: the rows against the
// documented order and texts, the search, the completion descriptions, the
// page module against its source, and the word sets against the compiler's
// lexer.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { _NQ_COMMAND_REFERENCE } from '../../../page/js/orvane/command-reference.js';
import {
  _NQ_KEYWORDS, _NQ_TYPES, _NQ_FUNCTIONS, _NQ_ASM_MNEMONICS, nqMatchingRows, nqCompletionDescriptions, nqDescription,
} from '../../../page/js/orvane/words.js';
import { toPageModule, readRows, readExamples } from '../../../tools/orvane-manual/manual.mjs';
import { nqCompletionCandidates } from '../../../page/js/orvane/complete.js';
import { translationTable } from '../shell/page-fixture.js';
import { lexerWords as readLexerWords, compilerWords, toPageModule as toWordsModule } from '../../../tools/orvane-words/words.mjs';
import { NQ_COMPILER_WORDS } from '../../../page/js/orvane/compiler-words.js';

const root = new URL('../../../', import.meta.url);
const source = readFileSync(new URL('docs/manual/orvane-manual.ms', root), 'utf8');
const names = (rows) => rows.map((r) => r.name);

const ORDER = `var, const, print, print at, input, if, for, while, repeat, loop, break, continue, sub, fn, call, goto,
  label, graphics, plot, line, circle, rect, gcls, flip, sprite, sprdef, sound, load sid, music, irq, irq_exit, poke,
  peek, sys, asm, include, incbin, data, reu, turbo, wait, bye, exit, comments, compound assignment, arrays, times,
  select, return, gosub, cls, display, color, text, screen, cursor, lowercase, uppercase, plot4, mplot, circle4, paint,
  fill, sprite control, sprite_frame, sprite collision, sprite position, chardef, charset, sid volume, nmi, nmi_exit,
  cia_timer, onerr, open, close, print#, load, save, memcopy, drawmem, map, map query, koala, collision, delay, raster,
  scroll, badlines, speed, fast, getch, inkey, waitkey, joy, mouse, reu detect, turbo detect, types, string conversion,
  numstr, string functions, math, random, trigonometry, number formatting, operators, inc/dec, type`
  .split(',').map((s) => s.trim());

const BLOCK_ROWS = `print, if, for, while, repeat, loop, sub, fn, graphics, plot, line, rect, sprdef, poke, peek, asm, incbin,
  data, turbo, wait, comments, compound assignment, arrays, times, select, cls, color, plot4, fill, sprite collision,
  sprite position, chardef, sid volume, map, map query, koala, scroll, mouse, reu detect, string conversion,
  string functions, random, trigonometry, number formatting, inc/dec, type`.split(',').map((s) => s.trim());

test('109 rows in the documented order, exactly the 46 block commands with several syntax lines', () => {
  assert.equal(_NQ_COMMAND_REFERENCE.length, 109);
  assert.deepEqual(names(_NQ_COMMAND_REFERENCE), ORDER);
  assert.deepEqual(names(_NQ_COMMAND_REFERENCE.filter((r) => r.syntax.includes('\n'))), BLOCK_ROWS);
  for (const r of _NQ_COMMAND_REFERENCE) {
    assert.equal(r.name, r.name.toLowerCase(), r.name);
    assert.ok(r.description.trim().length > 10, `${r.name} has a description`);
    assert.ok(!/\n\s*$/.test(r.syntax) && !r.syntax.startsWith('\n'), `${r.name}: no empty syntax line`);
  }
});

test('the quoted rows stand as documented', () => {
  const row = (name) => _NQ_COMMAND_REFERENCE.find((r) => r.name === name);
  const quoted = [
    ['print', 'print [expression [, expression ...]]\nprint spc(count)\nprint tab(column)\nprint chr$(code)',
      'Prints values and formatting helpers through the C64 KERNAL output routine.'],
    ['print at', 'print at column, row [, expression ...]', 'Moves the cursor, then prints optional values.'],
    ['if', 'if condition then\n  statements\n[else\n  statements]\nend', 'Conditional execution with an optional else branch.'],
    ['asm', 'asm byte [, byte ...]\nasm {\n  6502 instructions\n}', 'Embeds raw bytes or a full inline 6502 assembly block.'],
    ['include', 'include "file.nq"', 'Includes another Orvane source file.'],
    ['map', 'map load "file.nqmap"\nmap draw x, y\nmap set x, y, tile\nmap color x, y, color', 'Loads, draws, and modifies character tile maps.'],
    ['sprite control', 'sprite id, on|off|color value|multi on|off|expand x|y|priority front|back', 'Controls hardware sprite attributes.'],
    ['turbo', 'turbo on | off\nspeed mhz', 'Controls C64 Ultimate/SuperCPU acceleration.'],
    ['compound assignment', 'x += n | x -= n | x *= n | x /= n\nx and= n | x or= n | x xor= n | x shl= n | x shr= n',
      'Updates a variable with an arithmetic or bitwise operation.'],
    ['types', 'int | word | float | string | array | array_word', 'Orvane variable and array types.'],
    ['type', 'type TypeName\n  var field1: type\n  var field2: type\nendtype', 'Defines a structured record type with named, typed fields. '
      + 'Supported field types: int (1 byte), word (2 bytes), float (2 bytes, Q8.8 fixed-point). Declare instances with var name: '
      + 'TypeName, then access fields as name.field. The compiler lays out fields contiguously in zero-page memory.'],
  ];
  for (const [name, syntax, description] of quoted) assert.deepEqual(row(name), { name, syntax, description }, name);
});

test('search: by name, syntax or description, trimmed and case-blind, in table order', () => {
  const cases = [
    ['raster', ['irq', 'irq_exit', 'wait', 'raster']],
    ['circle', ['circle', 'circle4']],
    ['  RASTER \t', ['irq', 'irq_exit', 'wait', 'raster']],
    ['CirCle', ['circle', 'circle4']],
    ['sprite_frame', ['sprite_frame']],
    ['no such word', []],
    ['<b>', []],
  ];
  for (const [term, expected] of cases) assert.deepEqual(names(nqMatchingRows(term)), expected, JSON.stringify(term));
  assert.equal(nqMatchingRows('   ').length, 109);
});

test('completion descriptions: the last row of a first word that is written with that word wins', () => {
  const map = nqCompletionDescriptions();
  const of = (name) => _NQ_COMMAND_REFERENCE.find((r) => r.name === name).description;
  const cases = [
    ['print', 'print at'], ['load', 'load'], ['turbo', 'turbo detect'],
    // rows written with other words (sprite_x, map_tile, reudet, len) describe no word of their name
    ['sprite', 'sprite control'], ['map', 'map'], ['reu', 'reu'],
  ];
  for (const [word, row] of cases) assert.equal(map.get(word), of(row), word);
  assert.equal(map.get('print'), 'Moves the cursor, then prints optional values.');
  // the type string is told by its kind, not by "string functions"
  assert.equal(map.has('string'), false);
  assert.notEqual(nqCompletionCandidates('spr').find((c) => c.value === 'sprite').desc, of('sprite position'));
});

test('descriptions in the interface language; the table\'s English column is the reference\'s own text', () => {
  const tables = translationTable();
  // the manual changes a description: the table must follow, or English would show an old text
  for (const row of _NQ_COMMAND_REFERENCE) assert.equal(tables.en.nqCommandDescriptions[row.name], row.description, row.name);
  for (const lang of ['hu', 'es', 'de', 'nl']) {
    assert.deepEqual(Object.keys(tables[lang].nqCommandDescriptions), names(_NQ_COMMAND_REFERENCE), lang);
  }
  globalThis.translations = tables;
  after(() => { globalThis.currentLanguage = 'en'; delete globalThis.translations; });
  const cases = [
    // [language, row, shown]
    ['en', 'break', 'Leaves the innermost loop.'],
    ['hu', 'break', 'Kilép a legbelső ciklusból.'],
    ['de', 'goto', 'Springt zu einem Label.'],
    ['nl', 'print at', 'Verplaatst de cursor en drukt daarna optionele waarden af.'],
    ['es', 'close', 'Cierra un canal.'],
  ];
  const row = (name) => _NQ_COMMAND_REFERENCE.find((r) => r.name === name);
  for (const [lang, name, shown] of cases) {
    globalThis.currentLanguage = lang;
    assert.equal(nqDescription(row(name)), shown, `${lang} ${name}`);
  }
  // completion follows a language change, its kind words too
  globalThis.currentLanguage = 'en';
  assert.equal(nqCompletionCandidates('pri').find((c) => c.value === 'print').desc, 'Moves the cursor, then prints optional values.');
  globalThis.currentLanguage = 'nl';
  assert.equal(nqCompletionCandidates('pri').find((c) => c.value === 'print').desc, 'Verplaatst de cursor en drukt daarna optionele waarden af.');
  assert.equal(nqCompletionCandidates('str_to').find((c) => c.value === 'str_to_int').desc, 'functie');
});

test('the four word sets hold 125, 6, 41 and 56 words; getch and joy are keywords and functions', () => {
  assert.deepEqual([_NQ_KEYWORDS.size, _NQ_TYPES.size, _NQ_FUNCTIONS.size, _NQ_ASM_MNEMONICS.size], [125, 6, 41, 56]);
  for (const word of ['getch', 'joy']) assert.ok(_NQ_KEYWORDS.has(word) && _NQ_FUNCTIONS.has(word), word);
  for (const set of [_NQ_KEYWORDS, _NQ_TYPES, _NQ_FUNCTIONS, _NQ_ASM_MNEMONICS]) {
    for (const word of set) assert.equal(word, word.toLowerCase());
  }
});

// The compiler's words, read from its lexer: the plain keyword list and the renamed ones.
const lexerWords = () => readLexerWords(readFileSync(new URL('compiler/src/compiler/lexer.cpp', root), 'utf8'));

test('the editor\'s words the compiler does not know are the reviewed ones', () => {
  const known = lexerWords();
  assert.ok(known.size > 150, 'the lexer\'s words were found');
  const unknown = [..._NQ_KEYWORDS, ..._NQ_TYPES, ..._NQ_FUNCTIONS].filter((w) => !known.has(w));
  // reviewed: these the editor offers although the compiler reads them as plain names
  // (show, hide, set and draw are words of the map and koala statements)
  const REVIEWED = ['restore', 'show', 'hide', 'set', 'draw', 'reu_present', 'sprite_hit', 'sprite_bg_hit'];
  assert.deepEqual([...new Set(unknown)].sort(), REVIEWED.sort());
});

test('completion offers only words the compiler takes, and the page\'s list of them is what the compiler\'s sources give', () => {
  const module = readFileSync(new URL('page/js/orvane/compiler-words.js', root), 'utf8');
  const words = compilerWords(new URL('compiler/src/compiler/', root).pathname);
  assert.equal(module, toWordsModule(words), 'run the generator named in page/js/orvane/compiler-words.js');
  // the statements' own words are known, the editor's refused forms are not
  for (const word of ['show', 'draw', 'sprhit', 'print#', 'str$']) assert.ok(NQ_COMPILER_WORDS.has(word), word);
  for (const word of ['sprite_hit', 'reu_present', 'restore']) assert.ok(!NQ_COMPILER_WORDS.has(word), word);
  const offered = (typed) => nqCompletionCandidates(typed).map((c) => c.value);
  const cases = [
    // [typed, offered, never offered]
    ['spr', ['sprbghit', 'sprdef', 'sprhit', 'sprite', 'sprite_frame', 'sprite_x', 'sprite_y'], []],
    ['sprite_', ['sprite_frame', 'sprite_x', 'sprite_y'], ['sprite_hit', 'sprite_bg_hit']],
    ['reu', ['reudet'], ['reu_present']],
    ['res', ['resume'], ['restore']],
  ];
  for (const [typed, want, never] of cases) {
    assert.deepEqual(offered(typed), want, typed);
    for (const word of never) assert.ok(!offered(typed).includes(word), `${typed}: ${word}`);
  }
  for (const letters of ['ab', 'sp', 'ma', 'st', 're', 'pr', 'ch', 'wa']) {
    for (const word of offered(letters)) assert.ok(NQ_COMPILER_WORDS.has(word), `${letters}: ${word}`);
  }
});

test('the page module is what the manual\'s source gives', () => {
  const module = readFileSync(new URL('page/js/orvane/command-reference.js', root), 'utf8');
  assert.equal(module, toPageModule(source), 'run the generator named in page/js/orvane/command-reference.js');
  assert.deepEqual(readRows(source).map(({ name, syntax, description }) => ({ name, syntax, description })), _NQ_COMMAND_REFERENCE);
});

test('the manual\'s source: a malformed row is refused with its line', () => {
  const cases = [
    ['.ROW var\n.DESC\nx\n.END\n', /:4: the row "var" needs syntax and a description/],
    ['.ROW var\nvar x\n.DESC\nx\n', /the row "var" has no \.END/],
    ['.ROW a\na\n.ROW b\n', /:3: \.ROW inside the row "a"/],
    ['.ROW a\na\n.PP\n.END\n', /:3: unexpected "\.PP"/],
  ];
  for (const [text, message] of cases) assert.throws(() => readRows(text), message);
});

test('forms the compiler reads otherwise are marked in the printed list and never used in the chapters\' examples', () => {
  assert.deepEqual(readRows(source).filter((r) => r.note).map((r) => r.name), ['turbo', 'sprite control', 'reu detect', 'type']);
  const examples = readExamples(source);
  assert.ok(examples.length >= 10);
  for (const { line, text } of examples) {
    assert.doesNotMatch(text, /turbo\s+(on|off)|reu_present|sprite_(bg_)?hit|\brestore\b|sprite\s+\w+\s*,\s*(on|off|color|multi|expand|priority)\b/,
      `example at line ${line}`);
  }
});

// what the compiled code does: the SID's frequency register counts in steps of
// the PAL clock / 2^24; a sound's duration counts two raster wraps a frame
const PAL_HZ_PER_STEP = 985248 / 16777216;

test('the manual and the reference say what waitkey gives, what sound takes and that an irq on line 200 stops delay', () => {
  const chapter = (title) => source.slice(source.indexOf(`.NH\n${title}`), source.indexOf('.NH', source.indexOf(`.NH\n${title}`) + 3));
  // the chapters: each fact where the statement is described
  const told = [
    ['Sound and music', [/counted from 0/, /frequency register/, /half frames/]],
    ['Interrupts and timing', [/line\s+200/, /\\f\[CR\]irq\\fP\s+on\s+line\s+200/]],
    ['Keyboard, joystick and mouse', [/keyboard\s+matrix/, /Q gives 191/]],
  ];
  for (const [title, facts] of told) for (const fact of facts) assert.match(chapter(title), fact, title);
  // the sound example sounds as the text says: concert A, 440 Hz, for about a second
  const sounds = readExamples(chapter('Sound and music')).flatMap(({ text }) => [...text.matchAll(/^sound (\d+), (\d+), (\d+)$/gm)]);
  assert.equal(sounds.length, 1);
  const [, voice, value, halfFrames] = sounds[0].map(Number);
  assert.match(chapter('Sound and music'), /concert A, 440\\~Hz/);
  assert.ok(voice === 1 && /second voice/.test(chapter('Sound and music')), 'voice 1 is the second');
  assert.ok(Math.abs(value * PAL_HZ_PER_STEP - 440) < 0.5, `${value} sounds at ${value * PAL_HZ_PER_STEP} Hz`);
  assert.ok(Math.abs(halfFrames / 2 / 50 - 1) < 0.1, `${halfFrames} half frames is about a second`);
  // the reference rows, in every language: the numbers that say it
  const tables = translationTable();
  const cases = [
    ['waitkey', [/255/, /191/]],
    ['sound', [/\b0\b/, /7493/, /440/, /\b100\b/]],
    ['delay', [/\b200\b/, /\birq\b/]],
    ['irq', [/\b200\b/, /\bdelay\b/]],
  ];
  for (const lang of ['hu', 'en', 'es', 'de', 'nl']) {
    for (const [name, facts] of cases) {
      for (const fact of facts) assert.match(tables[lang].nqCommandDescriptions[name], fact, `${lang} ${name}`);
    }
  }
});
