// What the window shows when a file is beyond what an editor holds, as a user
// meets it: an Orvane source of too many lines and an assembly file of too many
// bytes are refused with their size before any of it is loaded, and the editor
// keeps its text. Each case starts its own app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { newHome, withApp, shot, textIs, tabs } from './refusal-session.js';

// one line more than the editor holds, and a file over its bytes on few lines
const TOO_MANY_LINES = 'print 1\n'.repeat(5001);
// lines of 1,024 bytes: 256 KiB and 1 KiB
const TOO_MANY_BYTES = `; ${'x'.repeat(1021)}\n`.repeat(257);

for (const c of [
  {
    name: 'an Orvane source of more lines than the editor holds',
    file: 'big.nq', text: TOO_MANY_LINES, mode: '#nq-mode-tb-btn', open: '#nq-open-btn', status: 'nq-status',
    editor: 'nq-editor', shot: 'orvane-too-many-lines',
    says: 'The file has 5001 lines; the editor opens files of at most 5000 lines, so it is not opened.',
  },
  {
    name: 'an assembly file larger than the text editor holds',
    file: 'big.asm', text: TOO_MANY_BYTES, mode: '#expert-mode-tb-btn', open: '#expert-load-asm-btn', status: 'expert-status',
    editor: 'expert-editor', shot: 'asm-too-large',
    says: `Load error: The file is ${257 * 1024} bytes; the editor opens files of at most 256 KiB, so it is not opened.`,
  },
]) {
  test(`${c.name} is refused with its size and the editor keeps its text`, async () => {
    const root = newHome();
    const path = join(root.root, c.file);
    writeFileSync(path, c.text);
    await withApp(root, { dialogs: [path] }, async (driver) => {
      await driver.click(c.mode);
      const before = { text: await driver.exec(`return document.getElementById("${c.editor}").value`), tabs: await driver.exec(tabs) };
      await driver.click(c.open);
      await driver.waitFor(textIs(c.status, c.says), 20000);
      await shot(driver, c.shot);
      assert.equal(await driver.exec(`return document.getElementById("${c.editor}").value`), before.text);
      assert.equal(await driver.exec(tabs), before.tabs);
    });
  });
}
