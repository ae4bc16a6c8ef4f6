// Makes the data files of the samples in resources/samples: the colour row of
// incbin-demo, the screen and colour map of map-copy-demo, the message file
// of loadfile-demo, the tune (as a binary and as a PSID file), the decruncher
// and the packed multicolour picture. The tune and the decruncher are built
// from their sources in resources/samples-src/data by the product's assembler.
//
//   node tools/samples/make-data.mjs           writes the files
//   node tools/samples/make-data.mjs --check   fails when a file differs
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { assemblerMessagesEn } from '../../page/js/model/assembler-messages.js';
import { doc } from '../../page/js/model/state.js';
import { parseUserMacros } from '../../page/js/model/user-macros.js';
import { parseExpertText } from '../../page/js/text/reader.js';
import { collapseLoadedProgram } from '../../page/js/asm/block-factory.js';
import { assembleProgramToPrg } from '../../page/js/asm/prg.js';
import { packPrg } from '../../tests/page/support/exo-pack.js';
import { writeOrCheck, runAsTool } from './tool-files.mjs';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const DATA_SOURCES = join(repo, 'resources', 'samples-src', 'data');
const SAMPLES_DIR = join(repo, 'resources', 'samples');

/** Where the tune lives and how it is called. */
export const TUNE = { load: 0x1000, init: 0x1000, play: 0x1003, title: 'Velmo Intro', author: 'Quorvel developers', released: '2026 Quorvel' };
/** Where exo-multicolor-demo unpacks its picture, and where its packed file loads. */
export const PICTURE = { start: 0x6000, packedLoad: 0x8800 };

/** The bytes `source` (a file of resources/samples-src/data) assembles to, without a load address. */
function assembled(source) {
  globalThis.translations = { en: { ...assemblerMessagesEn } };
  globalThis.currentLanguage = 'en';
  doc.program = collapseLoadedProgram(parseExpertText(readFileSync(join(DATA_SOURCES, source), 'utf8')));
  doc.userMacros = new Map();
  parseUserMacros();
  const r = assembleProgramToPrg({ program: doc.program, userMacros: doc.userMacros, options: {} });
  if (!r.ok) throw new Error(`${source}: ${r.errors.map((e) => e.text).join('\n')}`);
  return [...r.bytes.subarray(2)];
}

// ---------------------------------------------------------------- screens

const screenCode = (ch) => {
  const c = ch.charCodeAt(0);
  if (c >= 65 && c <= 90) return c - 64;
  return c; // digits, space and punctuation keep their codes
};
const codes = (text) => [...text].map(screenCode);
const centred = (text) => {
  const pad = Math.floor((40 - text.length) / 2);
  return `${' '.repeat(pad)}${text}`.padEnd(40, ' ');
};

/** Forty colours: warm and cool ramps, light in the middle. */
export function demoColors() {
  const warm = [2, 8, 10, 7, 1, 7, 10, 8];
  const cool = [6, 4, 14, 3, 1, 3, 14, 4];
  return [...warm, ...cool, ...warm, ...cool, ...warm];
}

/** A night scene: 1,000 screen codes, then 1,000 colours. */
export function mapColor() {
  const screen = new Array(1000).fill(32);
  const colour = new Array(1000).fill(0);
  let seed = 0x5A;
  for (let i = 0; i < 17 * 40; i++) {
    seed = (seed * 37 + 11) & 0xFF;
    if (seed < 14) {
      screen[i] = seed & 1 ? 42 : 46; // a star: * or .
      colour[i] = seed & 2 ? 1 : 15;
    }
  }
  const put = (row, text, c) => codes(centred(text)).forEach((v, k) => {
    screen[row * 40 + k] = v;
    colour[row * 40 + k] = c;
  });
  put(2, 'MAP COPY DEMO', 1);
  put(4, 'ONE MACRO, TWO THOUSAND BYTES', 3);
  for (let row = 17; row < 25; row++) {
    for (let col = 0; col < 40; col++) {
      const i = row * 40 + col;
      const hill = 17 + Math.round(2 + 2 * Math.sin(col / 4));
      if (row < hill) continue;
      screen[i] = row === hill ? 0x66 : 0xA0; // grass edge, then solid ground
      colour[i] = row === hill ? 5 : (row + col) % 2 ? 9 : 8;
    }
  }
  return [...screen, ...colour];
}

/** The message loadfile-demo reads from the disk: a PRG at $3000 with three screen lines. */
export function loadfileMessage() {
  const lines = ['THIS TEXT WAS LOADED FROM DISK', 'BY THE LOADFILE MACRO AT RUN TIME', 'FILE "MESSAGE", LOAD ADDRESS $3000'];
  return [0x00, 0x30, ...lines.flatMap((l) => codes(centred(l)))];
}

// ---------------------------------------------------------------- the picture

/**
 * A multicolour picture of 160 x 200 double-wide pixels in the usual file
 * layout: 8,000 bitmap bytes, 1,000 screen bytes (colours 1 and 2 of a cell),
 * 1,000 colour RAM bytes (colour 3) and the background colour.
 */
export function multicolorPicture() {
  const bitmap = [];
  const screen = [];
  const colour = [];
  for (let cy = 0; cy < 25; cy++) {
    for (let cx = 0; cx < 40; cx++) {
      const band = Math.floor(cy / 5);
      screen.push((([6, 2, 11, 4, 9][band]) << 4) | [14, 10, 12, 5, 8][(band + (cx >> 3)) % 5]);
      colour.push([1, 7, 3, 13, 15][(band + (cx >> 3)) % 5]);
      for (let row = 0; row < 8; row++) {
        const y = cy * 8 + row;
        let byte = 0;
        for (let p = 0; p < 4; p++) {
          const x = cx * 4 + p;
          const d = Math.sqrt((2 * (x - 80)) ** 2 + (y - 100) ** 2);
          const v = d < 20 ? 3 : Math.floor(d / 14 + (x + y) / 64) % 4;
          byte = (byte << 2) | v;
        }
        bitmap.push(byte);
      }
    }
  }
  return [...bitmap, ...screen, ...colour, 0];
}

// ---------------------------------------------------------------- the tune as a PSID file

const text32 = (s) => {
  const out = new Array(32).fill(0);
  [...s].slice(0, 32).forEach((ch, k) => { out[k] = ch.charCodeAt(0) & 0xFF; });
  return out;
};

/** A PSID version 2 file: the header, then the tune with its load address in front. */
export function psidFile(tune, info = TUNE) {
  const word = (v) => [v >> 8, v & 0xFF];
  const header = [
    0x50, 0x53, 0x49, 0x44, ...word(2), ...word(0x7C),
    ...word(0), ...word(info.init), ...word(info.play), ...word(1), ...word(1), 0, 0, 0, 0,
    ...text32(info.title), ...text32(info.author), ...text32(info.released),
    ...word(0x0014), 0, 0, 0, 0, // PAL, 6581; no relocation hints, one SID
  ];
  return [...header, info.load & 0xFF, info.load >> 8, ...tune];
}

// ---------------------------------------------------------------- all files

/** Every data file this tool makes: name -> bytes. */
export function dataFiles() {
  const tune = assembled('velmo-intro-music.asm');
  const picture = multicolorPicture();
  return {
    'demo-colors.bin': demoColors(),
    'map-color.bin': mapColor(),
    'loadfile-message.prg': loadfileMessage(),
    'Velmo_Intro_music.bin': tune,
    'Velmo_Intro.sid': psidFile(tune),
    'exo-decrunch.bin': assembled('exo-decrunch.asm'),
    'exo-picture.prg': packPrg(picture, PICTURE.start + picture.length, PICTURE.packedLoad),
  };
}

runAsTool(import.meta.url, (args) => {
  const files = Object.entries(dataFiles()).map(([name, bytes]) => ({
    path: join(SAMPLES_DIR, name),
    data: bytes,
    stale: `${name} differs from what tools/samples/make-data.mjs makes`,
  }));
  writeOrCheck(files, args.includes('--check'));
});
