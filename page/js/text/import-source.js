// Import of a whole source of another assembler (ACME or 64tass style) into
// blocks. Each line is read through the same reader as the text editor's, but
// first with what only the whole source knows: the values of its constants
// (so that a zero-page name gives the zero-page form, as those assemblers
// build it), its zones and procedures (local labels of two scopes get names
// of their own), its conditions (the branch taken), and its text encodings.
// A line that holds code and is not read becomes an error naming the line,
// never a silent comment. Pure: the text in, the blocks and the problems out.

import { tf } from '../shell/i18n-lookup.js';
import { opcodeMap, mnemonicLibrary } from '../model/catalogue.js';
import { _importMakeInstruction } from '../asm/import-instruction.js';
import { _splitAsmLineComment } from './quoting.js';
import { readExpertLines, newReadContext } from './reader.js';
import {
  _importMakeComment, _importMakeBlank, _importMakeLabel, _importMakeConst, _importMakeByte,
  _importMakeWord, _importMakeFill, _importMakeAlign, _importBaseBlock, _importMakeOrigin, _importMakeIncBin,
  _importMakeMacroDefStart, _importMakeMacroDefEnd, _importMakeMacroInvoke,
} from './import.js';
import { acmeMacroParams, tassMacroParams, tassNumberedCount, tassBodyCode, chooseArguments } from './import-macros.js';
import { tokenize, evaluate, blockText, hasAcmePower } from './foreign-expr.js';
import { unrollLoops } from './import-loops.js';
import { writeOutMacros } from './import-writeout.js';
import { nameVariantLookup } from '../asm/label-map.js';
import { evaluateExpression } from '../asm/expression.js';
import { buildOperandPreview } from '../asm/operands.js';
import { BRANCH_IMPORT_SET, getProgramLayout, assemblyInputs } from '../asm/layout.js';
import { buildLabelMap } from '../asm/labels.js';

const isMnemonic = (w) => Object.hasOwn(opcodeMap, String(w).toUpperCase());
const hex = (v, n) => v.toString(16).toUpperCase().padStart(n, '0');
const UNDOCUMENTED = new Set(mnemonicLibrary.Illegalis.map((item) => item.mnemonic));
const isUndocumented = (w) => UNDOCUMENTED.has(String(w).toUpperCase());
// the CPU lines that make the undocumented opcodes words of a source
const UNDOCUMENTED_CPU = /^(?:!cpu\s+6510\b|\.cpu\s+"6502i")/i;

/**
 * Whether `word`, an undocumented opcode's name, is a label where it stands:
 * an assembler that knows no undocumented opcodes reads it as one when no
 * operand follows (`slo`, `slo nop`, `slo !byte 1`).
 */
const undocumentedLabel = (word, after = '') => isUndocumented(word)
  && (after === '' || /^[!.]/.test(after) || (/^[A-Za-z]{3}(?:\s|$)/.test(after) && isMnemonic(after.slice(0, 3))));

// ---------------------------------------------------------------- text encodings

const ENCODINGS = {
  raw: (c) => c,
  // screen codes as each assembler makes them from its source text
  acmeScreen: (c) => (c === 0x40 ? 0 : c >= 0x5B && c <= 0x5F ? c - 0x40 : c === 0x60 ? 0x40 : c >= 0x61 && c <= 0x7A ? c - 0x60 : c),
  acmePetscii: (c) => (c >= 0x41 && c <= 0x5A ? c + 0x80 : c >= 0x61 && c <= 0x7A ? c - 0x20 : c),
  tassScreen: (c) => (c >= 0x40 && c <= 0x5F ? c - 0x40 : c >= 0x60 && c <= 0x7E ? c - 0x20 : c),
  // 64tass -a: the text is PETSCII ("a" is $41, "A" $C1), and its screen codes are made from that;
  // "\\", "^", "_", "`" and "{" to "~" have no PETSCII code there
  tassPetscii: (c) => (c >= 0x41 && c <= 0x5A ? c + 0x80 : c >= 0x61 && c <= 0x7A ? c - 0x20 : c <= 0x40 || c === 0x5B || c === 0x5D ? c : null),
  tassPetsciiScreen: (c) => (c === 0x40 ? 0 : c >= 0x61 && c <= 0x7A ? c - 0x60 : c === 0x5B || c === 0x5D ? c - 0x40 : c < 0x40 || (c >= 0x41 && c <= 0x5A) ? c : null),
};

/** The code of one printable character in an encoding; null for any other character. */
function charCode(ch, encoding) {
  const c = ch.codePointAt(0);
  if (c < 0x20 || c > 0x7E || ch === '\\') return null;
  return ENCODINGS[encoding](c);
}

// ---------------------------------------------------------------- splitting

/** Pieces of a list, split at commas (or `separator`) outside quotes and parentheses; null when the quotes or parentheses do not close. */
function splitItems(text, separator = ',') {
  const items = [];
  let depth = 0;
  let quote = '';
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === quote) quote = '';
    } else if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '(') depth++;
    else if (ch === ')') depth--;
    else if (ch === separator && depth === 0) {
      items.push(text.slice(start, i).trim());
      start = i + 1;
    }
    if (depth < 0) return null;
  }
  if (quote || depth !== 0) return null;
  items.push(text.slice(start).trim());
  return items;
}

const LABEL_COLON = /^([.@]?[A-Za-z_][A-Za-z0-9_]*):(?!=)\s*(.*)$/;
const FIRST_WORD = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/;
const ASSIGN = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)\s*(?:=|:=|\.equ\s|\.var\s|equ\s)\s*(.*)$/i;

/** A line's code as {label, anon, rest}: the name it defines (as written) and what follows. */
function splitLabel(code, acme, undocumented = true) {
  let m;
  if ((m = /^(\++|-+)(?:\s+(.*))?$/.exec(code))) return { anon: m[1], rest: (m[2] || '').trim() };
  // "nop:" is no label: the colon ends the statement
  if ((m = LABEL_COLON.exec(code)) && !(m[1].length === 3 && isMnemonic(m[1]) && (undocumented || !isUndocumented(m[1])))) return { label: m[1], rest: m[2].trim() };
  if ((m = FIRST_WORD.exec(code))) {
    const word = m[1];
    if (word[0] === '.' && !acme) return { rest: code };
    if (word[0] !== '.' && word[0] !== '@' && isMnemonic(word) && word.length === 3 && (undocumented || !undocumentedLabel(word, m[2] || ''))) return { rest: code };
    return { label: word, rest: (m[2] || '').trim() };
  }
  return { rest: code };
}

/** An instruction or "!" directive followed by more statements after colons, split at the colons outside quotes; null for one statement. */
function statementsOf(rest) {
  const first = /^([A-Za-z]{3})\b/.exec(rest);
  if (!(first && isMnemonic(first[1])) && !/^![A-Za-z0-9]/.test(rest)) return null;
  const parts = splitItems(rest, ':');
  return parts && parts.length > 1 ? parts : null;
}

/** "operand , X" split at its last comma into [, the operand, the register]; null without an index register. */
function indexed(operand) {
  const comma = operand.lastIndexOf(',');
  if (comma < 0 || !/^\s*[xXyY]$/.test(operand.slice(comma + 1))) return null;
  return [operand, operand.slice(0, comma), operand.slice(comma + 1).trim()];
}

// ---------------------------------------------------------------- scopes

/** The scope a defined name belongs to, from the scope state of its line. */
function scopeOf(name, state, acme) {
  if (acme) {
    if (name[0] === '.') return `z${state.zone}`;
    if (name[0] === '@') return `c${state.cheap}`;
    return 'g';
  }
  if (name[0] === '_') return `c${state.cheap}`;
  return state.blocks.length ? `b${state.blocks[state.blocks.length - 1]}` : 'g';
}

/** The scopes a reference is looked up in, innermost first (a 64tass macro's parameters first of all in its body). */
function lookupScopes(name, state, acme) {
  if (acme || name[0] === '_') return [scopeOf(name, state, acme)];
  const scopes = [...state.blocks.slice().reverse().map((b) => `b${b}`), 'g'];
  return state.macro ? [`m${state.macro}`, ...scopes] : scopes;
}

const snapshot = (s) => ({ zone: s.zone, cheap: s.cheap, blocks: s.blocks.slice(), macro: s.macro });

// ---------------------------------------------------------------- the reader

const NO_CODE_ACME = /^!(?:to|sl|symbollist|cpu\s+(?:6502|6510)\b|warn|info|debug)\b/i;
const NO_CODE_TASS = /^\.(?:cpu\s+"(?:6502|6502i|6510)"|warn|cerror\b|cwarn\b|page\b|endp\b|as\b|xs\b|autsiz\b|mansiz\b)/i;
const ACME_STRUCT_OPEN = /^!(?:macro|for|do|while)\b/i;
// ACME's "!addr" marks the names defined after it (on its line, or in its braces) as addresses,
// which only its type warnings read: the definitions are read as they stand
const ACME_ADDR_PREFIX = /^!addr(?:ess)?\s+(?=[A-Za-z_][A-Za-z0-9_]*\s*=)/i;
const ACME_ADDR_OPEN = /^!addr(?:ess)?\s*\{$/i;
const TASS_BODY_OPEN = /^\.(macro|segment|function|rept|for|bfor|brept|while|bwhile|struct|union|comment)\b/i;
const TASS_BODY_CLOSE = {
  macro: /^\.(?:endm|endmacro)\b/i, segment: /^\.(?:endm|endsegment)\b/i, function: /^\.(?:endf|endfunction)\b/i,
  rept: /^\.(?:next|endrept)\b/i, for: /^\.(?:next|endfor)\b/i, bfor: /^\.(?:next|endfor)\b/i, brept: /^\.(?:next|endrept)\b/i,
  while: /^\.(?:next|endwhile)\b/i, bwhile: /^\.(?:next|endwhile)\b/i, struct: /^\.ends\b/i, union: /^\.endu\b/i, comment: /^\.endc\b/i,
};

const TASS_WORD = /^\.(?:byte|word|addr|text|null|enc|proc|pend|block|bend|binary|include|binclude|fill|cpu|if|ifdef|ifndef|elsif|else|endif|fi|char|rta|dword|long|ptext|shift|rept|brept|for|bfor|endrept|endfor|macro|endm|endmacro|segment|endsegment)\b/i;

/**
 * Which assembler wrote the source: ACME when its "!" words outnumber 64tass's
 * dotted ones. A dotted word is ACME's local label where it stands before an
 * instruction or as an instruction's operand (`.fill sta (ptr),y`,
 * `bne .fill`): 64tass reads neither. A name starting with "_" defined more
 * than once is 64tass's cheap local label, which ACME would refuse.
 */
function dialectOf(codes) {
  const [acme, tass] = dialectCount(codes);
  return acme >= tass && acme > 0 ? 'acme' : tass > 0 ? 'tass' : 'acme';
}

/** The lines that speak for ACME and for 64tass: [acme, tass]. */
function dialectCount(codes) {
  let acme = 0;
  let tass = 0;
  const cheap = new Set();
  for (const code of codes) {
    const under = /^(_[A-Za-z0-9_]*)(?::|\s|$)/.exec(code);
    if (under && !ASSIGN.test(code)) {
      if (cheap.has(under[1])) tass++;
      cheap.add(under[1]);
    }
    const vote = dialectVote(code);
    if (vote === 'acme') acme++;
    else if (vote === 'tass') tass++;
  }
  return [acme, tass];
}

/** The assembler one line's words speak for, if any. */
function dialectVote(code) {
  if (!code.includes('!') && !code.includes('.')) return '';
  const m = /^(\S+)(?:\s+(\S+))?/.exec(code);
  const [first, second = ''] = m ? [m[1], m[2] ?? ''] : ['', ''];
  if (/^![A-Za-z0-9]/.test(first) || (!isMnemonic(first) && /^![A-Za-z0-9]/.test(second))) return 'acme';
  if (/^\.[A-Za-z_]/.test(first) && /^[A-Za-z]{3}$/.test(second) && isMnemonic(second)) return 'acme';
  if (isMnemonic(first) && /^\.[A-Za-z_]\w*$/.test(second)) return 'acme';
  if (TASS_WORD.test(first) || (!isMnemonic(first) && TASS_WORD.test(second))) return 'tass';
  return '';
}

/**
 * Reads a foreign assembly source in steps: the generator pauses after each
 * `perStep` lines it has gone through (three times over the source), so that a
 * caller can let the page answer between steps; it returns what
 * `importAsmSource` returns.
 */
export function* importAsmSteps(text, perStep = Infinity, files = null) {
  const lines = textLines(text);
  // each line's code and comment apart, a step's lines at a time
  const parsed = [];
  for (let index = 0; index < lines.length; index++) {
    if (index > 0 && index % perStep === 0) yield;
    parsed.push(sourceLine(lines[index]));
  }
  if (perStep < lines.length) yield;
  const reader = yield* scannedReader(withIncludedLines(parsed, files), perStep);
  return yield* reader.build(perStep);
}

/** The lines of a text; the line break that ends its last line starts no line of its own. */
function textLines(text) {
  const lines = String(text ?? '').split('\n');
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// ---------------------------------------------------------------- included files

// how deep files include files, and how many lines all of them add, before an include is refused
export const INCLUDE_MAX_DEPTH = 16;
export const INCLUDE_MAX_LINES = 100000;
const INCLUDE_LINE = /^(!src|!source|\.include)\s+(.*)$/i;

/** The file an include line names: {word, name} for a quoted name, {word, library} for ACME's <name>; null for any other line. */
function includeOf(code) {
  const m = INCLUDE_LINE.exec(code);
  if (!m) return null;
  const arg = m[2].trim();
  let q;
  if ((q = /^"([^"]+)"$/.exec(arg))) return { word: m[1], name: q[1] };
  if ((q = /^<([^>]+)>$/.exec(arg))) return { word: m[1], library: q[1] };
  return null;
}

/** The names of the files a source's include lines name in quotes, each once, in source order. */
export function includedFileNames(text) {
  const names = [];
  for (const raw of textLines(text)) {
    const inc = includeOf(sourceLine(raw).code);
    if (inc?.name && !names.includes(inc.name)) names.push(inc.name);
  }
  return names;
}

/**
 * The lines of a source with the lines of each file it includes after the
 * include line, as the assemblers read them there. `files` maps a name as
 * written to {text} or {error} (what the host answered). A line from a file
 * carries `from`: the file, its line there (1-based), the index of the
 * source's own line that includes it and the `span` whose `end` is the index
 * after the file's last line. An include that is not read keeps why
 * in `includeError` (its line then refuses); one that is read, the file's
 * name and text in `includes`.
 */
function withIncludedLines(parsed, files) {
  if (!parsed.some((l) => INCLUDE_LINE.test(l.code))) return parsed;
  const out = [];
  let added = 0;
  // the source's own lines keep their numbers, which the reading's indices no longer are
  parsed.forEach((line, k) => { line.own = k; });
  const expand = (lines, stack) => {
    lines.forEach((line, k) => {
      out.push(line);
      const inc = includeOf(line.code);
      if (!inc) return;
      if (inc.library) { line.includeError = { key: 'importIncludeLibrary', file: `<${inc.library}>` }; return; }
      const reply = files?.get?.(inc.name);
      if (stack.includes(inc.name)) line.includeError = { key: 'importIncludeLoop', file: inc.name };
      else if (stack.length >= INCLUDE_MAX_DEPTH) line.includeError = { key: 'importIncludeDepth', file: inc.name, max: INCLUDE_MAX_DEPTH };
      else if (typeof reply?.text !== 'string') line.includeError = { key: 'importIncludeUnread', file: inc.name, reason: String(reply?.error ?? '') };
      if (line.includeError) return;
      const text = textLines(reply.text);
      if (added + text.length > INCLUDE_MAX_LINES) { line.includeError = { key: 'importIncludeTooLong', file: inc.name, max: INCLUDE_MAX_LINES }; return; }
      added += text.length;
      line.includes = { file: inc.name, text: reply.text };
      const at = line.from?.at ?? k;
      // where the file's lines end, with the lines of the files it includes: ACME's "!eof" ends only this file
      const span = { end: 0 };
      expand(text.map((raw, j) => ({ ...sourceLine(raw), from: { file: inc.name, line: j + 1, at, span } })), [...stack, inc.name]);
      span.end = out.length;
    });
  };
  expand(parsed, []);
  return out;
}

/** The files a reading of a source included, as its blocks keep them: the map `withIncludedLines` reads them from. */
export function sourceIncludesOf(blocks) {
  const files = new Map();
  for (const b of Array.isArray(blocks) ? blocks : []) {
    const inc = b?._sourceInclude;
    if (inc && typeof inc.file === 'string' && typeof inc.text === 'string' && !files.has(inc.file)) files.set(inc.file, { text: inc.text });
  }
  return files;
}

/** One line of a source as the reader takes it: its code trimmed and its comment. */
function sourceLine(raw) {
  try {
    const { code, commentText, commentPrefix } = _splitAsmLineComment(raw);
    return { raw, code: code.trim(), commentText, commentPrefix };
  } catch {
    return { raw, code: raw.trim(), commentText: '', commentPrefix: '' };
  }
}

function* scannedReader(parsed, perStep) {
  const codes = parsed.map((p) => p.code);
  const acme = dialectOf(codes) === 'acme';
  // repeat loops are read written out, pass by pass
  const loops = unrollLoops(parsed, acme);
  // the first pass reads copies of 64tass lines: it puts a macro's parameter names into its body's lines
  let reader = yield* scanned(acme ? loops.lines : loops.lines.map((l) => ({ ...l })), acme, perStep);
  // macros the blocks cannot hold are written out at each call, and the source read again
  const macros = !reader.failed && writeOutMacros(loops.lines, acme, reader);
  // and the loops their bodies count by their parameters written out in turn
  const more = macros ? unrollLoops(macros.lines, acme) : null;
  if (macros) {
    reader = yield* scanned(more.lines, acme, perStep);
    macros.settle(reader);
    more.settle(reader);
  }
  reader.evident = dialectCount(codes).some((n) => n > 0);
  loops.settle(reader);
  return reader;
}

function* scanned(lines, acme, perStep) {
  const reader = new SourceReader(lines, acme);
  try {
    yield* reader.scan(perStep);
  } catch {
    // a scan that failed knows neither the names nor the scopes from its line on: those lines are not read
    reader.failedFrom(reader.scanAt);
    reader.failed = true;
  }
  return reader;
}

// ---------------------------------------------------------------- sources in the text editor

const MNEMONIC_WORDS = Object.keys(opcodeMap).join('|');
// what only a source of another assembler holds: ACME's "!" directives, 64tass's own
// directives, a local label with its instruction, a constant set with "=" alone, ...
const FOREIGN_MARKS = [
  /^[ \t]*(?:[.@]?[A-Za-z_]\w*:?[ \t]+)?![A-Za-z0-9]/m,
  /^[ \t]*(?:[A-Za-z_]\w*:?[ \t]+)?\.(?:(?:proc|pend|endproc|block|bend|endblock|enc|encoding|binary|null|cpu|comment|elsif|ifdef|ifndef|rept|dword|long|rta|char|addr)\b|text[ \t]+")/im,
  new RegExp(`^[ \\t]*[.@_][A-Za-z0-9_]*:?[ \\t]+(?:${MNEMONIC_WORDS})\\b`, 'im'),
  // ACME's macro call; an operand that is a character constant; a branch relative to "*"
  /^[ \t]*\+[A-Za-z_]/m,
  /#[ \t]*(["'])[^"'\n]\1/,
  // 64tass's repeat loops
  /^[ \t]*(?:[A-Za-z_]\w*:?[ \t]+)?\.(?:brept|bfor|endrept|endfor|b?for[ \t]+[A-Za-z_]\w*[ \t]*:?=)/im,
  /\bb(?:eq|ne|cc|cs|mi|pl|vc|vs)[ \t]+\*[ \t]*[-+]/im,
  // ACME's colon between statements
  new RegExp(`^[ \\t]*(?:[.@]?[A-Za-z_]\\w*:?[ \\t]+|[.@]?[A-Za-z_]\\w*:)?[ \\t]*(?:${MNEMONIC_WORDS})[ \\t]*:`, 'im'),
  /^[ \t]*[A-Za-z_]\w*[ \t]*(?:=|\.equ\b)/m,
  // 64tass's macro: its name before the word, and its calls
  /^[ \t]*[A-Za-z_]\w*:?[ \t]+\.(?:macro|segment)\b/im,
  /^[ \t]*#[A-Za-z_]/m,
];
const OWN_EXPORT = /^; Generated by C64 Quorvel\b/;

/**
 * Whether a text is a source of another assembler rather than the text
 * editor's own dialect: such a text is read as a whole (its constants'
 * values, scopes, conditions and binary files in place), as Import ASM reads
 * it. The editor's own texts and Export ASM's listing read line by line.
 */
export function isForeignSource(text, lines = String(text ?? '').split('\n')) {
  if (OWN_EXPORT.test(lines[0] ?? '')) return false;
  if (lines.some((l) => lineMarks(l) & FOREIGN)) return true;
  // an address written as an expression (`sta $0400+40*2`) is what ACME and 64tass read, and
  // the text editor's own notation does not: read as theirs unless a line is the editor's own
  // as is a line of bytes before the first "* =", which they refuse or put at $0000 and the editor's notation puts under the origin
  return (lines.some((l) => lineMarks(l) & EXPRESSION) || bytesBeforeOrigin(lines)) && !lines.some((l) => lineMarks(l) & OWN);
}

const ORIGIN_SET = /^[ \t]*\*[ \t]*=/;
const BYTES_LINE = new RegExp(`^[ \\t]*(?:[A-Za-z_]\\w*:?[ \\t]+)?(?:(?:${MNEMONIC_WORDS})(?:[ \\t]|$)|[.!](?:byte|by|word|wo|text|tx|null|fill|fi|08|8|16|le16|scr|pet|raw|hex|h|binary|bin)\\b)`, 'i');

/** Whether a line of code or data stands before the first line that sets "*", with one to follow. */
function bytesBeforeOrigin(lines) {
  const first = lines.findIndex((l) => ORIGIN_SET.test(l));
  return first > 0 && lines.slice(0, first).some((l) => BYTES_LINE.test(l));
}

const INSTRUCTION_OPERAND = new RegExp(`^[ \\t]*(?:[A-Za-z_]\\w*:?[ \\t]+)?(?:${MNEMONIC_WORDS})[ \\t]+([^;]*)$`, 'i');
// the text editor's own directives, which no other assembler has
const OWN_WORD = /^[ \t]*(?:[A-Za-z_]\w*:?[ \t]+)?\.(?:pc|string|rawtext|data|rawbytes|petscii|charset|chardef|box_hit|table|loadfile|exodecrunch|incbin|sid|loop|endf|sprite_\w+|wait_raster|turbo_\w+|supercpu_detect|joystick|mouse|map_copy\w*|score_bcd|reu_\w+|push|pull|const|label|define|memcpy|memset|print\w*|clear_screen|wait_key|set_border|set_bg|irq_setup|rand|endw|repeat|until\w*)\b/i;

/** An instruction whose address operand is an expression the editor's own notation refuses (more than a name and a number added). */
function expressionOperandLine(line) {
  const m = INSTRUCTION_OPERAND.exec(line);
  if (!m) return false;
  const core = m[1].trim().replace(/^\(/, '').replace(/\s*(?:\)\s*,\s*[yY]|,\s*[xX]\s*\)|,\s*[xXyY]|\))$/, '').trim();
  if (core === '' || /^[#*{]|[{"']/.test(core)) return false;
  return /[-+*/&|^]/.test(core.slice(1)) && !/^[A-Za-z_]\w*\s*[-+]\s*(?:\$[0-9a-fA-F]+|\d+)$/.test(core);
}

// a line's verdict, kept while the text around it is edited: what it shows of the source's notation
const FOREIGN = 1;
const EXPRESSION = 2;
const OWN = 4;
const foreignLines = new Map();
function lineMarks(line) {
  let marks = foreignLines.get(line);
  if (marks === undefined) {
    if (foreignLines.size > 50000) foreignLines.clear();
    marks = (FOREIGN_MARKS.some((re) => re.test(line)) ? FOREIGN : 0) | (expressionOperandLine(line) ? EXPRESSION : 0) | (OWN_WORD.test(line) ? OWN : 0);
    foreignLines.set(line, marks);
  }
  return marks;
}

const DATA_WORD = /^(?:!(?:byte|by|08|8|word|wo|16|le16|text|tx|raw|scr|screen|pet|fill|fi)|\.(?:byte|word|text|null|fill))(?:\s|$)/i;
const unquoted = (code) => code.replace(/"[^"]*"?|'[^']*'?/g, '""');

/** A line that defines no name and opens or closes nothing: read alone with the state its place gives. */
function definesNothing(line) {
  const code = unquoted(line.code);
  if (code === '') return true;
  if (/[{}:]/.test(code) || ASSIGN.test(code)) return false;
  const m = /^([A-Za-z]{3})(?:\s|$)/.exec(code);
  return m ? isMnemonic(m[1]) : DATA_WORD.test(code);
}

/** Whether two lines define the same name (or none) and each holds a statement that defines nothing after it. */
function sameDefinition(a, b, acme) {
  if (definesNothing(a) && definesNothing(b)) return true;
  if (ASSIGN.test(a.code) || ASSIGN.test(b.code) || /[{}]/.test(unquoted(a.code) + unquoted(b.code))) return false;
  const x = splitLabel(a.code, acme);
  const y = splitLabel(b.code, acme);
  if (x.label !== y.label || x.anon !== y.anon || (x.label === undefined && x.anon === undefined)) return false;
  return [x.rest, y.rest].every((rest) => definesNothing({ code: rest }));
}

/** The blocks of each line of a reading, by line. */
function blocksByLine(count, blocks) {
  const perLine = Array.from({ length: count }, () => []);
  for (const b of blocks) perLine[b._srcLine]?.push(b);
  return perLine;
}

/**
 * The text editor's reading of a foreign source, every line kept (the line
 * break ending the text too): {perLine, memo}, the blocks of each line and
 * what the next reading of the same document starts from. With `memo`, an
 * edit that changed only lines defining nothing and opening or closing
 * nothing reads just those lines again, with the names and scopes read
 * before; any other edit reads the whole source again.
 */
export function readSourceLines(lines, memo = null, files = null) {
  const steps = readSourceLinesInSteps(lines, memo, files);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

/**
 * `readSourceLines` as a generator that pauses after each `perStep` lines of
 * a whole reading (an edit read again line by line takes no pause); it
 * returns the same reading. Nothing of `memo` is changed before it returns,
 * except by a reading again of the changed lines that cannot be completed:
 * then `memo` no longer describes its lines, and is not to be used again.
 */
export function* readSourceLinesInSteps(lines, memo = null, files = null, perStep = Infinity) {
  const again = memo && rereadLines(memo, lines);
  if (again) return { perLine: again, memo };
  const parsed = [];
  for (let index = 0; index < lines.length; index++) {
    if (index > 0 && index % perStep === 0) yield;
    parsed.push(sourceLine(lines[index]));
  }
  const reader = yield* scannedReader(withIncludedLines(parsed, files), perStep);
  const r = yield* reader.build(perStep);
  const perLine = blocksByLine(lines.length, r.blocks);
  // paddings and digits are written from the whole program's layout: any edit may move them
  const laidOut = reader.hasLaidOut;
  return { perLine, memo: { reader, lines: lines.slice(), perLine, laidOut } };
}

// the lines of `memo` read again where `lines` differs from them; null when the whole source must be read
function rereadLines(memo, lines) {
  const { reader, lines: before } = memo;
  const most = Math.min(before.length, lines.length);
  let head = 0;
  while (head < most && before[head] === lines[head]) head++;
  let tail = 0;
  while (tail < most - head && before[before.length - 1 - tail] === lines[lines.length - 1 - tail]) tail++;
  const oldTo = before.length - tail;
  const newTo = lines.length - tail;
  const delta = newTo - oldTo;
  const parsed = lines.slice(head, newTo).map(sourceLine);
  // the lines of included files stand between the source's own: its line numbers are not the reader's
  if (reader.hasDropped || memo.laidOut || reader.hasIncludes || reader.unreadInclude >= 0) return null;
  // a macro's calls are read with its whole body
  if (reader.macros.size || reader.refusedMacros.size) return null;
  // the labels of lines that use "*" are put in by the whole reading, at their line numbers
  if (newTo - oldTo !== 0 && reader.pcLines.size) return null;
  const olds = reader.lines.slice(head, oldTo);
  // whether a word like "slo" is a label or an instruction is the whole reading's to say
  if (!reader.undocumented && [...olds, ...parsed].some((l) => isUndocumented(l.code.slice(0, 3)))) return null;
  // a line changed in place may keep the name it defines, with only its statement edited
  const inPlace = delta === 0 && olds.every((l, k) => sameDefinition(l, parsed[k], reader.acme));
  if (!inPlace && (!olds.every(definesNothing) || !parsed.every(definesNothing))) return null;
  // lines whose words speak for another assembler than before can tip which one the source is written for
  const votes = (list) => list.map((l) => dialectVote(l.code)).filter(Boolean).sort().join();
  if (votes(olds) !== votes(parsed)) {
    const codes = [...reader.lines.slice(0, head), ...parsed, ...reader.lines.slice(oldTo)].map((l) => l.code);
    if ((dialectOf(codes) === 'acme') !== reader.acme) return null;
  }
  let infos;
  if (delta === 0) infos = reader.info.slice(head, oldTo);
  else {
    // new lines take the state of the line above them, which must define nothing either
    const above = head > 0 ? reader.info[head - 1] : null;
    if (!above || !definesNothing(reader.lines[head - 1])) return null;
    // the messages of the lines below name their line numbers, which move
    if (memo.perLine.slice(oldTo).some((list) => list.some((b) => b.validationError))) return null;
    infos = parsed.map(() => ({ state: above.state, encoding: above.encoding, skip: above.skip, dropped: above.dropped }));
  }
  reader.lines.splice(head, oldTo - head, ...parsed);
  reader.info.splice(head, oldTo - head, ...infos);
  if (delta !== 0) {
    for (const a of reader.anons) if (a.index >= oldTo) a.index += delta;
    for (const d of reader.defs.values()) if (d.line >= oldTo) d.line += delta;
    if (reader.firstOrigin >= oldTo) reader.firstOrigin += delta;
  }
  const ctx = newReadContext();
  const middle = parsed.map((_, k) => reader.lineOut(head + k, ctx).blocks);
  if (middle.some((list, k) => reader.pcLines.has(head + k) || list.some((b) => b.importAlign || b.importDigits))) return null;
  const perLine = [...memo.perLine.slice(0, head), ...middle, ...memo.perLine.slice(oldTo)];
  if (delta !== 0) perLine.forEach((list, line) => { for (const b of list) b._srcLine = line; });
  Object.assign(memo, { lines: lines.slice(), perLine });
  return perLine;
}

// what a reading again of a renamed label's lines (source-rename.js) reads lines with
export { splitLabel, definesNothing, sourceLine, isUndocumented, dialectVote };

/**
 * Reads a foreign assembly source. Returns {blocks, problems}: the problems
 * are {line (1-based), text}, one for each line that is not read; the block
 * of such a line carries the same text as its error. `files`: the files the
 * source includes, by name as written ({text} or {error}); the blocks of
 * their lines stand on the line that includes them. Never throws.
 */
export function importAsmSource(text, files = null) {
  const steps = importAsmSteps(text, Infinity, files);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

// blocks that put bytes where they stand
const makesBytes = (b) => (isMnemonic(b.mnemonic) && !b.isComment) || b.isByteMacro || b.isWordMacro || b.isFillMacro || b.isAlignMacro || b.isIncBinMacro || b.isMacroInvoke;

// the blocks' own words: a block whose word is a macro's name is expanded as a call of it
const BLOCK_WORDS = new Set([...Object.values(mnemonicLibrary).flat().map((item) => item.mnemonic), ...Object.keys(opcodeMap),
  'LABEL', 'COMMENT', 'BLANK', 'ORG', 'CONST', 'BYTE', 'WORD', 'FILL', 'ALIGN', 'INCBIN', 'MACRO', 'ENDM', 'INVOKE']);

// a 64tass text line: lower-case letters in it mean the source is built as PETSCII (64tass -a),
// for plain ASCII lower-case letters show as graphics on a C64
const TASS_LOWER_TEXT = /^(?:[A-Za-z_][A-Za-z0-9_]*:?\s+)?\.(?:text|null|shift|ptext)\s/i;

class SourceReader {
  constructor(lines, acme) {
    this.lines = acme ? lines.map((l) => (ACME_ADDR_PREFIX.test(l.code) ? { ...l, code: l.code.replace(ACME_ADDR_PREFIX, '') } : l)) : lines;
    this.acme = acme;
    this.defs = new Map(); // scope \0 name -> {name, kind, line}
    this.consts = new Map(); // scope \0 name -> {value, wide}
    this.strings = new Map(); // scope \0 name -> the text of a string constant
    // names defined only on lines that are not read: name as the blocks write it -> the index of that line
    this.lost = new Map();
    this.lostDefined = new Map();
    this.causes = new Map(); // index of a line whose error a lost name causes -> the index of the line that lost it
    this.info = new Array(lines.length);
    // anonymous labels get names no word of the source starts with: {index, run, name} in source order
    this.anons = [];
    const words = lines.map((l) => l.code).join('\n');
    this.anonPrefix = 'anon';
    while (new RegExp(`\\b${this.anonPrefix}\\d`).test(words)) this.anonPrefix += 'x';
    // the address of a line whose expressions use "*": a label of its own at the line's start
    this.pcPrefix = 'here';
    while (new RegExp(`\\b${this.pcPrefix}\\d`, 'i').test(words)) this.pcPrefix += 'x';
    this.pcLines = new Set();
    this.lineLabel = null;
    // what the import tells beside the lines it does not read: {line, text}
    this.notes = [];
    this.scanAt = 0;
    // the first line setting "*": bytes before it have no address of the source's (64tass puts them at $0000, acme refuses them)
    this.firstOrigin = -1;
    this.petsciiLine = acme ? -1 : lines.findIndex((l) => TASS_LOWER_TEXT.test(l.code) && /"[^"]*[a-z][^"]*"/.test(l.code));
    if (this.petsciiLine >= 0) this.notes.push({ line: this.petsciiLine + 1, text: tf('importPetsciiText', { line: this.petsciiLine + 1 }) });
    this.hasIncludes = lines.some((l) => l.from);
    // without a CPU line that names them, a word like "slo" standing alone is a label
    this.undocumented = lines.some((l) => UNDOCUMENTED_CPU.test(l.code));
    // the source's macros by name (64tass's in lower case), those whose definition is not read, and ACME's calls
    this.macros = new Map();
    this.refusedMacros = new Map();
    this.openMacro = null;
    this.acmeCalls = [];
    // the lines where a macro's definition opens, where the source is assembled
    this.macroHeads = [];
  }

  /**
   * The name an anonymous reference on line `index` stands for, or null.
   * ACME: "-" and "--" are labels of their own, each the nearest of its kind
   * back ("-") or ahead ("+"). 64tass: one sign of each; "--" is the second
   * "-" back, "++" the second "+" ahead.
   */
  anonName(run, index) {
    const sign = run[0];
    const back = sign === '-';
    const kind = this.acme ? run : sign;
    let count = this.acme ? 1 : run.length;
    const list = back ? this.anons.slice().reverse() : this.anons;
    const macro = this.info[index]?.inMacro;
    for (const a of list) {
      if (a.run !== kind || (back ? a.index > index : a.index <= index) || a.macro !== macro) continue;
      if (--count === 0) return a.name;
    }
    return null;
  }

  /** A reference that is only an anonymous label's signs, as the name it stands for; anything else as it is; {error} when no such label is there. */
  anonRef(text, index) {
    const m = /^\s*(\++|-+)\s*$/.exec(text);
    if (m) {
      const name = this.anonName(m[1], index);
      return name ?? { error: tf('importUndefinedName', { line: index + 1, name: m[1] }) };
    }
    // in an expression an anonymous label stands in parentheses: "(+)", "<(-)"
    let missing = null;
    const out = text.replace(/\(\s*(\++|-+)\s*\)/g, (all, run) => {
      const name = this.anonName(run, index);
      missing ??= name ? null : run;
      return `(${name})`;
    });
    return missing ? { error: tf('importUndefinedName', { line: index + 1, name: missing }) } : out;
  }

  /**
   * `text` with each "*" that stands for the current address replaced by the
   * name of a label at the start of line `index` (made once per line, and
   * put before the line's blocks by `withPcLabels`); the line's own label where it has one.
   */
  pcNamed(text, index, encoding = 'raw') {
    const pcs = (this.tokens(text, encoding) || []).filter((k) => k.t === 'pc');
    if (!pcs.length) return text;
    if (this.lineLabel?.index === index) return this.replacePc(text, pcs, this.lineLabel.name);
    const name = `${this.pcPrefix}${index + 1}`;
    if (!this.pcLines.has(index)) {
      this.pcLines.add(index);
      const k = this.key('g', name);
      this.defs.set(k, { name, kind: 'label', line: index });
      this.names.set(k, name);
    }
    return this.replacePc(text, pcs, name);
  }

  replacePc(text, pcs, name) {
    let out = text;
    for (const k of pcs.reverse()) out = `${out.slice(0, k.at)}${name}${out.slice(k.at + 1)}`;
    return out;
  }

  /** `blocks` with the labels `pcNamed` made, each before the first block of its line (none before a line not read). */
  withPcLabels(blocks) {
    if (!this.pcLines.size) return blocks;
    const out = [];
    let last = -1;
    for (const b of blocks) {
      if (b._srcLine !== last && this.pcLines.has(b._srcLine) && !(b.isComment && b.validationError)) {
        const label = _importMakeLabel(`${this.pcPrefix}${b._srcLine + 1}`);
        label._srcLine = b._srcLine;
        out.push(label);
      }
      last = b._srcLine;
      out.push(b);
    }
    return out;
  }

  // 64tass reads names without regard to case, ACME as written
  key(scope, name) { return `${scope}\u0000${this.acme ? name : name.toLowerCase()}`; }

  define(name, state, kind, line) {
    const k = this.key(scopeOf(name, state, this.acme), name);
    if (!this.defs.has(k)) this.defs.set(k, { name, kind, line });
    return k;
  }

  /** The definition key a reference finds, or null. `beforeOnly`: only names defined on earlier lines. */
  resolve(name, state, beforeLine) {
    for (const scope of lookupScopes(name, state, this.acme)) {
      const k = this.key(scope, name);
      const d = this.defs.get(k);
      if (d && (beforeLine === undefined || d.line < beforeLine)) return k;
    }
    return null;
  }

  /** Tokens of an expression in the source's notation, with its character constants in `encoding`. */
  tokens(text, encoding) {
    return tokenize(text, { acme: this.acme, charCode: (c) => charCode(c, encoding) });
  }

  /**
   * The value of an expression on line `index` with the constants known
   * there: {value, wide} or {unknown} or {undefinedName} or {error}.
   * `later`: constants defined further down count too.
   */
  value(text, state, index, encoding = 'raw', later = !this.acme) {
    const toks = this.tokens(text, encoding);
    if (!toks) return { error: true };
    // a string constant has no number's value
    if (this.strings.size && toks.some((k) => k.t === 'name' && this.stringOf(k.v, state) !== null)) return { error: true };
    let wide = toks.some((k) => k.t === 'num' && /^\$0[0-9a-fA-F]{2,}$/.test(k.text));
    const r = evaluate(toks, (name) => {
      if (/^(lo|hi)$/i.test(name)) return undefined;
      const k = this.resolve(name, state);
      if (!k) return null;
      const c = this.consts.get(k);
      // 64tass reads the whole source again until the values settle: a constant defined further down counts too;
      // ACME reads a macro's body where it is called
      if (c && (later || this.defs.get(k).line < (this.evalAt ?? index))) {
        // ACME keeps the width it gave a name before its definition: absolute at every use
        wide ||= c.wide || (this.acme && !later && this.usedBefore(name, this.defs.get(k).line));
        return c.value;
      }
      return undefined;
    });
    return r.value !== undefined ? { value: r.value, wide: this.acme && wide } : r;
  }

  // ---------------------------------------------------------------- first pass: structure, names, constants

  *scan(perStep) {
    const plain = this.petsciiLine >= 0 ? 'tassPetscii' : 'raw';
    const state = { zone: 0, cheap: 0, blocks: [], encoding: plain };
    let nextBlock = 0;
    const braces = []; // ACME: {kind, active, taken, zone}
    const tassIfs = []; // 64tass: {active, taken, parentActive}
    let skipUntil = null; // a body read no further: {close: RegExp} or {brace: depth}
    const active = () => braces.every((b) => b.active !== false) && tassIfs.every((c) => c.active);
    let ended = false;
    let fileEnd = -1; // the lines of an included file after its "!eof" are skipped up to here
    for (let index = 0; index < this.lines.length; index++) {
      if (index > 0 && index % perStep === 0) yield;
      this.scanAt = index;
      const line = this.lines[index];
      const info = { state: snapshot(state), skip: false, encoding: state.encoding };
      this.info[index] = info;
      if (this.openMacro) {
        info.inMacro = this.openMacro;
        // 64tass puts a parameter's text in place: the body reads the parameter's name there
        if (this.openMacro.tass && !skipUntil && !ended && line.code.includes('\\')) {
          const r = tassBodyCode(line.code, (p) => this.openMacro.params.find((q) => q.written.toLowerCase() === p.toLowerCase() || String(q.number) === p)?.name ?? null);
          if (r.error) {
            info.error = r.error === 'text' ? tf('importMacroParamText', { line: index + 1 }) : tf('importNotRead', { line: index + 1, form: line.code.split(/\s/)[0] });
            continue;
          }
          line.code = r.code;
        }
      }
      // 64tass calls a macro by its bare name too: the line reads as the call written with "#"
      const bare = this.acme ? null : this.bareCall(line.code, state);
      if (bare !== null) {
        line.written ??= line.code;
        line.code = bare;
      }
      const code = line.code;
      if (ended || index < fileEnd) { info.skip = true; continue; }
      if (code === '') continue;
      if (skipUntil) {
        info.skip = true;
        if (skipUntil.refused !== undefined) this.noteLostName(code, skipUntil.refused);
        if (skipUntil.close) {
          if (skipUntil.close.test(code)) skipUntil = null;
        } else {
          skipUntil.depth += (code.match(/\{/g) || []).length - (code.match(/\}/g) || []).length;
          if (skipUntil.depth <= 0) skipUntil = null;
        }
        continue;
      }
      // ---- ACME braces
      if (this.acme) {
        let m;
        if (/^\}\s*else\s*\{$/i.test(code)) {
          const top = braces[braces.length - 1];
          if (top && top.kind === 'if') {
            top.active = top.decided && !top.taken && top.parentActive;
            top.taken = true;
          }
          info.structure = true;
          continue;
        }
        if (code === '}') {
          const top = braces.pop();
          if (top && top.kind === 'zone') state.zone = top.zone;
          if (top?.kind === 'macro') {
            state.zone = top.zone;
            state.cheap++;
            this.endMacro(index, info);
          }
          info.structure = true;
          if (!top) info.error = tf('importNotRead', { line: index + 1, form: '}' });
          continue;
        }
        if ((m = /^!if(n?def)?\s+(.*?)\s*\{(.*)$/i.exec(code))) {
          const parentActive = active();
          const decided = this.condition(m[1], m[2], state, index);
          info.structure = true;
          if (parentActive && decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
          const body = m[3].trim();
          if (body !== '') {
            // the one-line form: !if c { a } [else { b }]
            const one = /^(.*?)\}\s*(?:else\s*\{(.*)\})?$/i.exec(body);
            if (!one) { info.error ||= tf('importNotRead', { line: index + 1, form: '!if' }); continue; }
            const chosen = decided === null ? null : decided ? one[1] : one[2];
            if (parentActive && chosen && chosen.trim()) {
              info.inline = chosen.trim();
              // the branch taken may define a name (`!ifndef X { X = 0 }`): later lines read it as they read a line of its own
              if (ASSIGN.test(info.inline) && !/^!/.test(info.inline)) this.scanDefinitions(info.inline, state, index, info);
            }
            continue;
          }
          braces.push({ kind: 'if', decided: decided !== null, taken: decided === true, parentActive, active: decided === true && parentActive });
          continue;
        }
        if (ACME_ADDR_OPEN.test(code)) {
          info.structure = true;
          braces.push({ kind: 'addr' });
          continue;
        }
        if ((m = /^!if(n?def)\s+([.@]?[A-Za-z_][A-Za-z0-9_]*)\s+([^\s{].*)$/i.exec(code))) {
          // the one-statement form, as library files guard themselves: `!ifdef lib_a !eof`
          info.structure = true;
          if (!active()) continue;
          const decided = this.condition(m[1], m[2], state, index);
          if (decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
          else if (decided && /^!(?:eof|endoffile)$/i.test(m[3])) {
            if (line.from) fileEnd = line.from.span.end;
            else ended = true;
          } else if (decided) {
            info.inline = m[3];
            if (ASSIGN.test(info.inline) && !/^!/.test(info.inline)) this.scanDefinitions(info.inline, state, index, info);
          }
          continue;
        }
        if ((m = /^!macro\s+([A-Za-z_][A-Za-z0-9_]*)\s*(.*?)\s*\{$/i.exec(code)) && active() && !this.openMacro) {
          this.macroHeads.push(index);
          // a macro's body is a zone of its own, and its parameters are names of that zone
          const params = acmeMacroParams(m[2]);
          info.structure = true;
          if (!params || this.macros.has(m[1]) || BLOCK_WORDS.has(m[1])) {
            info.error = tf('importNotRead', { line: index + 1, form: `!macro ${m[1]}` });
            this.refusedMacros.set(m[1], index);
            skipUntil = { depth: 1, refused: index };
            continue;
          }
          braces.push({ kind: 'macro', zone: state.zone });
          state.zone = ++nextBlock;
          state.cheap++;
          const def = this.startMacro(m[1], index, info);
          def.params = params.map((p) => ({ key: this.define(p.name, state, 'param', index), written: p.name }));
          continue;
        }
        if ((m = /^(?:([.@]?[A-Za-z_][A-Za-z0-9_]*):?\s+)?!(?:zone|zn)\b\s*([A-Za-z_][A-Za-z0-9_]*)?\s*(\{)?$/i.exec(code))) {
          info.structure = true;
          // a zone in braces where nothing is assembled still closes with its own brace
          if (!active()) { if (m[3]) braces.push({ kind: 'zone', zone: state.zone }); continue; }
          if (this.openMacro) { info.error = tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] }); continue; }
          // a label before the zone (`name !zone name {`) is the address where the zone starts
          if (m[1]) {
            this.scanDefinitions(m[1], state, index, info);
            info.zoneLabel = true;
          }
          if (m[3]) braces.push({ kind: 'zone', zone: state.zone });
          state.zone = ++nextBlock;
          state.cheap++;
          info.state = snapshot(state);
          continue;
        }
        if (/\{\s*$/.test(code) && (ACME_STRUCT_OPEN.test(code) || /^[.@]?\w+\s+!(?:macro|for|do|while)\b/i.test(code) || /^!/.test(code))) {
          if (active()) info.error = tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] });
          else info.skip = true;
          skipUntil = { depth: 1, refused: info.error ? index : undefined };
          continue;
        }
        if (!active()) { info.skip = true; continue; }
        if ((m = /^(?:[.@]?[A-Za-z_]\w*\s+)?\+([A-Za-z_][A-Za-z0-9_]*)/.exec(code)) && !this.openMacro) this.acmeCalls.push({ name: m[1], index });
        if (/^!(?:eof|endoffile)\b/i.test(code)) {
          info.structure = true;
          if (line.from) fileEnd = line.from.span.end;
          else ended = true;
          continue;
        }
        if ((m = /^!(?:convtab|ct)\s+(\S+)$/i.exec(code))) {
          // the table for "!text" and character constants from here on
          const enc = { raw: 'raw', pet: 'acmePetscii', scr: 'acmeScreen' }[m[1].toLowerCase()];
          info.structure = true;
          if (enc) state.encoding = enc;
          else info.error = tf('importNotRead', { line: index + 1, form: code });
          continue;
        }
      } else {
        // ---- 64tass conditions, blocks and bodies
        let m;
        const { label, rest } = splitLabel(code, false, this.undocumented);
        const word = rest;
        if (this.openMacro && this.openMacro.close.test(word)) {
          if (label) {
            // a label on the closing line is the body's last block: the address after the body, in each call
            info.label = label;
            info.defKey = this.define(label, state, 'label', index);
            this.openMacro.labelKeys.push(info.defKey);
          }
          if (!this.openMacro.segment) state.blocks.pop();
          state.cheap++;
          state.macro = undefined;
          info.structure = true;
          this.endMacro(index, info);
          continue;
        }
        if ((m = /^\.(if|ifdef|ifndef|elsif|else|endif|fi)\b\s*(.*)$/i.exec(word)) && !this.runtimeCondition(m[1], m[2], state)) {
          info.structure = true;
          const kind = m[1].toLowerCase();
          if (kind === 'if' || kind === 'ifdef' || kind === 'ifndef') {
            const parentActive = active();
            const decided = this.condition(kind === 'if' ? null : kind.slice(2), m[2], state, index);
            if (parentActive && decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
            tassIfs.push({ parentActive, decided: decided !== null, taken: decided === true, active: decided === true && parentActive });
          } else if (kind === 'elsif' || kind === 'else') {
            const top = tassIfs[tassIfs.length - 1];
            if (!top) { info.error = tf('importNotRead', { line: index + 1, form: `.${kind}` }); continue; }
            if (kind === 'else') {
              top.active = top.decided && !top.taken && top.parentActive;
              top.taken = true;
            } else {
              const decided = top.taken ? false : this.condition(null, m[2], state, index);
              if (top.parentActive && !top.taken && decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
              top.decided &&= decided !== null;
              top.active = decided === true && top.parentActive && top.decided;
              top.taken ||= decided === true;
            }
          } else if (!tassIfs.pop()) info.error = tf('importNotRead', { line: index + 1, form: `.${kind}` });
          continue;
        }
        if (!active()) { info.skip = true; continue; }
        if ((m = /^\.(macro|segment)\b\s*(.*)$/i.exec(word)) && label && !this.openMacro) {
          this.macroHeads.push(index);
          this.tassMacro(label, m[1].toLowerCase(), m[2], index, info, state, ++nextBlock);
          if (info.error) skipUntil = { close: TASS_BODY_CLOSE[m[1].toLowerCase()], refused: index };
          continue;
        }
        if ((m = TASS_BODY_OPEN.exec(word))) {
          const kind = m[1].toLowerCase();
          if (kind !== 'comment') info.error = tf('importNotRead', { line: index + 1, form: `.${kind}` });
          else info.structure = true;
          skipUntil = { close: TASS_BODY_CLOSE[kind], refused: info.error ? index : undefined };
          continue;
        }
        if (/^\.(?:proc|block)\b/i.test(word)) {
          if (label) {
            this.define(label, state, 'label', index);
            info.label = label;
          }
          state.blocks.push(++nextBlock);
          state.cheap++;
          info.structure = true;
          info.opens = { block: nextBlock, proc: /^\.proc/i.test(word), name: label || null, from: index };
          continue;
        }
        if (/^\.(?:pend|endproc|bend|endblock)\b/i.test(word)) {
          const closed = state.blocks.pop();
          state.cheap++;
          info.structure = true;
          if (closed === undefined) info.error = tf('importNotRead', { line: index + 1, form: word.split(/\s/)[0] });
          else info.closes = closed;
          continue;
        }
        if ((m = /^\.enc(?:oding)?\s+"?([A-Za-z]+)"?$/i.exec(word))) {
          info.structure = true;
          const enc = m[1].toLowerCase();
          if (enc === 'screen') state.encoding = plain === 'raw' ? 'tassScreen' : 'tassPetsciiScreen';
          else if (enc === 'none') state.encoding = plain;
          else info.error = tf('importNotRead', { line: index + 1, form: word });
          continue;
        }
        if (/^\.end$/i.test(word)) { info.structure = true; ended = true; continue; }
      }
      if (this.firstOrigin < 0 && /^\*\s*=/.test(splitLabel(code, this.acme).rest)) this.firstOrigin = index;
      if (info.inMacro && (info.error = this.bodyRefusal(code, index))) continue;
      this.scanDefinitions(code, state, index, info);
      if (info.inMacro && info.defKey && (info.label || info.anon)) info.inMacro.labelKeys.push(info.defKey);
    }
    this.macrosRead();
    this.dropUnusedProcs();
  }

  // ---------------------------------------------------------------- macros

  /** Opens the definition of macro `name` on line `index`: the lines up to its end are its body. */
  startMacro(name, index, info) {
    const def = { name, line: index, end: -1, params: [], labelKeys: [], blocks: [], tass: !this.acme, segment: false, close: null };
    this.macros.set(this.acme ? name : name.toLowerCase(), def);
    this.openMacro = def;
    info.macroDef = def;
    info.structure = true;
    return def;
  }

  endMacro(index, info) {
    this.openMacro.end = index;
    info.macroEnd = this.openMacro;
    delete info.inMacro;
    this.openMacro = null;
  }

  /**
   * `name .macro a, b` (or `.segment`): the parameters, named or numbered
   * (\1 ...), become names of a scope of the body's own, each a name no
   * word of the source has. A `.macro` body's labels are its own; a
   * `.segment`'s are the caller's.
   */
  tassMacro(name, kind, list, index, info, state, block) {
    const close = TASS_BODY_CLOSE[kind];
    const params = tassMacroParams(list);
    info.structure = true;
    // a label of the same name in the same scope: 64tass takes a name once
    const scope = scopeOf(name, state, false);
    const label = this.defs.get(this.key(scope, name));
    if (!params || this.macros.has(name.toLowerCase()) || BLOCK_WORDS.has(name) || label) {
      info.error = label ? tf('importDefinedTwice', { line: index + 1, name, at: this.ownLine(label.line) + 1 }) : tf('importNotRead', { line: index + 1, form: `.${kind}` });
      this.refusedMacros.set(name.toLowerCase(), index);
      return;
    }
    let end = index + 1;
    while (end < this.lines.length && !close.test(this.lines[end].code)) end++;
    const count = Math.max(params.length, tassNumberedCount(this.lines.slice(index + 1, end).map((l) => l.code)));
    const def = this.startMacro(name, index, info);
    def.segment = kind === 'segment';
    def.close = close;
    def.scope = scope;
    def.blocksAround = state.blocks.slice();
    this.words ??= new Set(this.lines.flatMap((l) => l.code.match(/(?<![\\\w])[A-Za-z_][A-Za-z0-9_]*/g) || []).map((w) => w.toLowerCase()));
    for (let k = 0; k < count; k++) {
      const written = params[k]?.name ?? `p${k + 1}`;
      let name = written;
      for (let n = 2; this.words.has(name.toLowerCase()); n++) name = `${written}_${n}`;
      this.words.add(name.toLowerCase());
      const key = this.key(`m${block}`, name);
      this.defs.set(key, { name, kind: 'param', line: index });
      def.params.push({ key, written, number: k + 1, name, value: params[k]?.value ?? null });
    }
    if (!def.segment) state.blocks.push(block);
    state.cheap++;
    state.macro = block;
  }

  /**
   * A 64tass line that calls a macro by its bare name (`name 1, 2`, or after
   * a label `lbl name 1`) as the same call written with "#"; null for any
   * other line. 64tass reads a bare name as a call only where a macro of
   * that name is defined above the line, in the line's scope or one around
   * it; anywhere else the name is a label.
   */
  bareCall(code, state) {
    if ((!this.macros.size && !this.refusedMacros.size) || ASSIGN.test(code)) return null;
    const called = (name) => {
      const key = name.toLowerCase();
      const def = this.macros.get(key);
      if (def) return def.blocksAround.every((b, k) => state.blocks[k] === b);
      return this.refusedMacros.has(key);
    };
    const first = /^([A-Za-z_][A-Za-z0-9_]*)(?![^\s])\s*(.*)$/.exec(code);
    if (first) {
      // the name with a word of its own after it defines a macro of that name again, which is refused as such
      if (called(first[1]) && !/^\.(?:macro|segment)\b/i.test(first[2])) return `#${code}`;
    }
    const { label, anon, rest } = splitLabel(code, false, this.undocumented);
    const second = (label || anon) && /^([A-Za-z_][A-Za-z0-9_]*)(?![^\s])/.exec(rest);
    return second && called(second[1]) ? `${code.slice(0, code.length - rest.length)}#${rest}` : null;
  }

  /** Why a line of a macro's body is not read, or null: a macro's blocks set no names and place no code. */
  bodyRefusal(code, index) {
    const rest = splitLabel(code, this.acme, this.undocumented).rest;
    const assign = ASSIGN.exec(this.acme ? code.replace(/^!set\s+/i, '') : code);
    if (assign && assign[2].trim() !== '*') return tf('importMacroSets', { line: index + 1, name: assign[1] });
    if (/^\*\s*=/.test(rest) || INCLUDE_LINE.test(rest) || /^[!.](?:macro|segment)\b/i.test(rest)) return tf('importNotRead', { line: index + 1, form: rest.split(/\s/)[0] });
    return null;
  }

  /**
   * After the first pass: a macro still open at the end of the source is not
   * read, and a label its body defines for the whole source (ACME's global
   * label, a 64tass `.segment`'s) is refused where code outside the body names
   * it: the blocks give a macro's labels to each call.
   */
  macrosRead() {
    if (this.openMacro) {
      const def = this.openMacro;
      this.info[def.line].error = tf('importNotRead', { line: def.line + 1, form: this.lines[def.line].code.split(/\s/)[0] });
      this.openMacro = null;
    }
    let words = null;
    for (const def of this.macros.values()) {
      for (const k of def.labelKeys) {
        const local = this.acme ? !k.startsWith('g\u0000') : !def.segment;
        if (local || this.anons.some((a) => a.macro === def && this.key('g', a.name) === k)) continue;
        words ??= this.wordLines();
        const d = this.defs.get(k);
        const uses = words.get(this.acme ? d.name : d.name.toLowerCase()) || [];
        if (uses.some((at) => at < def.line || at > def.end)) {
          this.info[d.line].error = tf('importMacroGlobalLabel', { line: d.line + 1, name: d.name, macro: def.name });
        }
      }
    }
  }

  /** The index of the line of ACME's first call of a macro after its definition, where its body is read; undefined without one. */
  firstCall(def) {
    return this.acmeCalls.find((c) => c.name === def.name && c.index > def.end)?.index;
  }

  /** Every line with code from `from` on becomes an error: what the first pass did not take in is never read with guessed scopes. */
  failedFrom(from) {
    for (let index = from; index < this.lines.length; index++) {
      const code = this.lines[index].code;
      this.info[index] = { state: { zone: 0, cheap: 0, blocks: [] }, encoding: 'raw', skip: false };
      if (code !== '') this.info[index].error = tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] });
    }
  }

  /** An error of line `index` that a name lost with another line causes, told as that; any other error as it is. */
  lostNameError(error, code, index) {
    // the first include whose file is not read may define any name nothing else does
    this.unreadInclude ??= this.lines.findIndex((l, k) => l.includeError && !this.info[k]?.skip);
    if (!this.lost.size && this.unreadInclude < 0) return error;
    for (const name of new Set(unquoted(code).match(/[A-Za-z_][A-Za-z0-9_]*/g) || [])) {
      if (error !== tf('importUndefinedName', { line: index + 1, name })) continue;
      const at = this.lost.get(name) ?? this.unreadInclude;
      if (at < 0) continue;
      this.causes.set(index, at);
      const key = this.lost.has(name) ? 'importLostName' : 'importMaybeIncluded';
      return tf(key, { line: index + 1, name, at: this.ownLine(at) + 1 });
    }
    return error;
  }

  /**
   * The blocks that name a label or constant whose own line is not read: each
   * becomes an error on its line, listed after the line that lost the name
   * (the name would otherwise be undefined in the build, or read as a number).
   */
  markLostReferences(blocks, problems) {
    for (let k = 0; k < blocks.length; k++) {
      const b = blocks[k];
      if (b.validationError || b.isComment || b.isLabel || b.isAnonymousLabel) continue;
      const words = String(b.rawOperand ?? '').match(/(?<![\w$%@])[A-Za-z_][A-Za-z0-9_]*/g) || [];
      const name = words.find((w) => this.lostDefined.has(w));
      if (name === undefined) continue;
      const index = b._srcLine;
      const line = this.ownLine(index) + 1;
      const after = this.ownLine(this.lostDefined.get(name)) + 1;
      const note = _importMakeComment(this.shownCode(index));
      note.validationError = tf('importLostName', { line, name, at: after });
      note._srcLine = index;
      blocks[k] = note;
      problems.push({ line, text: note.validationError, after });
    }
  }

  /** Notes the name a line inside a body that is not read (`!for`, `.rept`) defines, as lost with the line that opens the body. */
  noteLostName(code, opener) {
    const assign = ASSIGN.exec(code);
    const name = assign ? assign[1] : splitLabel(code, this.acme, this.undocumented).label;
    if (name && !this.lost.has(name.replace(/^\./, ''))) this.lost.set(name.replace(/^\./, ''), opener);
  }

  /** A 64tass `.if` that is the text editor's runtime condition on a register. */
  runtimeCondition(kind, rest, state) {
    if (!/^(?:if|else|endif)$/i.test(kind)) return false;
    if (/^else$|^endif$/i.test(kind)) return false;
    const m = /^([AXYaxy])\s+(==|!=|<=|>=|=|<|>)\s+/.exec(rest);
    return Boolean(m) && !this.resolve(m[1], state);
  }

  /** true/false for a condition the import decides, null otherwise. `def`: "def" or "ndef" for the defined-name tests. */
  condition(def, text, state, index) {
    if (def) {
      const name = text.trim();
      if (!/^[.@]?[A-Za-z_][A-Za-z0-9_]*$/.test(name)) return null;
      const known = Boolean(this.resolve(name, state, index));
      return def.toLowerCase() === 'def' ? known : !known;
    }
    const r = this.value(text, state, index);
    return r.value === undefined ? null : r.value !== 0;
  }

  /** Records the names a line defines and the constants it sets. */
  scanDefinitions(code, state, index, info) {
    if (!this.acme && this.macros.size && (info.error = this.macroNamed(code, state, index))) return;
    // ACME's "!set" gives a name a value as "=" does; a second value for it is refused below
    const assign = ASSIGN.exec(this.acme ? code.replace(/^!set\s+/i, '') : code);
    if (assign && !/^[*]/.test(code)) {
      const name = assign[1];
      let expr = assign[2].trim();
      // ACME: statements may follow the definition after colons (`ptr = * + 1: jmp $1234`)
      const parts = this.acme ? splitItems(expr, ':') : null;
      if (parts && parts.length > 1) {
        expr = parts[0];
        info.then = parts.slice(1);
      }
      info.assign = { name, expr };
      if (expr === '*') {
        info.defKey = this.define(name, state, 'label', index);
        if (!/^[.@_]/.test(name)) state.cheap++;
        return;
      }
      if (/^"[^"]*"$|^'[^']{2,}'$/.test(expr)) {
        // a file name or a text, for the lines that take one (`!bin NAME`, `!text NAME`)
        info.defKey = this.define(name, state, 'const', index);
        this.strings.set(info.defKey, expr.slice(1, -1));
        info.stringConst = true;
        return;
      }
      const r = this.value(expr, state, index);
      const k = this.key(scopeOf(name, state, this.acme), name);
      const before = this.consts.get(k);
      if (before && r.value !== undefined && before.value !== r.value) {
        info.error = tf('importNotRead', { line: index + 1, form: `${name} =` });
        return;
      }
      info.defKey = this.define(name, state, 'const', index);
      if (r.value !== undefined) {
        this.consts.set(info.defKey, { value: r.value, wide: r.wide });
        info.constValue = r;
      }
      return;
    }
    const split = splitLabel(code, this.acme, this.undocumented);
    if (split.anon) {
      if (!this.acme && split.anon.length > 1) {
        info.error = tf('importNotRead', { line: index + 1, form: split.anon });
        return;
      }
      const name = `${this.anonPrefix}${this.anons.length + 1}`;
      this.anons.push({ index, run: split.anon, name, macro: info.inMacro });
      info.anon = name;
      info.defKey = this.define(name, state, 'label', index);
    }
    if (split.label) {
      info.label = split.label;
      info.defKey = this.define(split.label, state, 'label', index);
      if (!/^[.@_]/.test(split.label)) {
        state.cheap++;
        info.state = snapshot(state);
      }
    }
  }

  /** The error of a 64tass line defining a name a macro above it has in the same scope (64tass takes a name once); null for any other. */
  macroNamed(code, state, index) {
    const assign = ASSIGN.exec(code);
    const name = assign ? assign[1] : splitLabel(code, false, this.undocumented).label;
    const def = name && this.macros.get(name.toLowerCase());
    if (!def || def.line >= index || def.scope !== scopeOf(name, state, false)) return null;
    return tf('importDefinedTwice', { line: index + 1, name, at: this.ownLine(def.line) + 1 });
  }

  /** 64tass leaves out a procedure nothing calls: its lines are read as comments. */
  dropUnusedProcs() {
    const opened = [];
    let used = null;
    for (let index = 0; index < this.lines.length; index++) {
      const info = this.info[index];
      if (!info) continue;
      if (info.opens) opened.push(info.opens);
      if (info.closes !== undefined) {
        const o = opened.pop();
        if (!o || !o.proc || !o.name) continue;
        used ??= this.wordLines();
        const lines = used.get(this.acme ? o.name : o.name.toLowerCase()) || [];
        if (!lines.some((k) => k < o.from || k > index)) {
          for (let k = o.from; k <= index; k++) this.info[k].dropped = true;
          this.hasDropped = true;
        }
      }
    }
  }

  /** For each word the statements of the source use (labels left out), the lines that use it. */
  wordLines() {
    const words = new Map();
    for (let index = 0; index < this.lines.length; index++) {
      const info = this.info[index];
      if (!info || info.skip) continue;
      const code = this.lines[index].code.replace(/"[^"]*"|'[^']*'/g, '');
      for (const w of new Set(splitLabel(code, this.acme, this.undocumented).rest.match(/[A-Za-z_][A-Za-z0-9_]*/g)?.map((x) => (this.acme ? x : x.toLowerCase())) || [])) {
        if (!words.has(w)) words.set(w, []);
        words.get(w).push(index);
      }
    }
    return words;
  }

  // ---------------------------------------------------------------- names in blocks

  /** The names blocks hold: a local name defined in more than one scope, or beside a global of the same name, gets a number. */
  finalNames() {
    const byBase = new Map();
    for (const [k, d] of this.defs) {
      const base = d.name.replace(/^\./, '');
      const same = this.acme ? base : base.toLowerCase();
      if (!byBase.has(same)) byBase.set(same, []);
      byBase.get(same).push(k);
    }
    const taken = new Set(byBase.keys());
    const names = new Map();
    for (const keys of byBase.values()) {
      const base = this.defs.get(keys[0]).name.replace(/^\./, '');
      if (keys.length === 1) { names.set(keys[0], base); continue; }
      let n = 1;
      // the global name keeps its name; without one, the first local does
      const keeps = keys.find((k) => k.startsWith('g\u0000')) ?? keys[0];
      keys.forEach((k) => {
        if (k === keeps) { names.set(k, base); return; }
        let name;
        do name = `${base}_${++n}`; while (taken.has(this.acme ? name : name.toLowerCase()));
        taken.add(this.acme ? name : name.toLowerCase());
        names.set(k, name);
      });
    }
    this.names = names;
  }

  /**
   * An operand or list item with its names renamed and its character
   * constants as numbers; {text} or {error}.
   */
  rewrite(text, state, index, encoding) {
    // the blocks' "^" is the exclusive or: ACME's power has no block form, only its value known here
    if (this.acme && hasAcmePower(this.tokens(text, encoding))) return { error: tf('importPowerUnknown', { line: index + 1, form: text.trim() }) };
    let error = null;
    let out = text.replace(/(["'])([^"'])\1|\$[0-9A-Za-z_]+|0[xX][0-9a-fA-F]+|%[01.#]+|\d+|[.@]?[A-Za-z_][A-Za-z0-9_]*/g, (tok, q, ch, offset) => {
      if (q) {
        const code = charCode(ch, encoding);
        if (code === null) { error ||= tf('importNotRead', { line: index + 1, form: tok }); return tok; }
        return `$${hex(code, 2)}`;
      }
      if (!/^[.@A-Za-z_]/.test(tok)) return tok;
      if (this.acme && /^(and|or|xor|div|mod|not)$/i.test(tok)) {
        error ||= tf('importNotRead', { line: index + 1, form: tok });
        return tok;
      }
      if (/^(lo|hi)$/i.test(tok) && /^\s*\(/.test(text.slice(offset + tok.length))) return tok;
      const k = this.resolve(tok, state);
      if (!k) { error ||= tf('importUndefinedName', { line: index + 1, name: tok }); return tok; }
      return this.names.get(k) ?? tok.replace(/^\./, '');
    });
    if (error) return { error };
    // ACME's "!" is the complement the blocks write "~"
    if (this.acme) out = out.replace(/!(?!=)/g, '~');
    // both assemblers take the low or high byte of all that follows: "<a+1" is "<(a+1)" for them
    const m = /^\s*([<>])\s*(.+)$/.exec(out);
    return { text: m && !/^[A-Za-z_@][A-Za-z0-9_]*$/.test(m[2].trim()) ? `${m[1]}(${m[2].trim()})` : out };
  }

  // ---------------------------------------------------------------- second pass: blocks

  *build(perStep) {
    this.finalNames();
    this.macroParamNames();
    const blocks = [];
    const problems = [];
    const ctx = newReadContext();
    for (let index = 0; index < this.lines.length; index++) {
      if (index > 0 && index % perStep === 0) yield;
      const out = this.lineOut(index, ctx);
      blocks.push(...out.blocks);
      problems.push(...out.problems);
    }
    if (this.macros.size) this.settleCalls(blocks, problems);
    if (this.lostDefined.size) this.markLostReferences(blocks, problems);
    laterConstsAfterTheirLabels(blocks);
    if (problems.some((p) => p.after !== undefined)) problems.sort(causesFirst);
    const placed = this.withPcLabels(blocks);
    this.hasLaidOut = placed.some((b) => b.importAlign || b.importDigits);
    if (!placed.some((b) => b.importInPlace)) settleImport(placed, problems);
    // the blocks of an included file's lines stand on the line that includes it
    if (this.hasIncludes) for (const b of placed) b._srcLine = this.lines[b._srcLine]?.blockLine ?? this.ownLine(b._srcLine);
    return { blocks: placed, problems, notes: this.notes };
  }

  /** The blocks of line `index` and its problems: an error on a line names the line. */
  lineOut(index, ctx) {
    const line = this.lines[index];
    const info = this.info[index] || { state: { zone: 0, cheap: 0, blocks: [] }, encoding: 'raw' };
    const problems = [];
    let made;
    try {
      // ACME reads a macro's body where it is first called
      if (info.inMacro && this.acme) this.evalAt = this.firstCall(info.inMacro);
      made = this.lineBlocks(line, info, index, ctx);
    } catch {
      made = { error: tf('importNotRead', { line: index + 1, form: line.code.split(/\s/)[0] }) };
    } finally {
      this.evalAt = undefined;
    }
    if (!made.error && index < this.firstOrigin && !info.inMacro && made.some(makesBytes)) {
      made = { error: tf('importBeforeOrigin', { line: index + 1, form: splitLabel(line.code, this.acme).rest.split(/\s/)[0] || line.code }) };
    }
    if (made.error) {
      // a name a line not read defines: the errors it causes say so, and follow that line's
      if (info.defKey && !info.skip) this.lostDefined.set(this.names.get(info.defKey) ?? info.label ?? info.assign?.name, index);
      made.error = this.lostNameError(made.error, line.code, index);
      const b = _importMakeComment(this.shownCode(index));
      b.validationError = made.error;
      if (line.commentPrefix) b.inlineComment = line.commentText;
      problems.push(this.causes.has(index)
        ? { line: index + 1, text: made.error, after: this.ownLine(this.causes.get(index)) + 1 }
        : { line: index + 1, text: made.error });
      made = [b];
    }
    for (const b of made) {
      if (b.importInPlace || b.importDigits || b.importAlign) problems.push({ line: index + 1, text: b.validationError });
      else if (b.validationError && problems[problems.length - 1]?.line !== index + 1) {
        b.validationError = tf('importLineError', { line: index + 1, message: b.validationError });
        problems.push({ line: index + 1, text: b.validationError });
      }
      b._srcLine = index;
    }
    if (this.hasIncludes) this.inIncludedFile(line, index, made, problems);
    if (info.inMacro) info.inMacro.blocks.push(...made);
    return { blocks: made, problems };
  }

  /**
   * The problems of a line read with included files are counted on the
   * source's own lines: one of an included file names that file and its line
   * after the line of the source that includes it.
   */
  inIncludedFile(line, index, made, problems) {
    const { from } = line;
    const at = (from ? from.at : line.own) + 1;
    const read = tf('importLineError', { line: index + 1, message: '' });
    for (const p of problems) {
      const message = p.text.startsWith(read) ? p.text.slice(read.length) : p.text;
      const text = from ? tf('importIncludedLine', { line: at, file: from.file, inner: from.line, message }) : tf('importLineError', { line: at, message });
      for (const b of made) if (b.validationError === p.text) b.validationError = text;
      Object.assign(p, { line: at, text });
    }
    for (const b of made) for (const mark of [b.importInPlace, b.importDigits, b.importAlign]) if (mark) mark.line = at;
  }

  /** The code of line `index` as the source writes it, for the comment a line not read becomes. */
  shownCode(index) {
    const line = this.lines[index];
    return line.written ?? line.code;
  }

  /** The index of the source's own line that line `index` of the reading is or is included by. */
  ownLine(index) {
    const line = this.lines[index];
    return line?.from?.at ?? line?.own ?? index;
  }

  /** The blocks of one line, or {error}. */
  lineBlocks(line, info, index, ctx) {
    const { code, commentText, commentPrefix } = line;
    const withNote = (blocks) => {
      if (!commentPrefix) return blocks;
      if (blocks.length) blocks[blocks.length - 1].inlineComment = commentText;
      else blocks.push(_importMakeComment(commentText));
      return blocks;
    };
    if (code === '') return commentPrefix ? [_importMakeComment(commentText)] : [_importMakeBlank()];
    if (info.macroDef && !info.error) return withNote([_importMakeMacroDefStart(info.macroDef.name, info.macroDef.names.join(', '))]);
    if (info.macroEnd) {
      if (!info.label) return withNote([_importMakeMacroDefEnd()]);
      const label = _importMakeLabel(this.names.get(info.defKey) ?? info.label);
      info.macroEnd.blocks.push(label);
      return withNote([label, _importMakeMacroDefEnd()]);
    }
    if (info.inline !== undefined && !info.skip && !info.dropped && !info.error) {
      const made = info.assign ? this.assignment(info, index) : this.statement(info.inline, info, index, ctx);
      return made.error ? made : withNote(made);
    }
    if (info.zoneLabel && !info.skip && !info.error) return withNote([_importMakeLabel(this.names.get(info.defKey) ?? info.label), _importMakeComment(code.slice(code.indexOf('!')))]);
    // lines not assembled (a branch not taken, a procedure nothing calls) and structure lines stay as comments
    if (info.skip || info.dropped || (info.structure && !info.error && !info.opens)) {
      const shown = this.shownCode(index);
      return [_importMakeComment(commentPrefix ? `${shown} ; ${commentText}` : shown)];
    }
    if (info.error) return { error: info.error };
    if (info.opens) {
      const blocks = info.label ? [_importMakeLabel(this.names.get(this.resolve(info.label, info.state)) ?? info.label)] : [];
      return withNote([...blocks, _importMakeComment(code.slice(code.indexOf('.')))]);
    }
    const state = info.state;
    if (info.assign) {
      const made = this.assignment(info, index);
      for (const part of made.error ? [] : info.then ?? []) {
        const one = part === '' ? { error: tf('importNotRead', { line: index + 1, form: code }) } : this.statement(part, info, index, ctx);
        if (one.error) return one;
        made.push(...one);
      }
      return made.error ? made : withNote(made);
    }
    const blocks = [];
    const split = splitLabel(code, this.acme, this.undocumented);
    let rest = code;
    if (split.anon) {
      blocks.push(_importMakeLabel(this.names.get(info.defKey) ?? info.anon));
      rest = split.rest;
      this.lineLabel = { index, name: info.anon };
    } else if (split.label && info.label) {
      const k = this.resolve(split.label, state);
      blocks.push(_importMakeLabel(this.names.get(k) ?? split.label.replace(/^\./, '')));
      rest = split.rest;
      this.lineLabel = { index, name: split.label };
    }
    if (rest === '') return withNote(blocks);
    const parts = statementsOf(rest);
    if (parts) {
      // ACME reads statements one after another; 64tass takes no colon there
      if (!this.acme || parts.some((p) => p === '')) return { error: tf('importNotRead', { line: index + 1, form: rest }) };
      const all = [];
      for (const part of parts) {
        const one = this.statement(part, info, index, ctx);
        if (one.error) return one;
        all.push(...one);
      }
      return withNote([...blocks, ...all]);
    }
    const made = this.statement(rest, info, index, ctx);
    // a first word followed by no instruction or directive: the line as a whole is not read
    if (made.error && blocks.length && !/^[!.#A-Za-z*+-]/.test(rest)) return { error: tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] }) };
    if (made.error) return made;
    // a label before a line that is not read: neither is assembled (`l0 .l nop`)
    if (blocks.length && made.length === 1 && made[0].isComment && made[0].validationError) {
      return { error: tf('importLineError', { line: index + 1, message: made[0].validationError }) };
    }
    return withNote([...blocks, ...made]);
  }

  /** Whether a statement above line `line` names `name` (a name of the whole source; a local one never counts). */
  usedBefore(name, line) {
    if (!this.firstUse) {
      this.firstUse = new Map();
      this.lines.forEach((l, index) => {
        const rest = splitLabel(unquoted(l.code), this.acme, this.undocumented).rest;
        for (const w of rest.match(/(?<![\w.@$%])[A-Za-z_][A-Za-z0-9_]*/g) || []) if (!this.firstUse.has(w)) this.firstUse.set(w, index);
      });
    }
    return (this.firstUse.get(name) ?? Infinity) < line;
  }

  /** The text of the string constant `name` stands for; null when it is none. */
  stringOf(name, state) {
    const k = this.resolve(name, state);
    return k !== null && this.strings.has(k) ? this.strings.get(k) : null;
  }

  /** The block of `name = value`: a label for "*", else a constant, its value or its expression of labels; or {error}. */
  assignment(info, index) {
    const { name, expr } = info.assign;
    // a string constant lives on in the lines that use it
    if (info.stringConst) return [_importMakeComment(`${name} = ${expr}`)];
    const final = this.names.get(info.defKey) ?? name;
    if (expr === '*') return [_importMakeLabel(final)];
    if (info.constValue) return [this.constBlock(final, expr, info.constValue.value)];
    // a value that needs the labels: the block keeps the expression, read with the label map
    const here = this.pcNamed(expr, index);
    const r = this.rewrite(here, info.state, index, info.encoding);
    if (r.error) return r;
    const v = this.value(here, info.state, index);
    if (v.error || !this.blockReadsAlike(here)) return { error: tf('importNotRead', { line: index + 1, form: expr }) };
    return [_importMakeConst(final, r.text)];
  }

  constBlock(name, expr, value) {
    const written = expr.trim();
    if (/^(\$[0-9a-fA-F]+|%[01]+|\d+)$/.test(written)) return _importMakeConst(name, written);
    return _importMakeConst(name, value >= 0 && /\$/.test(written) ? `$${hex(value, value > 0xFF ? 4 : 2)}` : String(value));
  }

  /** The blocks of a statement without its label: a directive, an instruction, or a form of the text editor's reader. */
  statement(rest, info, index, ctx) {
    const state = info.state;
    const notRead = (form) => ({ error: tf('importNotRead', { line: index + 1, form }) });
    let m;
    if ((m = /^\*\s*=\s*(.+)$/.exec(rest))) {
      const v = this.value(m[1], state, index);
      if (v.value === undefined || v.value < 0 || v.value > 0xFFFF) return notRead(rest);
      return [_importMakeOrigin([rest, hex(v.value, 4), undefined])];
    }
    const word = (/^[!.]?[A-Za-z0-9_]+/.exec(rest) || [''])[0].toLowerCase();
    const args = rest.slice(word.length).trim();
    const call = this.macroCallOf(rest);
    if (call) return this.invocation(call, info, index);
    if (this.acme && rest[0] === '+') return notRead(rest.split(/\s/)[0]);
    if (this.acme ? NO_CODE_ACME.test(rest) : NO_CODE_TASS.test(rest)) return [_importMakeComment(rest)];
    switch (word) {
      case '!byte': case '!by': case '!08': case '!8': case '.byte':
        return this.dataList(args, 1, info, index, word);
      case '!word': case '!wo': case '!16': case '!le16': case '.word': case '.addr':
        return this.dataList(args, 2, info, index, word);
      // ACME's wider values, and values high byte first (as in a PSID header)
      case '!24': case '!le24':
        return this.dataList(args, 3, info, index, word);
      // (ACME writes the low 32 bits of any value in a list of 32-bit values, and checks no range there)
      case '!32': case '!le32':
        return this.dataList(args, 4, info, index, word, { wrap: true });
      case '!be16': case '!be24': case '!be32':
        return this.dataList(args, Number(word.slice(3)) / 8, info, index, word, { bigEndian: true, wrap: word === '!be32' });
      case '!text': case '!tx':
        return this.textBytes(args, info.encoding, false, info, index, word);
      case '!raw':
        return this.textBytes(args, 'raw', false, info, index, word);
      case '!hex': case '!h': {
        const pairs = args.split(/\s+/);
        if (!pairs.every((p) => /^(?:[0-9a-fA-F]{2})+$/.test(p))) return notRead(rest);
        return [_importMakeByte(pairs.join('').match(/../g).map((h) => `$${h.toUpperCase()}`).join(','))];
      }
      case '.dword':
        return this.dataList(args, 4, info, index, word);
      case '.long':
        return this.dataList(args, 3, info, index, word);
      case '.char':
        return this.dataList(args, 1, info, index, word, { signed: true });
      case '.rta':
        return this.dataList(args, 2, info, index, word, { less: 1 });
      case '.shift':
        return this.textBytes(args, info.encoding, false, info, index, word, 'shift');
      case '.ptext':
        return this.textBytes(args, info.encoding, false, info, index, word, 'length');
      case '!scr': case '!screen':
        return this.textBytes(args, 'acmeScreen', false, info, index, word);
      case '!pet':
        return this.textBytes(args, 'acmePetscii', false, info, index, word);
      case '.text':
        if (!/^"/.test(args) && /^\w+\s*,\s*\w+\s*,/.test(args)) break;
        return this.textBytes(args, info.encoding, false, info, index, word);
      case '.null':
        return this.textBytes(args, info.encoding, true, info, index, word);
      case '!fill': case '!fi': case '.fill': {
        const items = splitItems(args);
        if (!items || items.length < 1 || items.length > 2) return notRead(word);
        const values = [];
        for (const item of items) {
          const v = this.value(item, state, index, info.encoding);
          if (v.value === undefined) return v.undefinedName ? { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) } : notRead(item);
          values.push(v.value);
        }
        if (values[0] < 0 || values[0] > 0x10000 || (values.length > 1 && (values[1] < -128 || values[1] > 255))) return notRead(rest);
        return [_importMakeFill(`${values[0]},${(values[1] ?? 0) & 0xFF}`)];
      }
      case '!align': case '.align': {
        const items = splitItems(args);
        if (!items) return notRead(word);
        const nums = items.map((it) => this.value(it, state, index).value);
        if (nums.some((v) => v === undefined)) return notRead(rest);
        let boundary;
        let fill;
        if (word === '.align') {
          if (nums.length > 2) return notRead(rest);
          [boundary, fill = 0] = nums;
        } else {
          // ACME pads until the address and-ed with the first value is the second; without a third value it fills with NOP
          if (nums.length < 2 || nums.length > 3 || nums[1] !== 0) return notRead(rest);
          boundary = nums[0] + 1;
          fill = nums[2] ?? 0xEA;
        }
        if (boundary < 1 || boundary > 0x10000 || (boundary & (boundary - 1)) !== 0 || fill < -128 || fill > 255) return notRead(rest);
        const align = _importMakeAlign(String(boundary));
        if (fill === 0) return [align];
        // an ALIGN block pads with zeros: the padding becomes a FILL of that count once the program is laid out
        align.importAlign = { fill: fill & 0xFF, line: index + 1, code: rest };
        align.validationError = tf('importNotRead', { line: index + 1, form: rest });
        return [align];
      }
      // another source file: its lines follow this one; one that is not read leaves its code missing, never silently
      case '!source': case '!src': case '.include': {
        const line = this.lines[index];
        if (line.includes && rest === line.code) {
          // the file's text goes with the line, so that the text editor's next reading of the source has it
          const note = _importMakeComment(rest);
          note._sourceInclude = { ...line.includes };
          return [note];
        }
        const why = line.includeError;
        if (!why || rest !== line.code) return notRead(word);
        return { error: tf(why.key, { line: index + 1, file: why.file, max: why.max, reason: why.reason ? ` ${why.reason}` : '' }) };
      }
      case '.binclude':
        return notRead(word);
      case '!bin': case '!binary': case '!bi': case '.binary':
        return this.binary(args, word, info, index);
      default:
    }
    if (/^[!]/.test(rest)) return notRead(word || rest);
    if (!this.acme && /^\.(?:shiftl|lint|sint|offs|logical|here|virtual|endv|section|send|dsection|dstruct|dunion|cdef|edef|var|option|eor|seed)\b/i.test(rest)) {
      return notRead(word);
    }
    // an operand of a width the source asks for: ACME's "lda+1"/"lda+2", 64tass's "lda @b"/"lda @w"
    if ((m = (this.acme ? /^([A-Za-z]{3})\+(\d)\s+(.*)$/ : /^([A-Za-z]{3})\s+@([A-Za-z])\s+(.*)$/).exec(rest)) && isMnemonic(m[1])) {
      const force = { 1: 'b', 2: 'w', b: 'b', w: 'w' }[m[2].toLowerCase()];
      if (!force) return notRead(this.acme ? `${m[1]}+${m[2]}` : `@${m[2]}`);
      return this.instruction(m[1].toUpperCase(), m[3].trim(), info, index, force);
    }
    if ((m = /^([A-Za-z]{3})(?:\s+(.*))?$/.exec(rest)) && isMnemonic(m[1])) {
      return this.instruction(m[1].toUpperCase(), (m[2] || '').trim(), info, index);
    }
    // a mnemonic with a suffix of another notation ("lda+2" in 64tass, "lda.w")
    if ((m = /^([A-Za-z]{3})[+.]\S*/.exec(rest)) && isMnemonic(m[1])) return notRead(m[0]);
    const made = this.dialect(rest, ctx);
    // code no form reads (a dotted word keeps the text editor's "unknown directive")
    if (made.length === 1 && made[0].isComment && (!made[0].validationError || rest[0] !== '.')) return notRead(word || rest.split(/\s/)[0]);
    return made;
  }

  /**
   * The parameter names each macro's blocks take: the names its parameters
   * read as. A macro without parameters gets one that nothing names: the
   * blocks assemble a macro without parameters where it is defined, as a
   * subroutine, where the source's assembler puts its code only where it is called.
   */
  macroParamNames() {
    let words = null;
    for (const def of this.macros.values()) {
      def.names = def.params.map((p) => this.names.get(p.key) ?? p.name ?? p.written.replace(/^\./, ''));
      if (def.names.length) continue;
      let unused = 'noargs';
      words ??= new Set(this.lines.flatMap((l) => l.code.match(/[A-Za-z_][A-Za-z0-9_]*/g) || []).map((w) => w.toLowerCase()));
      for (let n = 2; words.has(unused); n++) unused = `noargs${n}`;
      def.names = [unused];
    }
  }

  /** A statement that calls a macro: {name, args, written}; null for any other. */
  macroCallOf(rest) {
    const m = this.acme ? /^\+([A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/.exec(rest) : /^([#.])([A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/.exec(rest);
    if (!m) return null;
    if (this.acme) return { name: m[1], args: m[2] ?? '', written: `+${m[1]}` };
    const key = m[2].toLowerCase();
    if (m[1] === '.' && !this.macros.has(key) && !this.refusedMacros.has(key)) return null;
    return { name: m[2], args: m[3] ?? '', written: `${m[1]}${m[2]}` };
  }

  /**
   * An INVOKE block for a macro call; its arguments' texts are chosen once
   * the macro's body is read (`settleCalls`). A call inside a macro's body is
   * refused: the blocks expand a macro one level deep.
   */
  invocation(call, info, index) {
    const key = this.acme ? call.name : call.name.toLowerCase();
    const def = this.macros.get(key);
    const line = index + 1;
    if (!def) {
      if (this.refusedMacros.has(key)) return { error: tf('importLostName', { line, name: call.name, at: this.ownLine(this.refusedMacros.get(key)) + 1 }) };
      return { error: tf('importNotRead', { line, form: call.written }) };
    }
    if (info.inMacro) return { error: tf('importMacroNested', { line, name: call.name }) };
    const items = call.args.trim() === '' ? [] : splitItems(call.args);
    // 64tass passes a call's arguments as they are: more than the body names, or fewer, are fine;
    // one left out or empty takes the parameter's default value
    const given = (k) => (items[k] === '' || items[k] === undefined ? def.params[k]?.value ?? items[k] : items[k]);
    if (!items || (this.acme && items.length !== def.params.length) || items.some((a, k) => given(k) === '')) {
      return { error: tf('importMacroArgCount', { line, name: call.name, count: def.params.length, given: items ? items.length : '?' }) };
    }
    const args = [];
    for (let k = 0; k < def.params.length; k++) {
      const written = given(k);
      if (written === undefined) {
        args.push({ candidates: [''], missing: true, given: items.length, written: '' });
        continue;
      }
      const a = this.argument(written, call, info, index);
      if (a.error) return a;
      args.push(a);
    }
    const block = _importMakeMacroInvoke(def.name, '');
    block.importCall = { def, args };
    return [block];
  }

  /**
   * One argument of a call with the texts it may be given to the macro's
   * blocks in, best first: as written, as the value the import knows, with
   * the zero-page width, in parentheses. {candidates, value, wide, written} or {error}.
   */
  argument(written, call, info, index) {
    let item = written.trim();
    // a reference parameter reads the caller's name: its value, where the body only reads it
    if (this.acme && item[0] === '~') item = item.slice(1).trim();
    // 64tass puts the text in place: its "*" would be the address of the body's line, not of the call
    const textOnly = !this.acme && (/,/.test(item) || (this.tokens(item, info.encoding) || []).some((k) => k.t === 'pc'));
    if (/^["'#]/.test(item) || textOnly) return { error: tf('importMacroArgument', { line: index + 1, arg: written, name: call.name }) };
    item = this.anonRef(item, index);
    if (item.error) return item;
    item = this.pcNamed(item, index, info.encoding);
    const v = this.value(item, info.state, index, info.encoding);
    if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
    if (v.error) return { error: tf('importNotRead', { line: index + 1, form: item }) };
    const r = this.rewrite(item, info.state, index, info.encoding);
    if (r.error && v.value === undefined) return r;
    const text = r.error ? null : r.text.trim();
    const candidates = [];
    if (v.value !== undefined) {
      if (v.value < 0 || v.value > 0xFFFF) return { error: tf('importOutOfRange', { line: index + 1, value: written }) };
      const byte = v.value <= 0xFF && !v.wide;
      const number = `$${hex(v.value, byte ? 2 : 4)}`;
      if (/^(\$[0-9a-fA-F]+|%[01]+|\d+)$/.test(item) && (this.acme || !byte || !/^\$0/.test(item))) candidates.push(item);
      if (text && /^[A-Za-z_][A-Za-z0-9_]*$/.test(text)) candidates.push(text);
      candidates.push(number);
      if (byte) candidates.push(`@b ${number}`);
    } else if (!this.blockReadsAlike(item)) return { error: tf('importNotRead', { line: index + 1, form: item }) };
    if (text) candidates.push(text, `(${text})`);
    return { candidates: [...new Set(candidates)], value: v.value, wide: Boolean(v.wide), text, written };
  }

  /**
   * Gives each macro call its arguments' texts: those with which the
   * macro's blocks build the call as the source's assembler does. A call
   * no texts build alike becomes an error naming its line and the argument.
   */
  settleCalls(blocks, problems) {
    const consts = {};
    for (const [k, c] of this.consts) consts[this.names.get(k) ?? this.defs.get(k).name] = c.value;
    let refused = false;
    for (let i = 0; i < blocks.length; i++) {
      const b = blocks[i];
      if (!b.importCall) continue;
      const { def, args } = b.importCall;
      delete b.importCall;
      const chosen = chooseArguments({ params: def.params.length ? def.names : [], body: def.blocks }, args, consts, !this.acme);
      if (Array.isArray(chosen)) {
        b.invokeArgs = chosen.join(', ');
        continue;
      }
      const index = b._srcLine;
      const error = _importMakeComment(this.shownCode(index));
      const arg = args[chosen.failed];
      error.validationError = arg.missing
        ? tf('importMacroArgCount', { line: index + 1, name: def.name, count: def.params.length, given: arg.given })
        : tf('importMacroArgument', { line: index + 1, arg: arg.written, name: def.name });
      error._srcLine = index;
      if (b.inlineComment !== undefined) error.inlineComment = b.inlineComment;
      const problem = { line: index + 1, text: error.validationError };
      if (this.hasIncludes) this.inIncludedFile(this.lines[index], index, [error], [problem]);
      // the line's other blocks (its label) go with it: a line not read is not assembled
      let from = i;
      while (from > 0 && blocks[from - 1]._srcLine === index) from--;
      let to = i + 1;
      while (to < blocks.length && blocks[to]._srcLine === index) to++;
      blocks.splice(from, to - from, error);
      i = from;
      problems.push(problem);
      refused = true;
    }
    if (refused) problems.sort(causesFirst);
  }

  /**
   * `!bin "file"[, size[, skip]]` and `.binary "file"[, skip[, size]]`: a
   * file's bytes where the line stands. The reader sees no file: it leaves a
   * mark that names the file (an INCBIN block the caller reads it into,
   * `placeBinaries`), and the mark is an error until the bytes are placed.
   */
  binary(args, word, info, index) {
    const notRead = () => ({ error: tf('importNotRead', { line: index + 1, form: word }) });
    const items = splitItems(args);
    // 64tass takes a string constant for the file's name; ACME wants the quotes
    const named = items && !this.acme && this.stringOf(items[0], info.state);
    const file = items && (/^"([^"]+)"$/.exec(items[0]) || (named ? [items[0], named] : null));
    if (!file || items.length > 3) return notRead();
    const nums = [];
    for (const item of items.slice(1)) {
      if (item === '') { nums.push(undefined); continue; }
      const v = this.value(item, info.state, index);
      if (v.value === undefined || v.value < 0) return notRead();
      nums.push(v.value);
    }
    const [size, skip] = word === '.binary' ? [nums[1], nums[0]] : [nums[0], nums[1]];
    const mark = _importMakeIncBin(file[1], 'C000');
    // ACME fills the part a file does not hold with zeros
    mark.importInPlace = { skip: skip ?? 0, size: size ?? null, line: index + 1, ...(this.acme && size !== undefined ? { pad: true } : {}) };
    mark.validationError = tf('importBinaryUnread', { line: index + 1, file: file[1] });
    return [mark];
  }

  /** A line the text editor's own reader reads. */
  dialect(text, ctx) {
    return readExpertLines([text], 0, 1, ctx)[0];
  }

  /**
   * Quoted texts, byte values and 64tass's decimal digits of a value
   * (`format("%d", value)`) as one BYTE block, each character in `encoding`.
   * `nullEnd`: a zero after them; `end` "shift": the last byte with bit 7
   * set, "length": their count before them. The digits of a value that needs
   * the labels are put in once the program is laid out (`settleImport`).
   */
  textBytes(args, encoding, nullEnd, info, index, word, end = '') {
    const items = splitItems(args);
    const notRead = (form) => ({ error: tf('importNotRead', { line: index + 1, form }) });
    if (!items || !items.length || items.some((s) => s === '')) return notRead(word);
    const bytes = []; // numbers, and {digits: expression} for the digits of a label's value
    for (const item of items) {
      const named = this.strings.size ? this.stringOf(item, info.state) : null;
      const q = /^"([^"]*)"$/.exec(item) || /^'([^']*)'$/.exec(item) || (named !== null ? [item, named] : null);
      if (q) {
        for (const ch of q[1]) {
          const c = charCode(ch, encoding);
          if (c === null) return notRead(item);
          bytes.push(c);
        }
        continue;
      }
      const f = this.acme ? null : /^format\s*\(\s*"%d"\s*,(.+)\)$/i.exec(item);
      const v = this.value(f ? f[1] : item, info.state, index, encoding);
      if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
      if (f && v.value !== undefined) {
        for (const ch of String(v.value)) bytes.push(charCode(ch, encoding));
        continue;
      }
      if (f && v.unknown && this.blockReadsAlike(f[1])) {
        const r = this.rewrite(f[1], info.state, index, encoding);
        if (r.error) return r;
        bytes.push({ digits: r.text.replace(/\s+/g, ''), item });
        continue;
      }
      if (v.value === undefined) return notRead(item);
      if (v.value < -128 || v.value > 255) return { error: tf('importOutOfRange', { line: index + 1, value: item }) };
      bytes.push(v.value & 0xFF);
    }
    if (nullEnd) bytes.push(0);
    const digits = bytes.filter((b) => typeof b !== 'number');
    if (end && digits.length) return notRead(word);
    if (end === 'shift' && bytes.length) bytes[bytes.length - 1] |= 0x80;
    if (end === 'length') {
      if (bytes.length > 255) return { error: tf('importOutOfRange', { line: index + 1, value: word }) };
      bytes.unshift(bytes.length);
    }
    if (!bytes.length) return [];
    if (digits.length) {
      const list = bytes.map((b) => (typeof b === 'number' ? `$${hex(b, 2)}` : b.digits)).join(',');
      const block = _importBaseBlock('BYTE', { operand: list, rawOperand: list, base: 'dec', isByteMacro: true });
      block.importDigits = { bytes, line: index + 1, code: `${word} ${args}` };
      block.validationError = tf('importNotRead', { line: index + 1, form: digits[0].item });
      return [block];
    }
    return [_importMakeByte(bytes.map((v) => `$${hex(v, 2)}`).join(','))];
  }

  /**
   * A list of values of `size` bytes each (1 to 4, low byte first): numbers
   * where the value is known here, the expressions of labels as written.
   * `signed`: values from -128 to 127 only; `less`: taken from each value
   * (a return address list stores each address less one).
   */
  dataList(args, size, info, index, word, { signed = false, less = 0, bigEndian = false, wrap = false } = {}) {
    const items = splitItems(args);
    if (!items || !items.length || items.some((s) => s === '')) return { error: tf('importNotRead', { line: index + 1, form: word }) };
    const pieces = [];
    let known = true;
    for (const written of items) {
      let item = this.anonRef(written, index);
      if (item.error) return item;
      item = this.pcNamed(item, index, info.encoding);
      if (/^"[^"]{2,}"$|^'[^']{2,}'$/.test(item)) return { error: tf('importNotRead', { line: index + 1, form: item }) };
      const v = this.value(item, info.state, index, info.encoding);
      if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
      if (v.error) return { error: tf('importNotRead', { line: index + 1, form: item }) };
      if (v.value !== undefined) {
        const span = 2 ** (8 * size);
        const value = wrap ? (((v.value - less) % span) + span) % span : v.value - less;
        // ACME takes a negative value in any list; 64tass only in a list of signed values
        const [min, max] = signed ? [-span / 2, span / 2 - 1] : [this.acme ? -span / 2 : 0, span - 1];
        if (value < min || value > max) return { error: tf('importOutOfRange', { line: index + 1, value: item }) };
        pieces.push({ value: value < 0 ? value + span : value });
        continue;
      }
      if (!this.blockReadsAlike(item)) {
        const text = this.wholeNumberText(item, info.state, index, info.encoding, size === 1 ? -128 : -32768, size === 1 ? 0xFF : 0xFFFF);
        if (text === null) return { error: tf('importNotRead', { line: index + 1, form: item }) };
        pieces.push({ expr: text });
        known = false;
        continue;
      }
      const r = this.rewrite(item, info.state, index, info.encoding);
      if (r.error) return r;
      if (r.text.includes(',')) return { error: tf('importNotRead', { line: index + 1, form: item }) };
      const expr = r.text.replace(/\s+/g, '');
      // a bare name in a byte list is its low byte to the blocks: in parentheses the build checks that it fits, as the assemblers do
      pieces.push({ expr: size === 1 && /^[A-Za-z_][A-Za-z0-9_]*$/.test(expr) ? `(${expr})` : expr });
      known = false;
    }
    if (less) for (const p of pieces) if (p.expr !== undefined) p.expr = `(${p.expr})-${less}`;
    // values wider than a word, or high byte first: a BYTE list of their bytes
    if (size > 2 || bigEndian) {
      const bytes = (p) => (p.value !== undefined
        ? Array.from({ length: size }, (_, k) => `$${hex(Math.floor(p.value / 256 ** k) & 0xFF, 2)}`)
        : [`<(${p.expr})`, size === 2 ? `(${p.expr})>>8` : `>(${p.expr})`, `<((${p.expr})>>16)`, `>((${p.expr})>>16)`].slice(0, size));
      const list = pieces.flatMap((p) => (bigEndian ? bytes(p).reverse() : bytes(p))).join(',');
      return [_importBaseBlock('BYTE', { operand: list, rawOperand: list, base: known ? 'hex' : 'dec', isByteMacro: true })];
    }
    if (known) {
      const digits = pieces.map((p) => `$${hex(p.value, size * 2)}`).join(',');
      return [size === 1 ? _importMakeByte(digits) : _importMakeWord(digits)];
    }
    // a list with label values is a BYTE list in decimal, where every number keeps its "$"
    const list = pieces.flatMap((p) => {
      if (p.value !== undefined) return size === 1 ? [`$${hex(p.value, 2)}`] : [`$${hex(p.value & 0xFF, 2)}`, `$${hex(p.value >> 8, 2)}`];
      // the high byte as a shift, which the build checks to fit a byte: a word over $FFFF is refused, not cut
      return size === 1 ? [p.expr] : [`<(${p.expr})`, `(${p.expr})>>8`];
    }).join(',');
    return [_importBaseBlock('BYTE', { operand: list, rawOperand: list, base: 'dec', isByteMacro: true })];
  }

  /** An instruction with its operand: names renamed, zero-page form where the value is a known byte, branch offsets from "*". */
  instruction(mnemonic, operand, info, index, force = null) {
    const state = info.state;
    const notRead = (form) => ({ error: tf('importNotRead', { line: index + 1, form }) });
    if (operand === '') return [_importMakeInstruction(mnemonic, '', BRANCH_IMPORT_SET)];
    const isBranch = BRANCH_IMPORT_SET.includes(mnemonic);
    let m;
    let pre = '';
    let post = '';
    let core = operand;
    if ((m = /^#(.*)$/.exec(operand))) { pre = '#'; core = m[1].trim(); }
    else if ((m = /^\((.*),\s*([xX])\s*\)$/.exec(operand))) { pre = '('; post = ',X)'; core = m[1].trim(); }
    else if ((m = /^\((.*)\)\s*,\s*([yY])$/.exec(operand)) && this.wrapped(operand.slice(0, operand.lastIndexOf(')') + 1))) { pre = '('; post = '),Y'; core = m[1].trim(); }
    else if ((m = indexed(operand))) { post = `,${m[2].toUpperCase()}`; core = m[1].trim(); }
    else if (/^\(/.test(operand) && this.wrapped(operand)) {
      if (!opcodeMap[mnemonic]?.indirect) return notRead(operand);
      pre = '(';
      post = ')';
      core = operand.slice(1, -1).trim();
    }
    if (/^[AaXxYy]$/.test(core) && pre === '' && post === '' && /^(ASL|LSR|ROL|ROR)$/.test(mnemonic) && /^a$/i.test(core)) {
      return [_importMakeInstruction(mnemonic, '', BRANCH_IMPORT_SET)];
    }
    if (core === '') return notRead(operand);
    core = this.anonRef(core, index);
    if (core.error) return core;
    if (!isBranch && core !== '*') core = this.pcNamed(core, index, info.encoding);
    if (isBranch) {
      if (core === '*') return [_importMakeInstruction(mnemonic, core, BRANCH_IMPORT_SET)];
      if ((m = /^\*\s*([+-])\s*(.+)$/.exec(core))) {
        const v = this.value(m[2], state, index, info.encoding);
        if (v.value === undefined) return v.undefinedName ? { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) } : notRead(core);
        const offset = (m[1] === '+' ? v.value : -v.value) - 2;
        if (offset < -128 || offset > 127) return notRead(core);
        return [_importMakeInstruction(mnemonic, String(offset), BRANCH_IMPORT_SET)];
      }
    }
    const tokens = this.tokens(core, info.encoding);
    if (!tokens) return notRead(core);
    const r = this.rewrite(core, state, index, info.encoding);
    const v = this.value(core, state, index, info.encoding);
    if (!force && (pre === '' || post === ',X' || post === ',Y')) this.noteOtherDialect(core, v, info, index);
    // a word the blocks do not write (ACME's XOR) is fine where the value is known here
    if (r.error && v.value === undefined) return r;
    if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
    if (v.error) return notRead(core);
    const text = (r.error ? core : r.text).trim();
    if (v.value === undefined && text !== '*' && !this.blockReadsAlike(core)) return notRead(core);
    const plainName = /^@?[A-Za-z_][A-Za-z0-9_]*(?:\s*[+-]\s*(?:\$[0-9a-fA-F]+|\d+))?$/.test(text);
    const plainNumber = /^(\$[0-9a-fA-F]+|%[01]+|\d+)$/.test(text);
    if (isBranch) {
      // a label named like a number wider than an address (`d4001`) keeps a distance of none, which makes it a name to the block
      if (plainName && !/[+-]/.test(text)) return [_importMakeInstruction(mnemonic, /^[0-9a-fA-F]{5,}$/.test(text) ? `${text}+$00` : text, BRANCH_IMPORT_SET)];
      if (v.value !== undefined && v.value >= 0 && v.value <= 0xFFFF) return [_importMakeInstruction(mnemonic, `$${hex(v.value, 4)}`, BRANCH_IMPORT_SET)];
      // a label and a distance from it (`bne raster+2`)
      const target = v.value === undefined && this.labelPlusOffset(text, core, state, index, info.encoding);
      if (target) return [_importMakeInstruction(mnemonic, target, BRANCH_IMPORT_SET)];
      return notRead(core);
    }
    let written = text;
    const sameInBlock = v.value !== undefined && !r.error && this.blockValue(text) === v.value;
    if (v.value !== undefined) {
      if (pre === '#') {
        // 64tass takes a negative immediate value only written as a number ("#-1", not "#0-1" or "#~0")
        const negative = v.value < 0 && !this.acme && !/^-\s*(?:\$[0-9a-fA-F]+|\d+|%[01]+)$/.test(core);
        if (negative || v.value < -128 || v.value > 255) return { error: tf('importOutOfRange', { line: index + 1, value: core }) };
        if (!plainNumber && !plainName && !sameInBlock) written = `$${hex(v.value & 0xFF, 2)}`;
      } else if (v.value < 0 || v.value > 0xFFFF) return { error: tf('importOutOfRange', { line: index + 1, value: core }) };
      else if (pre === '' && v.value <= 0xFF && !v.wide && !plainNumber) {
        // a known byte: the zero-page form, as the source's assembler picks it
        written = plainName ? `@b ${text.replace(/\s+/g, '')}` : `$${hex(v.value, 2)}`;
      } else if (pre === '' && v.value <= 0xFF && v.wide && !plainNumber) written = plainName ? text : `$${hex(v.value, 4)}`;
      else if (pre === '' && v.value <= 0xFF && plainNumber && !this.acme) written = `$${hex(v.value, 2)}`;
      else if (!plainNumber && !plainName && !sameInBlock) written = `$${hex(v.value, pre === '(' && post !== ')' ? 2 : 4)}`;
    }
    // an indirect zero-page operand is a byte whatever it is and-ed with
    const byteOf = pre === '(' && post !== ')' ? core.replace(/\s*&\s*(?:\$0*[fF]{2}|255)\s*$/, '') : core;
    if (v.value === undefined && !plainName) written = this.labelPlusOffset(text, byteOf, state, index, info.encoding) ?? written;
    if (force) {
      // the width written in the source: absolute, or zero page for a value that fits in it
      if (pre !== '' || (v.value === undefined && !plainName)) return notRead(operand);
      if (force === 'w') written = plainName ? text : `$${hex(v.value, 4)}`;
      else if (v.value > 0xFF) return { error: tf('importOutOfRange', { line: index + 1, value: core }) };
      else written = plainName ? `@b ${text.replace(/\s+/g, '')}` : `$${hex(v.value, 2)}`;
    }
    const refused = (b) => buildOperandPreview(b.addressingMode, b.rawOperand, b.base).error;
    let block = _importMakeInstruction(mnemonic, `${pre}${written}${post}`, BRANCH_IMPORT_SET);
    if (refused(block) && sameInBlock && written === text) {
      // an expression of constants the block's operand does not take: its value, in the form the source's assembler picks
      const wide = pre === '' && (v.value > 0xFF || v.wide);
      block = _importMakeInstruction(mnemonic, `${pre}$${hex(v.value & (pre === '#' ? 0xFF : 0xFFFF), wide ? 4 : 2)}${post}`, BRANCH_IMPORT_SET);
    }
    if (refused(block) && v.value === undefined && /^[0-9a-fA-F]+$/.test(written)) {
      // a label named like a number too wide for the block (`d4001`): a distance of none keeps it a name
      block = _importMakeInstruction(mnemonic, `${pre}${written}+$00${post}`, BRANCH_IMPORT_SET);
    }
    // an operand the block cannot hold is refused here, with its line, not later as a number in the wrong base
    if (refused(block)) return notRead(core);
    return [block];
  }

  /**
   * A source with no word of either assembler's own is read as ACME's; where
   * an address operand would be built otherwise by 64tass (a name set to a
   * zero-page value further down: absolute for ACME, zero page for 64tass),
   * the import says so once, naming the first such line.
   */
  noteOtherDialect(core, v, info, index) {
    if (!this.acme || this.evident || this.dialectNoted || v.value !== undefined) return;
    const other = this.value(core, info.state, index, info.encoding, true);
    if (other.value === undefined || other.value < 0 || other.value > 0xFF || other.wide) return;
    this.dialectNoted = true;
    this.notes.push({ line: index + 1, text: tf('importReadAsAcme', { line: index + 1 }) });
  }

  /**
   * "label + expression of constants" (`pudata+2-4`) as the label and one
   * distance, the form a block reads; null for anything else. The distance is
   * everything after the label taken as a whole, so only operators that bind
   * at least as tightly as "+" may stand in it.
   */
  labelPlusOffset(text, core, state, index, encoding) {
    const m = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)\s*([+-].+)$/.exec(core);
    if (!m) return null;
    const k = this.resolve(m[1], state);
    if (!k || this.consts.has(k)) return null;
    const toks = this.tokens(m[2], encoding);
    if (!toks || toks.some((t) => t.t === 'op' && !['+', '-', '*', '/'].includes(t.v))) return null;
    const v = this.value(`0${m[2]}`, state, index, encoding);
    if (v.value === undefined || !Number.isInteger(v.value) || Math.abs(v.value) > 0xFFFF) return null;
    const distance = Math.abs(v.value);
    return `${this.names.get(k) ?? m[1]}${v.value < 0 ? '-' : '+'}$${hex(distance, distance > 0xFF ? 4 : 2)}`;
  }

  /**
   * Whether a block reads an expression whose value needs the labels as the
   * source's assembler does: no "*" (the place of a data item), and no
   * division or remainder, which the assemblers take in whole numbers.
   */
  blockReadsAlike(text) {
    const toks = this.tokens(text, 'raw');
    // (an octal number, which the blocks would read as "&" and a decimal number, and a bank byte count as not alike)
    return Boolean(toks) && !toks.some((k) => k.t === 'pc' || (k.t === 'op' && ['/', '%', '//'].includes(k.v)) || k.text?.[0] === '&' || k.v === '`');
  }

  /**
   * An expression with a division or remainder of labels, in the blocks'
   * language with the whole-number division the source's assembler makes
   * (`$30 + start / 100 % 10`); null where that cannot be written, or where
   * some address could give a value outside `[lo, hi]`, which the assembler
   * refuses and a block would cut short.
   */
  wholeNumberText(item, state, index, encoding, lo, hi) {
    const toks = this.tokens(item, encoding);
    if (!toks || toks.some((k) => k.t === 'pc') || (this.acme && /\b(?:and|or|xor|div|mod|not)\b/i.test(item))) return null;
    const r = blockText(toks, (name) => {
      const k = this.resolve(name, state);
      if (!k) throw new Error(name);
      const c = this.consts.get(k);
      if (!c || (this.acme && this.defs.get(k).line >= index)) return { text: this.names.get(k) ?? name.replace(/^\./, ''), lo: 0, hi: 0xFFFF };
      return { text: c.value < 0 ? `(-$${hex(-c.value, 4)})` : `$${hex(c.value, 4)}`, lo: c.value, hi: c.value };
    });
    return r && r.lo >= lo && r.hi <= hi ? r.text : null;
  }

  /** The value the block gives an expression of constants (its own language, the constants as its CONST blocks hold them). */
  blockValue(text) {
    if (!this.constsByName) {
      this.constsByName = new Map();
      for (const [k, c] of this.consts) this.constsByName.set(this.names.get(k) ?? this.defs.get(k).name, c.value);
    }
    const v = evaluateExpression(text, (name) => nameVariantLookup(this.constsByName, name));
    return v === null || !Number.isFinite(v) ? null : Math.trunc(v);
  }

  /** Whether the "(" that opens `text` closes at its end. */
  wrapped(text) {
    if (text[0] !== '(' || text[text.length - 1] !== ')') return false;
    let depth = 0;
    for (let i = 0; i < text.length; i++) {
      if (text[i] === '(') depth++;
      else if (text[i] === ')' && --depth === 0 && i < text.length - 1) return false;
    }
    return true;
  }
}

/**
 * Puts the bytes of the files the import names where their lines stand: each
 * mark `binary` left, once the caller has read its file into `incBinBytes`,
 * becomes a BYTE block of the part the line asks for. A mark whose file was
 * not read, or is shorter than the part, becomes an error naming the line.
 * Changes `blocks` and `problems` in place.
 */
export function placeBinaries(blocks, problems) {
  for (let k = 0; k < blocks.length; k++) {
    const mark = blocks[k];
    if (!mark?.importInPlace) continue;
    const { skip, size, line, pad } = mark.importInPlace;
    let bytes = Array.isArray(mark.incBinBytes) ? mark.incBinBytes : [];
    if (pad && bytes.length && skip + size > bytes.length) bytes = [...bytes, ...new Array(skip + size - bytes.length).fill(0)];
    const at = problems.findIndex((p) => p.line === line);
    let placed;
    if (bytes.length === 0) {
      placed = _importMakeComment(mark.incBinFileName);
      placed.validationError = tf('importBinaryUnread', { line, file: mark.incBinFileName });
    } else if (skip + (size ?? 0) > bytes.length || (size === null && skip >= bytes.length)) {
      // the part asked for, counted from 1 as a user counts the file's bytes
      placed = _importMakeComment(mark.incBinFileName);
      const file = { line, file: mark.incBinFileName, length: bytes.length };
      placed.validationError = size === null
        ? tf('importBinaryPastEnd', { ...file, skip })
        : tf('importBinaryTooShort', { ...file, from: skip + 1, to: skip + size });
    } else {
      const part = bytes.slice(skip, size === null ? bytes.length : skip + size);
      placed = _importMakeByte(part.map((v) => `$${hex(v & 0xFF, 2)}`).join(','));
    }
    placed._srcLine = mark._srcLine;
    if (mark.inlineComment !== undefined) placed.inlineComment = mark.inlineComment;
    blocks[k] = placed;
    if (at >= 0) problems.splice(at, 1);
    if (placed.validationError) problems.push({ line, text: placed.validationError });
  }
  settleImport(blocks, problems);
  problems.sort(causesFirst);
}

/**
 * A constant whose value names a label further down (`PTR = buffer + 2`
 * above `buffer`) goes after that label's line, where the label map can give
 * it its value (the assemblers read the source twice); it counts on that
 * line from then on. Changes `blocks` in place.
 */
function laterConstsAfterTheirLabels(blocks) {
  const consts = blocks.filter((b) => b.isConstMacro && /[A-Za-z_]/.test(String(b.rawOperand ?? '').replace(/\$[0-9A-Fa-f]+|%[01]+/g, '')));
  for (const c of consts) {
    const at = blocks.indexOf(c);
    const names = new Set(String(c.rawOperand).match(/(?<![\w$%@])[A-Za-z_][A-Za-z0-9_]*/g) || []);
    let last = -1;
    blocks.forEach((b, k) => {
      if (k > at && ((b.isLabel && names.has(b.labelName)) || (b.isConstMacro && names.has(b.constName)))) last = k;
    });
    if (last < 0) continue;
    // after every block of the label's line
    while (last + 1 < blocks.length && blocks[last + 1]._srcLine === blocks[last]._srcLine) last++;
    blocks.splice(at, 1);
    blocks.splice(last, 0, c);
    c._srcLine = blocks[last - 1]._srcLine;
  }
}

/** The order of an import's problems: by line, except that an error a line not read causes follows that line. */
function causesFirst(a, b) {
  return (a.after ?? a.line) - (b.after ?? b.line) || (a.after !== undefined) - (b.after !== undefined) || a.line - b.line;
}

/** The decimal digits of `expr`, a value of `count` digits, each a byte expression; the first one has no value when the count is another. */
function digitBytes(expr, count) {
  const lo = count === 1 ? 0 : 10 ** (count - 1);
  const hi = 10 ** count - 1;
  const guard = `0/(1+(((${expr})-${lo})>>31)+((${hi}-(${expr}))>>31))`;
  return Array.from({ length: count }, (_, k) => `$30+((((${expr})/${10 ** (count - 1 - k)})|0)%$A)${k === 0 ? `+${guard}` : ''}`);
}

/**
 * What an import can only write once its program is laid out, with the
 * addresses the build gives its labels: an alignment padded with another
 * byte than zero becomes a FILL of the count it needs where it stands, and
 * the digits of a label's value are written as expressions of that label
 * for the number of digits it has (a build where the label has another
 * number of digits stops with an error on the line). Changes `blocks` and
 * `problems` in place.
 */
function settleImport(blocks, problems) {
  if (!blocks.some((b) => b.importAlign || b.importDigits)) return;
  let lines = [];
  let labels = new Map();
  try {
    const layout = getProgramLayout(assemblyInputs(blocks));
    lines = layout.lines;
    labels = buildLabelMap(layout);
  } catch {
    // a program that cannot be laid out: each line stays an error
  }
  const sizes = new Map(lines.map((l) => [l.block, l.size]));
  for (let k = 0; k < blocks.length; k++) {
    const mark = blocks[k];
    if (!mark?.importAlign && !mark?.importDigits) continue;
    const { line } = mark.importAlign ?? mark.importDigits;
    let placed = null;
    if (mark.importAlign) {
      const size = sizes.get(mark);
      if (size === 0) placed = _importMakeAlign(mark.rawOperand);
      else if (size > 0) placed = _importMakeFill(`${size},${mark.importAlign.fill}`);
    } else {
      const list = [];
      for (const b of mark.importDigits.bytes) {
        if (typeof b === 'number') { list.push(`$${hex(b, 2)}`); continue; }
        const v = evaluateExpression(b.digits, (name) => nameVariantLookup(labels, name));
        if (!Number.isInteger(v) || v < 0 || v > 0xFFFFFFFF) { list.length = 0; break; }
        list.push(...digitBytes(b.digits, String(v).length));
      }
      if (list.length) placed = _importBaseBlock('BYTE', { operand: list.join(','), rawOperand: list.join(','), base: 'dec', isByteMacro: true });
    }
    const at = problems.findIndex((p) => p.line === line && p.text === mark.validationError);
    if (placed && at >= 0) problems.splice(at, 1);
    else {
      // not settled: the line stays an error, as any line the import does not read
      placed = _importMakeComment((mark.importAlign ?? mark.importDigits).code);
      placed.validationError = mark.validationError;
    }
    placed._srcLine = mark._srcLine;
    if (mark.inlineComment !== undefined) placed.inlineComment = mark.inlineComment;
    blocks[k] = placed;
  }
}
