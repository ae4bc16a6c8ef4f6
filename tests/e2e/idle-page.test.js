// Nothing runs while nothing changes: with each editor shown and left alone,
// and with each kind of field focused (the name dropdown of a card's field
// open among them), the page arms no animation frame, timeout or interval
// for a whole second (the block list's minimap on while the other editors hide
// the list). A script put into the page counts every one armed and
// names the code that armed it. The caret's blinking is the engine's own and
// arms nothing in the page; the engine's scrollbars are not laid over the page
// (those fade out in an animation of the engine's own).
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

// a short program and 600 instructions: the list stands in runs, most of them far from view
const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
  ['CONST', { isConstMacro: true, constName: 'SPEED', rawOperand: '0002', operand: '0002', category: 'Makrok' }],
  ['LABEL', { isLabel: true, labelName: 'start', rawOperand: 'start' }],
  ['VAR', { isVarMacro: true, varName: 'counter', varSize: 1, category: 'Makrok' }],
  ['JMP', { addressingMode: 'absolute', rawOperand: 'start', operand: 'start', category: 'Ugras' }],
  ...Array.from({ length: 600 }, () => ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01', category: 'Adatmozgas' }]),
];

const card = (id) => `.asm-block[data-block-id="blk-${id}"]`;
const showText = (on) => `const done = arguments[arguments.length - 1];
  import('./js/text/editor-view.js').then((te) => { te.showTextEditorPanel(${on}); done(true); }, (e) => done(String(e)));`;

test('an idle page arms no frame or timer, with each editor shown and each kind of field focused', async () => {
  mkdirSync(artifacts, { recursive: true });
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await driver.loadProgram(PROGRAM);
    assert.equal(await driver.exec(WATCH), true);
    const blur = () => driver.exec('document.activeElement?.blur(); return true');
    // [what is shown and focused, the step that gets there, the screenshot then kept]
    const steps = [
      ['block editor, nothing focused', blur],
      // an operand field: its name dropdown is open while it has the focus
      ['operand field with its name dropdown', () => driver.click(`${card(5)} .block-operand`)],
      // a VAR's size offers the CONST names
      ['VAR size field with its name dropdown', () => driver.click(`${card(4)} .var-size`)],
      ['ORG address field', () => driver.click(`${card(1)} .org-address`)],
      ['palette search', () => driver.click('#palette-search'), 'idle-page-blocks.png'],
      // the block list's minimap stays on for the other editors, which hide the list
      ['block editor with its minimap', async () => {
        await driver.click('#block-minimap-btn');
        assert.equal(await driver.exec('return document.getElementById("block-minimap-btn").getAttribute("aria-pressed")'), 'true');
        await blur();
      }],
      ['text editor, nothing focused', async () => {
        assert.equal(await driver.execAsync(showText(true)), true);
        await blur();
      }],
      ['text editor, its text focused', () => driver.click('#expert-editor'), 'idle-page-text.png'],
      ['Orvane editor, nothing focused', async () => {
        assert.equal(await driver.execAsync(showText(false)), true);
        await driver.click('#nq-mode-tb-btn');
        await blur();
      }],
      ['Orvane editor, its text focused', () => driver.click('#nq-editor'), 'idle-page-orvane.png'],
    ];
    const states = [];
    for (const [name, step, shot] of steps) {
      await step();
      states.push({ name, ...await driver.execAsync(COUNT) });
      if (shot) writeFileSync(join(artifacts, shot), await driver.screenshot());
    }

    // The engine's scrollbars stand beside the content. Scrollbars laid over it fade out in an
    // animation of the engine's own: seconds of drawing after every scroll and every dialog that
    // opens with a scrolled area, which no clock of the page shows.
    const gutter = await driver.exec(`const box = document.createElement('div');
      Object.assign(box.style, { position: 'fixed', width: '100px', height: '100px', overflow: 'scroll' });
      box.innerHTML = '<div style="height: 400px"></div>';
      document.body.append(box);
      const width = box.offsetWidth - box.clientWidth;
      box.remove();
      return width;`);
    assert.ok(gutter > 0, 'a scrolled area keeps its scrollbar beside its content');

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
