// Reading the files a program names again: the blocks of included files, the
// bytes of binary includes and the tunes of SID blocks. A saved program holds
// no included blocks and the text editor's text holds no file data at all, so
// the page asks the host for them after a load and while the text is typed.
//
// Every reload works on the block list it is given and nothing else. The text
// editor's reload builds its own list from the text, reads the files into it
// and merges the result into a fresh build of the text as it then stands; a
// run that a later one overtook, or that ended after the user left its tab or
// the text editor, changes nothing.

import { getProgram, setProgram } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { hostMessage } from '../shell/host-messages.js';
import { t, tf } from '../shell/i18n.js';
import { bridgeMethod, pageState, resetsWithPage } from '../shell/page-state.js';
import { editorShown, editorOf } from '../shell/editors.js';
import { validateIncBinMacro } from '../asm/operands.js';
import { _expertBuildProgramFromText } from '../text/rebuild.js';
import { textMayNameFiles } from '../text/reader.js';
import { includedFileNames } from '../text/import-source.js';
import { _expertGetSourceText, _expertValidate } from '../text/editor-view.js';
import { _getActiveTab } from '../docs/tabs.js';
import { replyBytes, includedContent } from './file-cards.js';
import { _expertRenderSidePanes } from '../views/output-panes.js';
import { _expertRenderSymbols } from '../docs/symbols.js';
import { isProjectTreeShown } from '../docs/projects.js';
import { _showConfirm } from '../docs/confirm.js';

/** Pause after the last edit of the text before its files are read again. */
export const TEXT_RELOAD_DELAY_MS = 180;

const str = (v) => (v === undefined || v === null ? '' : String(v));
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const textOf = (v) => (typeof v === 'string' ? v : '');
const address16 = (v) => (Number.isInteger(v) && v >= 0 && v <= 0xFFFF ? v : 0);

/** The folder of a document path: the text before its last "/" or "\"; empty without one or for a lone leading one. */
export function baseFolderOf(path) {
  const text = str(path);
  const cut = Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
  return cut <= 0 ? '' : text.slice(0, cut);
}

// ---------------------------------------------------------------- source paths

const fieldPath = (b, file, name) => {
  const f = b[file];
  if (typeof f === 'string' && f.trim() !== '') return f.trim();
  return str(b[name]).trim();
};

/** The path an INCLUDE block names; one taken from its name field is copied into its file field. */
export function _normalizeIncludeBlockSource(b) {
  if (!b?.isIncludeMacro) return '';
  const path = fieldPath(b, 'includeFile', 'includeFileName');
  if (path !== '' && !(typeof b.includeFile === 'string' && b.includeFile.trim() !== '')) b.includeFile = path;
  return path;
}

export function _normalizeIncBinBlockSource(b) {
  if (!b?.isIncBinMacro) return '';
  const path = fieldPath(b, 'incBinFile', 'incBinFileName');
  if (path !== '' && !(typeof b.incBinFile === 'string' && b.incBinFile.trim() !== '')) b.incBinFile = path;
  return path;
}

export function _normalizeSidBlockSource(b) {
  if (!b?.isSidMacro) return '';
  const path = fieldPath(b, 'sidFile', 'sidFileName');
  if (path !== '' && !(typeof b.sidFile === 'string' && b.sidFile.trim() !== '')) b.sidFile = path;
  return path;
}

// the path sent for a binary or tune: a non-blank file field as it stands (the host trims it)
const rawSource = (b, file, name) => (typeof b[file] === 'string' && b[file].trim() !== '' ? b[file] : str(b[name]).trim());

// ---------------------------------------------------------------- the three kinds

const KINDS = {
  include: {
    flag: 'isIncludeMacro', command: 'reloadIncludeFile', source: _normalizeIncludeBlockSource,
    found(b, r, path) {
      b.includedBlocks = includedContent(r);
      b.includeFileName = textOf(r.fileName);
      b.includeFile = textOf(r.filePath) || path;
      b.validationError = '';
    },
    failed(b, error) {
      // a passing failure keeps what was included before
      if (!Array.isArray(b.includedBlocks)) b.includedBlocks = [];
      b.validationError = error;
    },
  },
  incbin: {
    flag: 'isIncBinMacro', command: 'reloadIncBinFile', source: (b) => rawSource(b, 'incBinFile', 'incBinFileName'),
    found(b, r, path) {
      const bytes = replyBytes(r.bytes);
      if (bytes === null) throw new Error('unreadable bytes');
      b.incBinBytes = bytes;
      // the name as written stays: the text's next reading knows the block by it
      b.incBinFileName = str(b.incBinFileName).trim() !== '' ? str(b.incBinFileName) : textOf(r.fileName);
      b.incBinFile = textOf(r.filePath) || path;
      b.validationError = validateIncBinMacro(b.incBinBytes, b.incBinAddress);
    },
    failed(b, error) {
      b.incBinBytes = [];
      b.validationError = error;
    },
  },
  sid: {
    flag: 'isSidMacro', command: 'reloadSidFile', source: (b) => rawSource(b, 'sidFile', 'sidFileName'),
    found(b, r, path) {
      const bytes = replyBytes(r.bytes);
      if (bytes === null) throw new Error('unreadable bytes');
      Object.assign(b, {
        sidFile: textOf(r.filePath) || path,
        sidFileName: str(b.sidFileName).trim() !== '' ? str(b.sidFileName) : textOf(r.fileName),
        sidTitle: textOf(r.title) || str(b.sidTitle),
        sidAuthor: textOf(r.author) || str(b.sidAuthor),
        sidLoadAddress: address16(r.loadAddress),
        sidInitAddress: address16(r.initAddress),
        sidPlayAddress: address16(r.playAddress),
        sidBytes: bytes,
        validationError: '',
      });
    },
    failed(b, error) {
      b.sidBytes = [];
      b.validationError = error;
    },
  },
};

const hasSource = (kind, b) => Boolean(b?.[kind.flag]) && kind.source(b) !== '';

async function ask(method, path, baseDir, outside = false) {
  try {
    const reply = await (outside ? method(path, baseDir, true) : method(path, baseDir));
    return isRecord(reply) ? reply : { error: t('fileReplyUnreadable') };
  } catch (err) {
    return { error: str(err?.message ?? err) || t('fileReplyUnreadable') };
  }
}

// The real paths of files outside a program's folder that the user agreed to
// have read (asked once, then read wherever a program names them again), and
// those the user refused, which the text editor's reload leaves unread too.
const agreedOutside = new Set();
const refusedOutside = new Set();
resetsWithPage(() => {
  agreedOutside.clear();
  refusedOutside.clear();
});

function apply(kind, b, reply, path) {
  const error = str(reply.error);
  if (error !== '') {
    kind.failed(b, hostMessage(error));
    return;
  }
  try {
    kind.found(b, reply, path);
  } catch {
    kind.failed(b, t('fileReplyUnreadable'));
  }
}

/**
 * Reads the files of one kind into `blocks`, one block after another, and
 * resolves how many blocks named one; without the host's command nothing
 * changes. A file outside the program's folder and the working folder is
 * read only once the user agreed: with `askOutside` the user is asked once
 * for all of them; with `typed` (the text editor's text, which the user
 * writes) it is read unless the user refused it; else such a block keeps the
 * host's word for it.
 */
async function reloadKind(kind, blocks, baseDir, lookup = bridgeMethod, { askOutside = false, typed = false } = {}) {
  const method = lookup(kind.command);
  if (!method || !Array.isArray(blocks)) return 0;
  let asked = 0;
  const outside = [];
  for (const b of blocks.slice()) {
    if (!hasSource(kind, b)) continue;
    asked++;
    const path = kind.source(b);
    let reply = await ask(method, path, baseDir);
    const far = str(reply.outsidePath);
    if (far !== '' && (agreedOutside.has(far) || (typed && !refusedOutside.has(far)))) reply = await ask(method, path, baseDir, true);
    else if (far !== '') outside.push({ b, path, far });
    apply(kind, b, reply, path);
  }
  if (askOutside && outside.length > 0) {
    const paths = [...new Set(outside.map((o) => o.far))];
    if (await _showConfirm(tf('outsideFilesConfirm', { paths: paths.join('\n') }))) {
      for (const far of paths) agreedOutside.add(far);
      for (const { b, path } of outside) apply(kind, b, await ask(method, path, baseDir, true), path);
    } else {
      for (const far of paths) refusedOutside.add(far);
    }
  }
  return asked;
}

// the most files a foreign source and the files it includes name, read for one import
export const SOURCE_INCLUDES_MAX_FILES = 64;

/**
 * The files a foreign source includes, and the files they include, found as
 * the include reload finds a file (first beside `sourcePath`): a map from
 * each name as written to {text} or {error}, for the reader to put their
 * lines in place. Without the host's command nothing is read.
 */
export async function readSourceIncludes(text, sourcePath, lookup = bridgeMethod) {
  const files = new Map();
  const method = lookup('reloadIncludeFile');
  if (!method) return files;
  const base = baseFolderOf(sourcePath);
  const queue = includedFileNames(text);
  while (queue.length && files.size < SOURCE_INCLUDES_MAX_FILES) {
    const name = queue.shift();
    if (files.has(name)) continue;
    const reply = await ask(method, name, base);
    if (str(reply.error) !== '') files.set(name, { error: hostMessage(str(reply.error)) });
    else if (typeof reply.text !== 'string') files.set(name, { error: t('fileReplyUnreadable') });
    else {
      files.set(name, { text: reply.text });
      queue.push(...includedFileNames(reply.text, name));
    }
  }
  return files;
}

/** The INCLUDE blocks of `blocks` read again, relative to the folder of `projectFilePath`. */
export const reloadIncludeBlocks = (blocks, projectFilePath = '') => reloadKind(KINDS.include, blocks, baseFolderOf(projectFilePath));
export const reloadIncBinBlocks = (blocks, projectFilePath = '') =>
  reloadKind(KINDS.incbin, blocks, baseFolderOf(projectFilePath), bridgeMethod, { askOutside: true });
export const reloadSidBlocks = (blocks, projectFilePath = '') =>
  reloadKind(KINDS.sid, blocks, baseFolderOf(projectFilePath), bridgeMethod, { askOutside: true });

/**
 * All three kinds in order (include, binary, tune), each failure kept apart
 * from the next kind; resolves how many blocks named a file.
 */
export async function reloadAllAssets(blocks, projectFilePath = '') {
  let asked = 0;
  for (const reload of [reloadIncludeBlocks, reloadIncBinBlocks, reloadSidBlocks]) {
    try {
      asked += await reload(blocks, projectFilePath);
    } catch (err) {
      console.error('Reading a file of the program again failed', err);
    }
  }
  return asked;
}

// ---------------------------------------------------------------- merging

const lastPart = (p) => str(p).split(/[\\/]/).pop();
const dropExtension = (name) => name.replace(/\.[^.]+$/, '');

/** The four strings a block's file is known by: file base and stem, name as written and name stem. */
export function _makeAssetIdentity(block, fileField, nameField) {
  const fileBase = lastPart(block?.[fileField]);
  return {
    fileBase, fileStem: dropExtension(fileBase),
    nameRaw: str(block?.[nameField]), nameStem: dropExtension(lastPart(block?.[nameField])),
  };
}

export function _assetIdentityMatches(a, b) {
  return ['fileBase', 'nameRaw', 'fileStem', 'nameStem'].some((k) => a[k] !== '' && b[k] !== '' && a[k] === b[k]);
}

function mergeKind(flag, fileField, nameField, source, target, copy) {
  if (!Array.isArray(source) || !Array.isArray(target)) return;
  const candidates = source.filter((b) => b?.[flag]).map((b) => [b, _makeAssetIdentity(b, fileField, nameField)]);
  for (const t of target) {
    if (!t?.[flag]) continue;
    const own = _makeAssetIdentity(t, fileField, nameField);
    const match = candidates.find(([, id]) => _assetIdentityMatches(id, own));
    if (!match) continue;
    const m = match[0];
    t[fileField] = str(m[fileField]) || str(t[fileField]);
    t[nameField] = str(m[nameField]) || str(t[nameField]);
    copy(t, m);
    t.validationError = str(m.validationError);
  }
}

const listOf = (v) => (Array.isArray(v) ? v : []);

export function _mergeResolvedIncludeBlocks(source, target) {
  mergeKind('isIncludeMacro', 'includeFile', 'includeFileName', source, target, (t, m) => {
    t.includedBlocks = listOf(m.includedBlocks);
  });
}

export function _mergeResolvedIncBinBlocks(source, target) {
  mergeKind('isIncBinMacro', 'incBinFile', 'incBinFileName', source, target, (t, m) => {
    t.incBinBytes = listOf(m.incBinBytes);
  });
}

export function _mergeResolvedSidBlocks(source, target) {
  mergeKind('isSidMacro', 'sidFile', 'sidFileName', source, target, (t, m) => {
    t.sidTitle = str(m.sidTitle) || str(t.sidTitle);
    t.sidAuthor = str(m.sidAuthor) || str(t.sidAuthor);
    for (const f of ['sidLoadAddress', 'sidInitAddress', 'sidPlayAddress']) t[f] = Number.isInteger(m[f]) ? m[f] : 0;
    t.sidBytes = listOf(m.sidBytes);
  });
}

// ---------------------------------------------------------------- the text editor's reload

/** The document path the text editor's reload reads relative to: the tab's file, else its assembly file. */
export function _getExpertIncludeReloadPath() {
  return str(_getActiveTab()?.filePath) || str(editorOf('expert')?.asmFilePath());
}

// the folder files are read from: the document's, else the working folder itself
function textReloadBase() {
  const path = _getExpertIncludeReloadPath();
  if (path !== '') return baseFolderOf(path);
  return str(pageState.workingFolder).trim();
}

const MERGES = [
  ['include', _mergeResolvedIncludeBlocks],
  ['incbin', _mergeResolvedIncBinBlocks],
  ['sid', _mergeResolvedSidBlocks],
];

/**
 * The text editor's reload over the world it sees (`env`): the text, the
 * program, the active tab and mode, the host's commands and a timer. The page
 * has one (below); tests make their own.
 */
export function createTextReloader(env) {
  const state = { timer: null, seq: 0 };

  /** One run; resolves once it merged or was dropped. */
  async function run() {
    if (!env.shown() || !env.hasHost()) return;
    const seq = ++state.seq;
    const tabId = env.tabId();
    const sourceText = str(env.sourceText());
    // a text that names no file has nothing to read: it is not built at all
    if (!textMayNameFiles(sourceText)) return;
    const programBefore = env.program();
    const reloadBlocks = _expertBuildProgramFromText(sourceText, programBefore);
    const kinds = MERGES.filter(([name]) => reloadBlocks.some((b) => hasSource(KINDS[name], b)));
    if (!kinds.length) return;
    const base = env.baseDir();
    for (const [name] of kinds) {
      try {
        await reloadKind(KINDS[name], reloadBlocks, base, env.method, { typed: true });
      } catch (err) {
        console.error('Reading a file of the text again failed', err);
      }
    }
    // a later run, another tab or another editor: what was read belongs to a text that is gone
    if (state.seq !== seq || env.tabId() !== tabId || !env.shown()) return;
    const now = str(env.sourceText());
    if (now === sourceText && env.program() === programBefore) {
      // nothing changed meanwhile: the list read is the build of the text as it stands
      env.setProgram(reloadBlocks);
      env.merged(true);
      return;
    }
    const merged = _expertBuildProgramFromText(now, env.program());
    for (const [, merge] of kinds) merge(reloadBlocks, merged);
    env.setProgram(merged);
    env.merged(now === sourceText);
  }

  /** (Re)starts the pause after which the text's files are read again. */
  function schedule() {
    env.clearTimer(state.timer);
    state.timer = env.setTimer(() => {
      state.timer = null;
      run().catch((err) => console.error('Reading the files of the text again failed', err));
    }, TEXT_RELOAD_DELAY_MS);
  }

  function reset() {
    env.clearTimer(state.timer);
    state.timer = null;
    state.seq = 0;
  }
  return { run, schedule, reset, pending: () => state.timer !== null };
}

const textModeShown = () => editorShown('expert') === true && editorShown('nq') !== true;

const pageReloader = createTextReloader({
  shown: textModeShown,
  hasHost: () => Boolean(globalThis.window?.electronAPI),
  tabId: () => _getActiveTab()?.id ?? null,
  sourceText: () => _expertGetSourceText(),
  program: getProgram,
  setProgram,
  baseDir: textReloadBase,
  method: bridgeMethod,
  merged(sourceUnchanged) {
    parseUserMacros();
    if (isProjectTreeShown()) _expertRenderSymbols();
    _expertRenderSidePanes();
    if (sourceUnchanged) _expertValidate();
  },
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (timer) => clearTimeout(timer),
});

/** (Re)starts the 180 ms pause after which the text editor's files are read again. */
export const _expertScheduleIncludeReload = () => pageReloader.schedule();

/** Reads the text editor's files again at once (before a build): a file that was missing may be there now. */
export const _expertReadFilesNow = () => pageReloader.run();

/** Forgets a pending run (tests start each case afresh). */
resetsWithPage(() => pageReloader.reset());
