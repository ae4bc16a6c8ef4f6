// The origin preview beside the ORG settings and the run hint under the
// emulator buttons: both follow the active program and the BASIC start line
// setting. Their notes are translation texts that are markup by design.

import { doc } from '../model/state.js';
import { t, tf } from '../shell/i18n-lookup.js';
import { pageSetting } from '../shell/page-state.js';
import { formatAddress } from '../asm/numbers.js';
import { originAddressTexts, parseOriginValue, getSysAddressForOrigin, runAddressWithoutBasic } from '../asm/origin.js';
import { _getEmbeddedBasicSysAddress } from '../asm/prg.js';

/** The BASIC start line setting. */
export function basicSysEnabled() {
  return pageSetting('basicSys');
}

/** Rows of the origin preview: {address (text after "*= "), noteHtml}. */
export function getOriginPreviewRows(basicSys = basicSysEnabled(), blocks = doc.program) {
  // a start line the program writes itself is built as it stands, whatever the setting
  const own = _getEmbeddedBasicSysAddress(blocks);
  return originAddressTexts(blocks).map((hex, i) => {
    const value = /^[0-9A-F]+$/.test(hex) ? parseInt(hex, 16) : null;
    let noteHtml = '';
    if (value !== null) {
      if (i === 0 && own !== null) {
        noteHtml = tf('basicStubInfo', { addr: own, text: formatAddress(own) });
      } else if (i === 0 && basicSys) {
        const sys = getSysAddressForOrigin(value);
        noteHtml = tf('basicStubInfo', { addr: sys, text: formatAddress(sys) });
      } else if (i === 0 && value === 0x0801) {
        noteHtml = `<small>${t('autoSwitchedToC000FreeRamBrSpanStyleColo')}</small>`;
      } else {
        noteHtml = `<small>${value} dec | $${hex} hex</small>`;
      }
    }
    return { address: `$${hex}`, noteHtml };
  });
}

/** The preview element and the rows it shows, as last drawn. */
let drawn = { el: null, key: '' };

export function renderOriginPreview() {
  const el = globalThis.document?.getElementById?.('origin-preview');
  if (!el) return;
  const rows = getOriginPreviewRows();
  // every render asks: rows that did not change cost the page no new layout
  const key = JSON.stringify(rows);
  if (drawn.el === el && drawn.key === key && el.childElementCount === rows.length) return;
  drawn = { el, key };
  el.replaceChildren();
  for (const row of rows) {
    const div = el.ownerDocument.createElement('div');
    const strong = el.ownerDocument.createElement('strong');
    strong.textContent = `*= ${row.address}`;
    div.append(strong, ' ');
    const note = el.ownerDocument.createElement('span');
    note.innerHTML = row.noteHtml;
    div.append(note);
    el.append(div);
  }
}

export function getEmulatorRunHintHtml(basicSys = basicSysEnabled(), blocks = doc.program) {
  const own = _getEmbeddedBasicSysAddress(blocks);
  if (own !== null) return tf('runHintSys', { addr: own, fmt: formatAddress(own) });
  const origin = parseOriginValue(blocks).value;
  if (!basicSys) {
    const target = runAddressWithoutBasic(origin);
    return tf('runHintNoBasic', { text: formatAddress(target), addr: target });
  }
  const sys = getSysAddressForOrigin(origin);
  return tf('runHintSys', { addr: sys, fmt: formatAddress(sys) });
}

export function renderEmulatorRunHint() {
  const el = globalThis.document?.getElementById?.('emulator-run-hint');
  if (!el) return;
  el.innerHTML = getEmulatorRunHintHtml();
}
