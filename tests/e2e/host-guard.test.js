// The host against hostile page content in the real window: frames that try
// the command channel, navigations that would replace the page or open the
// desktop's browser by themselves, an oversized title, texts cut inside a
// character and Orvane data files too large for the machine. (The long mix of
// dialogs, settings saves and fast calls: host-guard-rounds.test.js.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { home, openApp, run, sleep } from './host-guard-session.js';

// the cases share one app; the desktop's opener writes to a log the navigation case reads
const openerLog = join(home.root, 'opened.txt');
const appEnv = { QUORVEL_TEST_OPENER_LOG: openerLog };

// What a frame gets when it posts to the command channel itself, in the
// shim's own form and as JSON text, with a guessed key and without one.
const TRY_CHANNEL = `const done = arguments[arguments.length - 1];
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvel;
  if (!channel) { done({ channel: false, native: typeof window.__NATIVE__ }); return; }
  const post = (m) => channel.postMessage(m).then((a) => ({ answer: a }), (e) => ({ rejected: String(e) }));
  Promise.all([
    post(JSON.stringify({ cmd: 'get_working_folder', args: '{}' })),
    post(JSON.stringify({ cmd: 'set_title', args: { title: 'taken over' } })),
    post(JSON.stringify({ cmd: 'get_working_folder', args: '{}', key: 'guessed' })),
    post({ cmd: 'get_working_folder', args: '{}' }),
    post({ cmd: 'get_working_folder', args: '{}', key: 'guessed' }),
  ]).then((answers) => done({ channel: true, native: typeof window.__NATIVE__, answers }));`;

test('only the app\'s own top frame reaches the command channel', async () => {
  const driver = await openApp(appEnv);
  assert.equal(await run(driver, 'return await electronAPI.setWindowTitle("C64 Quorvel - frames");'), null);
  const frames = [
    ['sandboxed srcdoc', '<iframe sandbox="allow-scripts" srcdoc="<p>sandboxed</p>"></iframe>'],
    ['srcdoc', '<iframe srcdoc="<p>same origin</p>"></iframe>'],
    ['about:blank', '<iframe src="about:blank"></iframe>'],
    ['same-origin page', '<iframe src="app://localhost/index.html?framed"></iframe>'],
  ];
  for (const [name, html] of frames) {
    await driver.exec(`document.querySelectorAll('iframe.guard-test').forEach((f) => f.remove());
      const box = document.createElement('div'); box.innerHTML = arguments[0];
      const frame = box.firstChild; frame.className = 'guard-test';
      frame.addEventListener('load', () => { frame.dataset.loaded = 'true'; });
      document.body.append(frame); return true;`, [html]);
    // the script runs in the frame's own document, not in the empty one it has before it loads
    await driver.waitFor('return document.querySelector("iframe.guard-test").dataset.loaded === "true"');
    const frame = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: 'iframe.guard-test' });
    await driver.request('POST', driver.sessionPath('/frame'), { id: frame });
    let seen;
    try {
      seen = await driver.execAsync(TRY_CHANNEL);
    } finally {
      await driver.request('POST', driver.sessionPath('/frame/parent'), {});
    }
    assert.equal(seen.native, 'undefined', name);
    if (seen.channel) {
      assert.equal(seen.answers.length, 5, name);
      // the raw channel answers with the marked envelope the shim would unwrap
      for (const a of seen.answers) {
        const marked = /^Error: quorvel-answer:(.*)$/s.exec(a.rejected ?? '');
        assert.ok(marked, `${name}: ${JSON.stringify(a)}`);
        assert.deepEqual(JSON.parse(marked[1]), { err: 'the command channel answers the application\'s page only' }, name);
      }
    }
  }
  // the top frame itself still works and nothing above took effect
  assert.equal(await run(driver, 'return await electronAPI.getAppVersion();'), '2.3.7');
  const xwin = spawnSync(process.env.XWIN_BIN, ['wait', 'C64 Quorvel - frames', '10'], { encoding: 'utf8' });
  assert.equal(xwin.status, 0, xwin.stderr);
});

test('the page stays and the desktop opens only what a click or the page asks for', async () => {
  const log = openerLog;
  const driver = await openApp(appEnv);
  // frames may show about:blank and srcdoc documents
  await driver.exec(`for (const src of ['about:blank', 'https://example.invalid/frame']) {
      const f = document.createElement('iframe'); f.className = 'nav-test'; f.src = src; document.body.append(f);
    }
    const s = document.createElement('iframe'); s.className = 'nav-test'; s.srcdoc = '<p id="inside">srcdoc</p>'; document.body.append(s);
    return true;`);
  assert.equal(await driver.waitFor('return !!document.querySelector("iframe[srcdoc]").contentDocument?.getElementById("inside")'), true);
  // the top frame does not go blank, to a web page or through a form sent by script
  for (const script of [
    'location.href = "about:blank";',
    'location.assign("https://example.invalid/script");',
    `const f = document.createElement('form'); f.method = 'post'; f.action = 'https://example.invalid/form';
     document.body.append(f); f.submit();`,
    'window.open("https://example.invalid/popup");',
  ]) {
    await driver.exec(`setTimeout(() => { ${script} }, 0); return true;`);
    await sleep(400);
    assert.equal(await driver.exec('return location.href'), 'app://localhost/index.html', script);
  }
  assert.equal(await driver.exec('return !!(window.webkit.messageHandlers.quorvelOpenLink)'), false);
  // a user's click on an outside link opens it (once the welcome message that follows the
  // splash, which makes the page behind it inert, has come and gone)
  await driver.passSplash();
  await driver.exec(`const d = document.getElementById('customer-message-dialog'); if (d && d.open) d.close(); return true;`);
  await driver.exec(`const a = document.createElement('a'); a.id = 'guard-link';
    a.href = 'https://example.invalid/clicked'; a.target = '_blank'; a.textContent = 'outside link';
    a.style = 'position:fixed;left:10px;top:10px;z-index:100000;background:#fff;padding:8px';
    document.body.append(a); return true;`);
  await driver.click('#guard-link');
  // and the page's own command opens web and mail addresses only
  assert.equal(await run(driver, 'return await electronAPI.openExternal("https://example.invalid/api");'), null);
  const refused = await run(driver, 'return await electronAPI.openExternal("file:///etc/passwd");');
  assert.match(refused.thrown, /^only web \(http, https\) and mail \(mailto\) addresses are opened/);
  await sleep(300);
  assert.equal(await driver.exec('return location.href'), 'app://localhost/index.html');
  // the click's address reaches the desktop on its own way, beside the page's commands
  const openedNow = () => (existsSync(log) ? readFileSync(log, 'utf8').trim().split('\n').filter(Boolean) : []);
  for (let waited = 0; waited < 10000 && openedNow().length < 2; waited += 50) await sleep(50);
  const opened = openedNow();
  assert.deepEqual(opened.sort(), ['https://example.invalid/api', 'https://example.invalid/clicked']);
});

test('oversized titles, lone surrogates and Orvane data too large for the machine', async () => {
  const data = join(home.root, 'orvane');
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, 'huge.bin'), Buffer.alloc(16 * 1024 * 1024, 0xEA));
  writeFileSync(join(data, 'part.bin'), Buffer.alloc(60000, 0xEA));
  const driver = await openApp(appEnv);
  assert.equal(await run(driver, 'return await electronAPI.setWindowTitle("T".repeat(17 * 1024 * 1024));'), null);
  const xwin = spawnSync(process.env.XWIN_BIN, ['wait', 'T'.repeat(1024), '10'], { encoding: 'utf8' });
  assert.equal(xwin.status, 0, xwin.stderr);

  // a text cut inside an emoji arrives with a replacement character
  assert.equal(await run(driver, 'return await electronAPI.setWindowTitle("cut \\uD83D");'), null);
  // whole pairs and a backslash written before "ud800" stay as they are
  const saved = await run(driver, `await electronAPI.saveUiSettingsGlobal({ ['k\\uDC00']: 'v\\uD800',
      pair: '\\uD83D\\uDE00 \\\\ud800 \\\\\\uD800', zoom: 1 });
    return await electronAPI.getUiSettings();`);
  assert.deepEqual(saved, { 'k\uFFFD': 'v\uFFFD', pair: '\uD83D\uDE00 \\ud800 \\\uFFFD', zoom: 1 });
  const compiled = await run(driver, 'return await electronAPI.compileOrvane("var n = 3 \' \\uD83D\\n", null, false);');
  assert.equal(typeof compiled.ok, 'boolean', JSON.stringify(compiled));

  // settings nested deeper than the host reads are refused with a clear message
  const deep = await run(driver, `let v = 1; for (let i = 0; i < 16000; i++) v = [v];
    return await electronAPI.saveUiSettingsGlobal(v);`);
  assert.equal(deep.thrown, 'invalid argument `settings` of command `save_ui_settings`: nested deeper than 64 levels');

  const source = join(data, 'main.nq');
  const huge = await run(driver, `return await electronAPI.compileOrvane('incbin "huge.bin"\\n', ${JSON.stringify(source)}, false);`);
  assert.equal(huge.ok, false);
  assert.deepEqual(huge.errors, [{ line: null, text: `incbin: cannot read '${join(data, 'huge.bin')}': file is larger than 65536 bytes` }]);
  const four = await run(driver, `const r = await electronAPI.compileOrvane('incbin "part.bin"\\n'.repeat(4), ${JSON.stringify(source)}, false);
    return { ok: r.ok, errors: r.errors, prg: r.prg.length, asm: r.asm.length };`);
  assert.equal(four.ok, false);
  assert.equal(four.prg, 0);
  assert.ok(four.asm < 20000, `listing of ${four.asm} characters`);
  assert.match(four.errors.map((e) => e.text).join('\n'), /^program too large: it ends at \$1[0-9A-F]{4}, beyond \$FFFF$/m);
  assert.equal(await run(driver, 'return await electronAPI.getAppVersion();'), '2.3.7');
  assert.deepEqual(driver.consoleErrors(), []);
});
