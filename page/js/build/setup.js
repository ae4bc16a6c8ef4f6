// Wires the build area into the page: its entry points for the other areas,
// the Build menu's PRG and CRT entries, and the sample select.
import { provide } from '../shell/hooks.js';
import { buildRunPrgForCurrentMode } from './run-program.js';
import { savePrgToFile, saveCrtToFile } from './save-files.js';
import { loadSampleFromFile, loadSelectedSample, setupSampleSelect } from './samples.js';

/** Registers the build area and wires its menu entries; call once at start-up. */
export function setupBuildArea(page = document) {
  provide({ buildRunPrgForCurrentMode, savePrgToFile, saveCrtToFile, loadSampleFromFile, loadSelectedSample });
  setupSampleSelect(page);
  page.getElementById('save-prg')?.addEventListener('click', () => { savePrgToFile(); });
  page.getElementById('save-crt')?.addEventListener('click', () => { saveCrtToFile(); });
}
