// The Orvane manual's one source, docs/manual/orvane-manual.ms, read into the
// editor's command reference and into groff input for the PDF.
//
//   node tools/orvane-manual/manual.mjs SOURCE [--groff OUT.ms] [--module OUT.js]
//
// The source is groff -ms text with a few lines of its own:
//   .ROW name / syntax lines / .DESC / description / [.NOTE / note] / .END
//   .EX / .EE        an example program (the compiler must accept it)
//   .CODE / .ENDCODE a fragment shown as code
//   .ROWS / .ENDROWS the appendix that holds the rows
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { dirname, join } from 'node:path';

/** A readable error for a malformed source: the line number and what is wrong. */
class SourceError extends Error {
  constructor(lineNo, text) {
    super(`orvane-manual.ms:${lineNo}: ${text}`);
  }
}

/**
 * The reference rows in source order: { name, syntax, description, note }.
 * Syntax lines keep their leading blanks; description and note lines are
 * joined with one blank.
 */
export function readRows(source) {
  const rows = [];
  let row = null;
  let part = '';
  source.split('\n').forEach((line, i) => {
    const lineNo = i + 1;
    if (line.startsWith('.ROW ')) {
      if (row) throw new SourceError(lineNo, `.ROW inside the row "${row.name}"`);
      row = { name: line.slice(5).trim(), syntax: [], description: [], note: [] };
      part = 'syntax';
      if (!row.name) throw new SourceError(lineNo, '.ROW without a name');
      return;
    }
    if (!row) return;
    if (line === '.DESC' || line === '.NOTE') {
      part = line === '.DESC' ? 'description' : 'note';
      return;
    }
    if (line === '.END') {
      if (row.syntax.length === 0 || row.description.length === 0)
        throw new SourceError(lineNo, `the row "${row.name}" needs syntax and a description`);
      rows.push({
        name: row.name,
        syntax: row.syntax.join('\n'),
        description: row.description.join(' '),
        note: row.note.join(' '),
      });
      row = null;
      return;
    }
    if (line.startsWith('.')) throw new SourceError(lineNo, `unexpected "${line}" in the row "${row.name}"`);
    row[part].push(part === 'syntax' ? line : line.trim());
  });
  if (row) throw new SourceError(source.split('\n').length, `the row "${row.name}" has no .END`);
  return rows;
}

/** The example programs of the chapters, each with the source line it starts on. */
export function readExamples(source) {
  const examples = [];
  let current = null;
  source.split('\n').forEach((line, i) => {
    if (line === '.EX') current = { line: i + 2, lines: [] };
    else if (line === '.EE' && current) {
      examples.push({ line: current.line, text: `${current.lines.join('\n')}\n` });
      current = null;
    } else if (current) current.lines.push(line);
  });
  return examples;
}

// Code as groff prints it literally: no escapes, no requests, no typographic
// quotes or hyphens (a reader copies it as it stands).
const literal = (text) => {
  const escaped = text
    .replaceAll('\\', '\\e')
    .replaceAll("'", "\\(aq")
    .replaceAll('`', '\\(ga')
    .replaceAll('-', '\\-')
    .replaceAll('^', '\\(ha')
    .replaceAll('~', '\\(ti');
  return /^[.']/.test(escaped) || escaped === '' ? `\\&${escaped}` : escaped;
};

// Prose keeps groff's typography; only escapes and requests are kept out.
const prose = (text) => {
  const escaped = text.replaceAll('\\', '\\e');
  return /^[.']/.test(escaped) ? `\\&${escaped}` : escaped;
};

const codeBlock = (lines) => ['.DS L', '.ft CR', '.ps -1', ...lines.map(literal), '.ps', '.ft', '.DE'];

function rowGroff(row) {
  const out = ['.KS', '.LP', '.ft CB', literal(row.name), '.ft', '.br', '.nf', '.ft CR', '.ps 9', '.vs 11'];
  out.push(...row.syntax.split('\n').map(literal), '.vs', '.ps', '.ft', '.fi');
  out.push('.IP "" 2n', prose(row.description));
  if (row.note) out.push('.IP "" 2n', `\\f[I]Note:\\f[] ${prose(row.note)}`);
  out.push('.KE');
  return out;
}

/** The groff -ms input of the manual. */
export function toGroff(source) {
  const rows = readRows(source);
  const out = [];
  let block = null;
  let next = 0;
  let inRow = false;
  for (const line of source.split('\n')) {
    if (block) {
      if (line === block.end) {
        out.push(...codeBlock(block.lines));
        block = null;
      } else block.lines.push(line);
    } else if (line === '.EX') block = { end: '.EE', lines: [] };
    else if (line === '.CODE') block = { end: '.ENDCODE', lines: [] };
    else if (line === '.ROWS') out.push('.nh', '.ad l');
    else if (line === '.ENDROWS') out.push('.ad b', '.hy');
    else if (line.startsWith('.ROW ')) {
      out.push(...rowGroff(rows[next++]));
      inRow = true;
    } else if (inRow) {
      if (line === '.END') inRow = false;
    } else out.push(line);
  }
  return `${out.join('\n')}\n`;
}

/** The page module that holds the rows as the editor shows them. */
export function toPageModule(source) {
  const rows = readRows(source).map(({ name, syntax, description }) => ({ name, syntax, description }));
  const lines = rows.map((r) => `  { name: ${JSON.stringify(r.name)}, syntax: ${JSON.stringify(r.syntax)}, description: ${JSON.stringify(r.description)} },`);
  return [
    '// The Orvane command reference the editor shows and searches: name, syntax',
    '// lines and description of every entry, in order. Written by',
    '// tools/orvane-manual/manual.mjs from docs/manual/orvane-manual.ms, which also',
    '// prints the entries in the manual: change them there, then run',
    '// `node tools/orvane-manual/manual.mjs docs/manual/orvane-manual.ms --module page/js/orvane/command-reference.js`.',
    'export const _NQ_COMMAND_REFERENCE = Object.freeze([',
    ...lines,
    '].map((row) => Object.freeze(row)));',
    '',
  ].join('\n');
}

function writeReplacing(path, text) {
  const temp = join(dirname(path), `.${process.pid}.tmp`);
  writeFileSync(temp, text);
  renameSync(temp, path);
}

function main(argv) {
  const [sourcePath, ...rest] = argv;
  if (!sourcePath) throw new Error('usage: manual.mjs SOURCE [--groff OUT.ms] [--module OUT.js]');
  const source = readFileSync(sourcePath, 'utf8');
  for (let i = 0; i < rest.length; i += 2) {
    const [flag, out] = [rest[i], rest[i + 1]];
    if (!out) throw new Error(`${flag} needs a file name`);
    if (flag === '--groff') writeReplacing(out, toGroff(source));
    else if (flag === '--module') writeReplacing(out, toPageModule(source));
    else throw new Error(`unknown option ${flag}`);
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  try {
    main(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`${e.message}\n`);
    process.exit(1);
  }
}
