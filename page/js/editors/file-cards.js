// The card editors of the three kinds that take their content from a file:
// INCBIN (raw bytes), SID (a tune with its header addresses) and INCLUDE
// (another program or assembly source). The file is picked in the host's
// dialog or typed as a path the host reads beside the document; its content
// is kept in the block, so the program assembles without reading files again.
//
// Cards are addressed by index, but the host answers later: each request
// remembers its block's id and a number of its own, and the reply goes to the
// block with that id wherever it stands by then, or nowhere when it is gone or
// a later request for the same block was made.

import { doc } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { newBlockId } from '../model/blocks.js';
import { t, tf } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { bridgeMethod } from '../shell/page-state.js';
import { showViceToast } from '../shell/feedback.js';
import { validateIncBinMacro } from '../asm/operands.js';
import { validateSidPlacement } from '../asm/kinds.js';
import { parseExpertText } from '../text/reader.js';
import { _getActiveTab, markTabDirty } from '../docs/tabs.js';
import { _showMessage } from '../docs/confirm.js';
import { renderProgram } from '../views/block-list.js';
import { columns, registerKindEditor } from './block-inline.js';
import { editBlock, writeSidInfo, str } from './block-fields.js';

const { text, grid } = columns;

/** The largest file an INCBIN or SID block holds: the whole C64 address space. */
export const MAX_FILE_BYTES = 0x10000;

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const textOf = (v) => (typeof v === 'string' ? v : '');
const addressOf = (v) => (Number.isInteger(v) && v >= 0 && v <= 0xFFFF ? v : 0);

/**
 * A reply's byte list as the block keeps it: a copy of a list of whole
 * numbers 0-255 of at most 64 KiB, an empty list when there is none, or null
 * when the list cannot be read.
 */
export function replyBytes(v) {
  if (v === undefined || v === null) return [];
  if (!Array.isArray(v) || v.length > MAX_FILE_BYTES) return null;
  const out = new Array(v.length);
  for (let i = 0; i < v.length; i++) {
    const x = v[i];
    if (!Number.isInteger(x) || x < 0 || x > 255) return null;
    out[i] = x;
  }
  return out;
}

/** The blocks of an INCLUDE reply: an assembly text read by the text reader, else the program's blocks, else none. */
export function includedContent(reply) {
  const source = textOf(reply.text);
  if (source.trim() !== '') return parseExpertText(source);
  if (!Array.isArray(reply.blocks)) return [];
  // the records of a program file, copied so the block owns them
  return JSON.parse(JSON.stringify(reply.blocks.filter(isRecord)));
}

/**
 * What the host answered, in one shape: {canceled}, {error} or the content
 * of the kind. A rejected call, a reply that is no record and content that
 * cannot be read become an error with a message.
 */
function readReply(kind, reply) {
  if (!isRecord(reply)) return { error: t('fileReplyUnreadable') };
  if (reply.canceled === true) return { canceled: true };
  const error = str(reply.error).trim();
  if (error !== '') return { error: hostMessage(error) };
  const out = { filePath: textOf(reply.filePath), fileName: textOf(reply.fileName) };
  if (kind.name === 'include') {
    try {
      out.blocks = includedContent(reply);
    } catch {
      return { error: t('fileReplyUnreadable') };
    }
    return out;
  }
  out.bytes = replyBytes(reply.bytes);
  if (out.bytes === null) return { error: t('fileBytesUnreadable') };
  if (kind.name === 'sid') {
    Object.assign(out, {
      title: textOf(reply.title), author: textOf(reply.author),
      load: addressOf(reply.loadAddress), init: addressOf(reply.initAddress), play: addressOf(reply.playAddress),
    });
  }
  return out;
}

// ---------------------------------------------------------------- the kinds

const KINDS = {
  incbin: {
    name: 'incbin', flag: 'isIncBinMacro', choose: 'chooseIncBinFile', reload: 'reloadIncBinFile',
    path: 'incBinFile', shown: 'incBinFileName', count: (b) => b.incBinBytes,
    // the browse answer, written field by field in this order
    picked: (r) => [['incBinFile', r.filePath], ['incBinFileName', r.fileName], ['incBinBytes', r.bytes]],
    cleared: (b) => Object.assign(b, { incBinFile: '', incBinFileName: '', incBinBytes: [] }),
    failed: (b) => { b.incBinBytes = []; },
    read: (b, r) => {
      b.incBinBytes = r.bytes;
      b.validationError = validateIncBinMacro(b.incBinBytes, b.incBinAddress);
    },
  },
  sid: {
    name: 'sid', flag: 'isSidMacro', choose: 'chooseSidFile', reload: 'reloadSidFile',
    path: 'sidFile', shown: 'sidFileName', count: (b) => b.sidBytes,
    picked: (r) => [['sidFile', r.filePath], ['sidFileName', r.fileName], ['sidTitle', r.title], ['sidAuthor', r.author],
      ['sidLoadAddress', r.load], ['sidInitAddress', r.init], ['sidPlayAddress', r.play], ['sidBytes', r.bytes]],
    cleared: (b) => Object.assign(b, {
      sidFile: '', sidFileName: '', sidTitle: '', sidAuthor: '', sidLoadAddress: 0, sidInitAddress: 0, sidPlayAddress: 0, sidBytes: [],
    }),
    failed: (b) => { b.sidBytes = []; },
    read: (b, r) => {
      Object.assign(b, {
        sidTitle: r.title, sidAuthor: r.author, sidLoadAddress: r.load, sidInitAddress: r.init, sidPlayAddress: r.play, sidBytes: r.bytes,
      });
      b.validationError = validateSidPlacement(b);
    },
  },
  include: {
    name: 'include', flag: 'isIncludeMacro', choose: 'chooseIncludeFile', reload: 'reloadIncludeFile',
    path: 'includeFile', shown: 'includeFileName', count: () => null,
    picked: (r) => [['includeFile', r.filePath], ['includeFileName', r.fileName], ['includedBlocks', r.blocks]],
    cleared: (b) => Object.assign(b, { includeFile: '', includeFileName: '', includedBlocks: [] }),
    failed: (b) => { if (!Array.isArray(b.includedBlocks)) b.includedBlocks = []; },
    read: (b, r) => {
      b.includedBlocks = r.blocks;
      b.validationError = '';
    },
  },
};

const kindOfBlock = (b) => Object.values(KINDS).find((k) => b?.[k.flag]) ?? null;

// ---------------------------------------------------------------- requests and replies

// block id -> the number of the last request made for it
const lastRequest = new Map();
let requestCount = 0;

function startRequest(block) {
  requestCount += 1;
  lastRequest.set(block.id, requestCount);
  return { id: block.id, number: requestCount };
}

/** The block a reply belongs to, by its id; null when it is gone or a later request was made for it. */
function blockOfReply(request) {
  if (lastRequest.get(request.id) !== request.number) return null;
  lastRequest.delete(request.id);
  const index = doc.program.findIndex((b) => b?.id === request.id);
  return index === -1 ? null : { index, block: doc.program[index] };
}

async function ask(method, ...args) {
  try {
    return await method(...args);
  } catch (err) {
    return { error: str(err) || t('fileReplyUnreadable') };
  }
}

function finish(kind) {
  markTabDirty();
  if (kind.name === 'include') parseUserMacros();
  renderProgram();
}

/**
 * The browse button of a file card: asks the host's dialog for a file and
 * stores it in the block of `blockId`. Does nothing without the host.
 * Resolves when the reply has been applied or dropped.
 */
export async function chooseFileForBlock(blockId) {
  const block = doc.program.find((b) => b?.id === blockId);
  const kind = kindOfBlock(block);
  const method = kind && bridgeMethod(kind.choose);
  if (!method) return;
  const request = startRequest(block);
  const reply = readReply(kind, await ask(method));
  const target = blockOfReply(request);
  if (!target || reply.canceled) return;
  if (reply.error !== undefined) {
    // the block stays as it was
    if (kind.name === 'sid') await _showMessage(reply.error);
    else showViceToast(reply.error, true);
    return;
  }
  // one render after all fields, not one per field
  for (const [field, value] of kind.picked(reply)) editBlock(target.index, field, value);
  if (kind.name === 'include') target.block.validationError = '';
  // the tune's addresses arrive after its path
  if (kind.name === 'sid') target.block.validationError = validateSidPlacement(target.block);
  finish(kind);
}

/** The folder of the active document: its path up to the last "/" or "\", or empty without a path. */
export function documentFolder(filePath = _getActiveTab()?.filePath) {
  const path = str(filePath);
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut === -1 ? '' : path.slice(0, cut);
}

/** Whether a typed path stands on its own: a drive letter and a colon, or a leading slash of either kind. */
export const isAbsolutePath = (p) => /^[A-Za-z]:[\\/]/.test(p) || /^[\\/]/.test(p);

/**
 * A path typed into a file card: read by the host beside the document and
 * stored in the block of `blockId`; an empty text clears the file. Resolves
 * when the reply has been applied or dropped.
 */
export async function readTypedPathForBlock(blockId, typed) {
  const found = doc.program.find((b) => b?.id === blockId);
  const kind = kindOfBlock(found);
  if (!kind) return;
  const path = str(typed).trim();
  if (path === '') {
    // a request still on its way would bring the file back
    lastRequest.delete(blockId);
    kind.cleared(found);
    found.validationError = '';
    finish(kind);
    return;
  }
  const method = bridgeMethod(kind.reload);
  if (!method) {
    found[kind.path] = path;
    found[kind.shown] = path;
    finish(kind);
    return;
  }
  const request = startRequest(found);
  // a path the user types is the user's own choice, wherever it leads
  const outside = kind.name === 'include' ? [] : [true];
  const reply = readReply(kind, await ask(method, path, documentFolder(), ...outside));
  const target = blockOfReply(request);
  if (!target || reply.canceled) return;
  const b = target.block;
  if (reply.error !== undefined) {
    b[kind.path] = path;
    b[kind.shown] = path;
    kind.failed(b);
    b.validationError = reply.error;
  } else {
    const absolute = isAbsolutePath(path);
    b[kind.path] = absolute ? reply.filePath || path : path;
    b[kind.shown] = kind.name === 'include' && !absolute ? path : reply.fileName || path;
    kind.read(b, reply);
  }
  finish(kind);
}

// ---------------------------------------------------------------- the cards

const PATH_ROWS = {
  incbin: { caption: 'fieldIncBinFile', row: 'incbin-file-row', input: 'incbin-file-input', empty: 'incBinNoFile', browse: 'incBinBrowse' },
  sid: { caption: 'sidFileLabel', row: 'sid-file-row', input: 'sid-file-input', empty: 'sidFilePlaceholder', browse: 'sidFileBrowse' },
  include: { caption: 'fieldIncludeFile', row: 'include-file-row', input: 'include-file-input', empty: 'includeNoFile', browse: 'includeBrowse' },
};

function folderIcon(d) {
  const svg = d.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('class', 'icon');
  svg.setAttribute('width', '14');
  svg.setAttribute('height', '14');
  svg.setAttribute('aria-hidden', 'true');
  const use = d.createElementNS('http://www.w3.org/2000/svg', 'use');
  use.setAttribute('href', '#icon-folder');
  svg.append(use);
  return svg;
}

/** The caption, the path field with its browse button and the byte-count note of a kind. */
function pathPart(name) {
  const p = PATH_ROWS[name];
  return {
    custom: (d) => {
      const wrap = d.createElement('div');
      wrap.className = 'mini-field file-field';
      const caption = d.createElement('span');
      caption.className = 'mini-field-caption';
      caption.textContent = t(p.caption);
      const row = d.createElement('div');
      row.className = `file-row ${p.row}`;
      const input = d.createElement('input');
      input.type = 'text';
      input.spellcheck = false;
      input.className = `file-path-input ${p.input}`;
      input.placeholder = t(p.empty);
      input.setAttribute('aria-label', t(p.caption));
      const button = d.createElement('button');
      button.type = 'button';
      button.className = 'icon-btn include-browse-icon';
      button.dataset.fileBrowse = '';
      button.setAttribute('aria-label', t(p.browse));
      button.append(folderIcon(d));
      row.append(input, button);
      wrap.append(caption, row);
      if (name !== 'include') {
        const note = d.createElement('small');
        note.className = 'file-byte-count';
        note.hidden = true;
        wrap.append(note);
      }
      return wrap;
    },
  };
}

/** The tune panel: title, author and the address line; filled only for a block with a title. */
const sidPanel = {
  custom: (d) => {
    const panel = d.createElement('div');
    panel.className = 'sid-meta';
    const title = d.createElement('div');
    title.className = 'sid-meta-title';
    const author = d.createElement('div');
    author.className = 'sid-meta-line';
    const line = d.createElement('div');
    line.className = 'sid-meta-line';
    line.dataset.sidInfo = '';
    panel.append(title, author, line);
    return panel;
  },
};

function fillFileCard(frag, b) {
  const kind = kindOfBlock(b);
  const input = frag.querySelector('.file-path-input');
  if (input) input.value = str(b[kind.shown]);
  const note = frag.querySelector('.file-byte-count');
  const bytes = kind.count(b);
  if (note && str(b[kind.shown]) !== '' && Array.isArray(bytes) && bytes.length > 0) {
    note.hidden = false;
    note.textContent = tf('byteCount', { n: bytes.length });
  }
  const panel = frag.querySelector('.sid-meta');
  if (!panel) return;
  if (!b.sidTitle) {
    panel.remove();
    return;
  }
  const [title, author, line] = panel.children;
  title.textContent = str(b.sidTitle);
  author.textContent = str(b.sidAuthor);
  writeSidInfo(line, b);
}

export const FILE_EDITORS = new Map([
  ['isIncBinMacro', { inline: null, fill: fillFileCard, controls: [
    pathPart('incbin'),
    // an empty address is refused, so none is shown for it
    grid([text('macro-address', 'incBinAddress', 'fieldAddress', { placeholder: '=$C000', addressField: 'incBinAddress' })], 'single'),
  ] }],
  ['isSidMacro', { inline: null, fill: fillFileCard, controls: [
    pathPart('sid'),
    grid([text('sid-custom-address', 'sidCustomAddress', 'sidCustomAddress', { placeholder: 'sidCustomAddressPlaceholder', max: 6 })], 'single'),
    sidPanel,
  ] }],
  ['isIncludeMacro', { inline: null, fill: fillFileCard, controls: [
    pathPart('include'),
    grid([text('include-address-input', 'includeAddress', 'loadAddressOptional', { placeholder: 'eGC000', max: 4 })], 'single'),
  ] }],
]);

// ---------------------------------------------------------------- events (one set on the list)

function blockIdOf(el) {
  const card = el.closest?.('.asm-block');
  const b = card ? doc.program[Number(card.dataset.index)] : null;
  // a card from before a structural change the list has not caught up with
  if (!b || String(b.id ?? '') !== card.dataset.blockId) return undefined;
  // the reply finds its block by id: a record from an old file gets one
  if (b.id === undefined || b.id === null || b.id === '') b.id = newBlockId();
  return b.id;
}

function onClick(event) {
  const button = event.target.closest?.('[data-file-browse]');
  if (!button) return;
  const id = blockIdOf(button);
  if (id !== undefined) chooseFileForBlock(id);
}

// the typed path acts on change: after Enter or when the field loses focus
function onChange(event) {
  const input = event.target;
  if (!input.matches?.('.file-path-input')) return;
  const id = blockIdOf(input);
  if (id !== undefined) readTypedPathForBlock(id, input.value);
}

let wired = null;

/** Adds the file cards to the card editors and listens on the program list. */
export function registerFileCards(list) {
  for (const [flag, editor] of FILE_EDITORS) registerKindEditor(flag, editor);
  if (!list || wired === list) return;
  wired = list;
  list.addEventListener('click', onClick);
  list.addEventListener('change', onChange);
}

/** Forgets the files asked for and the wiring to the last page. */
export function resetFileCards() {
  lastRequest.clear();
  wired = null;
}
