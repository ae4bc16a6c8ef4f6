// The sample programs: the menu's sample select loads one into the active tab.
// The host reads the sample file and its extra disk files; the page builds the
// program, reads the sample's include files, takes over its disk settings and
// run mode, and names the tab after it without a file, clean and with a fresh
// undo history. Five samples then read a binary or SID data file into their
// first block of the kind.
//
// A failed load changes nothing and says why in a notice; a tab with unsaved
// changes asks first.
import { t, tf } from '../shell/i18n.js';
import { call } from '../shell/hooks.js';
import { bridgeMethod, pageChoice, PAGE_STATE_DEFAULTS } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { doc as live, getProgram, setProgram, setUserMacros } from '../model/state.js';
import { makeDefaultOrgBlock } from '../model/blocks.js';
import { parseUserMacros } from '../model/user-macros.js';
import { collapseLoadedProgram } from '../asm/block-factory.js';
import { validateIncBinMacro } from '../asm/operands.js';
import { parseExpertText } from '../text/reader.js';
import {
  tabsState, _getActiveTab, _tabCreate, _tabActivate, _tabHasContent, _setCurrentFile, markTabClean,
} from '../docs/tabs.js';
import { _showConfirm } from '../docs/confirm.js';
import { APP_TAG, RUN_MODES, programPayloadProblem } from '../docs/program-file.js';
import { d64ExportState } from './d64-state.js';
import { renderAsmOutput } from '../views/listing.js';
import { _historyResetCurrent } from '../docs/history.js';
import { renderOriginPreview, renderEmulatorRunHint } from '../views/origin-preview.js';
import { closeControlMenu } from '../shell/menu.js';
import { saveUiSettings } from '../shell/settings.js';
import { renderProgram } from '../views/block-list.js';
import { showViceToast } from '../shell/feedback.js';
import { reloadIncludeBlocks } from '../editors/asset-reload.js';

export const DEFAULT_SAMPLE = PAGE_STATE_DEFAULTS.sample;

/** The data file each of these samples reads after loading, and the block kind it goes into. */
export const SAMPLE_DATA_FILES = Object.freeze({
  'incbin-demo': { file: 'demo-colors.bin', kind: 'incbin' },
  'map-copy-demo': { file: 'map-color.bin', kind: 'incbin' },
  'exo-multicolor-demo': { file: 'exo-decrunch.bin', kind: 'incbin' },
  'sid-demo': { file: 'Velmo_Intro_music.bin', kind: 'incbin' },
  'sid-direct-demo': { file: 'Velmo_Intro.sid', kind: 'sid' },
});

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const text = (v) => (typeof v === 'string' ? v : '');
const deepCopy = (v) => JSON.parse(JSON.stringify(v));
const textShown = () => editorShown('expert') === true && editorShown('nq') !== true;
const folderOf = (path) => {
  const s = String(path ?? '');
  const cut = Math.max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
  return cut < 0 ? '' : s.slice(0, cut);
};

/**
 * Whether a name can be a sample: a name of the samples folder, never one that
 * climbs out of it or an absolute path.
 */
export function isSampleName(name) {
  if (typeof name !== 'string' || name.trim() === '' || name.includes('\0')) return false;
  if (/^[\\/]/.test(name) || /^[A-Za-z]:/.test(name)) return false;
  return !name.split(/[\\/]/).includes('..');
}

function reportFailure(name, reason) {
  console.error('Failed to load sample:', name, reason);
  showViceToast(tf('sampleLoadFailed', { name, error: reason || t('sampleNoAnswer') }), true);
}

function originBlock(origin) {
  const org = makeDefaultOrgBlock();
  const address = typeof origin === 'string' && origin.trim() !== '' ? origin.trim() : '0801';
  org.orgAddress = address.replace(/^\$/, '').toUpperCase().padStart(4, '0');
  return org;
}

// The sample's blocks: read from its text when it says so, else its block
// list, checked as a program file's blocks are.
function sampleProgram(sample) {
  const fromText = sample.useExpertTextProgram === true && typeof sample.expertText === 'string';
  const blocks = fromText ? parseExpertText(sample.expertText) : sample.program ?? [];
  if (!Array.isArray(blocks)) throw new Error(t('sampleNoProgram'));
  const problem = programPayloadProblem({ app: APP_TAG, program: blocks });
  if (problem) throw new Error(problem);
  return collapseLoadedProgram(blocks);
}

function extraRecord(x) {
  return {
    name: text(x.name),
    sourcePath: text(x.sourcePath),
    loadAddress: text(x.loadAddress),
    decompressAddress: text(x.decompressAddress),
    crunch: x.crunch === true,
    bytes: Array.isArray(x.bytes) ? x.bytes : [],
  };
}

// The disk settings of the sample; the extras the host could read come with
// their bytes, the others wait until the disk dialog opens.
function applyDiskSettings(sample, extrasLoaded, filePath) {
  const d64 = isRecord(sample.d64) ? sample.d64 : null;
  d64ExportState.extras = [];
  d64ExportState._pendingExtras = null;
  d64ExportState._pendingExtrasBaseDir = '';
  d64ExportState.diskName = text(d64?.diskName);
  d64ExportState.progName = text(d64?.progName);
  d64ExportState.namesTabId = tabsState.activeTabId ?? null;
  d64ExportState.namesOwn = null;
  if (!d64) return;
  const loaded = Array.isArray(extrasLoaded) ? extrasLoaded.filter(isRecord) : [];
  if (loaded.length > 0) {
    d64ExportState.extras = loaded.map(extraRecord);
  } else if (Array.isArray(d64.extras) && d64.extras.length > 0) {
    d64ExportState._pendingExtras = deepCopy(d64.extras);
    d64ExportState._pendingExtrasBaseDir = folderOf(filePath);
  }
}

// A sample is an assembly program: in the Orvane editor it goes to the block
// editor, in a tab of its own when the Orvane tab holds a source.
function leaveOrvaneEditor() {
  const tab = _getActiveTab();
  if (!tab || !_tabHasContent(tab)) {
    editorOf('nq')?.hide();
    if (tab) tab.editorMode = 'block';
    return;
  }
  const fresh = _tabCreate();
  Object.assign(fresh, { program: [makeDefaultOrgBlock()], editorMode: 'block' });
  tabsState.tabs.push(fresh);
  _tabActivate(fresh.id);
}

async function askHost(load, name) {
  try {
    return await load(name);
  } catch (err) {
    return { ok: false, error: typeof err === 'string' ? err : String(err?.message ?? '') };
  }
}

/**
 * Loads the sample `name` into the active tab. Resolves true when the sample
 * was applied; false, with the document unchanged, otherwise.
 * @param {string} name
 * @param {{ask?: boolean}} [options] `ask`: a tab with unsaved changes asks before it is replaced
 */
export async function loadSampleFromFile(name, { ask = true } = {}) {
  const load = bridgeMethod('loadSample');
  if (!load) {
    console.error('Sample loading not available');
    showViceToast(t('sampleLoadingUnavailable'), true);
    return false;
  }
  if (!isSampleName(name)) {
    reportFailure(String(name ?? ''), t('sampleBadName'));
    return false;
  }
  const before = _getActiveTab();
  const ownTab = editorShown('nq') === true && _tabHasContent(before);
  if (ask && !ownTab && before?.dirty && _tabHasContent(before)
    && !(await _showConfirm(tf('loadProgramConfirm', { name: before.name })))) return false;

  const reply = await askHost(load, name);
  if (!isRecord(reply) || reply.ok !== true || !isRecord(reply.sample)) {
    reportFailure(name, isRecord(reply) ? text(reply.error) : '');
    return false;
  }
  const { sample } = reply;
  const filePath = text(reply.filePath);
  let blocks;
  try {
    blocks = sampleProgram(sample);
  } catch (err) {
    reportFailure(name, String(err?.message ?? err));
    return false;
  }
  if (!blocks.some((b) => b?.isOrgMacro)) blocks.unshift(originBlock(sample.origin));
  // the include files are read into the sample's own list before it reaches the tab
  try {
    await reloadIncludeBlocks(blocks, filePath);
  } catch (err) {
    console.error('reloadIncludeBlocks failed', err);
  }

  // the user went to another tab meanwhile: that tab is not the one the sample was asked for
  if (_getActiveTab() !== before) return false;
  if (editorShown('nq')) leaveOrvaneEditor();
  const tab = _getActiveTab();
  if (tab) {
    Object.assign(tab, {
      filePath: null, selectedBlockId: null, userMacros: [], expertText: text(sample.expertText),
    });
  }
  setProgram(blocks);
  setUserMacros(new Map());
  live.selectedBlockId = null;
  live.selectedBlockIds = new Set();
  live.selectionAnchorIndex = -1;

  applyDiskSettings(sample, reply.extrasLoaded, filePath);
  const runMode = isRecord(sample.ui) ? sample.ui.runMode : undefined;
  if (RUN_MODES.includes(runMode)) call('setRunMode', runMode);

  renderOriginPreview();
  renderEmulatorRunHint();
  parseUserMacros();
  if (tab) {
    tab.program = deepCopy(getProgram());
    tab.userMacros = deepCopy([...live.userMacros]);
    tab.selectedBlockId = null;
  }
  renderProgram();
  if (textShown()) editorOf('expert')?.syncFromProgram();
  saveUiSettings();

  _setCurrentFile(`${name}.c64zk`, `${name}.c64zk`, null);
  markTabClean();
  if (tab) tab.dirty = false;
  _historyResetCurrent();
  return true;
}

function redrawAfterData(listing) {
  renderProgram();
  if (textShown()) editorOf('expert')?.syncFromProgram();
  if (listing) renderAsmOutput();
}

// The data file of a sample into its program's first block of the kind. An
// error keeps what the sample stored in the block.
async function loadSampleData(sampleName, { file, kind }) {
  const incbin = kind === 'incbin';
  const command = bridgeMethod(incbin ? 'loadIncBinSampleFile' : 'loadSidSampleFile');
  if (!command) return;
  let reply;
  try {
    reply = await command(file);
  } catch (err) {
    console.error('Sample data file not loaded:', file, err);
    return;
  }
  if (!isRecord(reply) || reply.error !== undefined || !Array.isArray(reply.bytes)) return;
  const block = getProgram().find((b) => (incbin ? b?.isIncBinMacro : b?.isSidMacro));
  if (!block) return;
  if (incbin) {
    Object.assign(block, { incBinFileName: reply.fileName, incBinFile: reply.filePath, incBinBytes: reply.bytes });
    // the music routine lies where its player expects it, not where the check looks
    block.validationError = sampleName === 'sid-demo' ? '' : validateIncBinMacro(block.incBinBytes, block.incBinAddress);
    redrawAfterData(sampleName === 'sid-demo');
    return;
  }
  Object.assign(block, {
    sidFile: reply.filePath,
    sidFileName: reply.fileName,
    sidTitle: text(reply.title),
    sidAuthor: text(reply.author),
    sidLoadAddress: reply.loadAddress,
    sidInitAddress: reply.initAddress,
    sidPlayAddress: reply.playAddress,
    sidBytes: reply.bytes,
    validationError: '',
  });
  redrawAfterData(true);
}

/**
 * Loads the sample chosen in the select, then its data file. Returns at once;
 * the promise it gives settles when the work is done (for tests and tours).
 */
export function loadSelectedSample() {
  const name = pageChoice('sample') || DEFAULT_SAMPLE;
  return (async () => {
    if (!(await loadSampleFromFile(name))) return;
    const data = SAMPLE_DATA_FILES[name];
    if (data) await loadSampleData(name, data);
  })().catch((err) => console.error('Sample load failed', err));
}

/** The sample select and its load button; call once at start-up. */
export function setupSampleSelect(page = document) {
  page.getElementById('sample-select')?.addEventListener('change', () => saveUiSettings());
  page.getElementById('load-sample')?.addEventListener('click', () => {
    loadSelectedSample();
    closeControlMenu();
  });
}
