// Nothing runs while nothing changes: with each editor shown and left alone,
// and with each kind of field focused (the name dropdown of a card's field
// open among them), the page arms no animation frame, timeout or interval
// for a whole second. A script put into the page counts every one armed and
// names the code that armed it. The caret's blinking is the engine's own and
// arms nothing in the page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

// Wraps the page's clocks once: while counting, each frame, timeout or interval armed is noted
// with the first line of page code that asked for it.
const WATCH = `if (!window.__idle) {
  const idle = { counting: false, armed: [], wait: window.setTimeout.bind(window) };
  const caller = () => (new Error().stack ?? '').split('\\n').slice(2).find((l) => l.includes('/js/')) ?? '?';
  for (const name of ['requestAnimationFrame', 'setTimeout', 'setInterval']) {
    const own = window[name].bind(window);
    window[name] = (...args) => {
      if (idle.counting) idle.armed.push(name + ' ' + caller().trim());
      return own(...args);
    };
  }
  window.__idle = idle;
}
return true;`;

// Lets what the last step set going settle, then counts over one second.
const COUNT = `const done = arguments[arguments.length - 1];
  const idle = window.__idle;
  idle.wait(() => {
    idle.armed = [];
    idle.counting = true;
    idle.wait(() => {
      idle.counting = false;
      done({ armed: idle.armed, focused: document.activeElement?.id || document.activeElement?.className || '',
        picker: Boolean(document.querySelector('.label-picker-dropdown:not([hidden])')) });
    }, 1000);
  }, 1500);`;

const LOAD = `const done = arguments[arguments.length - 1];
  Promise.all([import('./js/model/state.js'), import('./js/model/user-macros.js'), import('./js/shell/hooks.js')])
    .then(([{ doc }, { parseUserMacros }, { call }]) => {
      let n = 0;
      const b = (mnemonic, fields) => ({ id: 'blk-' + (++n), mnemonic, operand: '', rawOperand: '', addressingMode: 'implied',
        base: 'hex', validationError: '', category: 'Szerkezet', collapsed: false, ...fields });
      doc.program = [
        b('ORG', { isOrgMacro: true, orgAddress: '0801' }),
        b('CONST', { isConstMacro: true, constName: 'SPEED', rawOperand: '0002', operand: '0002', category: 'Makrok' }),
        b('LABEL', { isLabel: true, labelName: 'start', rawOperand: 'start' }),
        b('VAR', { isVarMacro: true, varName: 'counter', varSize: 1, category: 'Makrok' }),
        b('JMP', { addressingMode: 'absolute', rawOperand: 'start', operand: 'start', category: 'Ugras' }),
      ];
      for (let i = 0; i < 600; i++) doc.program.push(b('LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01', category: 'Adatmozgas' }));
      doc.userMacros = new Map();
      parseUserMacros();
      call('renderProgram');
      done(true);
    }, (e) => done('import failed: ' + e));`;

const card = (id) => `.asm-block[data-block-id="blk-${id}"]`;
const showText = (on) => `const done = arguments[arguments.length - 1];
  import('./js/text/editor-view.js').then((te) => { te.showTextEditorPanel(${on}); done(true); }, (e) => done(String(e)));`;

test('an idle page arms no frame or timer, with each editor shown and each kind of field focused', async () => {
  mkdirSync(artifacts, { recursive: true });
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    assert.equal(await driver.execAsync(LOAD), true);
    assert.equal(await driver.exec(WATCH), true);
    const idle = async (name) => {
      const seen = await driver.execAsync(COUNT);
      return { name, ...seen };
    };
    const states = [];

    // the block editor: nothing focused, then the fields of its cards and the palette's search
    await driver.exec('document.activeElement?.blur(); return true');
    states.push(await idle('block editor, nothing focused'));
    // an operand field: its name dropdown is open while it has the focus
    await driver.click(`${card(5)} .block-operand`);
    states.push(await idle('operand field with its name dropdown'));
    // a VAR's size offers the CONST names
    await driver.click(`${card(4)} .var-size`);
    states.push(await idle('VAR size field with its name dropdown'));
    await driver.click(`${card(1)} .org-address`);
    states.push(await idle('ORG address field'));
    await driver.click('#palette-search');
    states.push(await idle('palette search'));
    writeFileSync(join(artifacts, 'idle-page-blocks.png'), await driver.screenshot());

    // the assembly text editor, its text focused
    assert.equal(await driver.execAsync(showText(true)), true);
    await driver.exec('document.activeElement?.blur(); return true');
    states.push(await idle('text editor, nothing focused'));
    await driver.click('#expert-editor');
    states.push(await idle('text editor, its text focused'));
    writeFileSync(join(artifacts, 'idle-page-text.png'), await driver.screenshot());
    assert.equal(await driver.execAsync(showText(false)), true);

    // the Orvane editor, its text focused
    await driver.click('#nq-mode-tb-btn');
    await driver.exec('document.activeElement?.blur(); return true');
    states.push(await idle('Orvane editor, nothing focused'));
    await driver.click('#nq-editor');
    states.push(await idle('Orvane editor, its text focused'));
    writeFileSync(join(artifacts, 'idle-page-orvane.png'), await driver.screenshot());

    const focused = Object.fromEntries(states.map((s) => [s.name, [s.focused, s.picker]]));
    assert.deepEqual([focused['operand field with its name dropdown'], focused['VAR size field with its name dropdown']].map(([, picker]) => picker),
      [true, true], 'the dropdowns were open');
    assert.equal(focused['text editor, its text focused'][0], 'expert-editor');
    assert.equal(focused['Orvane editor, its text focused'][0], 'nq-editor');
    const armed = states.filter((s) => s.armed.length).map((s) => `${s.name}: ${s.armed.length} (${[...new Set(s.armed)].join('; ')})`);
    assert.deepEqual(armed, []);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
