// The Orvane editor in the real window, as a new user meets it: a constant,
// a subroutine and a function named with words of the language get one
// message each; a function's reference card says it stands in an expression;
// the status line follows a language switch; and a built tab shown again
// after another tab shows its build in every pane. Screenshots are kept
// beside the executable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { testHome, start, stop, shooter, replaceSource, pasteSource, ELEMENT } from './orvane-window.js';

const shot = shooter('orvane-words');

const WORD_NAMES = 'const border = 53280\nsub line()\n  print 1\nend\nfn max(a, b)\n  return a\nend\nprint 2';
const status = 'return document.getElementById("nq-status").textContent';
const listed = 'return [...document.querySelectorAll("#compile-error-list li")].map((li) => li.textContent)';

async function setLanguage(driver, lang) {
  await driver.exec(`const select = document.getElementById('language-select');
    select.value = arguments[0]; select.dispatchEvent(new Event('change', { bubbles: true })); return true;`, [lang]);
  await driver.nextFrames();
}

test('words of the language as names, a function\'s card, the status line in the new language, a built tab shown again',
  { timeout: 240000 }, async () => {
    const driver = await start(testHome());
    try {
      await driver.click('#nq-mode-tb-btn');
      await driver.pointerClick('#nq-autocomplete-btn');
      await driver.click('#nq-editor');
      await pasteSource(driver, WORD_NAMES);
      await driver.pointerClick('#nq-build-btn');
      await driver.waitFor('return document.getElementById("compile-error-dialog").open');
      assert.deepEqual(await driver.exec(listed), [
        "line 1: 'border' is a word of the language: it cannot name a constant",
        "line 2: 'line' is a word of the language: it cannot name a subroutine",
        "line 5: 'max' is a word of the language: it cannot name a function",
      ]);
      await shot(driver, 'word-names');
      await driver.pointerClick('#compile-error-ok');

      // a built program: its status line, then the same in Hungarian
      await driver.click('#nq-editor');
      await replaceSource(driver, 'print "HI"');
      await driver.pointerClick('#nq-build-btn');
      await driver.waitFor(`return document.getElementById("nq-status").textContent.startsWith("Build successful")`);
      const bytes = /(\d+)/.exec(await driver.exec(status))[1];
      await setLanguage(driver, 'hu');
      const hu = await driver.exec('return window.translations.hu');
      assert.equal(await driver.exec(status), `${hu.nqBuildSuccessful} — ${hu.nqPrgBytes.replace('{n}', bytes)}`);
      await shot(driver, 'status-hungarian');

      // waitkey's card: a function, used in an expression
      await driver.click('#nq-help-btn');
      const el = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: '#nq-command-search' });
      await driver.exec('document.getElementById("nq-command-search").focus(); return true;');
      await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/value`), { text: 'waitkey' });
      await driver.nextFrames();
      await driver.click('#nq-command-list button[data-command="waitkey"]');
      assert.equal(await driver.exec('return document.querySelector("#nq-command-detail .nq-command-usage").textContent'), hu.nqFunctionHint);
      await shot(driver, 'waitkey-card');
      await setLanguage(driver, 'en');

      // the built tab left for a new one and shown again: its map, disassembly and memory together
      const panes = `return { output: document.getElementById('nq-build-output').textContent.split('\\n')[0],
        disasm: document.getElementById('nq-disasm-output').textContent.length > 0
          && document.getElementById('nq-disasm-output').textContent !== window.translations.en.nqDisasmBuildHint,
        strip: document.querySelectorAll('#memory-strip .memory-strip-overlay').length };`;
      const built = await driver.exec(panes);
      assert.match(built.output, /^Build successful/);
      assert.ok(built.disasm && built.strip > 0, JSON.stringify(built));
      const builtTab = await driver.exec('return document.querySelector(".tab-item--active").dataset.tabId ?? null');
      await driver.pointerClick('#tab-new-btn');
      await driver.nextFrames();
      const fresh = await driver.exec(panes);
      assert.equal(fresh.output, 'Ready.');
      assert.deepEqual([fresh.disasm, fresh.strip], [false, 0]);
      await driver.exec(`const tabs = [...document.querySelectorAll('#tab-strip .tab-item')];
        (arguments[0] ? tabs.find((t) => t.dataset.tabId === arguments[0]) : tabs[0]).querySelector('.tab-name').click(); return true;`, [builtTab]);
      await driver.nextFrames();
      assert.deepEqual(await driver.exec(panes), built);
      await shot(driver, 'built-tab-again');
    } finally {
      await stop(driver);
    }
  });
