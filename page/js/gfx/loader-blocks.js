// Puts an editor's loader program into the block program. The loader brings its
// own origin, so a program that already holds code beyond its origin block keeps
// it: the loader goes into a new tab instead, and a notice says so.
import { t } from '../shell/i18n.js';
import { showViceToast } from '../shell/feedback.js';
import { call } from '../shell/hooks.js';
import { exportAsmToBlocks, currentProgram } from '../text/rebuild.js';

/**
 * @param {string} text the loader's assembly text
 * @param {{newTab?: () => void, notify?: (message: string) => void}} [io] the tab and notice actions (fakes in tests)
 * @returns {number} blocks added
 */
export function insertLoaderBlocks(text, { newTab = () => call('_tabNew'), notify = (message) => showViceToast(message) } = {}) {
  if (currentProgram().length > 1) {
    newTab();
    notify(t('gfxLoaderNewTab'));
  }
  return exportAsmToBlocks(text);
}
