// Benchmark of opening the asset editors in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/editor-open-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// Each editor is opened once, the first time in the app's life, by its toolbar
// button, as a user opens it. A timer asked to tick every 10 ms watches the
// page's main thread: printed are the longest gap between two ticks from the
// click until the dialog is shown, the longest in the 3 s after, and every gap
// over 100 ms, in order. The SID editor comes first and last: its first
// opening sets up the sound output, a later one only shows the dialog. The app
// runs twice on one home: first with empty caches, as on a machine's first run
// (the sound engine then builds its plug-in registry), then with the caches kept.
import { makeTestHome, openStartedApp } from './webdriver.js';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const OPEN = `const [button, dialog, done] = arguments;
(async () => {
  const gaps = [];
  let last = performance.now();
  let worst = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    if (now - last > 100) gaps.push(Math.round(now - last));
    worst = Math.max(worst, now - last);
    last = now;
  }, 10);
  const take = () => { const now = performance.now(); const w = Math.max(worst, now - last); worst = 0; return w; };
  await new Promise((r) => setTimeout(r, 300));
  take();
  gaps.length = 0;
  const t0 = performance.now();
  document.getElementById(button).click();
  while (!document.getElementById(dialog).open) await new Promise((r) => setTimeout(r, 5));
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const shown = performance.now() - t0;
  const opening = take();
  await new Promise((r) => setTimeout(r, 3000));
  const after = take();
  clearInterval(timer);
  document.getElementById(dialog).close();
  return { shown, opening, after, gaps };
})().then(done, (e) => done({ error: String(e && e.stack || e) }));`;

const EDITORS = [
  ['SID editor, first', 'sid-editor-btn', 'sid-editor-dialog'],
  ['sprite editor', 'sprite-editor-btn', 'sprite-editor-dialog'],
  ['bitmap editor', 'hires-editor-btn', 'hires-editor-dialog'],
  ['map editor', 'map-editor-btn', 'map-editor-dialog'],
  ['SID editor, again', 'sid-editor-btn', 'sid-editor-dialog'],
];

const home = makeTestHome();
try {
  for (const life of ['empty caches', 'caches kept']) {
    const driver = await openStartedApp(home);
    try {
      await driver.request('POST', driver.sessionPath('/timeouts'), { script: 60000 });
      await new Promise((r) => setTimeout(r, 2000));
      console.log(`${life}: longest stall of the page thread, ms`);
      for (const [name, button, dialog] of EDITORS) {
        const r = await driver.execAsync(OPEN, [button, dialog]);
        if (r.error) throw new Error(r.error);
        console.log(`  ${name.padEnd(18)} until shown ${r.opening.toFixed(0).padStart(5)} (shown after ${r.shown.toFixed(0)}),`
          + ` 3 s after ${r.after.toFixed(0).padStart(5)}; gaps over 100: ${r.gaps.join(', ') || 'none'}`);
      }
    } finally {
      await driver.stop();
    }
  }
} catch (e) {
  console.log(`\nthe run ended early: ${e.message}`);
  process.exitCode = 1;
} finally {
  home.remove();
}
