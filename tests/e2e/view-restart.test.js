// The page's web process dies (killed as a crash would end it): the window
// loads the page again, which tells the user so; when it keeps dying right
// away, the window says so instead of reloading forever. The driver's session
// ends with the first web process, so the window is seen through pictures of it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome, appPid, processRunning } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// the web processes the app has started (their command name is cut to 15 characters)
function webProcesses(app) {
  const found = [];
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (state !== 'Z' && Number(ppid) === app && readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) found.push(Number(pid));
    } catch { /* gone meanwhile */ }
  }
  return found;
}

async function killWebProcess(app) {
  let pids = [];
  for (let waited = 0; waited < 15000 && pids.length === 0; waited += 100) {
    pids = webProcesses(app);
    if (pids.length === 0) await sleep(100);
  }
  assert.equal(pids.length, 1, 'one web process runs the page');
  process.kill(pids[0], 'SIGKILL');
  for (let waited = 0; waited < 10000 && processRunning(pids[0]); waited += 50) await sleep(50);
  return pids[0];
}

// what the window shows, as a picture in the artefacts (the driver's session ends with the web process)
function windowShot(name) {
  mkdirSync(artifacts, { recursive: true });
  const file = join(artifacts, `view-restart-${name}.png`);
  const r = spawnSync(process.env.XWIN_BIN, ['shot', 'C64 Quorvel', file], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return readFileSync(file);
}

// waits until the app has started a web process other than `gone` and it has run a while
async function nextWebProcess(app, gone) {
  for (let waited = 0; waited < 30000; waited += 100) {
    const pids = webProcesses(app).filter((pid) => pid !== gone);
    if (pids.length > 0) {
      // a web process killed before it has told the app who it is takes the app down inside WebKit
      await sleep(2000);
      return pids[0];
    }
    await sleep(100);
  }
  return assert.fail('no web process was started again');
}

test('a killed web process brings the page back; one that keeps dying right away stops the reloading', async () => {
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    const app = appPid(driver);
    assert.ok(app > 0);
    const before = windowShot('0-before');

    // 1. killed once: the page is loaded again in a new web process and shows its message
    const first = await killWebProcess(app);
    await nextWebProcess(app, first);
    await sleep(8000); // start-up and splash of the page loaded again
    const restarted = windowShot('1-restarted-with-message');
    assert.notDeepEqual(restarted, before);
    assert.equal(processRunning(app), true);

    // 2. two more deaths right after loading: the window shows why instead of loading the page a fourth time
    const second = await killWebProcess(app);
    await nextWebProcess(app, second);
    await killWebProcess(app);
    await sleep(3000);
    assert.deepEqual(webProcesses(app), [], 'no page is loaded again');
    assert.equal(processRunning(app), true, 'the window stays open with its message');
    windowShot('2-stopped-message');
  } finally {
    await driver.stop();
  }
  // the page loaded again logged no error
  assert.deepEqual(driver.consoleErrors(), []);
});
