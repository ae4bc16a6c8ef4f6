// Colour themes and the CRT look. The theme is applied twice: by the inline
// script in the head before the style sheet loads (so the first frame has the
// right background), and here, where the controls are updated and the
// window is finally shown.
import { t } from './i18n.js';
import { call } from './hooks.js';
import { editorOf } from './editors.js';
import { syncMainToolbarTooltips } from './tooltips.js';
import { settleControlMenu } from './menu.js';
import { pageState } from './page-state.js';
import { saveUiSettings } from './settings.js';

export const THEMES = ['light', 'dark', 'oled'];
/** Page background of each theme; the head script paints the same colours. */
export const THEME_BACKGROUNDS = { light: '#e8ecf1', dark: '#1a1b26', oled: '#0d0d12' };
export const THEME_STORAGE_KEY = 'c64-block-theme';
export const CRT_STORAGE_KEY = 'c64-crt-mode';

const PICKER_WIDTH = 160;
const PICKER_HEIGHT = 140;
const PICKER_GAP = 6;
const WINDOW_MARGIN = 8;

function readStorage(key) {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function writeStorage(key, value) {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // storage may be full or disabled; the setting then lasts for this run only
  }
}

function afterFrames(n, fn) {
  const raf = globalThis.requestAnimationFrame ?? ((cb) => setTimeout(cb, 16));
  if (n <= 0) fn();
  else raf(() => afterFrames(n - 1, fn));
}

/** The theme the page shows, which may be any stored value. */
export function currentTheme() {
  return pageState.theme || 'light';
}

/**
 * Asks the desktop shell to show the window. The host may show it itself and
 * refuse the call; a refusal, or a page outside the desktop shell, is ignored.
 */
export function showNativeWindow() {
  try {
    const win = globalThis.__NATIVE__?.window?.getCurrentWindow?.();
    const shown = win?.show?.();
    if (shown && typeof shown.catch === 'function') shown.catch(() => {});
  } catch {
    // no shell window: a plain browser tab is always visible
  }
}

function paintTheme(theme) {
  pageState.theme = theme;
  const root = document.documentElement;
  root.setAttribute('data-theme', theme);
  // the head script painted the background inline; from now on the style
  // sheet's theme variables decide, so a later theme change shows at once
  root.style.removeProperty('background');
}

/** Applies the stored theme (light when none), updates its controls and shows the window. */
export function applySavedTheme() {
  paintTheme(readStorage(THEME_STORAGE_KEY) || 'light');
  updateThemeToggleLabel();
  afterFrames(2, showNativeWindow);
}

/** Switches to `theme`, stores it and saves the settings record. */
export function setTheme(theme) {
  paintTheme(theme);
  writeStorage(THEME_STORAGE_KEY, theme);
  updateThemeToggleLabel();
  saveUiSettings();
  // minimaps are canvases painted with the theme's colours
  afterFrames(1, () => {
    editorOf('expert')?.drawMinimap();
    call('_blockDrawMinimap');
    editorOf('nq')?.drawMinimap();
  });
}

/** Marks the current theme's option active and labels the theme button. */
export function updateThemeToggleLabel() {
  const theme = currentTheme();
  for (const opt of document.querySelectorAll('#theme-picker [data-theme-value]')) {
    if (opt.dataset.themeValue === theme) {
      opt.setAttribute('data-active', 'true');
      opt.setAttribute('aria-checked', 'true');
    } else {
      opt.removeAttribute('data-active');
      opt.setAttribute('aria-checked', 'false');
    }
  }
  const button = document.getElementById('theme-toggle');
  if (button) {
    button.setAttribute('aria-label', t('themeToggle'));
    button.removeAttribute('title');
  }
  syncMainToolbarTooltips();
}

/** True while the CRT look is on. */
export function isCrtOn() {
  return pageState.crtMode;
}

function showCrt(on) {
  pageState.crtMode = on;
  document.body.classList.toggle('crt-mode', on);
  document.getElementById('crt-toggle')?.setAttribute('aria-pressed', on ? 'true' : 'false');
}

/** Applies the stored CRT state ("1" on; anything else, or nothing, off). */
export function applySavedCrtMode() {
  showCrt(readStorage(CRT_STORAGE_KEY) === '1');
}

/** Flips the CRT look and stores it; it is not part of the settings record. */
export function toggleCrtMode() {
  const on = !isCrtOn();
  showCrt(on);
  writeStorage(CRT_STORAGE_KEY, on ? '1' : '0');
}

/**
 * Where the theme picker's pop-up goes: 6 px below the button, kept 8 px
 * inside the window, and above the button when it would not fit below.
 * @returns {{left: number, top: number}}
 */
export function placeThemePicker(buttonRect, viewWidth, viewHeight) {
  const maxLeft = viewWidth - PICKER_WIDTH - WINDOW_MARGIN;
  const left = Math.max(WINDOW_MARGIN, Math.min(buttonRect.left, maxLeft));
  let top = buttonRect.bottom + PICKER_GAP;
  if (top + PICKER_HEIGHT > viewHeight) top = buttonRect.top - PICKER_GAP - PICKER_HEIGHT;
  return { left, top: Math.max(WINDOW_MARGIN, top) };
}

function closeThemePicker() {
  const picker = document.getElementById('theme-picker');
  if (picker) picker.open = false;
}

/** Wires the theme picker, its options and the CRT toggle. */
export function setupThemeControls() {
  const picker = document.getElementById('theme-picker');
  const summary = document.getElementById('theme-toggle');
  const panel = document.getElementById('theme-picker-panel');
  if (picker && summary && panel) {
    summary.addEventListener('click', (ev) => {
      ev.preventDefault();
      if (picker.open) {
        picker.open = false;
        return;
      }
      settleControlMenu();
      const pos = placeThemePicker(summary.getBoundingClientRect(), window.innerWidth, window.innerHeight);
      panel.style.left = `${pos.left}px`;
      panel.style.top = `${pos.top}px`;
      picker.open = true;
      (panel.querySelector('[data-active]') ?? panel.querySelector('button'))?.focus();
    });
    panel.addEventListener('click', (ev) => {
      const opt = ev.target.closest('[data-theme-value]');
      if (!opt) return;
      setTheme(opt.dataset.themeValue);
      picker.open = false;
      summary.focus();
    });
    picker.addEventListener('keydown', (ev) => {
      if (ev.key === 'Escape' && picker.open) {
        ev.stopPropagation();
        picker.open = false;
        summary.focus();
      }
    });
    document.addEventListener('click', (ev) => {
      if (picker.open && !picker.contains(ev.target)) closeThemePicker();
    });
  }
  document.getElementById('crt-toggle')?.addEventListener('click', toggleCrtMode);
}
