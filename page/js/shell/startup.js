// Page start-up: runs once when the main module loads. Each area wires its
// own controls; the shell's part is the language, the theme and CRT look, the
// main menu, the movable tool dialogs and the first pass of translations.
import { provide, call } from './hooks.js';
import { applySavedLanguage, applyTranslations, handleLanguageChange } from './translate-page.js';
import { applySavedTheme, applySavedCrtMode, setupThemeControls, setTheme, updateThemeToggleLabel } from './theme.js';
import { closeControlMenu, setupMainMenu } from './menu.js';
import { setupDraggableEditorDialogs, setupDialogOpeners, getEditorDialogPositions, setEditorDialogPositions } from './dialogs.js';
import { syncMainToolbarTooltips, syncEditorDialogTooltips } from './tooltips.js';
import { setupBlockViews, drawBlockViews } from '../views/setup.js';

let started = false;

/** Starts the page; a second call does nothing. */
export function startPage(doc = document) {
  if (started) return;
  started = true;

  // toolbar buttons of other areas close the menu before acting
  window._closeControlMenu = closeControlMenu;
  provide({
    applyTranslations: () => applyTranslations(doc),
    setTheme,
    updateThemeToggleLabel,
    syncMainToolbarTooltips: () => syncMainToolbarTooltips(doc),
    syncEditorDialogTooltips: () => syncEditorDialogTooltips(doc),
    // the settings record keeps the tool dialogs' positions
    getEditorDialogPositions,
    setEditorDialogPositions,
  });

  applySavedLanguage(doc);
  setupMainMenu(doc);
  setupThemeControls();
  doc.getElementById('language-select')?.addEventListener('change', () => handleLanguageChange(doc));
  setupDraggableEditorDialogs(doc);
  setupDialogOpeners(doc);

  setupBlockViews(doc);
  // areas that are wired in register a start-up step of their own
  call('setupAreas');

  applySavedTheme();
  applySavedCrtMode();
  call('applySavedUiSettings');
  applyTranslations(doc);
  drawBlockViews();
  doc.documentElement.dataset.started = 'true';
}
