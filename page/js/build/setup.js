// Wires the build area into the page: its entry points for the other areas,
// the Build menu's PRG, CRT and D64 entries with the D64 export dialog, and
// the sample select.
import { provide } from '../shell/hooks.js';
import { savePrgToFile, saveCrtToFile } from './save-files.js';
import {
  saveD64ToFile, openD64ExportDialog, setupD64ExportDialog, _d64PayloadSettings, _d64ApplyPayloadSettings,
} from './d64-export.js';
import { d64ExportState } from './d64-state.js';
import { setupSampleSelect } from './samples.js';

/** Registers the build area and wires its menu entries; call once at start-up. */
export function setupBuildArea(page = document) {
  provide({
    openD64ExportDialog, _d64PayloadSettings, _d64ApplyPayloadSettings,
    _d64ExportState: () => d64ExportState,
  });
  setupSampleSelect(page);
  page.getElementById('save-prg')?.addEventListener('click', () => { savePrgToFile(); });
  page.getElementById('save-crt')?.addEventListener('click', () => { saveCrtToFile(); });
  page.getElementById('save-d64')?.addEventListener('click', () => { saveD64ToFile(); });
  setupD64ExportDialog(page);
}
