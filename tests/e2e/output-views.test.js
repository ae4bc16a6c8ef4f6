// The output views in the real window: each view tab shows the program and
// follows an edit (a screenshot per tab is kept); the BASIC start line
// setting moves the code; the copy button's text pastes back with Ctrl+V;
// build information opens from the menu and closes three ways, also for an
// Orvane build; zoom steps; the block minimap scrolls the list.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const EVIL = '<img src=x onerror=document.title="pwned">';

const find = async (driver, css) => (await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css }))[ELEMENT];
async function type(driver, css, text) {
  const el = await find(driver, css);
  await driver.request('POST', driver.sessionPath(`/element/${el}/clear`), {});
  await driver.request('POST', driver.sessionPath(`/element/${el}/value`), { text });
  await driver.nextFrames();
}
async function pressKeys(driver, sequence) {
  const actions = sequence.flatMap((k) => [{ type: 'keyDown', value: k }]).concat([...sequence].reverse().map((k) => ({ type: 'keyUp', value: k })));
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await driver.request('DELETE', driver.sessionPath('/actions'));
  await driver.nextFrames();
}
async function pointerAt(driver, x, y, { release = true } = {}) {
  const steps = [{ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) }, { type: 'pointerDown', button: 0 }];
  if (release) steps.push({ type: 'pointerUp', button: 0 });
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps }] });
  await driver.nextFrames();
}
const CONTROL = '\uE009';
const ESCAPE = '\uE00C';

// Puts a program into the document as loading a file does, then renders it.
const LOAD = `const [evil, n, done] = arguments;
  Promise.all([import('./js/model/state.js'), import('./js/model/user-macros.js'), import('./js/shell/hooks.js')])
    .then(([{ doc }, { parseUserMacros }, { call }]) => {
      let id = 0;
      const b = (mnemonic, fields) => ({ id: 'blk-' + (++id), mnemonic, operand: '', rawOperand: '', addressingMode: 'implied',
        base: 'hex', validationError: '', category: 'Adatmozgas', collapsed: false, ...fields });
      doc.program = [
        b('ORG', { isOrgMacro: true, orgAddress: '0801', category: 'Szerkezet' }),
        b('LABEL', { isLabel: true, labelName: 'start', category: 'Szerkezet' }),
        b('LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }),
        b('STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }),
        b('BYTE', { isByteMacro: true, rawOperand: '1,2,3,4,5,6,7,8,9', operand: '1,2,3,4,5,6,7,8,9', category: 'Makrok' }),
        b('RAWBYTES', { isRawBytesMacro: true, rawOperand: '1,2,3', rawBytesAddress: 'C100', category: 'Makrok' }),
        b('INCBIN', { isIncBinMacro: true, incBinFile: evil, incBinFileName: evil, incBinAddress: '$C200', incBinBytes: [], category: 'Makrok' }),
      ];
      for (let i = doc.program.length; i < n; i++) doc.program.push(b('NOP', { category: 'Rendszer' }));
      doc.program.push(b('RTS', { category: 'Ugrasok' }));
      doc.userMacros = new Map();
      parseUserMacros();
      call('renderProgram');
      done(true);
    }, (e) => done('import failed: ' + e));`;

const shown = (id) => `return [...document.querySelectorAll('#${id} .output-rows > .output-line')].map((e) => e.textContent).join('\\n')`;
const visible = (id) => `return document.getElementById('${id}').getClientRects().length > 0`;

test('output views, copying, build information, zoom and the minimap in the real window', async () => {
  mkdirSync(artifacts, { recursive: true });
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    assert.equal(await driver.execAsync(LOAD, [EVIL, 0]), true);
    await driver.nextFrames();

    // every tab shows the program and follows an edit of the STA card
    const tabs = [['monitor', 'monitor-output', '>$0808'], ['both', 'monitor-output', '>$0808'], ['disasm', 'disasm-output', 'start:']];
    for (const [mode, id, first] of tabs) {
      await driver.click(`.view-mode-tab[data-mode="${mode}"]`);
      assert.equal(await driver.exec(visible(id)), true, `${id} is shown in ${mode}`);
      assert.ok((await driver.exec(shown(id))).startsWith(first), `${mode}: ${await driver.exec(shown(id))}`);
      writeFileSync(join(artifacts, `output-${mode}.png`), await driver.screenshot());
    }
    assert.equal(await driver.exec(visible('asm-output')), false);
    // the ASM view's labels stand where the program file has them: behind the start line, as the monitor shows
    await driver.click('.view-mode-tab[data-mode="asm"]');
    assert.match(await driver.exec("return document.getElementById('asm-output').textContent"), /start: {2}; \$080D/);
    writeFileSync(join(artifacts, 'output-asm-labels.png'), await driver.screenshot());
    await driver.click('.view-mode-tab[data-mode="disasm"]');
    await type(driver, '.asm-block[data-index="3"] .block-operand', 'D021');
    assert.match(await driver.exec(shown('disasm-output')), /\$080F {2}8D 21 D0 {2}STA {2}\$D021/);
    assert.match(await driver.exec(shown('disasm-output')), new RegExp(`\\$C200 {2}; INCBIN "${EVIL.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}" \\(not loaded\\)`));
    assert.equal(await driver.exec('return document.querySelectorAll("img[src=x]").length'), 0);
    await driver.click('.view-mode-tab[data-mode="both"]');
    assert.match(await driver.exec(shown('monitor-output')), /^>\$0810 {2}21 D0 /m);
    await driver.click('.view-mode-tab[data-mode="toolkit"]');
    assert.match(await driver.exec('return document.getElementById("toolkit-reference").textContent'), /^COMMON PETSCII CONTROL CODES/);
    assert.equal(await driver.exec(visible('toolkit-output')), true);
    writeFileSync(join(artifacts, 'output-toolkit.png'), await driver.screenshot());

    // the BASIC start line setting moves the code from $080D to $C000 and back
    await driver.click('.view-mode-tab[data-mode="disasm"]');
    const toggleBasic = async () => {
      await driver.exec('document.getElementById("basic-sys-toggle").click(); return true');
      await driver.nextFrames();
      return (await driver.exec(shown('disasm-output'))).split('\n')[1];
    };
    assert.match(await toggleBasic(), /^\$C000 {2}A9 01/);
    assert.match(await toggleBasic(), /^\$080D {2}A9 01/);

    // the copy button's text, pasted with Ctrl+V, is the panel's text
    await driver.click('#disasm-copy-source-btn');
    await driver.exec(`const t = document.createElement('textarea'); t.id = 'paste-here';
      t.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:100px;z-index:99999'; document.body.append(t); return true`);
    await driver.click('#paste-here');
    await pressKeys(driver, [CONTROL, 'v']);
    const pasted = await driver.exec('return document.getElementById("paste-here").value');
    assert.equal(pasted, await driver.exec(shown('disasm-output')));
    await driver.exec('document.getElementById("paste-here").remove(); return true');

    // build information from the menu; Escape, OK and the backdrop close it
    const dialogOpen = 'return document.getElementById("build-info-dialog").open';
    const openFromMenu = async () => {
      await driver.menuEntry('#build-info-btn');
      assert.equal(await driver.exec(dialogOpen), true);
    };
    await openFromMenu();
    // origin and labels are where the PRG holds the code: behind the start line, as the disassembly shows it
    const infoRows = await driver.exec('return [...document.querySelectorAll("#build-info-content tr")].map((r) => [...r.children].map((c) => c.textContent).join("|"))');
    assert.equal(infoRows[0], 'Origin|$080D|');
    assert.ok(infoRows.includes('start|$080D|'), JSON.stringify(infoRows));
    writeFileSync(join(artifacts, 'output-build-info.png'), await driver.screenshot());
    await pressKeys(driver, [ESCAPE]);
    assert.equal(await driver.exec(dialogOpen), false);
    await openFromMenu();
    await driver.click('#build-info-close');
    assert.equal(await driver.exec(dialogOpen), false);
    await openFromMenu();
    await pointerAt(driver, 5, 5);
    assert.equal(await driver.exec(dialogOpen), false);

    // A+ five times from 0.9, once the menu the backdrop's click closed has gone
    await driver.waitFor('return !document.getElementById("control-menu").open');
    await driver.click('#control-menu-trigger');
    await driver.waitFor('return document.getElementById("control-menu").open');
    for (let i = 0; i < 5; i++) await driver.click('#zoom-in');
    assert.equal(await driver.exec('return document.getElementById("program-list").style.getPropertyValue("--block-scale")'), '1.25');
    assert.equal(await driver.exec('return document.getElementById("control-menu").open'), true);
    await driver.click('#control-menu-trigger');

    // the Orvane build's information, from a real answer of the compile command
    const rows = await driver.execAsync(`const done = arguments[arguments.length - 1];
      Promise.all([import('./js/orvane/output.js'), import('./js/shell/page-state.js')]).then(async ([{ nqBuild }, { pageState }]) => {
        nqBuild.last = await electronAPI.compileOrvane('var n = 3\\npoke 53280, n\\n', null, 0);
        pageState.orvaneMode = true;
        document.getElementById('build-info-btn').click();
        pageState.orvaneMode = false;
        done([...document.querySelectorAll('#build-info-content tr')].map((r) => [...r.children].map((c) => c.textContent).join('|')));
      }, (e) => done(String(e)));`);
    assert.deepEqual(rows.slice(0, 1), ['Origin|$080D|']);
    assert.ok(rows.includes('n|$0002|int'), JSON.stringify(rows));
    await driver.click('#build-info-close');

    // pressing the middle of the minimap of a 300-block list scrolls it to about its middle
    assert.equal(await driver.execAsync(LOAD, ['x.bin', 299]), true);
    await driver.click('#block-minimap-btn');
    await driver.nextFrames();
    const box = await driver.exec('const r = document.getElementById("block-minimap").getBoundingClientRect(); return [r.left, r.top, r.width, r.height]');
    assert.ok(box[3] > 100, `minimap height ${box[3]}`);
    writeFileSync(join(artifacts, 'output-minimap.png'), await driver.screenshot());
    // the point of the canvas under which the middle block lies, as the minimap draws it
    const y = await driver.exec(`const l = document.getElementById("program-list"); const h = l.clientHeight;
      const total = 300 * 3; const offset = total > h ? Math.min(Math.max(0, (l.scrollTop / (l.scrollHeight / 300) + h / (l.scrollHeight / 300) / 2) * 3 - h / 2), total - h) : 0;
      return 150 * 3 - offset`);
    await pointerAt(driver, box[0] + box[2] / 2, box[1] + y);
    const middle = await driver.exec('const l = document.getElementById("program-list"); return (l.scrollTop + l.clientHeight / 2) / l.scrollHeight');
    assert.ok(Math.abs(middle - 0.5) < 0.1, `view centre at ${middle} of the list`);
  } finally {
    await driver.stop();
  }
  assert.notEqual(driver.output.includes('pwned'), true);
  assert.deepEqual(driver.consoleErrors(), []);
});
