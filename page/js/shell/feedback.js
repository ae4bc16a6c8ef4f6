// The page's common reporting path for long or failing work: a short notice
// at the bottom of the window, a modal progress dialog with a creeping bar,
// and the list of compile errors whose entries jump to the offending line.
import { t } from './i18n.js';
import { hostMessage } from './host-messages.js';
import { call } from './hooks.js';
import { editorOf, editorShown } from './editors.js';
import { openModal, closeDialog } from './dialogs.js';
import { resetsWithPage } from './page-state.js';

const el = (id) => globalThis.document?.getElementById(id) ?? null;

export const NOTICE_MS = 3000;
export const ERROR_NOTICE_MS = 4000;
export const PROGRESS_START = 10;
export const PROGRESS_CEILING = 92;
export const PROGRESS_STEP = 3;
export const PROGRESS_TICK_MS = 120;
export const INDETERMINATE_CLASS = 'work-progress-bar--indeterminate';

let noticeTimer = null;

/**
 * Shows the notice. Only the VICE launch passes `viceLaunch`, which puts
 * "VICE running — " before the text (the started file's name).
 */
export function showViceToast(text, isError = false, { viceLaunch = false } = {}) {
  const toast = el('vice-toast');
  if (!toast) return;
  const doc = toast.ownerDocument;
  const icon = doc.createElement('span');
  icon.className = 'vice-toast-icon';
  icon.setAttribute('aria-hidden', 'true');
  icon.textContent = isError ? '✕' : '▶';
  const message = doc.createElement('span');
  message.className = 'vice-toast-text';
  message.textContent = !isError && viceLaunch ? `${t('viceRunning')} — ${text}` : hostMessage(text);
  toast.replaceChildren(icon, message);
  if (isError) toast.setAttribute('data-error', '1');
  else toast.removeAttribute('data-error');
  toast.hidden = false;
  toast.classList.add('visible');
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => {
    noticeTimer = null;
    toast.classList.remove('visible');
    toast.hidden = true;
  }, isError ? ERROR_NOTICE_MS : NOTICE_MS);
}

// Progress dialog state. Each opening gets a new number, so a delayed close
// from an earlier run never closes the dialog a newer run has opened.
let progressValue = PROGRESS_START;
let progressTimer = null;
let progressRun = 0;

export const workProgress = {
  get dialog() { return el('work-progress-dialog'); },
  get title() { return el('work-progress-title'); },
  get subtitle() { return el('work-progress-message'); },
  get bar() { return el('work-progress-fill'); },
  get value() { return progressValue; },
};

function stopProgressTimer() {
  if (progressTimer !== null) clearInterval(progressTimer);
  progressTimer = null;
}

function drawBar() {
  const bar = workProgress.bar;
  if (bar) bar.style.width = `${progressValue}%`;
}


const nextFrame = (fn) => (globalThis.requestAnimationFrame ?? ((cb) => setTimeout(cb, 16)))(fn);

export function showWorkProgress(messageKey, { indeterminate = false } = {}) {
  stopProgressTimer();
  const dialog = workProgress.dialog;
  if (!dialog) return;
  const run = ++progressRun;
  if (workProgress.title) workProgress.title.textContent = t('workProgressTitle');
  if (workProgress.subtitle) workProgress.subtitle.textContent = t(messageKey);
  const bar = workProgress.bar;
  if (indeterminate) {
    progressValue = 0;
    if (bar) {
      bar.classList.add(INDETERMINATE_CLASS);
      bar.style.width = '';
    }
    openModal(dialog);
    return;
  }
  progressValue = PROGRESS_START;
  bar?.classList.remove(INDETERMINATE_CLASS);
  drawBar();
  openModal(dialog);
  nextFrame(() => {
    if (run !== progressRun || progressTimer !== null) return;
    progressTimer = setInterval(() => {
      progressValue = Math.min(PROGRESS_CEILING, progressValue + PROGRESS_STEP);
      drawBar();
      if (progressValue >= PROGRESS_CEILING) stopProgressTimer();
    }, PROGRESS_TICK_MS);
  });
}

export function setWorkProgress(value) {
  const n = Number(value);
  progressValue = Math.min(100, Math.max(0, Number.isFinite(n) ? n : 0));
  workProgress.bar?.classList.remove(INDETERMINATE_CLASS);
  drawBar();
}

/** Shows success, then closes the dialog after the delay unless a newer run has opened it. */
export function completeWorkProgress(successMessageKey, delayMs = 1200) {
  stopProgressTimer();
  const dialog = workProgress.dialog;
  if (!dialog) return Promise.resolve();
  // a stale creep step scheduled for the next frame must not restart
  const run = ++progressRun;
  if (workProgress.title) workProgress.title.textContent = t('workProgressDoneTitle');
  if (workProgress.subtitle) workProgress.subtitle.textContent = t(successMessageKey);
  progressValue = 100;
  workProgress.bar?.classList.remove(INDETERMINATE_CLASS);
  drawBar();
  return new Promise((resolve) => {
    setTimeout(() => {
      if (run === progressRun) closeDialog(dialog);
      resolve();
    }, delayMs);
  });
}

export function hideWorkProgress() {
  stopProgressTimer();
  progressRun++;
  const bar = workProgress.bar;
  if (bar) {
    bar.style.width = '';
    bar.classList.remove(INDETERMINATE_CLASS);
  }
  closeDialog(workProgress.dialog);
}

// Compile errors
let lastCompileErrors = [];
// The entry the editor returns to when the list closes: the one chosen last,
// else the one the list opened on.
let returnTarget = null;

const entryText = (entry) => (typeof entry === 'string' ? entry
  : String(entry?.text ?? entry?.message ?? ''));

/** The listing and source lines an entry leads to (null where it names none). */
export function compileErrorTarget(entry) {
  const text = entryText(entry);
  let asmLine = entry && typeof entry === 'object' && Number.isFinite(entry.asmLine) ? entry.asmLine : null;
  if (asmLine === null) {
    const tag = /^\[L(\d+)\]/.exec(text);
    if (tag) asmLine = Number(tag[1]);
  }
  const sourceLine = entry && typeof entry === 'object' && Number.isFinite(entry.sourceLine) ? entry.sourceLine : null;
  return { asmLine, sourceLine };
}

function jumpTo({ asmLine, sourceLine }) {
  if (editorShown('expert') && sourceLine !== null) editorOf('expert')?.gotoLine(sourceLine, { focus: false });
  else if (editorShown('nq') && sourceLine !== null) editorOf('nq')?.gotoLine(sourceLine);
  else if (asmLine !== null) call('scrollAsmOutputToLine', asmLine);
}

function buildItem(doc, entry, list) {
  const text = entryText(entry);
  const target = compileErrorTarget(entry);
  const item = doc.createElement('li');
  item.className = 'compile-error-item';
  // a listing place before the dash is set apart from the message; a
  // message of its own keeps one colour, dash and all
  const dash = target.asmLine === null ? -1 : text.indexOf(' — ');
  if (dash >= 0) {
    const where = doc.createElement('span');
    where.className = 'compile-error-where';
    where.textContent = text.slice(0, dash);
    const message = doc.createElement('span');
    message.className = 'compile-error-message';
    message.textContent = text.slice(dash);
    item.append(where, message);
  } else {
    const message = doc.createElement('span');
    message.className = 'compile-error-message';
    message.textContent = text;
    item.append(message);
  }
  const navigable = target.asmLine !== null || target.sourceLine !== null;
  if (navigable) {
    item.tabIndex = 0;
    item.classList.add('navigable');
  }
  const choose = () => {
    for (const other of list.children) other.classList.toggle('selected', other === item);
    item.setAttribute('aria-selected', 'true');
    for (const other of list.children) if (other !== item) other.setAttribute('aria-selected', 'false');
    returnTarget = target;
    jumpTo(target);
  };
  item.addEventListener('click', choose);
  item.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter' || ev.key === ' ') {
      ev.preventDefault();
      choose();
    }
  });
  return item;
}

/**
 * Opens the list of compile errors. `opensOn` is the 0-based source line
 * the Orvane editor was put on: the editor gets the focus there again when
 * the list closes without another entry chosen.
 */
export function showCompileErrorDialog(entries, opensOn = null) {
  const dialog = el('compile-error-dialog');
  if (!dialog) return;
  returnTarget = Number.isInteger(opensOn) ? { asmLine: null, sourceLine: opensOn } : null;
  const doc = dialog.ownerDocument;
  const title = el('compile-error-title');
  if (title) title.textContent = t('compileErrorTitle');
  el('compile-error-copy')?.setAttribute('aria-label', t('compileErrorCopy'));
  lastCompileErrors = Array.isArray(entries) ? entries.slice() : [];
  const holder = el('compile-error-list');
  if (holder) {
    const list = doc.createElement('ul');
    list.className = 'compile-error-items';
    list.setAttribute('role', 'listbox');
    for (const entry of lastCompileErrors) list.append(buildItem(doc, entry, list));
    holder.replaceChildren(list);
  }
  openModal(dialog);
}

/** Copies the last list, one entry per line; nothing for an empty list. */
export async function copyCompileErrors() {
  if (lastCompileErrors.length === 0) return;
  const text = lastCompileErrors.map(entryText).join('\n');
  try {
    await globalThis.navigator?.clipboard?.writeText(text);
  } catch {
    // the list stays on screen
  }
}

/** Wires the dialog's buttons; Escape leaves the list open. */
export function setupCompileErrorDialog() {
  const dialog = el('compile-error-dialog');
  if (!dialog) return;
  dialog.addEventListener('cancel', (ev) => ev.preventDefault());
  dialog.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape') ev.preventDefault();
  });
  for (const id of ['compile-error-ok', 'compile-error-close']) el(id)?.addEventListener('click', () => closeDialog(dialog));
  // A closing dialog gives the focus back to what had it (the build
  // button, say); the close event comes after that, so the source editor
  // takes it from there, its error line selected.
  dialog.addEventListener('close', () => {
    if (editorShown('nq') && Number.isInteger(returnTarget?.sourceLine)) {
      editorOf('nq')?.gotoLine(returnTarget.sourceLine);
    }
  });
  el('compile-error-copy')?.addEventListener('click', () => copyCompileErrors());
}

// Puts the widgets back to idle (tests start from a fresh page).
resetsWithPage(() => {
  clearTimeout(noticeTimer);
  noticeTimer = null;
  stopProgressTimer();
  progressValue = PROGRESS_START;
  progressRun++;
  lastCompileErrors = [];
  returnTarget = null;
});
