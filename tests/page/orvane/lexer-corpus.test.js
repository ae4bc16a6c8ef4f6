// The editor's colouring against the compiler's own lexer (through the test
// tool orvane_dump): over a corpus of awkward lines the coloured strings and
// asm blocks are the lexer's string and asm tokens, and the coloured comments
// are exactly the text the lexer skips.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { NqHighlighter, nqHighlightLine, NQ_CODE } from '../../../page/js/orvane/highlight.js';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const dumpPath = process.env.ORVANE_DUMP || join(repo, 'build', 'compiler', 'orvane_dump');
const skip = existsSync(dumpPath) ? false : 'the dump tool is not built (cmake --build build --target orvane_dump)';

const CORPUS = [
  'print "a # b" # comment',
  'print#2, a # note',
  'print #2',
  's = "back\\" rem not a comment',
  'x = 1 rem after code',
  'remark = 2 # a word that only starts with rem',
  'if x then rem why',
  'asm { nop } print "after"',
  'asm {',
  '  lda #$01 ; load "quoted',
  '  sta $d020 # not a comment here',
  '} x = 3 # after the block',
  'asm',
  '{',
  'print "over',
  'two lines" # then a comment',
  'print "#" + chr$(35) # ok',
  'ASM   { rts ; } REM shouting',
  'print "unterminated',
];

function lexer(source) {
  const r = spawnSync(dumpPath, [], { input: source, encoding: 'utf8', maxBuffer: 64 << 20 });
  if (r.status !== 0) throw new Error(`orvane_dump failed (${r.status}): ${r.stderr}`);
  const tokens = r.stdout.slice(r.stdout.indexOf('tokens:\n') + 8, r.stdout.indexOf('\nstatements:\n'));
  const messages = r.stdout.slice(r.stdout.indexOf('\nmessages:\n') + 11);
  return {
    tokens,
    strings: [...tokens.matchAll(/^ {2}StringLit\("([\s\S]*?)"\)$/gm)].map((m) => m[1]),
    asm: [...tokens.matchAll(/^ {2}AsmSource\("([\s\S]*?)", \d+\)$/gm)].map((m) => m[1]),
    unknown: (messages.match(/unknown character '@'/g) ?? []).length,
  };
}

const unescape = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
// the coloured runs of every line as [class, text, line]
function runs(lines) {
  const out = [];
  lines.forEach((html, line) => {
    for (const m of html.matchAll(/<span class="nq-(\w+)">([^<]*)<\/span>|([^<]+)/g)) {
      out.push([m[1] ?? '', unescape(m[2] ?? m[3]), line]);
    }
  });
  return out;
}

test('coloured strings, asm blocks and comments agree with the lexer', { skip }, () => {
  const source = CORPUS.join('\n');
  const lines = new NqHighlighter().lines(source);
  const r = runs(lines);
  const want = lexer(source);

  // strings: the coloured runs without their quotes; one left open ends at its line
  const strings = r.filter(([cls]) => cls === 'string')
    .map(([, text]) => (text.length > 1 && text.endsWith('"') ? text.slice(1, -1) : text.slice(1)));
  assert.deepEqual(strings, want.strings);

  // asm blocks: the text between "asm {" and the first "}" as the lexer took it
  const asmBlocks = [...source.matchAll(/asm[ \t]*\{([^}]*)\}?/gi)].map((m) => m[1]);
  assert.deepEqual(asmBlocks, want.asm);
  const mnemonics = r.filter(([cls, text]) => cls === 'kw' && /^(?:lda|sta|nop|rts)$/i.test(text)).map(([, t]) => t);
  assert.deepEqual(mnemonics, ['nop', 'lda', 'sta', 'rts']);

  // comments: removing them leaves the lexer's tokens as they were (a ";"
  // comment of an asm block belongs to the block's text) ...
  const isCodeComment = (cls, text) => cls === 'comment' && !text.startsWith(';');
  const code = lines.map((_, k) => r.filter(([cls, text, line]) => line === k && !isCodeComment(cls, text))
    .map(([, text]) => text).join(''));
  assert.deepEqual(lexer(code.join('\n')).tokens, want.tokens);
  // ... and an unknown character put at each line's end is reported exactly
  // where the colouring says the line ends in code
  let state = NQ_CODE;
  let endsInCode = 0;
  for (const line of CORPUS) {
    const { html, state: next } = nqHighlightLine(line, state);
    // a line may end in a comment, or in a string left open, which takes the character in
    const open = /nq-string">"(?:[^<]*[^"<])?<\/span>$/.test(html);
    if (next === NQ_CODE && !open && !/nq-comment">[^<]*<\/span>$/.test(html)) endsInCode += 1;
    state = next;
  }
  assert.equal(lexer(CORPUS.map((line) => `${line}@`).join('\n')).unknown, endsInCode);
});

