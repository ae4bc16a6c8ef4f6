// The tool editors' files: saving raw bytes through the host and the
// editors' "Files" menus.
import { bridgeMethod } from '../shell/page-state.js';

/**
 * Saves `bytes` under the suggested `fileName`: through the host's binary
 * save, then its PRG save when that fails, and outside the application as a
 * download. Answers the host command's answer.
 */
export async function _saveBinFile(bytes, fileName) {
  const list = Array.from(bytes ?? [], (b) => b & 0xff);
  const saveBin = bridgeMethod('saveBin');
  const savePrg = bridgeMethod('savePrg');
  if (saveBin) {
    try {
      return await saveBin({ bytes: list, fileName });
    } catch (err) {
      if (!savePrg) throw err;
    }
  }
  if (savePrg) return savePrg({ bytes: list });
  const url = URL.createObjectURL(new Blob([Uint8Array.from(list)], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return undefined;
}

/**
 * Wires the `.ed-file` menus of `root`: the button opens its menu and closes
 * the others, a second click closes it, a menu entry closes the menu after its
 * own work, and a click elsewhere closes every menu. A menu is wired once.
 */
export function _setupFileMenus(root = document) {
  const doc = root.ownerDocument ?? root;
  const menus = () => [...doc.querySelectorAll('.ed-file-menu')];
  const closeAll = () => {
    for (const menu of menus()) {
      menu.hidden = true;
      menu.closest('.ed-file')?.querySelector('.ed-file-btn')?.setAttribute('aria-expanded', 'false');
    }
  };
  for (const wrap of root.querySelectorAll('.ed-file')) {
    if (wrap.dataset.fileMenuWired) continue;
    wrap.dataset.fileMenuWired = '1';
    const button = wrap.querySelector('.ed-file-btn');
    const menu = wrap.querySelector('.ed-file-menu');
    if (!button || !menu) continue;
    button.setAttribute('aria-expanded', 'false');
    button.addEventListener('click', (ev) => {
      ev.stopPropagation();
      const wasOpen = !menu.hidden;
      closeAll();
      menu.hidden = wasOpen;
      button.setAttribute('aria-expanded', wasOpen ? 'false' : 'true');
    });
    menu.addEventListener('click', (ev) => {
      ev.stopPropagation();
      if (ev.target.closest?.('button')) closeAll();
    });
  }
  if (!doc.documentElement.dataset.fileMenusWired) {
    doc.documentElement.dataset.fileMenusWired = '1';
    doc.addEventListener('click', closeAll);
  }
}
