// The directives of the foreign sources the import reads, as one table. A row
// names its word or words, the assembler whose word it is, its phase and its
// handler, a method of the reader (`SourceReader`) called with the line:
// - structure: read by the first pass (conditions, scopes, macro definitions,
//   encodings, the end of a file); `always` rows are read also where nothing
//   is assembled, since they open or close what decides that;
// - data: read by the second pass into blocks that put the same bytes, in a
//   source of either assembler (a label before the other assembler's data
//   word still gets its bytes); a handler that answers null leaves the line
//   to the instructions and the text editor's own forms;
// - no code: kept as a comment (`args`: only with those arguments);
// - refused: never read; the line becomes an error naming the word. A row
//   with `close` opens a body, whose lines up to a closing word are not read
//   either (phase no code: skipped without an error).
// ACME's bodies in braces close at their brace; any "!" word that opens
// braces and has no structure row is refused with its body.

export const STRUCTURE = 'structure';
export const DATA = 'data';
export const NO_CODE = 'no code';
export const REFUSED = 'refused';

const ACME = 'acme';
const TASS = '64tass';

// ACME's "!addr" marks the names defined after it (on its line, or in its braces) as addresses,
// which only its type warnings read: the definitions are read as they stand
export const ACME_ADDR_PREFIX = /^!addr(?:ess)?\s+(?=[A-Za-z_][A-Za-z0-9_]*\s*=)/i;

const list = (size, options) => (r, s) => r.dataList(s.args, size, s.info, s.index, s.word, options);
const text = (encoding, nullEnd = false, end = '') => (r, s) => r.textBytes(s.args, encoding ?? s.info.encoding, nullEnd, s.info, s.index, s.word, end);

const ROWS = [
  // ---- ACME
  { words: ['}'], dialect: ACME, phase: STRUCTURE, always: true, handler: (r, s) => r.closeBraces(s) },
  { words: ['!if', '!ifdef', '!ifndef'], dialect: ACME, phase: STRUCTURE, always: true, handler: (r, s) => r.acmeCondition(s) },
  { words: ['!addr', '!address'], dialect: ACME, phase: STRUCTURE, always: true, handler: (r, s) => r.addressBraces(s) },
  { words: ['!macro'], dialect: ACME, phase: STRUCTURE, always: true, handler: (r, s) => r.acmeMacro(s) },
  { words: ['!zone', '!zn'], dialect: ACME, phase: STRUCTURE, always: true, handler: (r, s) => r.zone(s) },
  { words: ['!eof', '!endoffile'], dialect: ACME, phase: STRUCTURE, handler: (r, s) => r.endOfFile(s) },
  { words: ['!convtab', '!ct'], dialect: ACME, phase: STRUCTURE, handler: (r, s) => r.conversionTable(s) },
  // repeat loops are written out before the reading (import-loops.js): those left are refused with their braces
  { words: ['!for', '!do', '!while'], dialect: ACME, phase: REFUSED },
  { words: ['!to', '!sl', '!symbollist', '!warn', '!info', '!debug'], dialect: ACME, phase: NO_CODE },
  { words: ['!cpu'], dialect: ACME, phase: NO_CODE, args: /^(?:6502|6510)\b/ },
  { words: ['!byte', '!by', '!08', '!8'], dialect: ACME, phase: DATA, handler: list(1) },
  { words: ['!word', '!wo', '!16', '!le16'], dialect: ACME, phase: DATA, handler: list(2) },
  // ACME's wider values, and values high byte first (as in a PSID header)
  { words: ['!24', '!le24'], dialect: ACME, phase: DATA, handler: list(3) },
  // (ACME writes the low 32 bits of any value in a list of 32-bit values, and checks no range there)
  { words: ['!32', '!le32'], dialect: ACME, phase: DATA, handler: list(4, { wrap: true }) },
  { words: ['!be16'], dialect: ACME, phase: DATA, handler: list(2, { bigEndian: true }) },
  { words: ['!be24'], dialect: ACME, phase: DATA, handler: list(3, { bigEndian: true }) },
  { words: ['!be32'], dialect: ACME, phase: DATA, handler: list(4, { bigEndian: true, wrap: true }) },
  { words: ['!text', '!tx'], dialect: ACME, phase: DATA, handler: text() },
  { words: ['!raw'], dialect: ACME, phase: DATA, handler: text('raw') },
  { words: ['!scr', '!screen'], dialect: ACME, phase: DATA, handler: text('acmeScreen') },
  { words: ['!pet'], dialect: ACME, phase: DATA, handler: text('acmePetscii') },
  { words: ['!hex', '!h'], dialect: ACME, phase: DATA, handler: (r, s) => r.hexBytes(s) },
  { words: ['!fill', '!fi'], dialect: ACME, phase: DATA, handler: (r, s) => r.fill(s) },
  { words: ['!align'], dialect: ACME, phase: DATA, handler: (r, s) => r.align(s) },
  { words: ['!source', '!src'], dialect: ACME, phase: DATA, handler: (r, s) => r.include(s) },
  { words: ['!bin', '!binary', '!bi'], dialect: ACME, phase: DATA, handler: (r, s) => r.binary(s.args, s.word, s.info, s.index) },

  // ---- 64tass
  { words: ['.endm', '.endmacro', '.endsegment'], dialect: TASS, phase: STRUCTURE, always: true, handler: (r, s) => r.closeMacro(s) },
  { words: ['.if', '.ifdef', '.ifndef', '.ifeq', '.ifne', '.ifpl', '.ifmi', '.elsif', '.else', '.endif', '.fi'], dialect: TASS, phase: STRUCTURE, always: true, handler: (r, s) => r.tassCondition(s) },
  { words: ['.macro'], dialect: TASS, phase: STRUCTURE, close: ['.endm', '.endmacro'], handler: (r, s, row) => r.tassMacroOpen(s, row) },
  { words: ['.segment'], dialect: TASS, phase: STRUCTURE, close: ['.endm', '.endsegment'], handler: (r, s, row) => r.tassMacroOpen(s, row) },
  { words: ['.proc', '.block'], dialect: TASS, phase: STRUCTURE, handler: (r, s) => r.openScope(s) },
  { words: ['.pend', '.endproc', '.bend', '.endblock'], dialect: TASS, phase: STRUCTURE, handler: (r, s) => r.closeScope(s) },
  { words: ['.enc', '.encoding'], dialect: TASS, phase: STRUCTURE, handler: (r, s) => r.encoding(s) },
  { words: ['.end'], dialect: TASS, phase: STRUCTURE, handler: (r, s) => r.end(s) },
  // bodies the blocks have no form for (repeat loops are written out before the reading, import-loops.js)
  { words: ['.function'], dialect: TASS, phase: REFUSED, close: ['.endf', '.endfunction'], handler: (r, s, row) => r.body(s, row) },
  { words: ['.rept', '.brept'], dialect: TASS, phase: REFUSED, close: ['.next', '.endrept'], handler: (r, s, row) => r.body(s, row) },
  { words: ['.for', '.bfor'], dialect: TASS, phase: REFUSED, close: ['.next', '.endfor'], handler: (r, s, row) => r.body(s, row) },
  { words: ['.while', '.bwhile'], dialect: TASS, phase: REFUSED, close: ['.next', '.endwhile'], handler: (r, s, row) => r.body(s, row) },
  { words: ['.struct'], dialect: TASS, phase: REFUSED, close: ['.ends'], handler: (r, s, row) => r.body(s, row) },
  { words: ['.union'], dialect: TASS, phase: REFUSED, close: ['.endu'], handler: (r, s, row) => r.body(s, row) },
  { words: ['.comment'], dialect: TASS, phase: NO_CODE, close: ['.endc'], handler: (r, s, row) => r.body(s, row) },
  { words: ['.cpu'], dialect: TASS, phase: NO_CODE, args: /^"(?:6502|6502i|6510)"/ },
  // (any word that starts ".warn")
  { words: ['.warn'], dialect: TASS, phase: NO_CODE, prefix: true },
  { words: ['.cerror', '.cwarn', '.page', '.endp', '.as', '.xs', '.autsiz', '.mansiz'], dialect: TASS, phase: NO_CODE },
  {
    words: ['.shiftl', '.lint', '.sint', '.offs', '.logical', '.here', '.virtual', '.endv', '.section', '.send', '.dsection',
      '.dstruct', '.dunion', '.cdef', '.edef', '.var', '.option', '.eor', '.seed'],
    dialect: TASS,
    phase: REFUSED,
  },
  // (refused in a source of either assembler, as a data word is read in both)
  { words: ['.binclude'], dialect: TASS, phase: REFUSED, either: true },
  { words: ['.byte'], dialect: TASS, phase: DATA, handler: list(1) },
  { words: ['.word', '.addr'], dialect: TASS, phase: DATA, handler: list(2) },
  { words: ['.long'], dialect: TASS, phase: DATA, handler: list(3) },
  { words: ['.dword'], dialect: TASS, phase: DATA, handler: list(4) },
  { words: ['.char'], dialect: TASS, phase: DATA, handler: list(1, { signed: true }) },
  { words: ['.rta'], dialect: TASS, phase: DATA, handler: list(2, { less: 1 }) },
  { words: ['.text'], dialect: TASS, phase: DATA, handler: (r, s) => r.tassText(s) },
  { words: ['.null'], dialect: TASS, phase: DATA, handler: text(undefined, true) },
  { words: ['.shift'], dialect: TASS, phase: DATA, handler: text(undefined, false, 'shift') },
  { words: ['.ptext'], dialect: TASS, phase: DATA, handler: text(undefined, false, 'length') },
  { words: ['.fill'], dialect: TASS, phase: DATA, handler: (r, s) => r.fill(s) },
  { words: ['.align'], dialect: TASS, phase: DATA, handler: (r, s) => r.align(s) },
  { words: ['.include'], dialect: TASS, phase: DATA, handler: (r, s) => r.include(s) },
  { words: ['.binary'], dialect: TASS, phase: DATA, handler: (r, s) => r.binary(s.args, s.word, s.info, s.index) },
];

const BY_WORD = new Map();
for (const row of ROWS) for (const word of row.words) BY_WORD.set(word, [...(BY_WORD.get(word) ?? []), row]);
const PREFIXED = ROWS.filter((row) => row.prefix);

/**
 * The row of `word` (lower case, with its "!" or ".") for the first pass
 * (`first`: the structure rows and the bodies) or the second (the data,
 * no-code and refused rows); null when the table has none. A source is read
 * with its own assembler's rows, and the data rows of both.
 */
export function directiveOf(word, acme, first) {
  const dialect = acme ? ACME : TASS;
  const fits = (row) => (first
    ? row.dialect === dialect && (row.phase === STRUCTURE || row.close)
    : !row.close && row.phase !== STRUCTURE && (row.dialect === dialect || row.phase === DATA || row.either));
  const rows = BY_WORD.get(word) ?? PREFIXED.filter((row) => row.words.some((w) => word.startsWith(w)));
  return rows.find(fits) ?? null;
}

/** Whether the first word of `text` closes a body opened by `row`. */
export function closesBody(row, text) {
  const m = /^\.[A-Za-z0-9_]+/.exec(text);
  return Boolean(m) && row.close.includes(m[0].toLowerCase());
}
