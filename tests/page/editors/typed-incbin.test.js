// A binary include typed in the text editor of a document never saved: Save
// PRG writes the bytes of the file the line names, or refuses the line.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startedPage } from './started-page.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { setExpertMode } from '../../../page/js/editors/modes.js';
import { _tabNew } from '../../../page/js/docs/tabs.js';
import { savePrgToFile } from '../../../page/js/build/save-files.js';
import { buildRunPrgForCurrentMode } from '../../../page/js/build/run-program.js';

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-incbin-'));
const DATA = [0x11, 0x22, 0x33, 0x44, 0x55];
fs.writeFileSync(path.join(folder, 'x.bin'), Uint8Array.from(DATA));
after(() => fs.rmSync(folder, { recursive: true, force: true }));

const saved = [];
// the host reads the named file from disk: absolute as it stands, else in the folder given
const held = startedPage({
  answers: {
    reload_incbin_file: ({ filePath, baseDir }) => {
      const name = String(filePath).trim();
      const full = path.isAbsolute(name) ? name : path.join(String(baseDir ?? ''), name);
      try {
        return { filePath: full, fileName: path.basename(full), bytes: Array.from(fs.readFileSync(full)) };
      } catch {
        return { error: `The system cannot find the file specified. (os error 2): ${name}` };
      }
    },
    save_prg: (args) => {
      saved.push(Array.from((args.payload ?? args).bytes));
      return { ok: true, filePath: '/out/x.prg' };
    },
  },
});

const $ = (id) => held.page.document.getElementById(id);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// types the text as the user does, a pause now and then, the caret ending below the last line
async function type(text) {
  const field = $('expert-editor');
  for (let i = 1; i <= text.length; i++) {
    field.value = text.slice(0, i);
    field.dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
    if (i % 9 === 0) await pause(200);
  }
  // the files are read and the text checked
  await pause(900);
}

const holds = (bytes, run) => bytes.some((_, i) => run.every((v, k) => bytes[i + k] === v));
const source = (file) => `* = $1000\n    lda #1\n.incbin "${file}"\n    rts\n`;

test('a typed .incbin of an unsaved document is read like a picked file: Save PRG writes its bytes, or the line is an error', async () => {
  _tabNew();
  if (!pageState.expertMode) setExpertMode(true);
  pageState.workingFolder = folder;
  // a text that names no file is built as it stands too
  await type('* = $1000\n    lda #7\n');
  await savePrgToFile();
  assert.ok(holds(saved[0], [0xA9, 0x07]), 'the typed code without a file');
  for (const file of [path.join(folder, 'x.bin'), 'x.bin']) {
    await type(source(file));
    saved.length = 0;
    await savePrgToFile();
    assert.equal(saved.length, 1, file);
    assert.ok(holds(saved[0], [0xA9, 0x01]), `the typed code: ${file}`);
    assert.ok(holds(saved[0], DATA), `the file's bytes: ${file}`);
  }
  const gone = path.join(folder, 'gone.bin');
  await type(source(gone));
  assert.match($('expert-status').textContent, /gone\.bin/);
  saved.length = 0;
  await savePrgToFile();
  assert.deepEqual(saved, []);
  const built = await buildRunPrgForCurrentMode();
  assert.equal(built.ok, false);
  assert.deepEqual(built.errors.map((e) => [e.sourceLine, /INCBIN.*gone\.bin/.test(e.text)]), [[2, true]]);
});

test('the next Save PRG reads a typed .incbin again: a file that appeared is built, one that went away is refused', async () => {
  _tabNew();
  if (!pageState.expertMode) setExpertMode(true);
  const later = path.join(folder, 'later.bin');
  await type(source(later));
  assert.match($('expert-status').textContent, /later\.bin/);
  // the user writes the file elsewhere and saves without touching the text
  fs.writeFileSync(later, Uint8Array.from([0x66, 0x77, 0x88]));
  saved.length = 0;
  await savePrgToFile();
  assert.equal(saved.length, 1);
  assert.ok(holds(saved[0], [0x66, 0x77, 0x88]), 'the bytes of the file as it now is');
  // the line's check runs again after the reading
  await pause(900);
  assert.doesNotMatch($('expert-status').textContent, /later\.bin/);
  fs.rmSync(later);
  saved.length = 0;
  await savePrgToFile();
  assert.deepEqual(saved, []);
});
