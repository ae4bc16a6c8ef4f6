// Turns the sample sources (resources/samples-src/<name>.asm, with an optional
// <name>.json beside it holding the sample's `ui`, `d64` and `origin`) into the
// program files of resources/samples, read by the page's own text reader.
// INCBIN and SID blocks take the bytes of their file in resources/samples, so
// a sample builds without reading files again.
//
//   node tools/samples/make-samples.mjs [names...]          writes the files
//   node tools/samples/make-samples.mjs --check [names...]  fails when a file differs
//
// Block ids are made from the sample's name and the block's place, so the
// same source always gives the same file.
import { readFileSync, existsSync, readdirSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { assemblerMessagesEn } from '../../page/js/model/assembler-messages.js';
import { parseExpertText } from '../../page/js/text/reader.js';
import { normalizeProgramOperands } from '../../page/js/asm/block-factory.js';
import { APP_TAG } from '../../page/js/docs/program-file.js';
import { writeOrCheck, runAsTool } from './tool-files.mjs';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const SOURCE_DIR = join(repo, 'resources', 'samples-src');
export const SAMPLES_DIR = join(repo, 'resources', 'samples');

/** A version-4 shaped UUID made from `seed`. */
function stableId(seed) {
  const h = createHash('sha256').update(seed).digest('hex');
  const v = ((parseInt(h[16], 16) & 3) | 8).toString(16);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-${v}${h.slice(17, 20)}-${h.slice(20, 32)}`;
}

/** The header values and data of a PSID or RSID file (the data without its in-file load address). */
export function readPsidHeader(bytes) {
  const word = (at) => (bytes[at] << 8) | bytes[at + 1];
  const text = (at) => String.fromCharCode(...bytes.slice(at, at + 32)).replace(/\0[\s\S]*$/, '');
  if (!['PSID', 'RSID'].includes(String.fromCharCode(...bytes.slice(0, 4)))) throw new Error('not a PSID file');
  let data = bytes.slice(word(6));
  let load = word(8);
  if (load === 0) {
    load = data[0] | (data[1] << 8);
    data = data.slice(2);
  }
  return {
    version: word(4), load, init: word(10), play: word(12), numSongs: word(14), startSong: word(16),
    title: text(0x16), author: text(0x36), copyright: text(0x56), bytes: data,
  };
}

function fillFileBytes(b) {
  if (b.isIncBinMacro && b.incBinFile) {
    const path = join(SAMPLES_DIR, b.incBinFile);
    if (existsSync(path)) {
      b.incBinBytes = [...readFileSync(path)];
      b.validationError = '';
    }
  } else if (b.isSidMacro && b.sidFile) {
    const path = join(SAMPLES_DIR, b.sidFile);
    if (existsSync(path)) {
      const sid = readPsidHeader([...readFileSync(path)]);
      Object.assign(b, {
        sidTitle: sid.title, sidAuthor: sid.author, sidLoadAddress: sid.load, sidInitAddress: sid.init,
        sidPlayAddress: sid.play, sidBytes: sid.bytes, validationError: '',
      });
    }
  }
}

// The reader names the labels of run-time IF, WHILE and REPEAT with a random
// suffix; the file gets one made from the sample's name and their order.
function stableSuffixes(name, text) {
  const seen = new Map();
  return text.replace(/"_(if_else|if_end|while_start|while_end|repeat_start)_([0-9A-Za-z]+)"/g, (all, kind, suffix) => {
    if (!seen.has(suffix)) seen.set(suffix, createHash('sha256').update(`${name}#${seen.size}`).digest('hex').slice(0, 8));
    return `"_${kind}_${seen.get(suffix)}"`;
  });
}

function sortedKeys(value) {
  if (Array.isArray(value)) return value.map(sortedKeys);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.keys(value).sort().map((k) => [k, sortedKeys(value[k])]));
}

/** The program file text of sample `name`. */
export function sampleFileText(name) {
  globalThis.translations = { en: { ...assemblerMessagesEn } };
  globalThis.currentLanguage = 'en';
  const text = readFileSync(join(SOURCE_DIR, `${name}.asm`), 'utf8');
  const metaPath = join(SOURCE_DIR, `${name}.json`);
  const meta = existsSync(metaPath) ? JSON.parse(readFileSync(metaPath, 'utf8')) : {};
  const program = normalizeProgramOperands(parseExpertText(text)).map((block, i) => {
    const b = { ...block, id: stableId(`${name}/${i}`), collapsed: true };
    delete b.includedBlocks;
    fillFileBytes(b);
    return b;
  });
  const payload = {
    version: 1, app: APP_TAG, expertText: text, program,
    ui: { sample: name, ...(meta.ui || {}) },
    d64: { diskName: name.toUpperCase().slice(0, 16), progName: name.toUpperCase().slice(0, 16), extras: [], ...(meta.d64 || {}) },
  };
  if (meta.origin !== undefined) payload.origin = meta.origin;
  return `${stableSuffixes(name, JSON.stringify(sortedKeys(payload), null, 2))}\n`;
}

/** The names that have a source. */
export const sourceNames = () => readdirSync(SOURCE_DIR).filter((f) => f.endsWith('.asm')).map((f) => f.slice(0, -4)).sort();

function* sampleFiles(names) {
  for (const name of names) {
    yield {
      path: join(SAMPLES_DIR, `${name}.json`),
      data: sampleFileText(name),
      stale: `${name}.json differs from its source (run node tools/samples/make-samples.mjs ${name})`,
    };
  }
}

runAsTool(import.meta.url, (args) => {
  const names = args.filter((a) => a !== '--check');
  writeOrCheck(sampleFiles(names.length ? names : sourceNames()), args.includes('--check'));
});
