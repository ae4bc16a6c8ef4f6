// The page in the real window: scripts run, the host's global exists before
// the page's own scripts, and local storage survives a restart.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
// the app started again for the local storage check, with the desktop opener logged: the link
// case takes it instead of a start of its own
const openerLog = `${home.root}/opened.txt`;
let restarted = null;
after(async () => {
  await restarted?.stop();
  home.remove();
});

test('page loads its modules without a console error and keeps local storage', async () => {
  let driver = await Driver.start({ env: home.env });
  try {
    await driver.navigate();
    await driver.waitFor('return document.readyState === "complete" && document.documentElement.dataset.started === "true"');
    const seen = await driver.exec(`return {
      native: typeof window.__NATIVE__,
      // the bridge script, loaded before every other page script file, found the global
      bridge: typeof window.electronAPI,
      invoke: typeof (window.__NATIVE__ && window.__NATIVE__.core.invoke),
      wasmPath: window.WASM_SEARCH_PATH,
      theme: document.documentElement.getAttribute('data-theme'),
      secure: window.isSecureContext,
      origin: location.origin,
    }`);
    assert.equal(seen.native, 'object');
    assert.equal(seen.bridge, 'object');
    assert.equal(seen.invoke, 'function');
    assert.equal(seen.wasmPath, 'lib/websid/');
    assert.ok(seen.theme, 'the inline theme script ran');
    assert.equal(seen.secure, true);
    await driver.exec('localStorage.setItem("quorvel-e2e", "kept")');

    // the page's own show request is refused, and the page is not harmed
    const show = await driver.execAsync(`const done = arguments[0];
      window.__NATIVE__.window.getCurrentWindow().show().then(() => done('shown'), (e) => done('refused:' + typeof e));`);
    assert.equal(show, 'refused:string');

    // the host's global reaches the top frame only, not frames of the app's own origin
    const framed = await driver.execAsync(`const done = arguments[0];
      const seen = {};
      const load = (name, set) => new Promise((resolve) => {
        const f = document.createElement('iframe');
        f.onload = () => { seen[name] = typeof f.contentWindow.__NATIVE__; f.remove(); resolve(); };
        set(f);
        document.body.append(f);
      });
      load('srcdoc', (f) => { f.srcdoc = '<p>framed</p>'; })
        .then(() => load('own', (f) => { f.src = 'style.css?framed'; }))
        .then(() => done(seen));`);
    assert.deepEqual(framed, { srcdoc: 'undefined', own: 'undefined' });

    // a script may not navigate the page away from the app
    await driver.exec('location.href = "https://example.invalid/"');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await driver.exec('return location.origin'), seen.origin);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);

  driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_OPENER_LOG: openerLog } });
  try {
    await driver.navigate();
    await driver.waitFor('return document.readyState === "complete"');
    assert.equal(await driver.exec('return localStorage.getItem("quorvel-e2e")'), 'kept');
    restarted = driver;
  } finally {
    if (restarted !== driver) await driver.stop();
  }
});

test('outside links open with the desktop, not in the window', async () => {
  const log = openerLog;
  const reused = restarted;
  restarted = null;
  const driver = reused ?? await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_OPENER_LOG: log } });
  try {
    // nothing modal in front of the link (the restarted app's page is loaded already)
    if (!reused) await driver.openReady();
    else {
      await driver.passSplash();
      await driver.exec(`const d = document.getElementById('customer-message-dialog');
        if (d && d.open) d.close(); return true;`);
    }
    // a user's click: a click made by script opens nothing
    await driver.exec(`const a = document.createElement('a'); a.id = 'outside-link';
      a.href = 'https://example.invalid/manual'; a.target = '_blank'; a.textContent = 'manual';
      a.style = 'position:fixed;left:10px;top:10px;z-index:100000;background:#fff;padding:8px';
      document.body.append(a);`);
    const link = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: '#outside-link' });
    await driver.request('POST', driver.sessionPath(`/element/${link['element-6066-11e4-a52e-4f735466cecf']}/click`), {});
    const { existsSync, readFileSync } = await import('node:fs');
    // the opener's log can exist before its line is written: wait for the line
    const opened = () => (existsSync(log) ? readFileSync(log, 'utf8') : '');
    for (let i = 0; i < 200 && !opened().includes('example.invalid'); i++) await new Promise((r) => setTimeout(r, 50));
    assert.match(opened(), /https:\/\/example\.invalid\/manual/);
    assert.equal(await driver.exec('return location.protocol'), 'app:');
  } finally {
    await driver.stop();
  }
});
