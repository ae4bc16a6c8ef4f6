// The host through long runs of the page's calls in the real window: the
// working folder, open project and save project dialogs in a row, and 200
// rounds of dialogs, settings saves and fast calls, each call answered once
// and the host's worker threads back to their floor afterwards. (Hostile page
// content: host-guard.test.js.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { appPid } from './webdriver.js';
import { home, openApp, run, sleep, threads, twoFrames } from './host-guard-session.js';

// The cases share one app. Its file dialogs choose the steps' folder for the first case's
// clicks (it asks for fewer than 40) and then the stress folder; once the script is used up,
// every dialog is cancelled, as before.
const steps = join(home.root, 'steps');
const stress = join(home.root, 'stress');
mkdirSync(steps, { recursive: true });
mkdirSync(stress, { recursive: true });
const script = join(home.root, 'dialogs.json');
writeFileSync(script, JSON.stringify([
  ...Array.from({ length: 40 }, () => ({ choose: steps })),
  ...Array.from({ length: 100 }, () => ({ choose: stress })),
]));
const appEnv = { QUORVEL_TEST_DIALOGS: script };

test('working folder, open project and save project in a row, many times', async () => {
  const work = steps;
  const driver = await openApp(appEnv);
  await driver.passSplash();
  await driver.exec(`const d = document.getElementById('customer-message-dialog'); if (d && d.open) d.close(); return true;`);
  for (let round = 0; round < 5; round++) {
    for (const entry of ['#set-working-folder', '#menu-open-project', '#menu-save-project']) {
      await driver.exec(`document.querySelectorAll('dialog[open]').forEach((d) => d.close()); return true;`);
      // the last entry's click closes the menu with a short animation first, and the
      // working folder entry closes it once more when its answer comes, which on a
      // slow machine can be after the menu was opened again: then it is opened once more
      for (let tries = 0; ; tries++) {
        await driver.waitFor('return !document.getElementById("control-menu").open');
        await driver.click('#control-menu-trigger');
        try {
          await driver.waitFor('return document.getElementById("control-menu").open', 3000);
          break;
        } catch (e) {
          if (tries === 3) throw e;
        }
      }
      await driver.execAsync(twoFrames);
      await driver.click(entry);
    }
    assert.equal(await run(driver, 'return await electronAPI.getAppVersion();'), '2.3.7', `round ${round}`);
  }
  assert.equal((await run(driver, 'return await electronAPI.getWorkingFolder();')).workingFolder, work);
});

test('200 rounds of dialogs, fast calls and settings saves: every call answered once', async (t) => {
  const driver = await openApp(appEnv);
  const pid = appPid(driver);
  assert.ok(pid > 0, 'the app process is found');
  await sleep(6000);  // idle workers of start-up retire
  const before = threads(pid);
  const result = await run(driver, `const settled = new Map();
    const calls = [];
    const track = (name, p) => { const id = calls.length; calls.push(name);
      return p.then((v) => { settled.set(id, (settled.get(id) || 0) + 1); return v; },
        (e) => { settled.set(id, (settled.get(id) || 0) + 1); throw e; }); };
    for (let round = 0; round < 200; round++) {
      const batch = [
        track('chooseWorkingFolder', electronAPI.chooseWorkingFolder()),
        track('chooseNqWorkingFolder', electronAPI.chooseNqWorkingFolder()),
        track('saveUiSettingsGlobal', electronAPI.saveUiSettingsGlobal({ round, zoom: 1 })),
        track('getWorkingFolder', electronAPI.getWorkingFolder()),
      ];
      for (let i = 0; i < 4; i++) batch.push(track('getAppVersion', electronAPI.getAppVersion()));
      await Promise.allSettled(batch);
    }
    const twice = [...settled.values()].filter((n) => n !== 1).length;
    return { calls: calls.length, settled: settled.size, twice, settings: await electronAPI.getUiSettings() };`);
  assert.deepEqual(result, { calls: 1600, settled: 1600, twice: 0, settings: { round: 199, zoom: 1 } });
  // workers above the floor retire after five idle seconds; a loaded machine
  // (or a sanitizer build) may take longer to let them end
  let afterwards = threads(pid);
  for (let waited = 0; waited < 30000 && afterwards > before + 4; waited += 500) {
    await sleep(500);
    afterwards = threads(pid);
  }
  t.diagnostic(`threads before ${before}, after ${afterwards}`);
  assert.ok(afterwards <= before + 4, `threads before ${before}, after ${afterwards}`);
  assert.equal(await run(driver, 'return await electronAPI.getAppVersion();'), '2.3.7');
});
