// The window itself: first start at the built-in size with the product's
// icon, the size restored on the next start, closing ends with 0, no display
// ends with 101.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { makeTestHome } from './webdriver.js';

const BIN = process.env.QUORVEL_BIN;
const XWIN = process.env.XWIN_BIN;
const TITLE = 'C64 Quorvel';
const home = makeTestHome();
const started = [];
after(() => {
  // a failed step must not leave a window behind to hold up the run
  for (const p of started) if (p.exitCode === null) p.kill('SIGKILL');
  home.remove();
});

function xwin(...args) {
  const r = spawnSync(XWIN, args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`xwin ${args.join(' ')}: ${r.stderr}`);
  return r.stdout.trim();
}

function startApp(env = {}) {
  const proc = spawn(BIN, [], { env: { ...process.env, ...home.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  started.push(proc);
  let output = '';
  proc.stdout.on('data', (b) => { output += b; });
  proc.stderr.on('data', (b) => { output += b; });
  const exited = new Promise((resolve) => proc.on('exit', (code) => resolve({ code, output })));
  return { proc, exited };
}

// The icon as the window manager sees it: the size of its first image.
function windowIconSize() {
  const r = spawnSync('xprop', ['-id', xwin('id', TITLE), '-f', '_NET_WM_ICON', '32c', ' $0 $1\n', '_NET_WM_ICON'], { encoding: 'utf8' });
  return r.stdout.trim();
}

// The environment of the web process the app `pid` started (waits for it).
async function webProcessEnvironment(pid) {
  const parentOf = (p) => {
    try {
      // the command name may hold spaces and brackets: the fields after the last ')'
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch { return 0; }
  };
  const descends = (p) => { for (let q = p; q > 1; q = parentOf(q)) if (q === pid) return true; return false; };
  for (let i = 0; i < 200; i++) {
    for (const name of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
      let comm = '';
      try { comm = readFileSync(`/proc/${name}/comm`, 'utf8'); } catch { continue; }
      if (comm.startsWith('WebKitWebProces') && descends(Number(name))) {
        return readFileSync(`/proc/${name}/environ`, 'utf8').split('\0');
      }
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('no web process started');
}

test('first start shows 1600 x 980 with its icon; closing exits 0 and saves the state', async () => {
  const app = startApp();
  assert.equal(xwin('wait', TITLE, '30'), '1600 980');
  assert.equal(windowIconSize(), '_NET_WM_ICON(CARDINAL) 256 256');
  // the page is painted on the CPU: Mesa's software GL path crashed the web process
  assert.ok((await webProcessEnvironment(app.proc.pid)).includes('WEBKIT_SKIA_ENABLE_CPU_RENDERING=1'));
  xwin('close', TITLE);
  const { code } = await app.exited;
  assert.equal(code, 0);
  const saved = JSON.parse(readFileSync(join(home.configDir, '.window-state.json'), 'utf8'));
  assert.deepEqual(saved.main, { width: 1600, height: 980, visible: true });
});

test('the size is restored on the next start, the position is not', async () => {
  let app = startApp();
  xwin('wait', TITLE, '30');
  xwin('resize', TITLE, '1300', '800');
  // let the X server and then the app see the new size before closing
  for (let i = 0; i < 100 && xwin('size', TITLE) !== '1300 800'; i++) {
    await new Promise((r) => setTimeout(r, 50));
  }
  await new Promise((r) => setTimeout(r, 1000));
  xwin('close', TITLE);
  assert.equal((await app.exited).code, 0);

  app = startApp();
  assert.equal(xwin('wait', TITLE, '30'), '1300 800');
  xwin('close', TITLE);
  assert.equal((await app.exited).code, 0);
});

test('without a display the app ends with 101 and says why', async () => {
  const env = { ...process.env, ...home.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const r = spawnSync(BIN, [], { env, encoding: 'utf8', timeout: 30000 });
  assert.equal(r.status, 101);
  assert.match(r.stderr, /running the application/);
});
