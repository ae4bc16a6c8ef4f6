// A small WebDriver client for the real app: starts Debian's WebKitWebDriver,
// opens a session on the quorvel binary in automation mode and runs scripts.
import { spawn } from 'node:child_process';
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Agent, request as httpRequest } from 'node:http';
import { createServer } from 'node:net';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const APP_URL = 'app://localhost/index.html';
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// a request the driver never answers fails the test instead of holding it to the run's limit
const REQUEST_TIMEOUT_MS = 120000;

/** The processes of a process group that are still running (zombies left for the reaper do not count). */
function liveProcessesInGroup(pgid) {
  const live = [];
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${pid}/stat`, 'utf8'); } catch { continue; }
    // after the command name in parentheses: state, parent, process group
    const [state, , group] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (state !== 'Z' && Number(group) === pgid) live.push(Number(pid));
  }
  return live;
}

/** The app's own process: the child of the driver that runs the quorvel binary (0 when there is none). */
export function appPid(driver) {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === driver.proc.pid && readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'quorvel') return Number(pid);
    } catch { /* gone meanwhile */ }
  }
  return 0;
}

/** Whether the process `pid` still runs (an ended one left for its parent to reap does not). */
export function processRunning(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

/** A temporary home for the app's configuration, data and cache folders. */
export function makeTestHome() {
  const root = mkdtempSync(join(tmpdir(), 'quorvel-e2e-'));
  return {
    root,
    env: {
      XDG_CONFIG_HOME: join(root, 'config'),
      XDG_DATA_HOME: join(root, 'data'),
      XDG_CACHE_HOME: join(root, 'cache'),
    },
    configDir: join(root, 'config', 'app.kelvora.quorvel'),
    // the web process may still be writing its caches just after the app ends
    remove: () => {
      try { rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }); } catch { /* left in tmp */ }
    },
  };
}

/**
 * One app for the cases of a test file that need no fresh start: started (with `extraEnv`) and
 * made ready (`openReady`) before the first case, stopped after the last, when `home` goes too
 * and no console error may have been written. The cases read the driver as `app.driver`.
 */
export function shareOneApp(home, extraEnv = {}) {
  const app = { driver: null };
  before(async () => {
    app.driver = await Driver.start({ env: home.env, extraEnv });
    await app.driver.openReady();
  });
  after(async () => {
    await app.driver?.stop();
    home.remove();
    assert.deepEqual(app.driver?.consoleErrors() ?? [], []);
  });
  return app;
}

/**
 * Starts the app in `home` and waits until its bridge is there and start-up is
 * done (start-up saves the settings record once; a test's own writes come after it).
 */
export async function openStartedApp(home, extraEnv = {}) {
  const driver = await Driver.start({ env: home.env, extraEnv });
  await driver.navigate();
  await driver.waitFor('return !!window.electronAPI', 30000);
  await driver.waitFor('return document.documentElement.dataset.started === "true"', 30000);
  return driver;
}

export class Driver {
  /** Starts WebKitWebDriver and a session; `output` collects the app's stdout. */
  static async start({ env = {}, extraEnv = {} } = {}) {
    const port = await freePort();
    const proc = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: { ...process.env, ...env, ...extraEnv },
      stdio: ['ignore', 'pipe', 'pipe'],
      // its own process group: stop() ends the driver and the app it started together
      detached: true,
    });
    const d = new Driver(port, proc);
    proc.stdout.on('data', (b) => { d.output += b.toString(); });
    proc.stderr.on('data', (b) => { d.output += b.toString(); });
    // asked with the plain HTTP client: the first fetch of a process loads and compiles its
    // whole HTTP stack, a fifth of a CPU-second for one question
    for (let i = 0; i < 500; i++) {
      try {
        await d.request('GET', '/status', undefined, 1000);
        break;
      } catch { /* not listening yet */ }
      await sleep(20);
    }
    const caps = {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: process.env.QUORVEL_BIN, args: ['--automation'] },
        },
      },
    };
    const session = await d.request('POST', '/session', caps);
    d.session = session.sessionId;
    return d;
  }

  constructor(port, proc) {
    this.base = `http://127.0.0.1:${port}`;
    this.proc = proc;
    this.agent = new Agent({ keepAlive: true });
    this.output = '';
    this.session = null;
  }

  /**
   * One WebDriver command. A test asks thousands of them (every wait asks its condition again
   * and again), so they go over one kept-alive connection with the plain HTTP client: fetch cost
   * several milliseconds of CPU per command, on the test's side alone.
   */
  request(method, path, body, timeoutMs = REQUEST_TIMEOUT_MS) {
    const payload = body === undefined ? null : Buffer.from(JSON.stringify(body));
    return new Promise((resolve, reject) => {
      const req = httpRequest(this.base + path, {
        method,
        agent: this.agent,
        headers: { 'content-type': 'application/json', ...(payload ? { 'content-length': payload.length } : {}) },
      }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('error', reject);
        res.on('end', () => {
          let json;
          try {
            json = JSON.parse(Buffer.concat(chunks).toString('utf8'));
          } catch (e) {
            reject(new Error(`${method} ${path}: the driver's answer is no JSON (${e.message})`));
            return;
          }
          if (res.statusCode < 200 || res.statusCode > 299) reject(new Error(`${method} ${path}: ${JSON.stringify(json.value)}`));
          else resolve(json.value);
        });
      });
      req.setTimeout(timeoutMs, () => req.destroy(new Error(`${method} ${path}: no answer within ${timeoutMs} ms`)));
      req.on('error', reject);
      req.end(payload ?? undefined);
    });
  }

  sessionPath(path) { return `/session/${this.session}${path}`; }

  navigate(url = APP_URL) { return this.request('POST', this.sessionPath('/url'), { url }); }

  /** Runs a synchronous script in the page; its return value comes back. */
  exec(script, args = []) {
    return this.request('POST', this.sessionPath('/execute/sync'), { script, args });
  }

  /** Runs an async script: the page calls arguments[arguments.length - 1] with the result. */
  execAsync(script, args = []) {
    return this.request('POST', this.sessionPath('/execute/async'), { script, args });
  }

  /**
   * Waits until the script `script` gives a true value (or a promise of one), and gives that value. The page asks
   * the condition itself, every 25 ms for up to two seconds a request: a request to the driver
   * costs the driver, the app and the web process far more CPU than asking the condition.
   */
  async waitFor(script, timeoutMs = 10000) {
    const end = Date.now() + timeoutMs;
    const ask = `const [until, done] = arguments;
      const condition = function () { ${script}
      };
      let failure = null;
      // the condition may give a promise, as a script the driver runs may
      const look = () => Promise.resolve().then(condition).then((v) => {
        failure = null;
        return v;
      }, (e) => {
        failure = String(e?.message ?? e);
        return null;
      }).then((v) => {
        if (v) done({ v });
        else if (Date.now() >= until) done({ failure });
        else setTimeout(look, 25);
      });
      look();`;
    for (;;) {
      // While a page is still loading, WebKit can answer a script with an
      // error ("Could not parse script result"); the condition is simply not
      // true yet, so ask again until the time is up.
      let answer = null;
      try {
        answer = await this.execAsync(ask, [Math.min(end, Date.now() + 2000)]);
      } catch (e) {
        if (Date.now() > end) throw e;
        await sleep(50);
      }
      if (answer?.v) return answer.v;
      if (Date.now() > end) {
        throw new Error(`timed out waiting for: ${script}${answer?.failure ? ` (it failed: ${answer.failure})` : ''}`);
      }
    }
  }

  /**
   * Waits until the page has started and its splash is gone. The splash's loader bar runs for a
   * fixed time once the screen is shown; a test that is not about the splash ends the bar as soon
   * as the screen is revealed, and the splash goes without its fade: each frame of the fade paints
   * the whole window again, in the web process, the app and the display alike. The splash is
   * removed and the welcome message follows at the times they would.
   */
  async passSplash(timeoutMs = 20000) {
    await this.waitFor(`const splash = document.getElementById('splash');
      if (splash?.classList.contains('ready')) {
        splash.style.transition = 'none';
        document.getElementById('splash-loader-fill')?.dispatchEvent(new Event('animationend'));
      }
      return document.documentElement.dataset.started === 'true' && !splash;`, timeoutMs);
  }

  /** Opens the app and waits until the user could work: started, splash gone, welcome message closed. */
  async openReady() {
    await this.navigate();
    // a first load on a busy machine of two cores took over ten seconds: as long as a start may take
    await this.waitFor('return document.documentElement.dataset.started === "true"', 30000);
    await this.passSplash();
    await this.exec(`const d = document.getElementById('customer-message-dialog');
      if (d && d.open) d.close(); return true;`);
  }

  /**
   * Runs an async script that only looks at the page. Under a heavy load the driver now and then
   * answers with "Could not parse script result"; such a script is simply asked again.
   */
  async look(script, args = []) {
    for (let attempt = 1; ; attempt++) {
      try {
        return await this.execAsync(script, args);
      } catch (e) {
        if (attempt === 3 || !String(e.message).includes('Could not parse script result')) throw e;
      }
    }
  }

  /** Waits two animation frames: the first one after a change can still show the old page. */
  async nextFrames() {
    await this.look('const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
  }

  /** Clicks the element `css` selects, as a pointer would, once it has settled, and lets the page draw. */
  async click(css) {
    await this.settle(css);
    const el = await this.request('POST', this.sessionPath('/element'), { using: 'css selector', value: css });
    await this.request('POST', this.sessionPath(`/element/${el[ELEMENT]}/click`), {});
    await this.nextFrames();
  }

  /**
   * Puts a block program into the page as the user's document: `blocks` are
   * [mnemonic, fields] pairs; every block gets an id and the plain fields.
   */
  async loadProgram(blocks) {
    await this.execAsync(`const [blocks, done] = arguments;
      Promise.all([import('./js/model/state.js'), import('./js/shell/hooks.js')]).then(([{ doc }, { call }]) => {
        doc.program = blocks.map(([mnemonic, fields], i) => ({ id: 'blk-' + (i + 1), mnemonic, operand: '', rawOperand: '',
          addressingMode: 'implied', base: 'hex', validationError: '', ...fields }));
        doc.userMacros = new Map();
        call('renderProgram');
        done(true);
      });`, [blocks]);
  }

  /**
   * Waits until the element `css` selects stands still and is the one a pointer would reach: its box
   * the same over two frames, and nothing over the middle of its visible part. An element placed once
   * it is measured, a menu still opening or a dialog still coming would take a click at the place it
   * is leaving. An element out of sight is scrolled to, as a user would. Gives that point of the
   * window, or why the element has not settled within `timeoutMs` (it is not there, is covered,
   * or keeps moving).
   */
  async settledPoint(css, timeoutMs = 5000) {
    return this.look(`const [css, timeoutMs, done] = arguments;
      const end = performance.now() + timeoutMs;
      let last = null;
      let still = 0;
      let scrolled = false;
      const look = () => {
        // an option is chosen in its list, which the page shows as the select
        const found = document.querySelector(css);
        const e = found?.closest('option') ? found.closest('select') : found;
        const r = e?.getClientRects()[0];
        let at = null;
        if (r && getComputedStyle(e).visibility !== 'hidden') {
          const left = Math.max(r.left, 0);
          const right = Math.min(r.right, innerWidth);
          const top = Math.max(r.top, 0);
          const bottom = Math.min(r.bottom, innerHeight);
          if (right > left && bottom > top) at = [Math.floor((left + right) / 2), Math.floor((top + bottom) / 2)];
        }
        const hit = at && document.elementFromPoint(at[0], at[1]);
        const box = hit && (hit === e || e.contains(hit)) ? [r.left, r.top, r.width, r.height].join() : null;
        if (!box && r && !scrolled) {
          scrolled = true;
          e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        }
        still = box && box === last ? still + 1 : 0;
        last = box;
        const name = (n) => n ? n.tagName.toLowerCase() + (n.id ? '#' + n.id : '') + [...n.classList].map((c) => '.' + c).join('') : 'nothing';
        if (still >= 2) done(at);
        else if (performance.now() > end) done(!e ? 'it is not there' : !at ? 'it is not in sight' : box ? 'it keeps moving' : 'covered by ' + name(hit));
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);`, [css, timeoutMs]);
  }

  /** Waits until the element `css` selects has settled (see settledPoint); gives its point or null. */
  async settle(css) {
    const at = await this.settledPoint(css);
    if (Array.isArray(at)) return at;
    process.stderr.write(`${css} has not settled in 5 s (${at}); it is clicked where it is\n`);
    return null;
  }

  /** Whether a pointer at point `at` of the window is on the element `css` selects. */
  async pointsAt(css, at) {
    return this.exec(`const [css, x, y] = arguments;
      const e = document.querySelector(css);
      const hit = document.elementFromPoint(x, y);
      return !!e && !!hit && (hit === e || e.contains(hit));`, [css, ...at]);
  }

  /** Sends pointer actions of the mouse; its place stays for the next ones. */
  pointer(actions) {
    return this.request('POST', this.sessionPath('/actions'), {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  /**
   * Moves the pointer onto the element `css` selects once it has settled, rests there, and clicks
   * it, as a hand on a mouse would: when the element has moved away during the rest, the hand aims
   * again.
   */
  async pointerClick(css, restMs = 100) {
    for (let aim = 1; ; aim++) {
      const at = await this.settle(css);
      if (!at) {
        // a missing element fails here with the driver's own message
        const el = await this.request('POST', this.sessionPath('/element'), { using: 'css selector', value: css });
        await this.pointer([
          { type: 'pointerMove', duration: 50, origin: { [ELEMENT]: el[ELEMENT] }, x: 0, y: 0 },
          { type: 'pause', duration: restMs },
        ]);
        break;
      }
      await this.pointer([
        { type: 'pointerMove', duration: 50, origin: 'viewport', x: at[0], y: at[1] },
        { type: 'pause', duration: restMs },
      ]);
      if (aim === 3 || await this.pointsAt(css, at)) break;
    }
    await this.pointer([{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
    await this.nextFrames();
  }

  /**
   * Keeps from now on every text the element `css` shows: a short note (a caption that says
   * "Copied" for a second, a line under a canvas) is checked by waitShown even when a slow
   * machine answers after the note has gone again.
   */
  watchTexts(css) {
    return this.exec(`const [css] = arguments;
      const e = document.querySelector(css);
      const seen = ((window.__shownTexts ??= {})[css] = []);
      window.__textWatchers?.[css]?.disconnect();
      (window.__textWatchers ??= {})[css] = new MutationObserver(() => seen.push(e.textContent));
      window.__textWatchers[css].observe(e, { childList: true, characterData: true, subtree: true });
      return true;`, [css]);
  }

  /**
   * Counts from now on the host's answers to the bridge method `name`, so that a test can wait
   * for an answer that leaves the window as it was (a cancelled dialog) before it checks that.
   */
  countAnswers(name) {
    return this.exec(`const [name] = arguments;
      const api = window.electronAPI;
      const call = api[name].plain ?? api[name];
      const counts = (window.__answers ??= {});
      counts[name] = 0;
      api[name] = function (...args) {
        const answer = call.apply(this, args);
        Promise.resolve(answer).catch(() => {}).then(() => { counts[name] += 1; });
        return answer;
      };
      api[name].plain = call;
      return true;`, [name]);
  }

  /** Waits until the host has answered a call of `name` since countAnswers, and the page has drawn what it gave. */
  async waitAnswers(name) {
    await this.waitFor(`return window.__answers?.[${JSON.stringify(name)}] > 0`);
    await this.nextFrames();
  }

  /** Waits until the element `css` has shown `text` since watchTexts; fails naming the texts it showed instead. */
  async waitShown(css, text, timeoutMs = 10000) {
    const seen = `return (window.__shownTexts?.[${JSON.stringify(css)}] ?? [])`;
    try {
      await this.waitFor(`${seen}.includes(${JSON.stringify(text)})`, timeoutMs);
    } catch {
      throw new Error(`${css} did not show ${JSON.stringify(text)}; it showed ${JSON.stringify(await this.exec(seen))}`);
    }
  }

  /**
   * Waits for the build error list, reads its entries, keeps a screenshot of it
   * at `shotPath` and closes it with its OK button.
   */
  async compileErrorList(shotPath) {
    await this.waitFor('return document.getElementById("compile-error-dialog").open', 15000);
    await this.nextFrames();
    const items = await this.exec('return [...document.querySelectorAll("#compile-error-list li")].map((e) => e.textContent)');
    writeFileSync(shotPath, await this.screenshot());
    await this.pointerClick('#compile-error-ok');
    await this.waitFor('return !document.getElementById("compile-error-dialog").open');
    return items;
  }

  /** Opens the main menu once no earlier closing runs, and clicks its entry `css`. */
  async menuEntry(css) {
    await this.waitFor('return !document.getElementById("control-menu").open');
    await this.click('#control-menu-trigger');
    await this.waitFor('return document.getElementById("control-menu").open');
    await this.click(css);
  }

  /** Empties the field `css` selects and types `text` into it, key by key. */
  async type(css, text) {
    const el = await this.request('POST', this.sessionPath('/element'), { using: 'css selector', value: css });
    await this.request('POST', this.sessionPath(`/element/${el[ELEMENT]}/clear`), {});
    await this.request('POST', this.sessionPath(`/element/${el[ELEMENT]}/value`), { text });
  }

  /**
   * The window as the engine paints it. The driver answers with the frame after its request,
   * and a page that changes nothing paints none (the window tests draw without GL, see the e2e
   * entries' environment): a 1-pixel mark in the corner, out of every region a test reads and
   * too faint to see, changes for a few frames so that one comes, and goes afterwards.
   */
  async screenshot() {
    const mark = (script) => this.exec(script).catch(() => {}); // a page between loads has no mark
    await mark(`let n = document.getElementById('e2e-frame-mark');
      if (!n) {
        n = document.createElement('div');
        n.id = 'e2e-frame-mark';
        n.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
        document.documentElement.appendChild(n);
      }
      let k = 0;
      const step = () => { n.style.background = k % 2 ? 'rgba(0,0,0,0.01)' : 'rgba(0,0,0,0.02)'; if (++k < 30) requestAnimationFrame(step); };
      requestAnimationFrame(step);`);
    const png = Buffer.from(await this.request('GET', this.sessionPath('/screenshot')), 'base64');
    await mark(`document.getElementById('e2e-frame-mark')?.remove()`);
    return png;
  }

  /** Ends the session (which closes the app) and the driver. */
  async stop() {
    if (this.session) {
      try { await this.request('DELETE', this.sessionPath(''), undefined, 15000); } catch { /* app already gone or stuck */ }
      this.session = null;
    }
    this.agent.destroy();
    const exited = new Promise((r) => (this.proc.exitCode !== null || this.proc.signalCode !== null ? r() : this.proc.on('exit', r)));
    const signalGroup = (sig) => { try { process.kill(-this.proc.pid, sig); } catch { /* already gone */ } };
    this.proc.kill('SIGTERM');
    // the backstop's timer goes once the driver has ended: a pending timer holds the test's
    // process (and its window slot) open for the rest of its five seconds
    let backstop;
    const late = new Promise((r) => { backstop = setTimeout(() => r(false), 5000); });
    if (await Promise.race([exited.then(() => true), late]) === false) signalGroup('SIGKILL');
    clearTimeout(backstop);
    await exited;
    // the app ends by itself once its session is gone (it may still be saving its settings);
    // one that is left behind must not hold the test open through the pipes
    // (the group is read once: reading every process of a busy machine 50 times a second cost more
    // than the wait)
    const left = liveProcessesInGroup(this.proc.pid);
    for (let waited = 0; waited < 10000 && left.some(processRunning); waited += 20) await sleep(20);
    signalGroup('SIGKILL');
    this.proc.stdout.destroy();
    this.proc.stderr.destroy();
    // a sanitizer build reports on the app's stderr (leaks only once it has ended): a report fails the test
    if (process.env.ASAN_OPTIONS || process.env.UBSAN_OPTIONS) {
      const at = this.output.search(/ERROR: (AddressSanitizer|LeakSanitizer)|runtime error: /);
      if (at >= 0) throw new Error(`sanitizer report from the app:\n${this.output.slice(Math.max(0, at - 200), at + 6000)}`);
    }
  }

  consoleErrors() {
    return this.output.split('\n').filter((l) => l.includes('CONSOLE JS ERROR') || l.includes('CONSOLE ERROR'));
  }
}
