// The character ROM viewer: the 256 screen codes of either built-in set, and for
// the selected code its preview, codes, offset, pixels and bytes.
import { provide } from '../shell/hooks.js';
import { openerName } from '../shell/areas.js';
import { t } from '../shell/i18n.js';
import { bindText } from '../shell/bound-texts.js';
import { showViceToast } from '../shell/feedback.js';
import {
  _c64RomDisplayChar, _c64RomBitmapData, _c64RomGlyphChar, _c64RomPetsciiCode, whenC64FontReady,
} from './rom-glyphs.js';
import { packBitmap } from './charset-model.js';
import { copyText, flashCaption, openEditorDialog } from './editor-ui.js';

let _c64ChrromSet = 1;
let _c64ChrromSelected = -1;
let doc = null;
const byId = (id) => doc?.getElementById(id) ?? null;
const hex = (n, w) => n.toString(16).toUpperCase().padStart(w, '0');

/** The rows of the info panel for screen code `sc`; a word of the table is `{ key }`. */
export function romInfoRows(sc) {
  const base = sc & 0x7f;
  const pet = _c64RomPetsciiCode(sc);
  return [
    ['SC', `${sc}  $${hex(sc, 2)}`],
    ['PETSCII', `${pet}  $${hex(pet, 2)}`],
    [{ key: 'chrromOffset' }, `$${hex(base * 8, 4)}`],
    [{ key: 'chrromReverse' }, { key: sc >= 128 ? 'chrromYes' : 'chrromNo' }],
  ];
}

function buildGrid() {
  const grid = byId('c64-chrrom-grid');
  if (!grid) return;
  grid.replaceChildren(...Array.from({ length: 256 }, (_, sc) => {
    const cell = doc.createElement('button');
    cell.type = 'button';
    cell.className = 'c64-chrrom-cell' + (sc >= 128 ? ' is-reverse' : '');
    cell.dataset.sc = String(sc);
    cell.textContent = _c64RomGlyphChar(sc, _c64ChrromSet);
    cell.setAttribute('aria-label', `$${hex(sc, 2)}`);
    return cell;
  }));
  for (const [id, set] of [['c64-chrrom-tab1', 1], ['c64-chrrom-tab2', 2]]) {
    byId(id)?.setAttribute('aria-selected', String(set === _c64ChrromSet));
    byId(id)?.classList.toggle('active', set === _c64ChrromSet);
  }
}

let fontReady = null;

async function selectCode(sc) {
  _c64ChrromSelected = sc;
  for (const cell of byId('c64-chrrom-grid')?.children ?? []) {
    cell.classList.toggle('is-selected', Number(cell.dataset.sc) === sc);
  }
  fontReady ??= whenC64FontReady(doc);
  if (!(await fontReady)) {
    fontReady = null;
    showViceToast(t('gfxFontFailed'), true);
    return;
  }
  if (_c64ChrromSelected !== sc) return;
  const hint = byId('c64-chrrom-info-hint');
  if (hint) hint.hidden = true;
  const info = byId('c64-chrrom-info');
  if (info) info.hidden = false;
  const text = _c64RomDisplayChar(sc, _c64ChrromSet);
  const preview = byId('c64-chrrom-preview');
  if (preview) {
    preview.textContent = _c64RomGlyphChar(sc, _c64ChrromSet);
    preview.classList.toggle('is-reverse', sc >= 128);
  }
  const name = byId('c64-chrrom-name');
  if (name) name.textContent = text;
  const table = byId('c64-chrrom-codes');
  table?.replaceChildren(...romInfoRows(sc).map(([k, v]) => {
    const tr = doc.createElement('tr');
    const th = doc.createElement('th');
    const td = doc.createElement('td');
    // a word of the table follows later language changes; codes and numbers stay as they are
    for (const [cell, text] of [[th, k], [td, v]]) {
      if (typeof text === 'object') bindText(cell, ['text'], text.key);
      else cell.textContent = text;
    }
    tr.append(th, td);
    return tr;
  }));
  const bits = _c64RomBitmapData(sc, _c64ChrromSet);
  const pixels = byId('c64-chrrom-pixels');
  pixels?.replaceChildren(...bits.map((b) => {
    const px = doc.createElement('span');
    px.className = b ? 'on' : 'off';
    return px;
  }));
  const bytes = packBitmap(bits);
  const out = byId('c64-chrrom-bytes');
  if (out) {
    out.textContent = bytes.map((b, row) => `${bits.slice(row * 8, row * 8 + 8).join('')}  $${hex(b, 2)}`).join('\n');
    out.dataset.bytes = bytes.map((b) => `$${hex(b, 2)}`).join(', ');
  }
}

function setSet(set) {
  _c64ChrromSet = set;
  buildGrid();
  if (_c64ChrromSelected >= 0) selectCode(_c64ChrromSelected);
}

/** Wires the viewer dialog. */
export function setupC64CharRom(page = document) {
  doc = page;
  const dialog = byId('c64-chrrom-dialog');
  if (!dialog) return;
  const open = () => openEditorDialog(dialog, buildGrid);
  provide({ [openerName('c64-chrrom-dialog')]: () => open() });
  byId('c64-chrrom-grid')?.addEventListener('click', (ev) => {
    const cell = ev.target.closest('[data-sc]');
    if (cell) selectCode(Number(cell.dataset.sc));
  });
  byId('c64-chrrom-tab1')?.addEventListener('click', () => setSet(1));
  byId('c64-chrrom-tab2')?.addEventListener('click', () => setSet(2));
  const copy = byId('c64-chrrom-copy');
  copy?.addEventListener('click', () => {
    const text = byId('c64-chrrom-bytes')?.dataset.bytes;
    if (!text) return;
    copyText(text);
    flashCaption(copy, 'copied', 1200);
  });
}
