// Saving an editor's bytes: through the host's save dialog, its PRG dialog as a
// fall-back, or a browser download outside the host. A failed save says so in an
// error notice; a cancelled dialog stays silent.
import { tf } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { bridgeMethod } from '../shell/page-state.js';
import { showViceToast } from '../shell/feedback.js';

const errorText = (err) => (typeof err === 'string' ? err : err?.message || String(err));

function download(list, fileName, doc) {
  const url = URL.createObjectURL(new Blob([Uint8Array.from(list)], { type: 'application/octet-stream' }));
  const link = doc.createElement('a');
  link.href = url;
  link.download = fileName;
  doc.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/**
 * Saves `bytes` as a file suggested as `fileName`; resolves to the host's answer.
 * @param {Uint8Array|number[]} bytes
 * @param {string} fileName
 * @param {{method?: (name: string) => Function|null, notify?: (text: string, isError: boolean) => void, doc?: Document}} [io]
 */
export async function _saveBinFile(bytes, fileName, io = {}) {
  const method = io.method ?? bridgeMethod;
  const notify = io.notify ?? showViceToast;
  const list = Array.from(bytes ?? [], (b) => b & 0xff);
  const saveBin = method('saveBin');
  const savePrg = method('savePrg');
  let answer;
  let failure = null;
  if (saveBin) {
    try {
      answer = await saveBin({ bytes: list, fileName });
    } catch (err) {
      failure = err;
    }
  }
  if ((!saveBin || failure !== null) && savePrg) {
    failure = null;
    try {
      answer = await savePrg({ bytes: list });
    } catch (err) {
      failure = err;
    }
  }
  if (!saveBin && !savePrg) {
    download(list, fileName, io.doc ?? document);
    return undefined;
  }
  if (failure !== null) {
    notify(tf('binSaveFailed', { error: errorText(failure) }), true);
    return { ok: false, error: errorText(failure) };
  }
  if (answer && answer.ok === false) notify(tf('binSaveFailed', { error: hostMessage(String(answer.error ?? '')) }), true);
  return answer;
}
