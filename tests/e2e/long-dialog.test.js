// Answers that come long after their call: dialogs kept open while the page
// makes no other call, for longer than the web engine keeps its script context
// for messages without one, then answered with large files, and a burst of
// calls right after. The app's own process must live through it and every
// call gets its answer once.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { appPid, makeTestHome, openStartedApp, processRunning } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');


const CALLS = 30;
const ROUNDS = 2;
// the engine lets its message context go after about ten seconds without a message
const IDLE_MS = 11500;

test('dialogs answered after a long quiet spell, with large files, then a burst of calls', async (t) => {
  const work = join(home.root, 'work');
  mkdirSync(work, { recursive: true });
  const big = join(work, 'big.asm');
  const line = '        lda #$01 ; a line of a long listing, padded to be read as a whole\n';
  const text = line.repeat(Math.ceil(300 * 1024 / line.length));
  writeFileSync(big, text);
  const script = join(home.root, 'dialogs.json');
  const release = (round) => join(home.root, `answer-${round}`);
  writeFileSync(script, JSON.stringify(Array.from({ length: ROUNDS * CALLS },
    (_, i) => ({ choose: big, holdUntil: release(Math.floor(i / CALLS)) }))));
  const driver = await openStartedApp(home, { QUORVEL_TEST_DIALOGS: script });
  const dialogsOpened = () => readFileSync(`${script}.log`, 'utf8').trim().split('\n').length;
  try {
    const pid = appPid(driver);
    assert.ok(pid > 0, 'the app process is found');
    for (let round = 0; round < ROUNDS; round++) {
      // asked as an import into blocks, which reads files larger than the text editor opens
      await driver.exec(`window.__answers = [];
        for (let i = 0; i < ${CALLS}; i++) {
          electronAPI.chooseAsmFile(true).then((a) => window.__answers.push(a.content ? a.content.length : a),
            (e) => window.__answers.push({ failed: String(e) }));
        }
        return true;`);
      for (let waited = 0; dialogsOpened() < (round + 1) * CALLS; waited += 50) {
        assert.ok(waited < 30000, `only ${dialogsOpened()} dialogs opened`);
        await sleep(50);
      }
      // the page makes no call now, and neither does the test
      await sleep(IDLE_MS);
      writeFileSync(release(round), '');
      let answers = null;
      for (let waited = 0; !answers; waited += 100) {
        assert.ok(processRunning(pid), `the app process ended while answering round ${round}`);
        assert.ok(waited < 60000, `round ${round}: no answers`);
        answers = await driver.exec(`return window.__answers.length === ${CALLS} && window.__answers`).catch((e) => {
          assert.ok(processRunning(pid), `the app process ended while answering round ${round}`);
          throw e;
        });
        if (!answers) await sleep(100);
      }
      assert.deepEqual(answers, Array(CALLS).fill(text.length), `round ${round}`);
      const burst = await driver.execAsync(`const done = arguments[arguments.length - 1];
        Promise.all([electronAPI.getAppVersion(), electronAPI.saveUiSettingsGlobal({ round: ${round} }),
          electronAPI.getWorkingFolder()]).then((a) => done(a), (e) => done({ failed: String(e) }));`);
      assert.deepEqual(burst, ['2.3.7', null, { workingFolder: '', nqWorkingFolder: '' }], `round ${round}`);
      assert.ok(processRunning(pid), `the app process ended in round ${round}`);
    }
    mkdirSync(artifacts, { recursive: true });
    await driver.nextFrames();
    writeFileSync(join(artifacts, 'long-dialog-after.png'), await driver.screenshot());
    t.diagnostic(`${ROUNDS} rounds of ${CALLS} dialogs held ${IDLE_MS} ms, each answered with ${text.length} bytes`);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
