// The memory map, its overlap check and the listing name the addresses of
// the program file Save PRG writes, with the BASIC start line on and off:
// for every sample program, the file's own layout (what each line, each
// placed chunk and the start line write, checked against the file's bytes)
// gives the used ranges and the overlaps the views report, and every
// instruction the listing places at a label or an origin is the one the file
// holds there.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { useLanguage, setProgram } from './views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { opcodeMap } from '../../../page/js/model/catalogue.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { buildAutostartPrgForEmulator, placedDataChunks, isEncodedLine, generatedStartLineSpan } from '../../../page/js/asm/prg.js';
import { activeAssemblyInputs } from '../../../page/js/views/assembly-inputs.js';
import { builtAssembly } from '../../../page/js/views/built-memory.js';
import { placedSections } from '../../../page/js/views/placed-sections.js';
import { renderAsmOutput, getAsmPlainText, drawnMemoryUsage } from '../../../page/js/views/listing.js';
import { SAMPLES_DIR, sampleProgram } from '../support/sample-machine.js';
import * as B from '../support/blocks.js';

const was = pageState.basicSys;
after(() => {
  pageState.basicSys = was;
  doc.program = [];
});

// data the program's code writes when it runs, not the file: the views count it, the file does not hold it
const RUN_TIME = new Set(['text', 'string', 'data']);

/** What the file writes, each {address, bytes}, in the order the build copies them: code lines, placed chunks. */
function fileWrites(assembly) {
  const { layout, labels } = assembly;
  const writes = [];
  layout.lines.forEach((line, i) => {
    if (line.conditionallySkipped || line.size <= 0 || !isEncodedLine(line)) return;
    const r = assembly.compiled(i);
    assert.ok(r.ok, r.error);
    writes.push({ address: line.address, bytes: [...r.bytes] });
  });
  for (const c of placedDataChunks(layout, labels)) writes.push({ address: c.address, bytes: [...c.bytes] });
  return writes;
}

/** Ascending disjoint [start, end] ranges of a set of addresses. */
function rangesOf(addresses) {
  const out = [];
  for (const a of [...addresses].sort((x, y) => x - y)) {
    const last = out[out.length - 1];
    if (last && a === last[1] + 1) last[1] = a;
    else out.push([a, a]);
  }
  return out;
}

const hex4 = (n) => `$${n.toString(16).toUpperCase().padStart(4, '0')}`;
const OPCODES = Object.fromEntries(Object.entries(opcodeMap).map(([m, modes]) => [m, new Set(Object.values(modes))]));

/** Checks the views of the document (start line `basicSys`) against the file Save PRG writes; returns the file's load address. */
function checkAgainstFile(name, basicSys) {
  pageState.basicSys = basicSys;
  const r = buildAutostartPrgForEmulator(activeAssemblyInputs());
  assert.ok(r.ok, `${name}: ${r.error}`);
  const file = [...r.bytes];
  const load = file[0] | (file[1] << 8);
  const at = (a) => file[2 + a - load];
  renderAsmOutput();
  const assembly = builtAssembly();
  // what the memory map was drawn from
  const usage = drawnMemoryUsage();
  // the file's layout: the generated start line, the code lines and the chunks
  const writes = fileWrites(assembly);
  const line = generatedStartLineSpan(doc.program, basicSys);
  if (line) writes.unshift({ address: line.address, bytes: file.slice(2, 2 + line.end - line.address + 1) });
  const painted = new Map();
  for (const w of writes) w.bytes.forEach((v, k) => painted.set(w.address + k, v));
  for (let a = load; a < load + file.length - 2; a++) {
    assert.equal(at(a), painted.get(a) ?? 0, `${name}, start line ${basicSys ? 'on' : 'off'}: the file's byte at ${hex4(a)}`);
  }
  const written = [...painted.keys()];
  assert.equal(Math.min(...written), load, `${name}: the file loads at its first byte written`);
  // what the views count: the file's writes and the data the code writes when it runs
  const regions = writes.map((w) => [w.address, w.address + w.bytes.length - 1]);
  for (const s of placedSections(assembly)) if (RUN_TIME.has(s.type) && s.bytes.length) regions.push([s.address, s.end]);
  const times = new Map();
  for (const [from, to] of regions) for (let a = from; a <= to; a++) times.set(a, (times.get(a) ?? 0) + 1);
  const where = `${name}, start line ${basicSys ? 'on' : 'off'}`;
  assert.deepEqual(usage.mergedOccupied.map((u) => [u.start, u.end]), rangesOf(times.keys()), `${where}: used ranges`);
  const shared = new Set();
  for (const o of usage.overlaps) for (let a = o.overlapStart; a <= o.overlapEnd; a++) shared.add(a);
  assert.deepEqual(rangesOf(shared), rangesOf([...times].filter(([, n]) => n > 1).map(([a]) => a)), `${where}: overlaps`);
  // the listing: the instruction after a label or an origin is the one the file holds at its address
  let place = null;
  for (const text of getAsmPlainText().split('\n')) {
    const m = /^(?:[A-Za-z_]\w*: {2}; |\* = )\$([0-9A-F]{4})$/.exec(text);
    if (m) {
      place = parseInt(m[1], 16);
      continue;
    }
    const ins = /^ {4}([A-Z]{3})(?: |$)/.exec(text);
    if (ins && OPCODES[ins[1]] && place !== null && (times.get(place) ?? 0) === 1) {
      assert.ok(OPCODES[ins[1]].has(at(place)), `${where}: the listing's ${ins[1]} at ${hex4(place)}, the file holds $${at(place)?.toString(16)}`);
    }
    // a comment or a blank line puts nothing there; a macro's line ("; .") does
    if (!/^\s*;(?! \.)|^$/.test(text)) place = null;
  }
  return load;
}

const SAMPLES = readdirSync(SAMPLES_DIR).filter((f) => f.endsWith('.json')).map((f) => f.replace(/\.json$/, ''));

test('every sample: the memory map, its overlaps and the listing match the program file, start line on and off', () => {
  assert.equal(SAMPLES.length, 36);
  for (const name of SAMPLES) {
    const blocks = sampleProgram(name);
    useLanguage('en');
    for (const basicSys of [true, false]) {
      setProgram(blocks);
      checkAgainstFile(name, basicSys);
    }
  }
});

test('placed data inside the built program is an overlap; the start line is used memory; the listing names the built origin', () => {
  useLanguage('en');
  const message = [B.org('0801'), B.ins('LDA', 'immediate', '00'), B.label('msg'), B.bytes('48,45,4C,4C,4F'), B.rawBytes('3F', '0811')];
  const cases = [
    // the text stands at $080F behind the start line: the byte at $0811 lands in it
    [true, message, 'Used range: $0801 - $0813', ['$0811-$0811 Code $080D–$0813 ↔ RAWBYTES 3F -> $0811'], '* = $080D'],
    [false, message, 'Used range: $0811 - $0811', [], '* = $C000'],
    [true, [B.org('1000'), B.ins('RTS')], 'Used range: $0801 - $080C', [], '* = $1000'],
    [true, [B.org('0801'), B.ins('RTS'), B.rawBytes('1', '0805')], 'Used range: $0801 - $080D', ['$0805-$0805 BASIC start line $0801–$080C ↔ RAWBYTES 1 -> $0805'], '* = $080D'],
  ];
  for (const [basicSys, blocks, used, overlaps, org] of cases) {
    pageState.basicSys = basicSys;
    setProgram(blocks);
    renderAsmOutput();
    const usage = drawnMemoryUsage();
    const where = `${blocks[0].orgAddress}, start line ${basicSys ? 'on' : 'off'}`;
    assert.equal(`Used range: ${hex4(usage.mergedOccupied[0].start)} - ${hex4(usage.mergedOccupied[0].end)}`, used, where);
    assert.deepEqual(usage.overlaps.map((o) => `${hex4(o.overlapStart)}-${hex4(o.overlapEnd)} ${o.regionA.label} ↔ ${o.regionB.label}`), overlaps, where);
    assert.equal(getAsmPlainText().split('\n')[0], org, where);
  }
});
