// A small WebDriver client for Debian's WebKitWebDriver driving the engine's own
// MiniBrowser under a virtual X display, so page code can be checked in the real
// WebKitGTK engine the product ships with.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

const MINIBROWSER_PATHS = [
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
  '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
  '/usr/libexec/webkit2gtk-4.1/MiniBrowser',
];
const TOOLS = ['/usr/bin/Xvfb', '/usr/bin/WebKitWebDriver'];
// runs the driver on a virtual display of its own
const OWN_DISPLAY = fileURLToPath(new URL('../../tools/own-display', import.meta.url));

/** Why the engine cannot be driven here, or null when it can. */
export function missingEngine() {
  const missing = TOOLS.filter((t) => !existsSync(t));
  if (!MINIBROWSER_PATHS.some((p) => existsSync(p))) missing.push('MiniBrowser (libwebkit2gtk-4.1-0)');
  return missing.length ? `missing ${missing.join(', ')}` : null;
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function call(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    // a wedged driver fails the call instead of hanging the test run
    signal: AbortSignal.timeout(150000),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${path}: ${json.value?.error} ${json.value?.message}`);
  return json.value;
}

/**
 * Starts a virtual display, the driver and one browser session.
 * @returns {Promise<{run: Function, screenshot: Function, go: Function, resize: Function, close: Function}>}
 */
export async function startBrowser() {
  const port = await freePort();
  const driver = spawn(OWN_DISPLAY, [TOOLS[1], `--port=${port}`, '--host=127.0.0.1'],
    { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  let log = '';
  driver.stdout.on('data', (d) => { log += d; });
  driver.stderr.on('data', (d) => { log += d; });
  const base = `http://127.0.0.1:${port}`;
  const stop = () => {
    try { process.kill(-driver.pid, 'SIGTERM'); } catch { /* already gone */ }
  };
  let session;
  try {
    for (let tries = 0; ; tries++) {
      try {
        await call(base, 'GET', '/status');
        break;
      } catch (err) {
        if (tries > 100 || driver.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${log}`);
        await sleep(100);
      }
    }
    session = await call(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': {
            binary: MINIBROWSER_PATHS.find((p) => existsSync(p)),
            args: ['--automation'],
          },
        },
      },
    });
  } catch (err) {
    stop();
    throw err;
  }
  const s = `/session/${session.sessionId}`;
  await call(base, 'POST', `${s}/timeouts`, { script: 120000, pageLoad: 60000 });
  return {
    go: (url) => call(base, 'POST', `${s}/url`, { url }),
    resize: (width, height) => call(base, 'POST', `${s}/window/rect`, { width, height }),
    /** Runs an async function body; its `done` argument reports the result. */
    run: (body, args = []) => call(base, 'POST', `${s}/execute/async`, { script: body, args }),
    screenshot: async () => Buffer.from(await call(base, 'GET', `${s}/screenshot`), 'base64'),
    close: async () => {
      try { await call(base, 'DELETE', s); } catch { /* the driver may be gone */ }
      stop();
    },
  };
}
