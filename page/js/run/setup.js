// Wires the run area into the page: its entry points for the other areas,
// the Run button with its mode menu, the Debug button and the C64 Ultimate
// settings.
import { provide } from '../shell/hooks.js';
import { getRunModeLabel, setRunMode, setupRunModeDropdown, runModeState } from './run-mode.js';
import { runButtonClicked, updateEmulatorStatus } from './emulator-run.js';
import { runInDebugger, _debuggerStartOptions } from './debugger-run.js';
import { _buildDebuggerSidecarPayload } from './sidecars.js';
import { runViaD64 } from './d64-run.js';
import { runOnUltimate, runUltimateD64, setupUltimateSettings } from './ultimate.js';

/** Registers the run area and wires its buttons; call once at start-up. */
export function setupRunArea(page = document) {
  provide({
    getRunModeLabel: () => getRunModeLabel(),
    getRunMode: () => runModeState.mode,
    setRunMode,
    updateEmulatorStatus,
    _buildDebuggerSidecarPayload,
    _debuggerStartOptions,
    runViaD64,
    runOnUltimate,
    runUltimateD64,
  });
  page.getElementById('run-emulator')?.addEventListener('click', () => { runButtonClicked(); });
  page.getElementById('run-debugger')?.addEventListener('click', () => { runInDebugger(); });
  setupRunModeDropdown(page);
  setupUltimateSettings(page);
}
