// The lesson browser: the Tutorials dialog with its lesson list by category,
// the lesson page (difficulty, steps, sample buttons, the tour's Start button)
// and the record of finished lessons kept in local storage.
import { t, getCurrentLanguage } from '../shell/i18n.js';
import { call } from '../shell/hooks.js';
import { openModal, closeDialog } from '../shell/dialogs.js';
import { closeControlMenu, isMenuOpen } from '../shell/menu.js';
import { lessonText, tutorialData } from './lesson-text.js';
import { resetsWithPage } from '../shell/page-state.js';
import { loadSampleFromFile } from '../build/samples.js';

export const PROGRESS_KEY = 'c64-tutorial-progress';

// fixed words, not translated through the table: the badge reads the same in every build
const DIFFICULTY_LABELS = {
  hu: ['Tour', 'Kezdő', 'Közepes', 'Haladó'],
  en: ['Tour', 'Beginner', 'Intermediate', 'Advanced'],
  es: ['Tour', 'Principiante', 'Intermedio', 'Avanzado'],
  de: ['Tour', 'Anfänger', 'Mittel', 'Fortgeschritten'],
  nl: ['Tour', 'Beginner', 'Gemiddeld', 'Gevorderd'],
};

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** @type {Record<string, {completed?: boolean}>} */
let _tutProgress = {};
let selectedLessonId = null;

const byId = (id) => globalThis.document?.getElementById(id) ?? null;

/**
 * The progress record held in a stored text. Text that is not JSON, and JSON
 * that is not a plain object (null, a number, a list), is no progress at all.
 * @param {string | null | undefined} text
 */
export function parseProgress(text) {
  if (typeof text !== 'string') return {};
  try {
    const value = JSON.parse(text);
    return isPlainObject(value) ? value : {};
  } catch {
    return {};
  }
}

/** Reads the record of finished lessons from local storage (once, at page start). */
export function _tutLoadProgress() {
  let text = null;
  try {
    text = globalThis.localStorage?.getItem(PROGRESS_KEY) ?? null;
  } catch {
    text = null;
  }
  _tutProgress = parseProgress(text);
  return _tutProgress;
}

/** Writes the whole record back; a storage that refuses it leaves the marks in memory. */
export function _tutSaveProgress() {
  try {
    globalThis.localStorage?.setItem(PROGRESS_KEY, JSON.stringify(_tutProgress));
  } catch (err) {
    console.error('Saving the tutorial progress failed', err);
  }
}

/** Marks a lesson completed and saves the record. A mark is never taken back. */
export function _tutMarkDone(lessonId) {
  if (typeof lessonId !== 'string' || lessonId === '') return;
  const entry = Object.hasOwn(_tutProgress, lessonId) ? _tutProgress[lessonId] : null;
  // an entry of another shape is replaced, so the mark always lands
  const next = isPlainObject(entry) ? entry : {};
  next.completed = true;
  Object.defineProperty(_tutProgress, lessonId, { value: next, enumerable: true, writable: true, configurable: true });
  _tutSaveProgress();
}

/** Whether the lesson carries the completed mark. */
export function _tutIsDone(lessonId) {
  if (!Object.hasOwn(_tutProgress, lessonId)) return false;
  const entry = _tutProgress[lessonId];
  return isPlainObject(entry) && entry.completed === true;
}

/** A lesson is started as a tour when it is one, or when it is an interactive lesson. */
export const canStartAsTour = (lesson) => lesson?.type === 'tour' || lesson?.interactive === true;

/** The badge text: the level's word and, for levels 1-3, "(n/3)". */
export function difficultyLabel(difficulty, lang = getCurrentLanguage()) {
  if (!Number.isInteger(difficulty) || difficulty < 0 || difficulty > 3) return '';
  const word = (DIFFICULTY_LABELS[lang] ?? DIFFICULTY_LABELS.en)[difficulty];
  return difficulty === 0 ? word : `${word} (${difficulty}/3)`;
}

function element(tag, className, text) {
  const node = globalThis.document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function findLesson(lessonId) {
  return tutorialData().lessons.find((l) => l.id === lessonId) ?? null;
}

function selectHint() {
  let hint = byId('tutorial-select-hint');
  if (!hint) {
    hint = element('p');
    hint.id = 'tutorial-select-hint';
  }
  hint.textContent = t('tutorialSelectHint');
  return hint;
}

function markSelected(lessonId) {
  selectedLessonId = lessonId;
  for (const button of byId('tutorial-lesson-list')?.querySelectorAll('.tutorial-lesson-btn') ?? []) {
    const on = button.dataset.lessonId === lessonId;
    button.classList.toggle('selected', on);
    button.setAttribute('aria-current', on ? 'true' : 'false');
  }
}

function lessonButton(lesson) {
  const button = element('button', 'tutorial-lesson-btn');
  button.type = 'button';
  button.dataset.lessonId = lesson.id;
  const done = _tutIsDone(lesson.id);
  button.classList.toggle('completed', done);
  if (done) button.append(element('span', 'tutorial-check', '✓'));
  button.append(element('span', 'tutorial-lesson-title', lessonText(lesson, 'title')));
  button.addEventListener('click', () => {
    markSelected(lesson.id);
    _tutShowLesson(lesson.id);
  });
  return button;
}

// the list by category in data order; a category without lessons is left out
function renderLessonList() {
  const list = byId('tutorial-lesson-list');
  if (!list) return [];
  const { categories, lessons } = tutorialData();
  const buttons = [];
  list.replaceChildren();
  for (const category of categories) {
    const own = lessons.filter((l) => l.category === category.id && typeof l.id === 'string');
    if (own.length === 0) continue;
    const group = element('div', 'tutorial-category');
    group.dataset.category = String(category.id);
    group.append(element('h3', 'tutorial-category-label', lessonText(category, 'label')));
    for (const lesson of own) {
      const button = lessonButton(lesson);
      buttons.push(button);
      group.append(button);
    }
    list.append(group);
  }
  return buttons;
}

/** Builds the lesson list and shows its first lesson. */
export function _tutRenderDialog() {
  const title = byId('tutorial-dialog-title');
  if (title) title.textContent = t('tutorialDialogTitle');
  byId('tutorial-lesson-content')?.replaceChildren(selectHint());
  selectedLessonId = null;
  const buttons = renderLessonList();
  buttons[0]?.click();
}

function startTour(lesson) {
  closeDialog(byId('tutorial-dialog'));
  call('_tourStart', Array.isArray(lesson.steps) ? lesson.steps : [], lesson.id, lesson.interactive === true);
}

async function loadSample(name) {
  closeDialog(byId('tutorial-dialog'));
  try {
    await loadSampleFromFile(name);
  } catch (err) {
    console.error('Loading the sample failed', err);
  }
}

function stepItem(step, index) {
  const item = element('li', 'tutorial-step');
  const head = element('h4', 'tutorial-step-title');
  head.append(element('span', 'tutorial-step-number', `${index + 1}.`), ' ', lessonText(step, 'title'));
  item.append(head, element('p', 'tutorial-step-body', lessonText(step, 'desc')));
  if (typeof step.loadSample === 'string' && step.loadSample !== '') {
    const button = element('button', 'tutorial-load-sample', t('tutorialLoadSample'));
    button.type = 'button';
    button.dataset.sample = step.loadSample;
    button.addEventListener('click', () => { loadSample(step.loadSample); });
    item.append(button);
  }
  return item;
}

/** Fills the content pane with the lesson's page. */
export function _tutShowLesson(lessonId) {
  const content = byId('tutorial-lesson-content');
  const lesson = findLesson(lessonId);
  if (!content || !lesson) return;
  const header = element('header', 'tutorial-lesson-header');
  const badge = difficultyLabel(lesson.difficulty);
  if (badge) header.append(element('span', 'tutorial-badge', badge));
  header.append(element('h3', 'tutorial-lesson-heading', lessonText(lesson, 'title')),
    element('p', 'tutorial-lesson-desc', lessonText(lesson, 'desc')));
  const parts = [header];
  if (canStartAsTour(lesson)) {
    const start = element('button', 'primary-btn tutorial-start-tour', t('tutorialStartTour'));
    start.type = 'button';
    start.addEventListener('click', () => startTour(lesson));
    parts.push(start);
  }
  const steps = element('ol', 'tutorial-steps');
  (Array.isArray(lesson.steps) ? lesson.steps : []).forEach((step, i) => {
    if (isPlainObject(step)) steps.append(stepItem(step, i));
  });
  parts.push(steps);
  const footer = element('footer', 'tutorial-lesson-footer');
  const done = _tutIsDone(lesson.id);
  const mark = element('button', `tutorial-mark-done${done ? ' completed' : ''}`,
    done ? t('tutorialMarkDoneCompleted') : t('tutorialMarkDone'));
  mark.type = 'button';
  mark.addEventListener('click', () => {
    _tutMarkDone(lesson.id);
    renderLessonList();
    markSelected(lesson.id);
    _tutShowLesson(lesson.id);
    byId('tutorial-lesson-content')?.querySelector('.tutorial-mark-done')?.focus({ preventScroll: true });
  });
  footer.append(mark);
  parts.push(footer);
  content.replaceChildren(...parts);
  content.scrollTop = 0;
}

/** Opens the browser on its first lesson. */
export function openTutorialDialog() {
  const dialog = byId('tutorial-dialog');
  if (!dialog) return;
  _tutRenderDialog();
  if (isMenuOpen()) closeControlMenu();
  openModal(dialog);
  const start = byId('tutorial-lesson-content')?.querySelector('.tutorial-start-tour');
  const focus = start ?? byId('tutorial-lesson-list')?.querySelector(`.tutorial-lesson-btn.selected`);
  focus?.focus({ preventScroll: true });
}

function tourState() {
  const state = call('_tourState');
  return isPlainObject(state) ? state : { active: false };
}

function onTourButton(button, handler) {
  byId(button)?.addEventListener('click', (ev) => {
    ev.stopPropagation();
    handler(tourState());
  });
}

/** Wires the toolbar button, the dialog, the tour card, its overlay and the window's scroll and resize. */
export function _initTutorialEvents() {
  byId('tutorial-btn')?.addEventListener('click', () => openTutorialDialog());
  byId('tutorial-dialog-close')?.addEventListener('click', () => closeDialog(byId('tutorial-dialog')));

  onTourButton('tour-next', (state) => {
    if (!state.active) return;
    if (state.step >= state.count - 1) {
      const reopen = !state.interactive;
      call('_tourEnd');
      if (reopen) openTutorialDialog();
    } else {
      call('_tourShowStep', state.step + 1);
    }
  });
  onTourButton('tour-prev', (state) => {
    if (state.active && state.step > 0) call('_tourShowStep', state.step - 1);
  });
  onTourButton('tour-skip', (state) => {
    if (state.active) call('_tourEnd');
  });
  byId('tour-overlay')?.addEventListener('click', (ev) => {
    // the card may sit inside the overlay: a click on it is not a click beside it
    if (ev.target?.closest?.('#tour-card')) return;
    const state = tourState();
    if (state.active && state.allowOverlayClose !== false) call('_tourEnd');
  });

  const replace = () => {
    if (tourState().active) call('_tourRequestPlacement');
  };
  globalThis.document?.addEventListener('scroll', replace, { capture: true, passive: true });
  globalThis.window?.addEventListener('resize', replace, { passive: true });
}

// Forgets the record in memory (tests start from a clean page).
resetsWithPage(() => {
  _tutProgress = {};
  selectedLessonId = null;
});

/** The lesson shown in the browser, or null. */
export const _tutSelectedLesson = () => selectedLessonId;
