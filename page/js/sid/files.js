// The SID editor's "Files" menu: the song file "sound.bin", outside .sid
// files, and the exports into the program and to the clipboard.
import { tf } from '../shell/i18n.js';
import { showViceToast } from '../shell/feedback.js';
import { exportAsmToBlocks } from '../text/rebuild.js';
import { _setupFileMenus, judgedLoad, createLoadUndo } from '../gfx/editor-ui.js';
import { judgeSongFile } from '../gfx/load-checks.js';
import { _saveBinFile } from '../gfx/save-bin.js';
import { sidSong } from './model.js';
import {
  _sidExportAsmPlayable, _sidExportDataOnly, _sidSerialize, sidSongFromBytes, sidUnplayableInstruments,
} from './export.js';
import { _sidStop } from './playback.js';
import { _webSidPlayFileBytes } from './websid.js';

let doc = null;
let view = { refreshSong() {}, close() {} };
const byId = (id) => doc?.getElementById(id) ?? null;

/** Names the instruments the player cannot play as written, before an export. */
function warnUnplayable() {
  const bad = sidUnplayableInstruments();
  if (bad.length) showViceToast(tf('sidUnplayableInstruments', { list: bad.join(', ') }), true);
}

/** Replaces the song with the contents of "sound.bin". */
export function _sidDeserialize(bytes) {
  _sidStop();
  const { insts, patterns } = sidSongFromBytes(bytes);
  Object.assign(sidSong, {
    _sidInsts: insts, _sidPatterns: patterns, _sidInst: 0, _sidPat: 0, _sidSel: { voice: 0, row: 0 }, _sidSelAnchor: null,
  });
  view.refreshSong();
}

// the editor keeps no undo history: Ctrl+Z takes back a load while the song is as the
// load left it (moving the cursor or choosing an instrument is no change to the song)
const loadUndo = createLoadUndo(
  () => structuredClone({ insts: sidSong._sidInsts, patterns: sidSong._sidPatterns }),
  ({ insts, patterns }) => {
    _sidStop();
    Object.assign(sidSong, {
      _sidInsts: insts, _sidPatterns: patterns, _sidInst: 0, _sidPat: 0, _sidSel: { voice: 0, row: 0 }, _sidSelAnchor: null,
    });
    view.refreshSong();
  },
);

/** Ctrl+Z: the song the last load replaced; true when it came back. */
export const sidUndoLoad = () => loadUndo.undo();

// a file that is no song is refused with the reason; a short one is read with a note
const loadSongFile = judgedLoad(judgeSongFile, (bytes) => loadUndo.around(() => _sidDeserialize(bytes)));

/** "asm": the player program to the system clipboard (a refusal is ignored). */
export async function _sidCopyExport(kind = 'asm') {
  if (kind !== 'asm') return;
  warnUnplayable();
  try {
    await globalThis.navigator?.clipboard?.writeText(_sidExportAsmPlayable());
  } catch {
    // the clipboard may refuse a page; nothing is lost
  }
}

function exportBlocks(text) {
  warnUnplayable();
  if (exportAsmToBlocks(text) > 0) {
    _sidStop();
    view.close();
  }
}

async function readChosenFile(input) {
  const file = input.files?.[0];
  input.value = '';
  if (!file) return null;
  try {
    return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  } catch (err) {
    console.warn('The chosen file could not be read:', err);
    return null;
  }
}

/** Wires the menu; `songView` refreshes the editor after a load and closes it after an export. */
export function setupSidFiles(page, songView) {
  doc = page;
  view = { ...view, ...songView };
  const dialog = byId('sid-editor-dialog');
  if (dialog) _setupFileMenus(dialog);
  const binInput = byId('sid-bin-file');
  const sidInput = byId('sid-sid-file');
  byId('sid-load-bin')?.addEventListener('click', () => binInput?.click());
  byId('sid-save-bin')?.addEventListener('click', () => {
    _saveBinFile(_sidSerialize(), 'sound.bin').catch((err) => console.warn('sound.bin was not saved:', err));
  });
  byId('sid-play-sid')?.addEventListener('click', () => sidInput?.click());
  byId('sid-export-data')?.addEventListener('click', () => exportBlocks(_sidExportDataOnly()));
  byId('sid-export-player')?.addEventListener('click', () => exportBlocks(_sidExportAsmPlayable()));
  byId('sid-export-asm')?.addEventListener('click', () => _sidCopyExport('asm'));
  binInput?.addEventListener('change', async () => {
    const chosen = await readChosenFile(binInput);
    if (chosen) loadSongFile(chosen.bytes, chosen.name);
  });
  sidInput?.addEventListener('change', async () => {
    const chosen = await readChosenFile(sidInput);
    if (chosen) await _webSidPlayFileBytes(chosen.bytes, chosen.name);
  });
}
