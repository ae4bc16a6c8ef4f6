// Errors where the user meets them, in the real window: a label renamed away
// marks the branch that names it on its card, open and folded, on its listing
// line and in Build info; with a value too wide and an operand typed as
// immediate in a Zero page card, Build info lists all three failing lines at
// once, and Save PRG and Run stop with the list, each entry naming its line.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { fakeLauncherHome, logLines } from './fake-launchers.js';

const home = makeTestHome();
after(() => home.remove());

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const shot = async (driver, name) => writeFileSync(join(artifacts, name), await driver.screenshot());

const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
  ['LABEL', { isLabel: true, labelName: 'start', category: 'Szerkezet' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01', category: 'Adatmozgas' }],
  ['LDA', { addressingMode: 'zeroPage', rawOperand: '10', operand: '$10', category: 'Adatmozgas' }],
  ['DEX', { category: 'Regiszterek' }],
  ['BNE', { addressingMode: 'relative', rawOperand: 'start', operand: 'start', category: 'Ugrasok' }],
  ['RTS', { category: 'Ugrasok' }],
];
const ORG = '.asm-block[data-block-id="blk-1"]';
const LABEL = '.asm-block[data-block-id="blk-2"]';
const WIDE = '.asm-block[data-block-id="blk-3"]';
const ZP = '.asm-block[data-block-id="blk-4"]';
const BNE = '.asm-block[data-block-id="blk-6"]';

const UNDEFINED = 'Cannot run: the branch operand for BNE is invalid. Undefined label: start.';

// What a card shows of its error, as drawn: its frame, the description and the
// top line's mark (each with its colour and whether it is on screen), the operand field's mark.
const CARD_MARKS = `const card = document.querySelector(arguments[0]);
  const probe = document.createElement('span');
  probe.style.color = 'var(--error)';
  document.body.append(probe);
  const error = getComputedStyle(probe).color;
  probe.remove();
  const seen = (e) => !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const desc = card.querySelector('.block-description');
  const mark = card.querySelector('.block-error-mark');
  const input = card.querySelector('input[data-field="rawOperand"]');
  return {
    framed: card.classList.contains('has-error') && getComputedStyle(card).borderTopColor === error,
    folded: card.dataset.collapsed === 'true',
    description: seen(desc) && getComputedStyle(desc).color === error ? desc.textContent : '',
    mark: seen(mark) && getComputedStyle(mark).color === error ? mark.textContent : '',
    field: seen(input) ? input.getAttribute('aria-invalid') === 'true' && getComputedStyle(input).borderTopColor === error : null,
  };`;
const LISTING = 'return [...document.querySelectorAll("#asm-output .asm-rows > *")].map((e) => e.textContent)';
const BUILD_INFO_ERRORS = 'return [...document.querySelectorAll("#build-info-content .build-info-error")].map((e) => e.textContent)';

async function buildInfoErrors(driver, name) {
  await driver.menuEntry('#build-info-btn');
  await driver.waitFor('return document.getElementById("build-info-dialog").open');
  await driver.nextFrames();
  const errors = await driver.exec(BUILD_INFO_ERRORS);
  await shot(driver, name);
  await driver.click('#build-info-close');
  await driver.waitFor('return !document.getElementById("build-info-dialog").open');
  return errors;
}

const errorDialog = (driver, name) => driver.compileErrorList(join(artifacts, name));

test('an undefined label, a wide value and an immediate operand typed in a Zero page card: marked on the cards, in the listing, Build info, Save PRG and Run', async () => {
  mkdirSync(artifacts, { recursive: true });
  const { viceLog, extraEnv } = fakeLauncherHome(home);
  const driver = await Driver.start({ env: home.env, extraEnv });
  try {
    await driver.openReady();
    await driver.loadProgram(PROGRAM);
    await driver.nextFrames();
    // a program that builds: no card is marked, the origin neither
    const clean = { framed: false, folded: false, description: '', mark: '' };
    assert.deepEqual(await driver.exec(CARD_MARKS, [ORG]), { ...clean, field: null });
    assert.deepEqual(await driver.exec(CARD_MARKS, [BNE]), { ...clean, field: false });

    // the label renamed to "loop" in its card: the branch names a label no more defined
    await driver.type(`${LABEL} input[data-field="labelName"]`, 'loop');
    await driver.nextFrames();
    assert.deepEqual(await driver.exec(CARD_MARKS, [BNE]),
      { framed: true, folded: false, description: UNDEFINED, mark: '', field: true });
    await shot(driver, 'block-errors-open.png');
    await driver.click(`${BNE} .collapse-toggle`);
    assert.deepEqual(await driver.exec(CARD_MARKS, [BNE]), { framed: true, folded: true, description: '', mark: `⚠ ${UNDEFINED}`, field: null });
    await shot(driver, 'block-errors-folded.png');
    const listing = await driver.exec(LISTING);
    assert.ok(listing.some((l) => /\|\s+BNE start ; WARNING: .*Undefined label: start\.$/.test(l)), listing.join('\n'));
    const first = await buildInfoErrors(driver, 'block-errors-build-info-label.png');
    assert.equal(first.length, 1, first.join('\n'));
    assert.match(first[0], /BNE start — .*Undefined label: start\.$/);

    // a value too wide for immediate, and "#ZZ" typed into the Zero page card: the card becomes immediate
    await driver.type(`${WIDE} input[data-field="rawOperand"]`, '100');
    await driver.type(`${ZP} input[data-field="rawOperand"]`, '#ZZ');
    await driver.nextFrames();
    assert.deepEqual(await driver.exec(`const c = document.querySelector('${ZP}'); const i = c.querySelector('input[data-field="rawOperand"]');
      return [c.querySelector('select.block-mode').value, c.querySelector('.block-category').textContent, document.activeElement === i, i.value]`),
    ['immediate', 'Data movement | Immediate', true, '#ZZ']);
    const zz = await driver.exec(CARD_MARKS, [ZP]);
    assert.equal(zz.framed, true);
    assert.match(zz.description, /Undefined label: ZZ\.$/);
    assert.equal((await driver.exec(CARD_MARKS, [WIDE])).description, 'This mode expects a value between 0 and 255.');
    await shot(driver, 'block-errors-three-cards.png');

    // every failing line at once, in program order, each naming its line
    const three = [/LDA #\$100 — .*between 0 and 255\./, /LDA #ZZ — .*Undefined label: ZZ\./, /BNE start — .*Undefined label: start\./];
    const listed = (items) => {
      assert.equal(items.length, 3, items.join('\n'));
      items.forEach((text, k) => assert.match(text, three[k]));
    };
    listed(await buildInfoErrors(driver, 'block-errors-build-info-three.png'));

    await driver.menuEntry('#save-prg');
    listed(await errorDialog(driver, 'block-errors-save-prg.png'));
    await driver.click('#run-emulator');
    listed(await errorDialog(driver, 'block-errors-run.png'));
    assert.deepEqual(logLines(viceLog), [], 'VICE was not started');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
