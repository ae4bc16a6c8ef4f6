// The song as C64 code and data: the instrument bytes, the raster-interrupt
// player program and the data tables as assembly text, the PAL frequency
// table, and the editor's own song file "sound.bin". No DOM here.
import { sidSong, _SID_ROWS, SID_VOICES, _sidNewInst, _sidNewPattern, emptyCell, sidInstName } from './model.js';

const PAL_CLOCK = 985248;
/** The player's row counter is one byte: 255 / 32 patterns, rounded down. */
export const SID_EXPORT_PATTERNS = Math.floor(255 / _SID_ROWS);
/** The player reaches an instrument as index × 9 in one byte: 0-28 are addressed correctly. */
export const SID_PLAYER_INSTRUMENTS = Math.floor(0xff / 9) + 1;
/** "sound.bin" keeps the counts in one byte each. */
export const SID_FILE_MAX_ITEMS = 255;
const INST_SIZE = 9;
const PATTERN_FILE_SIZE = SID_VOICES * _SID_ROWS * 2;

const hex2 = (n) => `$${(n & 0xff).toString(16).toUpperCase().padStart(2, '0')}`;
const byteLines = (bytes) => {
  const lines = [];
  for (let i = 0; i < bytes.length; i += 16) lines.push(`    .byte ${bytes.slice(i, i + 16).map(hex2).join(', ')}`);
  return lines;
};

/** The SID's 16-bit frequency for note 0 (C-0) to 95 (B-7) at the PAL clock. */
export const SID_FREQ_TABLE = Object.freeze(Array.from({ length: 96 }, (_, n) => Math.min(0xffff,
  Math.round(440 * 2 ** ((n - 57) / 12) * 16777216 / PAL_CLOCK))));

/** Control byte: the waveform bits with the gate on. */
export function _sidWaveByte(inst) {
  return ((inst.tri ? 0x10 : 0) | (inst.saw ? 0x20 : 0) | (inst.pul ? 0x40 : 0) | (inst.noi ? 0x80 : 0) | 0x01) & 0xff;
}

const hasFilter = (inst) => Boolean(inst.lp || inst.bp || inst.hp);

/** The nine instrument bytes as "sound.bin" keeps them (no filter routing bits). */
export function _sidInstBytes(inst) {
  const pw = Number(inst.pw) || 0;
  const cut = Number(inst.cut) || 0;
  return [
    _sidWaveByte(inst),
    (inst.a * 16 + inst.d) & 0xff,
    (inst.s * 16 + inst.r) & 0xff,
    pw & 0xff,
    (pw >> 8) & 0x0f,
    cut & 0x07,
    (cut >> 3) & 0xff,
    (inst.res * 16) & 0xff,
    ((inst.lp ? 0x10 : 0) | (inst.bp ? 0x20 : 0) | (inst.hp ? 0x40 : 0) | inst.vol) & 0xff,
  ];
}

/** The nine bytes as the player gets them: all three voices routed through an active filter. */
function playerInstBytes(inst) {
  const bytes = _sidInstBytes(inst);
  if (hasFilter(inst)) bytes[7] |= 0x07;
  return bytes;
}

const noteByte = (cell) => (cell.note === null || cell.note === undefined ? 0 : (cell.note + 1) & 0xff);

/** The patterns the player holds, and how many the song has. */
function exported(song) {
  const patterns = song._sidPatterns.slice(0, SID_EXPORT_PATTERNS);
  return { patterns, n: patterns.length, rows: patterns.length * _SID_ROWS, present: song._sidPatterns.length };
}

const clampSpeed = (speed) => Math.max(1, Math.min(255, Math.trunc(Number(speed)) || 1));

function instrumentLines(song) {
  // a name is one comment: a line break in it would start an assembly line
  return song._sidInsts.map((inst, i) => `${byteLines(playerInstBytes(inst))[0]}   ; #${i} ${sidInstName(inst).replace(/[\r\n]+/g, ' ')}`);
}

function voiceTables(patterns) {
  const lines = [];
  for (let v = 0; v < SID_VOICES; v++) {
    const cells = patterns.flatMap((p) => p[v]);
    lines.push(`sid_v${v}_notes:`, ...byteLines(cells.map(noteByte)));
    lines.push(`sid_v${v}_insts:`, ...byteLines(cells.map((c) => c.inst & 0xff)));
  }
  return lines;
}

function freqLines() {
  return [
    '; PAL frequency table (note 0 = C-0, note 95 = B-7)',
    'sid_freq_lo:', ...byteLines(SID_FREQ_TABLE.map((f) => f & 0xff)),
    'sid_freq_hi:', ...byteLines(SID_FREQ_TABLE.map((f) => f >> 8)),
  ];
}

/** The instruments, the three voices' tables and the frequency table. */
const tables = (song, patterns) => [
  'sid_instruments:', ...instrumentLines(song), '', ...voiceTables(patterns), '', ...freqLines(),
];

const routine = (name, body) => [`${name}:`, ...body.map((l) => (l.endsWith(':') ? l : `    ${l}`)), ''];

function routines(speed, rows) {
  const voice = (v, reg, last) => [
    `LDA sid_v${v}_notes,Y`, `BEQ sid_skip_v${v}`, `LDX sid_v${v}_insts,Y`, `LDY #${hex2(reg)}`,
    'JSR sid_set_voice', ...(last ? [] : ['LDY $FC']), `sid_skip_v${v}:`,
  ];
  return [
    ...routine('sid_init', [
      'SEI', 'LDA #$00', 'STA $D418', 'LDX #$18', 'sid_clr:', 'STA $D400,X', 'DEX', 'BPL sid_clr',
      `LDA #${speed}`, 'STA $FB', 'LDA #$00', 'STA $FC', 'LDA #<sid_irq', 'STA $0314', 'LDA #>sid_irq', 'STA $0315',
      'LDA #$01', 'STA $D01A', 'LDA #$80', 'STA $D012', 'LDA $D011', 'AND #$7F', 'STA $D011',
      'LDA #$7F', 'STA $DC0D', 'STA $DD0D', 'LDA $DC0D', 'LDA $DD0D', 'CLI', 'RTS',
    ]),
    ...routine('sid_stop', [
      'SEI', 'LDA #$00', 'STA $D01A', 'STA $D404', 'STA $D40B', 'STA $D412', 'STA $D418',
      'LDA #$81', 'STA $DC0D', 'LDA #$31', 'STA $0314', 'LDA #$EA', 'STA $0315', 'CLI', 'RTS',
    ]),
    ...routine('sid_irq', [
      'LDA #$01', 'STA $D019', 'DEC $FB', 'BNE sid_irq_done', `LDA #${speed}`, 'STA $FB', 'JSR sid_play_row',
      'sid_irq_done:', 'JMP $EA31',
    ]),
    ...routine('sid_play_row', [
      'LDY $FC', ...voice(0, 0x00), ...voice(1, 0x07), ...voice(2, 0x0e, true),
      'INC $FC', 'LDA $FC', `CMP #${hex2(rows)}`, 'BCC sid_row_done', 'LDA #$00', 'STA $FC', 'sid_row_done:', 'RTS',
    ]),
    ...routine('sid_set_voice', [
      'PHA', 'TXA', 'PHA', 'LDA $D404,Y', 'AND #$FE', 'STA $D404,Y', 'PLA', 'TAX', 'ASL', 'ASL', 'ASL', 'STA $FD',
      'TXA', 'CLC', 'ADC $FD', 'TAX', 'LDA sid_instruments+3,X', 'STA $D402,Y', 'LDA sid_instruments+4,X', 'STA $D403,Y',
      'LDA sid_instruments+1,X', 'STA $D405,Y', 'LDA sid_instruments+2,X', 'STA $D406,Y', 'LDA sid_instruments,X',
      'STA $FD', 'LDA sid_instruments+5,X', 'STA $D415', 'LDA sid_instruments+6,X', 'STA $D416',
      'LDA sid_instruments+7,X', 'STA $D417', 'LDA sid_instruments+8,X', 'STA $D418', 'PLA', 'SEC', 'SBC #$01', 'TAX',
      'LDA sid_freq_lo,X', 'STA $D400,Y', 'LDA sid_freq_hi,X', 'STA $D401,Y', 'LDA $FD', 'STA $D404,Y', 'RTS',
    ]),
  ];
}

const RULE = `; ${'='.repeat(57)}`;
const INST_COMMENT = 'ctrl, AD, SR, PWlo, PWhi, cut_lo, cut_hi, res/filt, mode/vol';

/** The complete player program: a start-up stub at $080D and the player with its tables at $C000. */
export function _sidExportAsmPlayable(song = sidSong) {
  const { patterns, n, rows, present } = exported(song);
  const speedValue = clampSpeed(song._sidSpeed);
  const speed = hex2(speedValue);
  return [
    RULE,
    '; SID player + tune (generated by Quorvel SID editor)',
    `; PAL 50 Hz IRQ-driven, 3 voices, ${_SID_ROWS}-row patterns`,
    '; Call JSR sid_init once to start playback; JSR sid_stop to silence.',
    `; Speed: ${speedValue} frames/row, ${n} pattern(s) = ${rows} rows.`,
    ...(present > n ? [`; NOTE: only the first ${n} patterns are exported (${present} present); player uses an 8-bit row counter.`] : []),
    RULE,
    '',
    '* = $080D',
    '',
    'sid_main:', '    JSR sid_init', 'sid_main_loop:', '    JMP sid_main_loop',
    '',
    '* = $C000',
    '',
    ...routines(speed, rows),
    `; Instruments: ${INST_COMMENT}`,
    ...tables(song, patterns),
  ].join('\n');
}

/** The tables alone, without an origin or code. */
export function _sidExportDataOnly(song = sidSong) {
  const { patterns, n } = exported(song);
  return [
    '; SID music data (generated by Quorvel SID editor)',
    `; ${n} pattern(s), ${_SID_ROWS} rows, 3 voices`,
    `; ${INST_COMMENT}`,
    '',
    ...tables(song, patterns),
  ].join('\n');
}

/**
 * Cells of the exported patterns the player cannot play as written: an
 * instrument above 28 (its table offset wraps) or one the song does not have.
 * The distinct instrument numbers, ascending.
 */
export function sidUnplayableInstruments(song = sidSong) {
  const bad = new Set();
  for (const pattern of exported(song).patterns) {
    for (const column of pattern) {
      for (const cell of column) {
        if (cell.note === null || cell.note === undefined) continue;
        const inst = cell.inst & 0xff;
        if (inst >= SID_PLAYER_INSTRUMENTS || inst >= song._sidInsts.length) bad.add(inst);
      }
    }
  }
  return [...bad].sort((a, b) => a - b);
}

/** "sound.bin": the two counts, nine bytes per instrument, 192 per pattern. */
export function _sidSerialize(song = sidSong) {
  const out = [song._sidInsts.length & 0xff, song._sidPatterns.length & 0xff];
  for (const inst of song._sidInsts) out.push(..._sidInstBytes(inst));
  for (const pattern of song._sidPatterns) {
    for (let v = 0; v < SID_VOICES; v++) {
      for (let r = 0; r < _SID_ROWS; r++) {
        const cell = pattern[v][r];
        out.push(noteByte(cell), cell.inst & 0xff);
      }
    }
  }
  return new Uint8Array(out);
}

function instFromBytes(b, index) {
  return {
    name: `Sound ${index}`,
    tri: Boolean(b[0] & 0x10), saw: Boolean(b[0] & 0x20), pul: Boolean(b[0] & 0x40), noi: Boolean(b[0] & 0x80),
    pw: b[3] + (b[4] & 0x0f) * 256,
    a: b[1] >> 4, d: b[1] & 0x0f, s: b[2] >> 4, r: b[2] & 0x0f,
    lp: Boolean(b[8] & 0x10), bp: Boolean(b[8] & 0x20), hp: Boolean(b[8] & 0x40),
    cut: (b[5] & 0x07) + b[6] * 8, res: b[7] >> 4, vol: b[8] & 0x0f,
  };
}

/** Reads "sound.bin" into a song record; a byte past the end of the file reads as 0. */
export function sidSongFromBytes(bytes) {
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes ?? []);
  const at = (i) => (i < data.length ? data[i] : 0);
  const instCount = at(0);
  const patCount = at(1);
  const insts = [];
  let pos = 2;
  for (let i = 0; i < instCount; i++, pos += INST_SIZE) {
    insts.push(instFromBytes(Array.from({ length: INST_SIZE }, (_, k) => at(pos + k)), i));
  }
  const patterns = [];
  for (let p = 0; p < patCount; p++, pos += PATTERN_FILE_SIZE) {
    const pattern = _sidNewPattern();
    for (let v = 0; v < SID_VOICES; v++) {
      for (let r = 0; r < _SID_ROWS; r++) {
        const k = pos + (v * _SID_ROWS + r) * 2;
        const note = at(k);
        pattern[v][r] = { ...emptyCell(), note: note === 0 ? null : note - 1, inst: at(k + 1) };
      }
    }
    patterns.push(pattern);
  }
  return {
    insts: insts.length ? insts : [_sidNewInst()],
    patterns: patterns.length ? patterns : [_sidNewPattern()],
  };
}
