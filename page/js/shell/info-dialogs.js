// The Info group of the main menu: about, what's new and the knowledge base,
// the manual, update and bug-report actions, the exit entry, and the one-time
// welcome message shown after the splash. Every outside address goes to the
// system's browser or mail program; the page itself never navigates away.
import { t, tf, getCurrentLanguage } from './i18n.js';
import { pageState, bridgeMethod, resetsWithPage } from './page-state.js';
import { WELCOME_TEXTS } from './welcome-texts.js';
import { openModal, closeDialog } from './dialogs.js';
import { showViceToast } from './feedback.js';
import { closeControlMenu } from './menu.js';

const el = (id) => globalThis.document?.getElementById(id) ?? null;

export const DOWNLOAD_PAGE = 'https://kelvora.app/quorvel/download';
export const WEB_SITE = 'https://kelvora.app/quorvel';
export const WELCOME_MESSAGE_ID = 'welcome-introduction-1';
export const WELCOME_SEEN_KEY = 'customerMessageSeen';
/** The welcome message can be switched off for a release that has none. */
export const WELCOME_ENABLED = true;

let versionPromise = null;

/** The application version with a leading "v" ("v?" without a host); asked once. */
export function getAppVersionText() {
  if (!versionPromise) {
    const get = bridgeMethod('getAppVersion');
    versionPromise = (async () => {
      if (!get) return 'v?';
      try {
        const version = String(await get() ?? '').trim();
        if (!version) return 'v?';
        return version.startsWith('v') ? version : `v${version}`;
      } catch {
        return 'v?';
      }
    })().then((text) => {
      pageState.appVersionText = text;
      return text;
    });
  }
  return versionPromise;
}

/** Opens an outside address with the desktop's opener; errors are not reported. */
export function openExternal(url) {
  const open = bridgeMethod('openExternal');
  if (!open) return;
  try {
    Promise.resolve(open(url)).catch(() => {});
  } catch {
    // nothing to report
  }
}


function closeMenu() {
  closeControlMenu();
}

const OUTSIDE = /^(mailto:|https?:\/\/)/i;

/** Every outside link inside `root` opens through the desktop's opener; each link is bound once. */
export function bindOutsideLinks(root) {
  for (const link of root?.querySelectorAll('a[href], a[data-url]') ?? []) {
    const url = link.dataset.url || link.getAttribute('href') || '';
    if (!OUTSIDE.test(url) || link.dataset.externalBound) continue;
    link.dataset.externalBound = '1';
    link.addEventListener('click', (ev) => {
      ev.preventDefault();
      openExternal(url);
    });
  }
}

export async function showAboutDialog() {
  closeMenu();
  const dialog = el('about-dialog');
  if (!dialog) return;
  bindOutsideLinks(dialog);
  openModal(dialog);
  // Enter right after opening closes the dialog instead of following a link
  el('about-close')?.focus();
  const version = await getAppVersionText();
  const versionLine = el('about-version');
  if (versionLine) versionLine.textContent = version;
  const nq = el('about-nq-version');
  const get = bridgeMethod('getOrvaneVersion');
  let nqText = 'v?';
  if (get) {
    try {
      const v = String(await get() ?? '').trim();
      if (v) nqText = v.startsWith('v') ? v : `v${v}`;
    } catch {
      // stays "v?"
    }
  }
  if (nq) nq.textContent = nqText;
}

/** The bug report's system line: Windows, macOS, else what the web view names. */
export function systemName(nav = globalThis.navigator) {
  const agent = String(nav?.userAgent ?? '');
  if (agent.includes('Win')) return 'Windows';
  if (agent.includes('Mac')) return 'macOS';
  return nav?.platform || 'Unknown';
}

export function bugReportUrl(version, system) {
  const subject = `Quorvel ${version} - Bug Report`;
  const body = `Quorvel version: ${version}\nOS: ${system}\n\n--- Describe the bug ---\n\n\n--- Steps to reproduce ---\n\n`;
  return `mailto:support@kelvora.app?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

export async function reportBug() {
  openExternal(bugReportUrl(await getAppVersionText(), systemName()));
}

export function setupInfoDialogs() {
  el('about-btn')?.addEventListener('click', () => {
    showAboutDialog();
  });
  el('whats-new-btn')?.addEventListener('click', () => {
    closeMenu();
    openModal(el('whats-new-dialog'));
  });
  el('knowledge-base-btn')?.addEventListener('click', () => {
    closeMenu();
    openModal(el('knowledge-base-dialog'));
  });
  const kb = el('knowledge-base-dialog');
  if (kb) {
    bindOutsideLinks(kb);
    // a click on the backdrop (the dialog element itself, outside its card) closes it
    kb.addEventListener('click', (ev) => {
      if (ev.target === kb) closeDialog(kb);
    });
  }
  bindOutsideLinks(el('whats-new-dialog'));
  for (const [button, dialog] of [['about-close', 'about-dialog'], ['whats-new-ok', 'whats-new-dialog'],
    ['knowledge-base-ok', 'knowledge-base-dialog']]) {
    el(button)?.addEventListener('click', () => closeDialog(el(dialog)));
  }
  el('help-manual-btn')?.addEventListener('click', () => {
    const open = bridgeMethod('openManual');
    if (open) Promise.resolve(open()).catch(() => {});
  });
  el('check-update-btn')?.addEventListener('click', () => openExternal(DOWNLOAD_PAGE));
  el('report-bug-btn')?.addEventListener('click', () => {
    reportBug();
  });
  setupWelcomeDialog();
}

function welcomeTexts() {
  return WELCOME_TEXTS[getCurrentLanguage()] ?? WELCOME_TEXTS.en;
}

function readSeen() {
  try {
    return globalThis.localStorage?.getItem(WELCOME_SEEN_KEY) ?? null;
  } catch {
    return null;
  }
}

function setupWelcomeDialog() {
  const dialog = el('customer-message-dialog');
  if (!dialog) return;
  el('customer-message-close')?.addEventListener('click', () => closeDialog(dialog));
  el('customer-message-dismiss')?.addEventListener('click', () => {
    try {
      globalThis.localStorage?.setItem(WELCOME_SEEN_KEY, WELCOME_MESSAGE_ID);
    } catch {
      // it shows again next time
    }
    closeDialog(dialog);
  });
  el('customer-message-manual')?.addEventListener('click', () => { openOrvaneManual(); });
  bindOutsideLinks(dialog);
}

/**
 * Opens the Orvane manual in the desktop's PDF viewer. Where none opens it
 * the host's reason shows in the notice; the text shown is the answer
 * (null when the viewer started).
 */
export async function openOrvaneManual() {
  const open = bridgeMethod('openOrvaneManual');
  if (!open) return null;
  try {
    await open();
    return null;
  } catch (err) {
    const reason = typeof err === 'string' ? err : String(err?.message ?? err ?? '');
    const text = tf('nqManualOpenFailed', { reason });
    showViceToast(text, true);
    return text;
  }
}

/** The one-time welcome message, after the splash. */
export function showCustomerMessageIfNeeded() {
  if (!WELCOME_ENABLED || readSeen() === WELCOME_MESSAGE_ID) return false;
  const dialog = el('customer-message-dialog');
  if (!dialog) return false;
  const texts = welcomeTexts();
  const put = (id, text) => {
    const node = el(id);
    if (node) node.textContent = text;
  };
  put('customer-message-kicker', texts.kicker);
  put('customer-message-title', texts.title);
  put('customer-message-dismiss', texts.dismiss);
  put('customer-message-close', texts.close);
  put('customer-message-manual', t('nqManual'));
  const body = el('customer-message-content');
  if (body) {
    // the body is the product's own fixed markup, never user text
    body.innerHTML = texts.body;
    bindOutsideLinks(body);
  }
  getAppVersionText().then((version) => put('customer-message-title', `${texts.title} ${version}`));
  openModal(dialog);
  el('customer-message-close')?.focus();
  return true;
}

// Forgets the cached version (tests start from a fresh page).
resetsWithPage(() => {
  versionPromise = null;
});
