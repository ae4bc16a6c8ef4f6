// What the host-guard window tests share: one test home, one app opened on it
// for the file's cases, and page snippets run as async scripts.
import { after } from 'node:test';
import { readFileSync } from 'node:fs';
import { makeTestHome, openStartedApp } from './webdriver.js';

export const home = makeTestHome();
let shared = null;
after(async () => {
  await shared?.stop();
  home.remove();
});
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';

// Runs an async page snippet that ends by calling done(value).
export const run = (driver, body) => driver.execAsync(`const done = arguments[arguments.length - 1];
  (async () => { ${body} })().then(done, (e) => done({ thrown: typeof e === 'string' ? e : String(e) }));`);

/**
 * The file's one app, started with `extraEnv` (what every case of the file needs) on first use;
 * each case gets it on a page loaded afresh, bridge there and start-up done, as a start leaves it.
 */
export async function openApp(extraEnv) {
  if (!shared) {
    shared = await openStartedApp(home, extraEnv);
    return shared;
  }
  await shared.navigate();
  await shared.waitFor('return !!window.electronAPI', 30000);
  await shared.waitFor('return document.documentElement.dataset.started === "true"', 30000);
  return shared;
}

// The threads of the app's process.
export const threads = (pid) => Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
