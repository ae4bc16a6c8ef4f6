// The words the Orvane compiler knows, read from its lexer and its parser,
// and the page module that hands them to the editor's word completion, so the
// editor never offers a word the compiler would refuse.
//
//   node tools/orvane-words/words.mjs COMPILER_SOURCE_FOLDER --module OUT.js
//
// The folder is compiler/src/compiler. The lexer gives the language's words;
// the parser's statements read a few more as plain names (the "show" of
// "koala show", the "draw" of "map draw").
import { readFileSync, readdirSync, writeFileSync, renameSync } from 'node:fs';
import { dirname, join } from 'node:path';

const quoted = (part) => [...part.matchAll(/"([^"]+)"/g)].map((m) => m[1]);

function between(text, from, to) {
  const start = text.indexOf(from);
  const end = text.indexOf(to, start);
  if (start === -1 || end === -1) throw new Error(`lexer.cpp: "${from}" … "${to}" not found`);
  return text.slice(start, end);
}

/** The words of the lexer's tables, and those it looks at by hand ("print#", "str$", "chr$", "asm", "rem"). */
export function lexerWords(text) {
  const plain = between(text, 'kPlainKeywords[] = {', 'static_assert(std::size(kPlainKeywords)');
  const renamed = between(text, 'renamed[] = {', 'for (const auto& [w, k] : renamed)');
  const byHand = text.split('\n').filter((line) => /\bif \(/.test(line)).flatMap((line) => {
    const suffix = line.match(/peek\(\) == '(.)'/)?.[1] ?? '';
    return [...line.matchAll(/word == "(\w+)"/g)].map((m) => m[1] + suffix);
  });
  return new Set([...quoted(plain), ...quoted(renamed), ...byHand]);
}

/** The plain names the parser's statements read as words of their own. */
export function statementWords(parserTexts) {
  return new Set(parserTexts.flatMap((text) => [...text.matchAll(/at_ident\("(\w+)"\)/g)].map((m) => m[1])));
}

/** Every word the compiler knows, from the sources of its folder, sorted. */
export function compilerWords(folder) {
  const parsers = readdirSync(folder).filter((f) => /^parser.*\.cpp$/.test(f)).sort();
  const words = new Set([
    ...lexerWords(readFileSync(join(folder, 'lexer.cpp'), 'utf8')),
    ...statementWords(parsers.map((f) => readFileSync(join(folder, f), 'utf8'))),
  ]);
  return [...words].sort();
}

/** The page module that holds the words. */
export function toPageModule(words) {
  const lines = [];
  let line = ' ';
  for (const word of words) {
    if (line.length + word.length + 1 > 110) {
      lines.push(line);
      line = ' ';
    }
    line += ` ${word}`;
  }
  if (line.trim()) lines.push(line);
  return [
    '// The words the Orvane compiler knows: the language\'s own and the plain names',
    '// its statements read. Written by tools/orvane-words/words.mjs from the',
    '// compiler\'s lexer and parser: after a change there, run',
    '// `node tools/orvane-words/words.mjs compiler/src/compiler --module page/js/orvane/compiler-words.js`.',
    'export const NQ_COMPILER_WORDS = Object.freeze(new Set(`',
    ...lines,
    '`.trim().split(/\\s+/)));',
    '',
  ].join('\n');
}

// Writes the module named on the command line; a wrong command line or an unreadable source is
// told on the error output, with exit status 1.
function main(argv) {
  const [folder, flag, out] = argv;
  if (!folder || flag !== '--module' || !out) return 'usage: words.mjs COMPILER_SOURCE_FOLDER --module OUT.js';
  try {
    const temp = join(dirname(out), `.${process.pid}.tmp`);
    writeFileSync(temp, toPageModule(compilerWords(folder)));
    renameSync(temp, out);
    return '';
  } catch (e) {
    return e.message;
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const failure = main(process.argv.slice(2));
  if (failure) {
    process.stderr.write(`${failure}\n`);
    process.exitCode = 1;
  }
}
