// The doors a user takes a source file in by, on a page started with
// started-page.js whose host answers the file picker with `held.chosen`: Import
// ASM in the block editor, Load .asm in the block editor and in the text
// editor, each followed by the build Save PRG makes.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pageState } from '../../../page/js/shell/page-state.js';
import { setExpertMode } from '../../../page/js/editors/modes.js';
import { importAsmFile, _expertLoadAsmFromPath } from '../../../page/js/editors/asm-files.js';
import { buildRunPrgForCurrentMode } from '../../../page/js/build/run-program.js';

/** {basicSys, importAndBuild, doors}: `doors` is a list of [name, (path, sys) => build]. */
export function sourceDoors(held) {
  /** Switches the BASIC SYS box (the start line put in front of a program) on or off, as the user does. */
  function basicSys(on) {
    const box = held.page.document.getElementById('basic-sys-toggle');
    if (box.checked !== on) box.click();
    assert.equal(pageState.basicSys, on);
  }

  /** Import ASM of a file in the block editor, then the build Save PRG makes (BASIC SYS on or off). */
  async function importAndBuild(path, sys = true) {
    if (pageState.expertMode) setExpertMode(false);
    basicSys(sys);
    held.chosen = path;
    await importAsmFile();
    return buildRunPrgForCurrentMode();
  }

  /** Load .asm of a file, in the text editor (`text`) or the block editor, then the build Save PRG makes. */
  async function loadAndBuild(path, sys, text) {
    if (Boolean(pageState.expertMode) !== text) setExpertMode(text);
    basicSys(sys);
    await _expertLoadAsmFromPath(path, readFileSync(path, 'utf8'));
    return buildRunPrgForCurrentMode();
  }

  const doors = [
    ['Import ASM', (path, sys) => importAndBuild(path, sys)],
    ['Load .asm', (path, sys) => loadAndBuild(path, sys, false)],
    ['Load .asm in the text editor', (path, sys) => loadAndBuild(path, sys, true)],
  ];
  return { basicSys, importAndBuild, doors };
}
