// Files the user did not name stay out of reach, in the real window: a source
// whose name is not UTF-8 is refused at the open and at the save (the page
// keeps text, so the save would land on another file), and the binaries a
// loaded program names outside its folder are read only after the user's yes.
// Each case starts its own app; screenshots are kept beside the executable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { newHome, withApp, shot, textIs } from './refusal-session.js';
import { replaceSource } from './orvane-window.js';

const bytesOf = (path) => ({ chooseBytes: [...Buffer.from(path, 'latin1')] });

test('an Orvane source whose name is not UTF-8 is refused at the open and the save, and nothing is written', async () => {
  const home = newHome();
  const folder = join(home.root, 'src');
  mkdirSync(folder, { recursive: true });
  // "bad\xff.nq": the name's bytes as the system keeps them
  const bad = Buffer.concat([Buffer.from(`${folder}/bad`), Buffer.from([0xFF]), Buffer.from('.nq')]);
  writeFileSync(bad, 'print 1\n');
  const dialog = bytesOf(bad.toString('latin1'));
  const refusal = `The name is not valid UTF-8, so the file cannot be opened or saved under it: ${folder}/bad\uFFFD.nq (invalid encoding). Rename the file or choose another name.`;
  await withApp(home, { dialogs: [dialog, dialog] }, async (driver) => {
    await driver.click('#nq-mode-tb-btn');
    await driver.pointerClick('#nq-open-btn');
    await driver.waitFor(textIs('nq-status', refusal));
    assert.ok(!(await driver.exec('return document.getElementById("nq-editor").value')).includes('print 1'), 'nothing of the file was opened');
    await shot(driver, 'name-not-utf8-open');

    await driver.click('#nq-editor');
    await replaceSource(driver, 'print 2');
    await driver.pointerClick('#nq-save-btn');
    await driver.waitFor(textIs('nq-status', refusal));
    await shot(driver, 'name-not-utf8-save');
  });
  // the file chosen kept its text, and no file of the shown name was made
  assert.equal(readFileSync(bad, 'utf8'), 'print 1\n');
  assert.deepEqual(readdirSync(folder, { encoding: 'buffer' }).map((n) => n.toString('latin1')), [bad.toString('latin1').split('/').pop()]);
  assert.equal(existsSync(join(folder, 'bad\uFFFD.nq')), false);
});

test('a loaded program\'s binaries outside its folder are read only after the user\'s yes', async () => {
  const home = newHome();
  const folder = join(home.root, 'game');
  const outside = join(home.root, 'outside');
  mkdirSync(folder, { recursive: true });
  mkdirSync(outside, { recursive: true });
  writeFileSync(join(folder, 'tiles.bin'), Buffer.from([1, 2, 3]));
  writeFileSync(join(outside, 'secret.bin'), 'secret');
  const card = (id, incBinFile) => ({ id, isIncBinMacro: true, mnemonic: 'INCBIN', incBinFile, incBinFileName: '', incBinAddress: '$C000', incBinBytes: [] });
  const program = {
    app: 'c64-quorvel', version: 1,
    program: [{ id: 'o', isOrgMacro: true, mnemonic: 'ORG', orgAddress: '0801' }, card('in', 'tiles.bin'), card('up', '../outside/secret.bin')],
  };
  const file = join(folder, 'demo.json');
  writeFileSync(file, JSON.stringify(program));
  const cards = `const done = arguments[0];
    import('./js/model/state.js').then(({ doc }) => done(doc.program.filter((b) => b.isIncBinMacro)
      .map((b) => [b.incBinBytes.length, b.validationError])));`;
  const question = `The program reads files that lie outside its folder and the working folder:\n${outside}/secret.bin\nRead them?`;
  await withApp(home, { config: { workingFolder: folder }, dialogs: [file, file] }, async (driver) => {
    for (const yes of [false, true]) {
      await driver.menuEntry('#load-project');
      await driver.waitFor('return document.getElementById("app-confirm-dialog").open', 20000);
      assert.equal(await driver.exec('return document.getElementById("app-confirm-message").textContent'), question);
      if (!yes) await shot(driver, 'outside-binary-question');
      await driver.pointerClick(yes ? '#app-confirm-yes' : '#app-confirm-no');
      // the program reaches its tab once its files were read
      const done = (r) => r.length === 2 && (yes ? r[1][0] > 0 : r[1][1] !== '');
      let read = await driver.execAsync(cards);
      for (let i = 0; i < 200 && !done(read); i++) {
        await new Promise((r) => setTimeout(r, 50));
        read = await driver.execAsync(cards);
      }
      if (!yes) {
        assert.deepEqual(read, [[3, ''],
          [0, `The file lies outside the program's folder and the working folder, so it was not read: ${outside}/secret.bin`]]);
        await shot(driver, 'outside-binary-not-read');
      } else {
        assert.deepEqual(read, [[3, ''], [6, '']]);
      }
    }
  });
});
