// What the host-guard window tests share: one test home, an app opened on it,
// and page snippets run as async scripts.
import { after } from 'node:test';
import { readFileSync } from 'node:fs';
import { makeTestHome, openStartedApp } from './webdriver.js';

export const home = makeTestHome();
after(() => home.remove());
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';

// Runs an async page snippet that ends by calling done(value).
export const run = (driver, body) => driver.execAsync(`const done = arguments[arguments.length - 1];
  (async () => { ${body} })().then(done, (e) => done({ thrown: typeof e === 'string' ? e : String(e) }));`);

export const openApp = (extraEnv) => openStartedApp(home, extraEnv);

// The threads of the app's process.
export const threads = (pid) => Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
