// C64 Ultimate hardware on the local network: the device address and password
// of the settings dialog (kept in local storage), the connection test, and the
// two runs of the Run button that go to the device, as a PRG or through a disk
// image built by the D64 export dialog. The password goes to the host and
// nowhere else: never into a notice, a status line or the console.
import { t } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { bridgeMethod, resetsWithPage } from '../shell/page-state.js';
import { showViceToast, showWorkProgress, completeWorkProgress, hideWorkProgress } from '../shell/feedback.js';
import { isProgramEmpty } from '../model/blocks.js';
import { buildRunPrgForCurrentMode } from '../build/run-program.js';
import {
  openD64ExportDialog, ultimateTarget, ULTIMATE_HOST_KEY, ULTIMATE_PASSWORD_KEY,
} from '../build/d64-export.js';
import { askHost, refuseRun, reportRunBuildFailure } from './emulator-run.js';

const el = (id) => globalThis.document?.getElementById(id) ?? null;

function stored(key) {
  try {
    return String(globalThis.localStorage?.getItem(key) ?? '').trim();
  } catch {
    return '';
  }
}

function store(key, value) {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // the field keeps the value for this session
  }
}

// Only the answer of the latest test may write the status line.
let testsStarted = 0;

/** Shows the remembered address and password in the settings dialog and keeps every change. */
export function setupUltimateSettings(doc = document) {
  for (const [id, key] of [['ultimate-host', ULTIMATE_HOST_KEY], ['ultimate-password', ULTIMATE_PASSWORD_KEY]]) {
    const field = doc.getElementById(id);
    if (!field) continue;
    field.value = stored(key);
    const keep = () => store(key, field.value.trim());
    field.addEventListener('input', keep);
    field.addEventListener('change', keep);
  }
  doc.getElementById('ultimate-connect-test')?.addEventListener('click', () => { testUltimateConnection(); });
}

const infoText = (value) => (typeof value === 'string' || typeof value === 'number' ? String(value).trim() : '');

/**
 * What the status line says of a device that answered: its product and
 * firmware, or "Connected". The device names its firmware "firmware_version".
 */
export function describeUltimate(info) {
  const record = info && typeof info === 'object' && !Array.isArray(info) ? info : {};
  const product = infoText(record.product);
  const firmware = infoText(record.firmware) || infoText(record.firmware_version) || infoText(record.version);
  return [product, firmware].filter(Boolean).join(' ') || t('ultimateConnected');
}

/** The settings dialog's test button: asks the device for its information. */
export async function testUltimateConnection() {
  const status = el('ultimate-status');
  const show = (text) => {
    if (!status) return;
    status.textContent = text;
    // the line sits at the foot of a long dialog: keep it in sight of the button
    status.scrollIntoView?.({ block: 'nearest' });
  };
  const { host, password } = ultimateTarget();
  const test = ++testsStarted;
  if (!host) {
    show(t('ultimateNotConfigured'));
    return;
  }
  show(t('ultimateConnecting'));
  const method = bridgeMethod('testUltimateConnection');
  const answer = method ? await askHost(() => method(host, password)) : null;
  if (test !== testsStarted) return;
  if (answer?.ok) show(`✓ ${describeUltimate(answer.info)}`);
  else show(`✗ ${answer?.error ? hostMessage(answer.error) : t('ultimateConnectFailed')}`);
}

/** The Run button in the "ultimate" mode: the run program goes to the device as a PRG. */
export async function runOnUltimate() {
  const { host, password } = ultimateTarget();
  if (refuseRun([
    [() => isProgramEmpty(), 'nothingToRunAddSomeInstructionsFirst'],
    [() => !host, 'ultimateNotConfigured'],
  ])) return;
  const built = await buildRunPrgForCurrentMode();
  if (!built?.ok) {
    reportRunBuildFailure(built);
    return;
  }
  const send = bridgeMethod('runOnUltimate');
  showWorkProgress('workProgressRunUltimate');
  // without the host the run fails like a refused one
  const answer = send ? await askHost(() => send(host, password, Array.from(built.bytes))) : null;
  if (answer?.ok) {
    await completeWorkProgress('workProgressSuccessUltimate');
    return;
  }
  hideWorkProgress();
  showViceToast(answer?.error ? hostMessage(answer.error) : t('ultimateRunFailed'), true);
}

/** The Run button in the "ultimate-d64" mode: the D64 export dialog in its hardware variant. */
export async function runUltimateD64() {
  if (refuseRun([
    [() => isProgramEmpty(), 'nothingToRunAddSomeInstructionsFirst'],
    [() => !ultimateTarget().host, 'ultimateNotConfigured'],
  ])) return;
  const built = await buildRunPrgForCurrentMode();
  if (!built?.ok) {
    reportRunBuildFailure(built);
    return;
  }
  // no side texts go with a hardware run
  await openD64ExportDialog(built.bytes, null, 'ultimate');
}

// Forgets earlier tests (page tests start from a fresh page).
resetsWithPage(() => {
  testsStarted = 0;
});
