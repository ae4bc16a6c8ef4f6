// The tab strip, the three editors and the documents' questions in the real
// window, as a user works them: the helpers the tab tests share.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
export const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
export const K = { enter: '\uE007', ctrl: '\uE009', end: '\uE010', null: '\uE000' };

export async function shot(driver, name) {
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, `${name}.png`), await driver.screenshot());
}

/** What the window shows of every tab: its name, its mark of unsaved changes, whether it is the active one. */
export const tabStrip = (driver) => driver.exec(`return [...document.querySelectorAll('#tab-strip .tab-item')].map((item) => ({
  id: Number(item.dataset.tabId), name: item.querySelector('.tab-name').textContent.replace('●', ''),
  marked: !!item.querySelector('.tab-dirty-dot'), active: item.classList.contains('tab-item--active') }))`);

/** The editor on screen: "block", "expert" (the text editor) or "nq" (the Orvane editor). */
export const shownEditor = (driver) => driver.exec(`return document.body.classList.contains('nq-mode') ? 'nq'
  : document.body.classList.contains('expert-mode') ? 'expert' : 'block'`);

/** The block list's cards as "MNEMONIC operand" lines. */
export const shownBlocks = (driver) => driver.exec(`return [...document.querySelectorAll('#program-list .asm-block')].map((card) =>
  [card.querySelector('.block-mnemonic')?.textContent ?? '', card.querySelector('.collapsed-operand')?.textContent ?? '']
    .join(' ').trim())`);

export const shownText = (driver, id = 'expert-editor') => driver.exec(`return document.getElementById('${id}').value`);

/** Real key events into the focused element; Ctrl stays pressed until a NULL key. */
export async function keys(driver, text) {
  const list = [];
  let held = false;
  for (const ch of text) {
    if (ch === K.null) {
      if (held) list.push({ type: 'keyUp', value: K.ctrl });
      held = false;
    } else if (ch === K.ctrl) {
      list.push({ type: 'keyDown', value: ch });
      held = true;
    } else {
      list.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
    }
  }
  if (held) list.push({ type: 'keyUp', value: K.ctrl });
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions: list }] });
  await driver.request('DELETE', driver.sessionPath('/actions'));
}

/** Clicks into the text field `id`, goes to its end and types `text` there key by key. */
export async function typeAtEnd(driver, text, id = 'expert-editor') {
  const field = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: `#${id}` });
  await driver.request('POST', driver.sessionPath(`/element/${field[ELEMENT]}/click`), {});
  await keys(driver, `${K.ctrl}${K.end}${K.null}${text}`);
}

/** The palette's search finds `mnemonic`; its entry is chosen and "Add selected block" pressed. */
export async function addFromPalette(driver, mnemonic) {
  await driver.click('#palette-search');
  await driver.type('#palette-search', mnemonic);
  await driver.click(`#palette-list .palette-item[data-mnemonic="${mnemonic}"]`);
  await driver.click('#add-selected');
}

export const tabItem = (id) => `#tab-strip .tab-item[data-tab-id="${id}"]`;

export async function clickTab(driver, id) {
  await driver.click(`${tabItem(id)} .tab-name`);
  await driver.waitFor(`return document.querySelector('${tabItem(id)}')?.classList.contains('tab-item--active')`);
}

export const activeTabId = (driver) => driver.exec(`return Number(document.querySelector('#tab-strip .tab-item--active').dataset.tabId)`);

export const confirmOpen = 'return document.getElementById("app-confirm-dialog").open';
export const exitOpen = 'return document.getElementById("app-exit-dialog").open';
export const exitMessage = 'return document.getElementById("app-exit-message").textContent';
