// The guided tour: a card beside the element a lesson step is about, a lit
// frame on that element and the rest of the window darkened. An ordinary tour
// holds the page and moves with the card's buttons; an interactive one leaves
// the page usable and moves on when the user does what the step asks on the
// lit element. The three tour elements are manual popovers, so they lie above
// any dialog, modal ones included.
import { t, getCurrentLanguage } from '../shell/i18n.js';
import { lessonText } from './lesson-text.js';
import { provide } from '../shell/hooks.js';
import { editorShown } from '../shell/editors.js';
import { setPageChoice, settingControl } from '../shell/page-state.js';
import { doClearProgram, isTabModified, _getActiveTab, _tabNew } from '../docs/tabs.js';
import { _tutMarkDone } from './browser.js';
import { syncMnemonicMenu, syncAddressingModes, handleAddressingChange, handleBaseChange, updateOperandField, renderMnemonicDescription } from '../editors/palette.js';
import { setExpertMode, setOrvaneMode } from '../editors/modes.js';
import { renderProgram } from '../views/block-list.js';
import { renderAsmOutput } from '../views/listing.js';
import { renderMemoryMap } from '../views/memory-view.js';
import { renderMonitorOutput } from '../views/output-panes.js';

/** The card as the placement counts it: 10 px wider than drawn, so a border or shadow never touches the edge. */
export const CARD_WIDTH = 320;
export const CARD_MARGIN = 14;
/** The height the placement assumes for a card that has not been laid out yet. */
export const CARD_FALLBACK_HEIGHT = 220;
/** The lit frame stands this far outside its element on every side. */
export const SPOTLIGHT_PAD = 8;
export const TARGET_RETRY_MS = 50;
export const TARGET_RETRIES = 30;
/** The main menu's slide-in, waited out before its entries are measured. */
export const MENU_SETTLE_MS = 250;
/** The longest extra wait a step may ask for before its target is measured. */
export const MAX_POSITION_DELAY_MS = 5000;
/** The tour is brought above a just opened settings dialog once more after this, when the dialog has settled. */
const RESTACK_AGAIN_MS = 350;

// The tour's state, named as the main menu and the lesson browser read it.
const tour = {
  _tourActive: false,
  _tourSteps: [],
  _tourCurrentStep: 0,
  _tourLessonId: null,
  _tourInteractiveMode: false,
  _tourMenuOpened: false,
  _tourAllowOverlayClose: true,
  _tourPreparedLessonId: null,
};
export const tourState = tour;

// what the tour holds between frames
const run = {
  serial: 0, // bumped by every shown step and the end: a wait of an older step gives up
  unbind: null, // removes the listeners on the current step's target
  menuFrame: 0, // the frame that keeps the opened menu in its tour look
  placeFrame: 0, // the one re-placement asked for in this frame
  settingsOpened: false, // the settings dialog is open because a step opened it
};

const raf = (fn) => (globalThis.requestAnimationFrame ?? ((f) => setTimeout(f, 16)))(fn);
const cancelRaf = (id) => (globalThis.cancelAnimationFrame ?? clearTimeout)(id);
const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const elements = () => ({ overlay: byId('tour-overlay'), spotlight: byId('tour-spotlight'), card: byId('tour-card') });

// ---------------------------------------------------------------- placement

/**
 * Where the card goes beside a target: right of it, else left, else below,
 * else above; never closer than the margin to the window's top or left edge.
 * @param {{offsetHeight?: number}} card
 * @param {{left: number, top: number, right: number, bottom: number}} rect
 * @param {{width: number, height: number}} [view]
 * @returns {{left: number, top: number}}
 */
export function tourCardPlace(card, rect, view) {
  const width = view?.width ?? globalThis.innerWidth ?? 0;
  const height = view?.height ?? globalThis.innerHeight ?? 0;
  const cardHeight = card?.offsetHeight > 0 ? card.offsetHeight : CARD_FALLBACK_HEIGHT;
  const beside = Math.max(CARD_MARGIN, Math.min(rect.top, height - cardHeight - CARD_MARGIN));
  if (rect.right + CARD_WIDTH + CARD_MARGIN < width) return { left: rect.right + CARD_MARGIN, top: beside };
  if (rect.left - CARD_WIDTH - CARD_MARGIN > 0) return { left: rect.left - CARD_WIDTH - CARD_MARGIN, top: beside };
  const left = Math.max(CARD_MARGIN, (width - CARD_WIDTH) / 2);
  if (rect.bottom + cardHeight + CARD_MARGIN < height) return { left, top: rect.bottom + CARD_MARGIN };
  return { left, top: Math.max(CARD_MARGIN, rect.top - cardHeight - CARD_MARGIN) };
}

/** Puts the card beside the target rectangle. */
export function _tourPositionCard(card, targetRect) {
  if (!card) return;
  const { left, top } = tourCardPlace(card, targetRect);
  card.style.cssText = `left: ${left}px; top: ${top}px;`;
}

/** Puts the card's middle at the middle of the window. */
export function _tourCenterCard(card) {
  if (!card) return;
  const width = globalThis.innerWidth ?? 0;
  const height = globalThis.innerHeight ?? 0;
  const cardWidth = card.offsetWidth > 0 ? card.offsetWidth : CARD_WIDTH;
  const cardHeight = card.offsetHeight > 0 ? card.offsetHeight : CARD_FALLBACK_HEIGHT;
  card.style.cssText = `left: ${(width - cardWidth) / 2}px; top: ${(height - cardHeight) / 2}px;`;
}

function hideSpotlight() {
  const { spotlight } = elements();
  if (spotlight) spotlight.dataset.placed = 'false';
}

/** Lights the target's rectangle and puts the card beside it (or in the middle when the step asks). */
function place(step, rect) {
  const { spotlight, card } = elements();
  if (spotlight) {
    spotlight.style.cssText = `left: ${rect.left - SPOTLIGHT_PAD}px; top: ${rect.top - SPOTLIGHT_PAD}px; `
      + `width: ${rect.width + 2 * SPOTLIGHT_PAD}px; height: ${rect.height + 2 * SPOTLIGHT_PAD}px;`;
    spotlight.dataset.placed = 'true';
  }
  if (step.centerCard) _tourCenterCard(card);
  else _tourPositionCard(card, rect);
}

const sized = (rect) => rect && rect.width > 0 && rect.height > 0;

function findTarget(step) {
  try {
    return globalThis.document?.querySelector(step.target) ?? null;
  } catch {
    // a selector the engine cannot read counts as a target that is not there
    return null;
  }
}

/** Places the lit frame and the card again for the shown step, when its target is there and has a size. */
export function _tourPlaceCurrentStep() {
  if (!tour._tourActive) return;
  const step = tour._tourSteps[tour._tourCurrentStep];
  if (!step?.target) return;
  const rect = findTarget(step)?.getBoundingClientRect();
  if (sized(rect)) place(step, rect);
}

/** Places the current step again after a scroll or resize; at most once per display frame. */
export function _tourRequestPlacement() {
  if (!tour._tourActive || run.placeFrame) return;
  run.placeFrame = raf(() => {
    run.placeFrame = 0;
    _tourPlaceCurrentStep();
  });
}

// ---------------------------------------------------------------- the main menu

const mainMenu = () => globalThis.document?.querySelector('.control-menu') ?? null;
const sampleGroup = () => byId('sample-programs-group');

function putMenuLook(menu) {
  menu.classList.add('tour-menu-open', 'menu-opening');
  menu.classList.remove('menu-closing');
}

function openMenuForStep(target) {
  const menu = mainMenu();
  if (!menu) return;
  menu.open = true;
  menu.querySelector('.control-menu-trigger')?.setAttribute('aria-expanded', 'true');
  putMenuLook(menu);
  if (target === '#sample-programs-group') sampleGroup()?.classList.add('tour-sample-highlight');
  tour._tourMenuOpened = true;
  // the menu's own timers would take the look away: it is put back on every frame while open
  cancelRaf(run.menuFrame);
  const keep = () => {
    const m = mainMenu();
    if (!tour._tourMenuOpened || !m?.open) {
      run.menuFrame = 0;
      return;
    }
    putMenuLook(m);
    run.menuFrame = raf(keep);
  };
  run.menuFrame = raf(keep);
}

function releaseMenu() {
  cancelRaf(run.menuFrame);
  run.menuFrame = 0;
  const menu = mainMenu();
  if (tour._tourMenuOpened && menu) {
    menu.classList.remove('tour-menu-open', 'menu-opening', 'menu-closing');
    menu.open = false;
    menu.querySelector('.control-menu-trigger')?.setAttribute('aria-expanded', 'false');
  }
  tour._tourMenuOpened = false;
}

/** True while a step shows the opened menu and nothing may close it. */
export const tourHoldsMenu = () => tour._tourMenuOpened && !tour._tourAllowOverlayClose;

// ---------------------------------------------------------------- the palette presets and step actions

// The tours and lessons point at the block editor's palette and lists: a text
// or Orvane editor shown over them goes first (its source stays with its tab).
function showBlockEditor() {
  if (editorShown('expert')) setExpertMode(false);
  if (editorShown('nq')) setOrvaneMode(false);
}

/**
 * Sets the palette as a step wants it: category, mnemonic, and the mode and
 * number base when given. A mode the mnemonic does not offer is left alone,
 * so the mode list keeps the mnemonic's own modes.
 */
export function _tutorialSetPaletteSelection({ category, mnemonic, mode, base, operand = '' }) {
  showBlockEditor();
  const categorySelect = byId('category-select');
  const mnemonicSelect = byId('mnemonic-select');
  const modeSelect = byId('addressing-select');
  const operandInput = byId('operand-input');
  if (!categorySelect || !mnemonicSelect) return;
  const offers = (select, value) => [...select.options].some((o) => o.value === value);
  if (offers(categorySelect, category)) categorySelect.value = category;
  syncMnemonicMenu();
  if (offers(mnemonicSelect, mnemonic)) mnemonicSelect.value = mnemonic;
  syncAddressingModes();
  if (mode && modeSelect && offers(modeSelect, mode)) {
    modeSelect.value = mode;
    handleAddressingChange();
  }
  if (base && settingControl('numberBase')) {
    setPageChoice('numberBase', base);
    handleBaseChange();
  }
  if (operandInput) operandInput.value = operand;
  updateOperandField();
  renderMnemonicDescription();
}

const STA_HEX = { category: 'Adatmozgas', mnemonic: 'LDA', mode: 'absolute', base: 'hex' };
const TEXT_PRESET = { category: 'Makrok', mnemonic: 'BYTE' };

/** The palette one change away from what each step of the first lesson asks for. */
const PRESETS = {
  'prep-sei': { category: 'Rendszer', mnemonic: 'CLC', mode: 'implied' },
  'prep-lda-black': { category: 'Adatmozgas', mnemonic: 'LDX', mode: 'immediate', base: 'hex' },
  'prep-sta-border': STA_HEX,
  'prep-sta-background': STA_HEX,
  'prep-jsr-clearscreen': { category: 'Ugrasok', mnemonic: 'JMP', mode: 'absolute', base: 'hex' },
  'prep-text-hello-c64': TEXT_PRESET,
  'prep-text-quorvel': TEXT_PRESET,
  'prep-rts-block': { category: 'Ugrasok', mnemonic: 'JMP', mode: 'implied' },
};

const settingsDialog = () => byId('hardware-settings-dialog');

/** Hides and shows again each tour element that is shown, so they lie above whatever opened since. */
function restackTour() {
  for (const el of Object.values(elements())) {
    if (el && isShown(el)) {
      hideElement(el);
      showElement(el);
    }
  }
}

function prepareFirstLesson() {
  if (tour._tourPreparedLessonId === tour._tourLessonId) return;
  tour._tourPreparedLessonId = tour._tourLessonId;
  showBlockEditor();
  // a new empty program with no block selected, so the first block the user adds comes after the ORG;
  // unsaved work stays in its own tab, with its history, and the lesson gets a new tab
  const tab = _getActiveTab();
  if (tab && isTabModified(tab)) _tabNew();
  else doClearProgram();
  renderProgram();
  renderAsmOutput();
  renderMemoryMap();
  renderMonitorOutput();
}

function openSettingsForTour() {
  const dialog = settingsDialog();
  if (!dialog) return;
  if (dialog.open) dialog.close();
  // shown without holding the page, so the card above it stays usable
  try {
    dialog.show();
  } catch {
    dialog.showModal();
  }
  restackTour();
  setTimeout(() => {
    if (tour._tourActive) restackTour();
  }, RESTACK_AGAIN_MS);
}

function closeSettingsForTour() {
  const dialog = settingsDialog();
  if (dialog?.open) dialog.close();
  run.settingsOpened = false;
}

const SETTINGS_ACTIONS = { 'open-settings-dialog': true, 'close-settings-dialog': false };

const ACTIONS = {
  'prepare-guided-color-text': prepareFirstLesson,
  'open-settings-dialog': () => {
    openSettingsForTour();
    run.settingsOpened = true;
  },
  'close-settings-dialog': closeSettingsForTour,
};

/**
 * A step reached out of order (with Prev) finds the settings dialog as the steps
 * before it leave it in order: open after a step that opens it, else not held open.
 */
function settingsAsInOrder(index) {
  const steps = tour._tourSteps;
  if (Object.hasOwn(SETTINGS_ACTIONS, steps[index].onEnterActionId ?? '')) return;
  let wanted = false;
  for (let i = index - 1; i >= 0; i -= 1) {
    const id = steps[i].onEnterActionId ?? '';
    if (Object.hasOwn(SETTINGS_ACTIONS, id)) {
      wanted = SETTINGS_ACTIONS[id];
      break;
    }
  }
  if (wanted && !settingsDialog()?.open) ACTIONS['open-settings-dialog']();
  else if (!wanted && run.settingsOpened) closeSettingsForTour();
}

/** Runs a step's action; an unknown name does nothing. */
export function _runTutorialStepAction(actionId) {
  if (Object.hasOwn(PRESETS, actionId)) _tutorialSetPaletteSelection(PRESETS[actionId]);
  else if (Object.hasOwn(ACTIONS, actionId)) ACTIONS[actionId]();
}

// ---------------------------------------------------------------- moving on by the user's own actions

const HEX_ONLY = /^[0-9a-f]+$/i;

/**
 * Whether a value the user gave is what the step waits for: both trimmed; a
 * hexadecimal operand without regard to letter case, anything else exactly.
 */
export function _tourTargetValueMatches(step, value) {
  if (step?.targetValue === undefined || step.targetValue === null) return true;
  const wanted = String(step.targetValue).trim();
  const given = String(value ?? '').trim();
  if (step.target === '#operand-input' && HEX_ONLY.test(wanted)) return given.toLowerCase() === wanted.toLowerCase();
  return given === wanted;
}

function unbindTarget() {
  run.unbind?.();
  run.unbind = null;
}

/** Moves on after the event that earned it has been handled, if the tour still shows that step. */
function advanceFrom(index) {
  setTimeout(() => {
    if (!tour._tourActive || tour._tourCurrentStep !== index) return;
    if (index >= tour._tourSteps.length - 1) _tourEnd();
    else _tourShowStep(index + 1);
  }, 0);
}

/** In an interactive tour, listens on the step's target for the click, change or input that moves on. */
export function _tourBindTargetAdvance(step) {
  unbindTarget();
  if (!tour._tourInteractiveMode || !step?.target) return;
  const target = findTarget(step);
  if (!target) return;
  const index = tour._tourCurrentStep;
  const listeners = [];
  const on = (type, fn) => {
    target.addEventListener(type, fn);
    listeners.push([type, fn]);
  };
  if (step.advanceOnTargetClick) on('click', () => advanceFrom(index));
  for (const [flag, type] of [['advanceOnTargetChange', 'change'], ['advanceOnTargetInput', 'input']]) {
    if (step[flag]) on(type, () => {
      if (_tourTargetValueMatches(step, target.value)) advanceFrom(index);
    });
  }
  run.unbind = () => {
    for (const [type, fn] of listeners) target.removeEventListener(type, fn);
  };
}

// ---------------------------------------------------------------- showing steps

function isShown(el) {
  try {
    if (typeof el.showPopover === 'function') return el.matches(':popover-open');
  } catch { /* an engine without popovers */ }
  return !el.hidden;
}

function showElement(el) {
  if (!el) return;
  el.hidden = false;
  if (typeof el.showPopover === 'function' && !isShown(el)) el.showPopover();
}

function hideElement(el) {
  if (!el) return;
  if (typeof el.hidePopover === 'function' && isShown(el)) el.hidePopover();
  el.hidden = true;
}

function fillCard(step, index) {
  const count = tour._tourSteps.length;
  const lang = getCurrentLanguage();
  const text = (id, value) => {
    const el = byId(id);
    if (el) el.textContent = value;
  };
  text('tour-step-label', `${index + 1} / ${count}`);
  text('tour-card-title', lessonText(step, 'title', lang));
  text('tour-card-desc', lessonText(step, 'desc', lang));
  text('tour-skip', t('tourSkip'));
  text('tour-prev', t('tourPrev'));
  text('tour-next', t(index === count - 1 ? 'tourFinish' : 'tourNext'));
  const prev = byId('tour-prev');
  if (prev) prev.disabled = index === 0;
}

const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const frame = () => new Promise((resolve) => raf(resolve));

/** Finds, scrolls to and measures the step's target, trying again for a while; then places and binds. */
async function measure(step, serial) {
  for (let attempt = 0; attempt <= TARGET_RETRIES; attempt += 1) {
    if (attempt > 0) await later(TARGET_RETRY_MS);
    if (serial !== run.serial) return;
    const target = findTarget(step);
    if (!target) continue;
    target.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
    await frame();
    if (serial !== run.serial) return;
    const rect = target.getBoundingClientRect();
    if (!sized(rect)) continue;
    place(step, rect);
    _tourBindTargetAdvance(step);
    return;
  }
  // the target never came: the step is left with the card's buttons where they stand
}

async function waitAndMeasure(step, serial) {
  if (step.openMenu) {
    openMenuForStep(step.target);
    await later(MENU_SETTLE_MS);
    await frame();
  } else {
    const delay = Math.min(Number(step.positionDelay), MAX_POSITION_DELAY_MS);
    if (delay > 0) await later(delay);
    await frame();
    await frame();
  }
  if (serial === run.serial) await measure(step, serial);
}

/** Shows step `index` of the running tour. */
export function _tourShowStep(index) {
  const step = tour._tourSteps[index];
  if (!tour._tourActive || !step) return;
  run.serial += 1;
  const serial = run.serial;
  unbindTarget();
  tour._tourCurrentStep = index;
  settingsAsInOrder(index);
  if (step.onEnterActionId) _runTutorialStepAction(step.onEnterActionId);
  fillCard(step, index);
  sampleGroup()?.classList.remove('tour-sample-highlight');
  if (!step.openMenu && tour._tourMenuOpened) releaseMenu();
  if (!step.target) {
    tour._tourAllowOverlayClose = true;
    hideSpotlight();
    _tourCenterCard(elements().card);
    return;
  }
  tour._tourAllowOverlayClose = !step.openMenu;
  waitAndMeasure(step, serial);
}

/**
 * Starts a tour over `steps` of lesson `lessonId`; a running tour starts again
 * with these. Entries that are not step records are passed over; a lesson
 * without steps starts nothing (and ends a running tour).
 */
export function _tourStart(steps, lessonId, interactive = false) {
  const list = Array.isArray(steps) ? steps.filter((s) => s !== null && typeof s === 'object' && !Array.isArray(s)) : [];
  if (list.length === 0) {
    if (tour._tourActive) _tourEnd();
    return;
  }
  showBlockEditor();
  unbindTarget();
  Object.assign(tour, {
    _tourActive: true,
    _tourCurrentStep: 0,
    _tourSteps: list,
    // a lesson without an id still gets its once-only preparation
    _tourLessonId: lessonId ?? '',
    _tourInteractiveMode: interactive === true,
    _tourAllowOverlayClose: true,
    _tourPreparedLessonId: null,
  });
  run.settingsOpened = false;
  const { overlay, spotlight, card } = elements();
  if (overlay) overlay.dataset.interactive = String(tour._tourInteractiveMode);
  hideSpotlight();
  for (const el of [overlay, spotlight, card]) showElement(el);
  _tourShowStep(0);
}

/** Ends the tour, however it ends, and counts the lesson as completed. */
export function _tourEnd() {
  const lessonId = tour._tourLessonId;
  const wasActive = tour._tourActive;
  run.serial += 1;
  Object.assign(tour, {
    _tourActive: false, _tourAllowOverlayClose: true, _tourInteractiveMode: false, _tourPreparedLessonId: null,
  });
  cancelRaf(run.placeFrame);
  run.placeFrame = 0;
  unbindTarget();
  sampleGroup()?.classList.remove('tour-sample-highlight');
  releaseMenu();
  const { overlay, spotlight, card } = elements();
  if (overlay) overlay.dataset.interactive = 'false';
  hideSpotlight();
  for (const el of [card, spotlight, overlay]) hideElement(el);
  if (wasActive && lessonId) _tutMarkDone(lessonId);
}

// ---------------------------------------------------------------- what the card's buttons read

/** The running tour as the card's buttons and the overlay need it. */
export function _tourState() {
  return {
    active: tour._tourActive,
    step: tour._tourCurrentStep,
    count: tour._tourSteps.length,
    interactive: tour._tourInteractiveMode,
    allowOverlayClose: tour._tourAllowOverlayClose,
  };
}

/** Registers the tour for the other areas and shows its state under the page-wide names the menu also reads. */
export function provideTour() {
  provide({ _tourStart, _tourShowStep, _tourEnd, _tourState, _tourRequestPlacement, tourHoldsMenu });
  for (const name of Object.keys(tour)) {
    Object.defineProperty(globalThis, name, { configurable: true, get: () => tour[name] });
  }
}
