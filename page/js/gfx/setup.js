// Start-up of the graphics editors: each dialog wires itself once, then the
// "Files" menus, and the toolkit palette on the next tick and whenever the
// output's toolkit tab is shown.
import { setupC64CharRom } from './rom-viewer.js';
import { setupCharEditor } from './char-editor.js';
import { setupCharsetCanvasEditor } from './canvas-editor.js';
import { setupMapEditor } from './map-editor.js';
import { setupHiresEditor } from './bitmap-editor.js';
import { setupSpriteEditor } from './sprite-editor.js';
import { _setupFileMenus, _buildToolkitPalette } from './editor-ui.js';

let started = false;

export function setupGraphicsEditors(doc = document) {
  if (started) return;
  started = true;
  setupC64CharRom(doc);
  setupCharEditor(doc);
  setupCharsetCanvasEditor(doc);
  setupMapEditor(doc);
  setupHiresEditor(doc);
  setupSpriteEditor(doc);
  _setupFileMenus(doc);
  setTimeout(() => _buildToolkitPalette(doc), 0);
  for (const tab of doc.querySelectorAll('.view-mode-tab[data-mode="toolkit"]')) {
    tab.addEventListener('click', () => _buildToolkitPalette(doc));
  }
}
