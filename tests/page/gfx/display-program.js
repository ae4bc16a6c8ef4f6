// A display program for a saved character canvas: it INCBINs "charset-canvas.bin"
// at $3000 (the set, then its colours at $3800), puts the 256 codes on the screen
// as a 16 x 16 block with their colours and sets $D016, $D018 and $D021-$D023 from
// the file's settings. Written once as text for the block reader and for 64tass;
// a VIC-II text renderer then draws the machine's memory.
import { before, after } from 'node:test';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { _zkReadBinWithMeta } from '../../../page/js/gfx/bin-meta.js';
import {
  createCanvasState, ccSetMulticolor, ccPickColor, ccSetShared, ccCommitShape, ccFill, ccStroke,
} from '../../../page/js/gfx/canvas-model.js';
import { createMapState, meSetCell } from '../../../page/js/gfx/map-model.js';
import { resetDocument, inputs, assemble64tass, installEnglish, has64tass, MISSING_64TASS } from '../support/asm-env.js';
import { runSim, hasSim, MISSING_SIM } from '../support/c64sim.js';
import { vicScreen } from './vic-text.js';

/** Why the display tests cannot run here (no test machine or no 64tass), or false. */
export const displaySkip = () => (!hasSim() && MISSING_SIM) || (!has64tass() && MISSING_64TASS);

/**
 * Set-up of a display test file: English texts, and a folder for the files the
 * programs include (removed afterwards). Returns the writer the builders take.
 */
export function displayTestFiles(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  before(installEnglish);
  after(() => rmSync(dir, { recursive: true, force: true }));
  return (name, bytes) => {
    const path = join(dir, name);
    writeFileSync(path, Buffer.from(bytes));
    return path;
  };
}

/** A canvas picture with shapes in several colours, the same drawn in either mode. */
export function samplePicture(multicolor) {
  const s = createCanvasState();
  ccSetMulticolor(s, multicolor);
  const w = multicolor ? 64 : 128;
  ccSetShared(s, 'bg', 0);
  ccSetShared(s, 'mc1', 11);
  ccSetShared(s, 'mc2', 12);
  for (const [c, tool, a, b] of [[1, 'rect', [0, 0], [w - 1, 127]], [7, 'oval', [4, 10], [w - 5, 100]], [2, 'line', [0, 127], [w - 1, 20]], [11, 'rect', [8, 8], [20, 40]]]) {
    ccPickColor(s, c);
    ccCommitShape(s, tool, a, b);
  }
  ccPickColor(s, 5);
  ccFill(s, w >> 1, 60);
  ccPickColor(s, 12);
  ccStroke(s, [2, 120], [w - 3, 110]);
  return s;
}

/** A screen map in one layer with every colour, over a custom set of varied glyphs. */
export function sampleMap(multicolor) {
  const s = createMapState();
  Object.assign(s, { multicolor, bg: 6, mc1: 2, mc2: 7, charSource: 'custom' });
  s.customData = Uint8Array.from({ length: 2048 }, (_, i) => (i * 37 + (i >> 3)) & 255);
  // $20 is the blank tile, as in the built-in set
  s.customData.fill(0, 0x20 * 8, 0x21 * 8);
  s.customColors = Uint8Array.from({ length: 256 }, (_, i) => i & 15);
  for (let i = 0; i < 1000; i++) meSetCell(s, i % 40, Math.floor(i / 40), (i * 11) & 255, (i * 7) & 15);
  for (let i = 0; i < 40; i++) meSetCell(s, i, 12, 0x20, 3);
  return s;
}

/** The first pixels ([x, y]) where two pictures of colour numbers differ, and how many differ. */
export function pixelDiffs(got, want) {
  const diffs = [];
  want.forEach((row, y) => row.forEach((c, x) => {
    if (got[y]?.[x] !== c) diffs.push([x, y]);
  }));
  return { first: diffs.slice(0, 5), count: diffs.length };
}

const hex = (n, w = 2) => `$${n.toString(16).toUpperCase().padStart(w, '0')}`;

function programLines(settings, incbin) {
  const lines = ['* = $2C00'];
  for (let r = 0; r < 16; r++) {
    lines.push(
      '        LDX #$00', `row${r}:`, '        TXA', '        CLC', `        ADC #${hex(r * 16)}`,
      `        STA ${hex(0x0400 + r * 40, 4)},X`, '        TAY', '        LDA $3800,Y',
      `        STA ${hex(0xd800 + r * 40, 4)},X`, '        INX', '        CPX #$10', `        BNE row${r}`);
  }
  lines.push(...registerLines(settings), '        RTS', ...incbin);
  return lines.join('\n') + '\n';
}

/**
 * Builds the program around `file` with the block assembler and with 64tass.
 * @returns {{blocksPrg: number[], tassPrg: number[]}}
 */
export function buildDisplayProgram(file, writeFile) {
  const { manifest } = _zkReadBinWithMeta(file);
  const settings = manifest.settings;
  const blocks = parseExpertText(programLines(settings, ['.incbin "charset-canvas.bin", $3000']));
  const incbin = blocks.find((b) => b.isIncBinMacro);
  incbin.incBinBytes = [...file];
  resetDocument(blocks);
  const built = assembleProgramToPrg(inputs());
  if (!built.ok) throw new Error(JSON.stringify(built.errors));
  const path = writeFile('charset-canvas.bin', file);
  const tassPrg = assemble64tass(programLines(settings, ['* = $3000', `.binary "${path}"`]));
  return { blocksPrg: [...built.bytes], tassPrg };
}

function registerLines(settings) {
  return [
    '        LDA #$1C', '        STA $D018',
    `        LDA #${settings.multicolor ? '$D8' : '$C8'}`, '        STA $D016',
    `        LDA #${hex(settings.bg)}`, '        STA $D021',
    `        LDA #${hex(settings.mc1)}`, '        STA $D022',
    `        LDA #${hex(settings.mc2)}`, '        STA $D023',
  ];
}

// A saved "map-color.bin" at $4000: its codes go to $0400, its colours to $D800 and
// its custom set (the first extra, right after the 2000-byte payload) to $3000.
function mapProgramLines(settings, incbin) {
  const copies = [];
  for (const [from, to] of [[0x4000, 0x0400], [0x4100, 0x0500], [0x4200, 0x0600], [0x42e8, 0x06e8],
    [0x43e8, 0xd800], [0x44e8, 0xd900], [0x45e8, 0xda00], [0x46d0, 0xdae8]]) {
    copies.push(`        LDA ${hex(from, 4)},X`, `        STA ${hex(to, 4)},X`);
  }
  for (let k = 0; k < 8; k++) copies.push(`        LDA ${hex(0x47d0 + k * 0x100, 4)},X`, `        STA ${hex(0x3000 + k * 0x100, 4)},X`);
  return ['* = $2C00', '        LDX #$00', 'copy:', ...copies, '        INX', '        BNE copy',
    ...registerLines(settings), '        RTS', ...incbin].join('\n') + '\n';
}

/** The same for a saved screen map: built as blocks and with 64tass. */
export function buildMapDisplayProgram(file, writeFile) {
  const s = _zkReadBinWithMeta(file).manifest.settings;
  const settings = { multicolor: s.multicolor, bg: s.bgColor, mc1: s.mc1Color, mc2: s.mc2Color };
  const blocks = parseExpertText(mapProgramLines(settings, ['.incbin "map-color.bin", $4000']));
  blocks.find((b) => b.isIncBinMacro).incBinBytes = [...file];
  resetDocument(blocks);
  const built = assembleProgramToPrg(inputs());
  if (!built.ok) throw new Error(JSON.stringify(built.errors));
  const path = writeFile('map-color.bin', file);
  return { blocksPrg: [...built.bytes], tassPrg: assemble64tass(mapProgramLines(settings, ['* = $4000', `.binary "${path}"`])) };
}

/** Runs the PRG on the test machine and renders `cols` x `rows` cells of its screen as the VIC-II shows them. */
export function runAndRender(prg, cols = 16, rows = 16) {
  const r = runSim(prg, { start: 0x2c00, screen: true, dumps: [[0x0400, 0x07ff], [0x3000, 0x37ff]] });
  if (r.exit !== 'returned') throw new Error(`the display program ended with ${r.exit}: ${r.message}`);
  const d018 = r.vic[0x18];
  const screen = (d018 >> 4) * 0x400;
  const chars = ((d018 >> 1) & 7) * 0x800;
  const charset = Array.from({ length: 2048 }, (_, i) => r.memory(chars + i));
  const codes = Array.from({ length: 1000 }, (_, i) => r.memory(screen + i));
  return vicScreen({
    charset, codes, colours: r.colors, cols, rows, stride: 40,
    multicolor: (r.vic[0x16] & 0x10) !== 0, bg: r.vic[0x21] & 15, mc1: r.vic[0x22] & 15, mc2: r.vic[0x23] & 15,
  });
}
