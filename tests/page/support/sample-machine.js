// The sample programs of resources/samples as a user gets them: the program
// file read the way the sample loader reads it, its include files and its data
// file filled in, built by the product's own assembler to the PRG the Run button
// makes, and run on the test machine.
//
//   import { runSample } from '../support/sample-machine.js';
//   const r = runSample('if-else', { maxCycles: 200000, dumps: [[0xC000, 0xC00F]] });
//   r.screen[0]; r.colors[0]; r.vic[0x20]; r.memory(0xC000); r.sidLog;
//
// The page's modules keep one live document; every function here replaces it.
import { readFileSync } from 'node:fs';
import { join, dirname, isAbsolute } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeDefaultOrgBlock } from '../../../page/js/model/blocks.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { collapseLoadedProgram } from '../../../page/js/asm/block-factory.js';
import { validateIncBinMacro } from '../../../page/js/asm/operands.js';
import { _buildAutostartPrgCore } from '../../../page/js/asm/prg.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { includedContent } from '../../../page/js/editors/file-cards.js';
import { installEnglish, inputs, resetDocument } from './asm-env.js';
import { runSim } from './c64sim.js';
import { readPsidHeader } from '../../../tools/samples/make-samples.mjs';

export { hasSim, MISSING_SIM } from './c64sim.js';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
/** The folder the samples and their data files lie in. */
export const SAMPLES_DIR = join(repo, 'resources', 'samples');

/** The data file the sample loader reads into a sample's first INCBIN or SID block. */
export const SAMPLE_DATA_FILES = {
  'incbin-demo': { file: 'demo-colors.bin', kind: 'incbin' },
  'map-copy-demo': { file: 'map-color.bin', kind: 'incbin' },
  'exo-multicolor-demo': { file: 'exo-decrunch.bin', kind: 'incbin' },
  'sid-demo': { file: 'Velmo_Intro_music.bin', kind: 'incbin' },
  'sid-direct-demo': { file: 'Velmo_Intro.sid', kind: 'sid' },
};

/** The parsed sample file `name` (its JSON, unchanged). */
export function readSampleFile(name, dir = SAMPLES_DIR) {
  return JSON.parse(readFileSync(join(dir, `${name}.json`), 'utf8'));
}

/** The bytes of a file beside the samples (a data file, an extra, an include). */
export function readSampleData(file, dir = SAMPLES_DIR) {
  return [...readFileSync(isAbsolute(file) ? file : join(dir, file))];
}

/** The header values and data of a PSID/RSID file as the host's SID reader answers them (addresses as numbers). */
export function readPsid(bytes) {
  const h = readPsidHeader(bytes);
  return { ...h, loadAddress: h.load, initAddress: h.init, playAddress: h.play };
}

/** Fills `blocks`' first INCBIN or SID block with the sample's data file, as the sample select's load does. */
function fillDataFile(name, blocks, dir) {
  const data = SAMPLE_DATA_FILES[name];
  if (!data) return;
  const bytes = readSampleData(data.file, dir);
  if (data.kind === 'incbin') {
    const b = blocks.find((x) => x?.isIncBinMacro);
    if (!b) return;
    Object.assign(b, {
      incBinFileName: data.file, incBinFile: join(dir, data.file), incBinBytes: bytes,
      validationError: name === 'sid-demo' ? '' : validateIncBinMacro(bytes, b.incBinAddress),
    });
    return;
  }
  const b = blocks.find((x) => x?.isSidMacro);
  if (!b) return;
  const sid = readPsid(bytes);
  Object.assign(b, {
    sidFile: join(dir, data.file), sidFileName: data.file, sidTitle: sid.title, sidAuthor: sid.author,
    sidLoadAddress: sid.loadAddress, sidInitAddress: sid.initAddress, sidPlayAddress: sid.playAddress,
    sidBytes: sid.bytes, validationError: '',
  });
}

/** Reads the INCLUDE blocks' files relative to the samples folder (program files give blocks, sources text). */
function fillIncludes(blocks, dir) {
  for (const b of blocks) {
    if (!b?.isIncludeMacro) continue;
    const file = String(b.includeFile || b.includeFileName || '').trim();
    if (!file) continue;
    const text = readFileSync(isAbsolute(file) ? file : join(dir, file), 'utf8');
    const reply = /\.json$/i.test(file) ? { blocks: JSON.parse(text).program } : { text };
    b.includedBlocks = includedContent(reply);
    b.includeFileName = file.split('/').pop();
    b.validationError = '';
  }
}

/**
 * The program the sample loader makes of sample `name`: from its text when
 * it says so, collapsed, a default ORG from `origin` when it has none, its
 * include files read and (unless `dataFile` is false) its data file filled in.
 * `text: true` builds it from `expertText` whatever the sample says (the text
 * editor's view of it).
 */
export function sampleProgram(name, { dir = SAMPLES_DIR, dataFile = true, text = false } = {}) {
  installEnglish();
  const sample = readSampleFile(name, dir);
  const fromText = typeof sample.expertText === 'string' && (text || sample.useExpertTextProgram === true);
  const source = fromText ? parseExpertText(sample.expertText) : Array.isArray(sample.program) ? sample.program : [];
  const blocks = collapseLoadedProgram(source);
  if (!blocks.some((b) => b?.isOrgMacro)) {
    const org = makeDefaultOrgBlock();
    org.orgAddress = String(sample.origin ?? '0801').replace(/^\$/, '').toUpperCase().padStart(4, '0');
    blocks.unshift(org);
  }
  fillIncludes(blocks, dir);
  if (dataFile) fillDataFile(name, blocks, dir);
  return blocks;
}

/**
 * Builds `blocks` as the Run button does (a BASIC start line in front of a
 * program at $0801). Returns {ok, bytes, sysAddress} or {ok: false, errors}
 * with the build's messages as text.
 */
export function buildBlocks(blocks) {
  installEnglish();
  resetDocument(blocks);
  parseUserMacros();
  const r = _buildAutostartPrgCore(inputs());
  if (!r.ok) return { ok: false, errors: r.errors.map((e) => e.text) };
  return { ok: true, bytes: [...r.bytes], sysAddress: r.sysAddress };
}

/** The PRG of sample `name` (options as sampleProgram); throws with the build's errors. */
export function samplePrg(name, options = {}) {
  const r = buildBlocks(sampleProgram(name, options));
  if (!r.ok) throw new Error(`${name} does not build:\n${r.errors.join('\n')}`);
  return r.bytes;
}

/**
 * Runs sample `name` on the test machine. `options` are the test machine's
 * (runSim: maxCycles, dumps, keys, script, disk, reu) plus sampleProgram's
 * (dataFile, text); the screen is always read. The result is the machine's
 * JSON: exit, a/x/y/pc, vic/sid/cia registers, sidLog, screen, screenCodes,
 * colors, and memory(address) for the dumped ranges.
 */
export function runSample(name, options = {}) {
  const { dir, dataFile, text, ...sim } = options;
  const prg = samplePrg(name, { dir, dataFile, text });
  const r = runSim(prg, { screen: true, ...sim });
  r.prg = prg;
  return r;
}

