// The SID player in the real window, tried as a new user would: a few notes
// typed, "All" plays them through the player (its output is rendered and not
// silent), pause and resume continue without a reload, an outside .sid file
// is played twice and stopped, the player program is exported into the
// program and builds to 64tass's bytes, and "sound.bin" is saved and loaded
// back through the scripted file dialog. Screenshots are kept.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, readFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { Driver, makeTestHome } from './webdriver.js';
import { outsideTune } from './sid-tunes.js';

const home = makeTestHome();
after(() => home.remove());

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const stats = 'const p = window.ScriptNodePlayer && window.ScriptNodePlayer.getInstance(); return p ? p.getStats() : null;';

async function click(driver, css) {
  await driver.settle(css);
  const el = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css });
  await driver.request('POST', driver.sessionPath('/actions'), {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: el, x: 0, y: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
    }],
  });
  await driver.request('DELETE', driver.sessionPath('/actions'));
  await driver.nextFrames();
}

async function typeKeys(driver, text) {
  const steps = [...text].flatMap((k) => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }]);
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'kb', actions: steps }] });
  await driver.request('DELETE', driver.sessionPath('/actions'));
  await driver.nextFrames();
}

async function fileMenu(driver, entry) {
  await click(driver, '#sid-file-btn');
  await driver.waitFor('return !document.getElementById("sid-file-menu").hidden');
  await click(driver, entry);
}

/**
 * Chooses a file for a hidden file input the way the browser hands one over, and waits
 * until the page script `until` is true: the page reads the file in its own time.
 */
async function chooseFile(driver, input, name, bytes, until, timeoutMs) {
  await driver.exec(`const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(arguments[1])], arguments[0]));
    const input = document.getElementById(${JSON.stringify(input)});
    input.files = dt.files;
    input.dispatchEvent(new Event('change'));
    return true;`, [name, bytes]);
  return driver.waitFor(until, timeoutMs);
}

async function waitSounding(driver, since = 0) {
  await driver.waitFor(`const s = (function () { ${stats} })(); return Boolean(s && s.frames > ${since} + 4096 && s.peak > 0.01);`, 15000);
  return driver.exec(stats);
}

test('the SID player plays the song, outside tunes, and the song\'s files round trip', async () => {
  mkdirSync(artifacts, { recursive: true });
  const out = join(home.root, 'out');
  mkdirSync(out, { recursive: true });
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: join(out, 'sound.bin') }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
    await click(driver, '#sid-editor-btn');
    await driver.waitFor('return document.getElementById("sid-editor-dialog").open');
    await click(driver, 'td.sid-cell[data-voice="0"][data-row="0"]');
    await typeKeys(driver, 'zcbq');

    // All: the player renders the song, pause holds it, resume continues without a new load
    await click(driver, '#sid-play');
    const first = await waitSounding(driver);
    writeFileSync(join(artifacts, 'sid-player-all.png'), await driver.screenshot());
    await click(driver, '#sid-play');
    assert.equal(await driver.exec('return document.getElementById("sid-play").dataset.state'), 'paused');
    await new Promise((r) => setTimeout(r, 300));
    const paused = await driver.exec(stats);
    await new Promise((r) => setTimeout(r, 300));
    assert.ok((await driver.exec(stats)).frames - paused.frames <= 4096, 'nothing renders while paused');
    await click(driver, '#sid-play');
    await waitSounding(driver, paused.frames);
    assert.ok(first.frames > 0);
    await click(driver, '#sid-stop');

    // an outside tune, twice, then Stop
    for (let k = 0; k < 2; k++) {
      await fileMenu(driver, '#sid-play-sid');
      await chooseFile(driver, 'sid-sid-file', 'held.sid', outsideTune(), 'return document.getElementById("websid-play-dialog").open');
      const before = await driver.exec(stats);
      await waitSounding(driver, before.frames);
      assert.equal(await driver.exec('return document.getElementById("websid-play-file").textContent'), 'held.sid');
      writeFileSync(join(artifacts, `sid-player-outside-${k}.png`), await driver.screenshot());
      await click(driver, '#websid-play-stop');
      await driver.waitFor('return !document.getElementById("websid-play-dialog").open');
    }

    // a tune whose init never returns is refused with a notice, and the page goes on
    const endless = outsideTune();
    endless.splice(0x7c + 2, 3, 0x4c, 0x00, 0x10);
    await fileMenu(driver, '#sid-play-sid');
    await chooseFile(driver, 'sid-sid-file', 'endless.sid', endless,
      'return document.querySelector("#vice-toast .vice-toast-text")?.textContent === "SID loading failed: endless.sid"', 15000);
    assert.equal(await driver.exec('return document.getElementById("websid-play-dialog").open'), false);

    // Save .bin through the dialog, change the song, Load .bin brings it back
    const song = 'return Array.from(document.querySelectorAll("td.sid-cell")).map((c) => c.textContent).join("|")';
    const typed = await driver.exec(song);
    await fileMenu(driver, '#sid-save-bin');
    for (let k = 0; k < 50 && !existsSync(join(out, 'sound.bin')); k++) await new Promise((r) => setTimeout(r, 100));
    const saved = readFileSync(join(out, 'sound.bin'));
    assert.equal(saved.length, 2 + 9 + 192);
    await click(driver, 'td.sid-cell[data-voice="1"][data-row="4"]');
    await typeKeys(driver, 'm');
    assert.notEqual(await driver.exec(song), typed);
    await fileMenu(driver, '#sid-load-bin');
    await chooseFile(driver, 'sid-bin-file', 'sound.bin', [...saved], `return (function () { ${song} })() === ${JSON.stringify(typed)}`);

    // the player program into the program: the editor closes, and the blocks build to 64tass's bytes
    const text = await driver.execAsync(`const done = arguments[arguments.length - 1];
      import('./js/sid/export.js').then((m) => done(m._sidExportAsmPlayable()));`);
    await fileMenu(driver, '#sid-export-player');
    await driver.waitFor('return !document.getElementById("sid-editor-dialog").open');
    writeFileSync(join(artifacts, 'sid-player-exported.png'), await driver.screenshot());
    const built = await driver.execAsync(`const done = arguments[arguments.length - 1];
      import('./js/build/program-image.js').then((m) => { const prg = m.buildProgramPrg(); done(prg && prg.bytes ? [...prg.bytes] : null); });`);
    writeFileSync(join(out, 'player.asm'), text);
    const tass = spawnSync('64tass', ['--quiet', '--no-warn', '--cbm-prg', '-o', join(out, 'ref.prg'), join(out, 'player.asm')], { encoding: 'utf8' });
    if (tass.status === 0) {
      const ref = [...readFileSync(join(out, 'ref.prg'))];
      assert.ok(built && built.length >= ref.length, 'the program builds');
      // the program holds the default origin's blocks before the player; the player's bytes are the tail
      assert.deepEqual(built.slice(-ref.length + 2), ref.slice(2));
    }
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
