// Building and running Orvane programs: the source goes to the compile
// command, errors open their list with the caret on the bad line, the build
// map fills the output, the PRG is crunched when the settings ask for it and
// handed to VICE, a D64 image, a C64 Ultimate or RetroDebugger.
import { call } from '../shell/hooks.js';
import { t, tf } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { pageState, bridgeMethod, pageSetting } from '../shell/page-state.js';
import {
  showWorkProgress, setWorkProgress, completeWorkProgress, hideWorkProgress, showCompileErrorDialog,
} from '../shell/feedback.js';
import { tabsState } from '../docs/tabs.js';
import { _nqBreakpointAddresses } from '../text/checks.js';
import { _nqGetText, _nqGetFilePath, _nqGetBreakpointLines, _nqGotoLine } from './editor-view.js';
import { nqMessageText, nqMessageLine, nqMessagesByLine } from './messages.js';
import { nqCompilerMessage, nqCompilationFailed } from './compiler-messages.js';
import { nqAsk } from './files.js';
import {
  nqBuild, _nqSetBuildOutput, _nqSetBuildErrors, _nqRenderMonitorAndDisasm, nqBuildOutputText, _nqShowMemoryUsage,
  _nqSetBuildReady,
} from './output.js';
import { _nqSetToggle, _nqSetStatus } from './panel.js';
import { saveUiSettings } from '../shell/settings.js';

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const errorText = (err) => (typeof err === 'string' ? err : err?.message ? String(err.message) : '');
const status = (text, error = false) => _nqSetStatus(text, error);
const lineCount = (text) => String(text ?? '').split('\n').length;

/** The path the compiler gets: the source's own, else "program.nq" in the working folder, else none. */
export function _nqCompileSourcePath(sourcePath, folder = pageState.nqWorkingFolder) {
  if (sourcePath) return String(sourcePath);
  const base = String(folder ?? '').replace(/[\\/]+$/, '');
  if (!base) return null;
  return `${base}${base.includes('\\') ? '\\' : '/'}program.nq`;
}

/** The PRG an answer passes on: the crunched one when there is one. */
export const nqPrgOf = (build) => (Array.isArray(build?.outputPrg) ? build.outputPrg : Array.isArray(build?.prg) ? build.prg : []);

const errorsOf = (response) => {
  if (Array.isArray(response?.errors) && response.errors.length) return response.errors;
  if (response?.error !== undefined && response?.error !== null && response.error !== '') return [response.error];
  return [nqCompilationFailed()];
};

/**
 * The shown tab's last build in every pane together: its map (or its
 * messages, or "Ready." before a build) in the build output, its disassembly
 * and monitor, and its memory in the memory panel.
 */
export function _nqShowLastBuild() {
  const last = nqBuild.last;
  if (!last) _nqSetBuildReady();
  else if (last.ok) _nqSetBuildOutput(nqBuildOutputText(last));
  else _nqSetBuildErrors(nqMessagesByLine(errorsOf(last)).map((e) => ({ line: isRecord(e) ? e.line : null, text: nqCompilerMessage(e) })),
    lineCount(_nqGetText()));
  _nqRenderMonitorAndDisasm();
  _nqShowMemoryUsage();
}

// the build output pane is where the errors stand: it is shown and the choice saved
function showOutputColumn() {
  pageState.editorSettings.nqOutputVisible = true;
  byId('nq-panel')?.classList.remove('nq-hide-output');
  _nqSetToggle('nq-output-btn', true);
  saveUiSettings();
}

/**
 * Opens the compile-error list; an entry naming a source line selects it
 * (a line past the end, of an included file say, is the last line).
 * `opensOn` is the line the editor is put on, which takes the focus when
 * the list closes.
 */
export function _nqShowCompileErrors(errors, lines = lineCount(_nqGetText()), opensOn = null) {
  const entries = (Array.isArray(errors) ? errors : [errors]).map((e) => {
    const text = nqMessageText(e);
    const line = nqMessageLine(e, lines);
    return line === -1 ? { text } : { text, sourceLine: line };
  });
  showOutputColumn();
  hideWorkProgress();
  showCompileErrorDialog(entries, opensOn);
}

function failure(text) {
  _nqSetBuildOutput(text, true);
  status(text, true);
}

/** The crunched file's name: the label with every other run of characters than letters, digits, "_" and "-" as one "-". */
export const nqCrunchFileName = (label, now = Date.now()) => `${String(label).replace(/[^A-Za-z0-9_-]+/g, '-')}-${now}.prg`;

/**
 * Crunches the answer's PRG when crunching is on: the answer gets
 * `outputPrg` and `exomizerFilePath`. False after a failure (shown).
 */
export async function _nqApplyExomizer(result, label = 'orvane') {
  if (!pageState.exomizerEnabled) return true;
  const fail = (text) => {
    failure(text);
    _nqShowCompileErrors([text], 0);
    return false;
  };
  const crunch = bridgeMethod('buildExomizerPrg');
  if (!crunch) return fail(t('nqExomizerUnavailable'));
  const answer = await nqAsk(crunch, { bytes: Array.from(nqPrgOf(result)), fileName: nqCrunchFileName(label), sidecars: result.debug ?? null });
  if (!isRecord(answer) || !answer.ok) return fail((isRecord(answer) && answer.error) ? hostMessage(answer.error) : t('nqExomizerFailed'));
  result.outputPrg = Array.from(answer.bytes ?? []);
  result.exomizerFilePath = typeof answer.filePath === 'string' ? answer.filePath : '';
  return true;
}

async function askCompiler(source, path) {
  const compile = bridgeMethod('compileOrvane');
  if (!compile) throw new Error('Compilation failed');
  const response = await compile(source, path, Boolean(pageState.editorSettings.nqExplicit));
  if (!isRecord(response)) throw new Error('Compilation failed');
  return response;
}

const buildName = (path) => String(path ?? '').split(/[\\/]/).pop().replace(/\.nq$/i, '') || 'orvane';

/*
 * One compilation. `label` is set for a source other than the editor's (the
 * start-up file's): its name heads the messages and no editor line is
 * selected after errors.
 */
async function compileWith({ source, sourcePath, label = null, showProgress = false, options = {} }) {
  status(() => label === null ? t('nqBuildingStatus') : tf('nqBuildingLabel', { label }));
  if (showProgress) showWorkProgress('nqBuildProgress', { indeterminate: true });
  let response;
  try {
    response = await askCompiler(source, _nqCompileSourcePath(sourcePath));
  } catch (err) {
    hideWorkProgress();
    failure(nqCompilerMessage(errorText(err)) || nqCompilationFailed());
    return null;
  }
  nqBuild.last = response;
  _nqRenderMonitorAndDisasm();
  _nqShowMemoryUsage();
  if (!response.ok) {
    hideWorkProgress();
    // each as shown, keeping the line it names
    const errors = nqMessagesByLine(errorsOf(response)).map((e) => ({ line: isRecord(e) ? e.line : null, text: nqCompilerMessage(e) }));
    _nqSetBuildErrors(errors, lineCount(source));
    status(() => label === null ? tf('nqErrorCount', { n: errors.length }) : `${label}: ${tf('nqErrorCount', { n: errors.length })}`, true);
    const line = label === null ? nqMessageLine(errors[0], lineCount(source)) : -1;
    _nqShowCompileErrors(errors, lineCount(source), line === -1 ? null : line);
    if (line !== -1) _nqGotoLine(line);
    return null;
  }
  if (!options.skipExomizer && !(await _nqApplyExomizer(response, label ?? buildName(sourcePath)))) {
    hideWorkProgress();
    return null;
  }
  _nqSetBuildOutput(nqBuildOutputText(response, label ?? ''));
  const crunched = Array.isArray(response.outputPrg) ? ' (Exomizer)' : '';
  const size = nqPrgOf(response).length;
  const built = () => `${tf('nqPrgBytes', { n: size })}${crunched}`;
  status(() => (label === null ? `${t('nqBuildSuccessful')} — ${built()}` : `${label}: ${t('nqBuildSuccessfulLower')} — ${built()}`));
  if (showProgress) completeWorkProgress('nqBuildProgressDone', 650);
  return response;
}

/** Compiles the editor's source; the answer, or null after a failure (shown). */
export function _nqCompile(showProgress = false, options = {}) {
  return compileWith({ source: _nqGetText(), sourcePath: _nqGetFilePath(), showProgress, options });
}

/** Compiles a given source (the start-up file's when another tab is shown); the answer, or null. */
export function _nqCompileSource(source, sourcePath, label = 'startup file', options = {}) {
  return compileWith({ source: String(source ?? ''), sourcePath, label, options });
}

/** The side files a launch or save writes beside the PRG, by the settings; null when none is asked for. */
export function _nqBuildSidecars(build) {
  const debug = pageSetting('writeDebugSidecars');
  const listing = pageSetting('nqAsmSidecar');
  if (!debug && !listing) return null;
  const text = (v) => (typeof v === 'string' ? v : null);
  return {
    dbg: debug ? text(build?.debug?.dbg) : null,
    sym: debug ? text(build?.debug?.sym) : null,
    vs: debug ? text(build?.debug?.vs) : null,
    asm: listing ? text(build?.asm) : null,
  };
}

/**
 * What a run builds: the start-up file's text when its tab is not the one
 * shown, else the editor's; the start-up file's path whenever there is one.
 */
export function nqRunSource() {
  const startup = tabsState.nqStartupTabId === null ? null : tabsState.tabs.find((tab) => tab.id === tabsState.nqStartupTabId) ?? null;
  const other = Boolean(startup) && startup.id !== tabsState.activeTabId;
  return {
    startup,
    other,
    source: other ? String(startup.nqText ?? '') : _nqGetText(),
    sourcePath: startup ? startup.nqFilePath || startup.filePath || '' : _nqGetFilePath(),
  };
}

const compileRun = (run, options = {}) => (run.other
  ? _nqCompileSource(run.source, run.sourcePath, run.startup.name, options)
  : _nqCompile(false, options));

/** The PRG of the run source for the PRG, CRT and D64 builds. */
export async function _nqBuildRunPrg() {
  const run = nqRunSource();
  if (run.source.trim() === '') return { ok: false, error: t('nqNothingToRun') };
  const build = await compileRun(run);
  if (!build) return { ok: false };
  return { ok: true, bytes: Uint8Array.from(nqPrgOf(build)), sidecars: _nqBuildSidecars(build), sysAddress: build.map?.loadAddress };
}

const LOAD_LINE = /^\s*load\s*"([^"]*)"\s*,\s*(\$[0-9a-f]+|\d+)\s*(?:#.*)?$/i;

/** The load statements of a source: disk name in upper case -> four upper-case hex digits; a later line wins. */
export function nqLoadAddresses(source) {
  const found = new Map();
  for (const line of String(source ?? '').split('\n')) {
    const m = LOAD_LINE.exec(line.replace(/\r$/, ''));
    if (!m) continue;
    const value = m[2].startsWith('$') ? parseInt(m[2].slice(1), 16) : Number(m[2]);
    if (value >= 0 && value <= 0xFFFF) found.set(m[1].toUpperCase(), value.toString(16).toUpperCase().padStart(4, '0'));
  }
  return found;
}

/** Gives the D64 export's extra files the addresses the source loads them at. */
export function _nqApplyD64LoadAddresses(source, extras = call('_d64ExportState')?.extras ?? []) {
  const found = nqLoadAddresses(source);
  for (const extra of Array.isArray(extras) ? extras : []) {
    const address = found.get(String(extra?.name ?? '').toUpperCase());
    if (address !== undefined) extra.loadAddress = address;
  }
}

function ultimateSetting(fieldId, key) {
  const field = String(byId(fieldId)?.value ?? '').trim();
  if (field) return field;
  try {
    return String(globalThis.localStorage?.getItem(key) ?? '').trim();
  } catch {
    return '';
  }
}

const runFileName = () => `orvane-${Date.now()}.prg`;

// the launch of a built program by mode; true when it started
async function launch(mode, build, host) {
  const prg = Array.from(nqPrgOf(build));
  if (mode === 'ultimate') {
    const method = bridgeMethod('runOnUltimate');
    const answer = method ? await nqAsk(method, host, ultimateSetting('ultimate-password', 'ultimatePassword') || null, prg) : null;
    if (answer?.ok) status(() => t('nqRunningOnUltimate'));
    else status(() => answer?.error ? hostMessage(answer.error) : t('nqUltimateRunFailed'), true);
    return Boolean(answer?.ok);
  }
  const method = bridgeMethod('launchVice');
  const answer = method ? await nqAsk(method, { bytes: prg, fileName: runFileName(), sidecars: _nqBuildSidecars(build) }) : null;
  if (answer?.ok) status(() => t('nqRunningInVice'));
  else status(() => answer?.error ? hostMessage(answer.error) : t('nqViceLaunchFailed'), true);
  return Boolean(answer?.ok);
}

/** Run: builds the run source and runs it in a run mode ("prg", "d64", "ultimate", "ultimate-d64"). */
export async function _nqRun(mode = 'prg') {
  const run = nqRunSource();
  if (run.source.trim() === '') {
    status(() => t('nqNothingToRun'), true);
    return;
  }
  const onUltimate = mode === 'ultimate' || mode === 'ultimate-d64';
  const host = onUltimate ? ultimateSetting('ultimate-host', 'ultimateHost') : '';
  if (onUltimate && !host) {
    status(() => t('ultimateNotConfigured'), true);
    return;
  }
  if (!onUltimate && !pageState.vicePath) {
    status(() => t('viceIsNotConfiguredSelectItInTheMenuFirs'), true);
    return;
  }
  showWorkProgress('nqRunProgress');
  setWorkProgress(18);
  let started = false;
  try {
    const build = await compileRun(run);
    if (!build) return;
    setWorkProgress(pageState.exomizerEnabled ? 78 : 70);
    if (mode === 'd64' || mode === 'ultimate-d64') {
      _nqApplyD64LoadAddresses(run.source);
      hideWorkProgress();
      status(() => t(mode === 'ultimate-d64' ? 'nqUltimateD64Ready' : 'nqD64Ready'));
      await call('openD64ExportDialog', Uint8Array.from(nqPrgOf(build)), _nqBuildSidecars(build), mode === 'ultimate-d64' ? 'ultimate' : true);
      return;
    }
    started = await launch(mode, build, host);
    if (started) setWorkProgress(100);
  } catch (err) {
    failure(errorText(err) || t('nqRunFailed'));
  } finally {
    if (started) completeWorkProgress('nqRunProgressDone');
    else hideWorkProgress();
  }
}

/**
 * The debugger's symbols: the map's labels, subroutines, variables and
 * arrays (the first of a name wins), by address, then name.
 */
export function _nqDebuggerSymbols(build) {
  const map = build?.map ?? {};
  const found = new Map();
  for (const group of [map.labels, map.subroutines, map.variables, map.arrays]) {
    for (const entry of Array.isArray(group) ? group : []) {
      const name = String(entry?.name ?? '').trim();
      if (name === '' || typeof entry.address !== 'number' || !Number.isFinite(entry.address) || found.has(name)) continue;
      found.set(name, ((Math.trunc(entry.address) % 0x10000) + 0x10000) % 0x10000);
    }
  }
  return [...found].map(([name, address]) => ({ name, address })).sort((a, b) => a.address - b.address || a.name.localeCompare(b.name));
}

/**
 * The breakpoint lines of the debugged source: the start-up tab's record
 * when it is not the tab shown, else the editor's own (a shown tab's record
 * is written only when the tab is left).
 */
function debugBreakpointLines(run) {
  if (run.other && Array.isArray(run.startup.nqBreakpointLines)) return run.startup.nqBreakpointLines;
  return _nqGetBreakpointLines();
}

/** Debug: builds the run source without crunching and starts RetroDebugger with its symbols and breakpoints. */
export async function _nqRunDebugger() {
  const run = nqRunSource();
  const refused = run.source.trim() === '' ? 'nqNothingToRun'
    : !pageState.debuggerPath ? 'debuggerNotConfiguredMsg'
      : !bridgeMethod('launchDebugger') ? 'debuggerLaunchNotAvailable' : null;
  if (refused) {
    status(() => t(refused), true);
    return;
  }
  showWorkProgress('workProgressDebug');
  setWorkProgress(20);
  let started = false;
  try {
    const build = await compileRun(run, { skipExomizer: true });
    if (!build) return;
    setWorkProgress(60);
    const payload = {
      bytes: Array.from(build.prg ?? []),
      fileName: runFileName(),
      symbols: _nqDebuggerSymbols(build),
      breakpoints: _nqBreakpointAddresses(build, debugBreakpointLines(run)),
      sidecars: build.debug ?? null,
      ...(call('_debuggerStartOptions', true, build.map?.loadAddress ?? 0) ?? { autoJmp: true }),
      waitMs: pageState.debuggerWait ? pageState.debuggerWaitMs : 0,
    };
    if (pageState.debuggerUnpause) payload.unpause = true;
    const answer = await nqAsk(bridgeMethod('launchDebugger'), payload);
    if (!answer?.ok) {
      status(() => (answer?.error ? hostMessage(answer.error) : t('debuggerLaunchFailed')), true);
      return;
    }
    setWorkProgress(100);
    status(() => t('debuggerLaunched'));
    started = true;
  } catch (err) {
    failure(errorText(err) || t('debuggerLaunchFailed'));
  } finally {
    if (started) completeWorkProgress('workProgressSuccessDebug');
    else hideWorkProgress();
  }
}

/** Binds the toolbar's Build button; once, at start-up. */
export function setupOrvaneBuild(page = globalThis.document) {
  page?.getElementById('nq-build-btn')?.addEventListener('click', () => { _nqCompile(true); });
}
