// The macro and file cards in the real window: MEMSET switched to DEC keeps
// its bytes, a CONST picked into SPRITE_POS, MAP_COPY's "Combined .bin"
// unticked, TURBO_SET set to 12; INCBIN, SID and INCLUDE files browsed and
// typed with the host's file methods replaced in the page by the test; then,
// once the host reads these files itself, the same through its scripted
// dialogs with real .bin, .sid and .asm files, typed paths it finds again,
// and the samples of its resource folder.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const ENTER = '\uE007';
const BACKSPACE = '\uE003';
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

async function keys(driver, css, text) {
  const el = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css });
  await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/value`), { text });
  await driver.nextFrames();
}
const shot = async (driver, name) => writeFileSync(join(artifacts, `file-cards-${name}.png`), await driver.screenshot());

const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
  ['CONST', { isConstMacro: true, constName: 'SPEED', rawOperand: '0020', operand: '0020' }],
  ['MEMSET', { isMemSetMacro: true, memsetDst: '0400', memsetValue: '20', memsetSize: '' }],
  ['SPRITE_POS', { isSpritePosMacro: true, spriteNum: '0', spriteX: '152', spriteY: '100' }],
  ['MAP_COPY', { isMapCopyMacro: true, mapCopySrc: 'C000', mapCopyDst: '0400', mapCopySize: 1000, mapCopyCombined: true }],
  ['TURBO_SET', { isTurboSetMacro: true, turboSpeed: '7', turboBadline: '0' }],
  ['INCBIN', { isIncBinMacro: true, incBinFile: '', incBinFileName: '', incBinAddress: '$3000', incBinBytes: [] }],
  ['SID', { isSidMacro: true, sidFile: '', sidFileName: '', sidTitle: '', sidAuthor: '', sidLoadAddress: 0, sidInitAddress: 0,
    sidPlayAddress: 0, sidBytes: [], sidCustomAddress: '9000' }],
  ['INCLUDE', { isIncludeMacro: true, includeFile: '', includeFileName: '', includeAddress: '', includedBlocks: [] }],
  ['RTS', {}],
];
const card = (n) => `.asm-block[data-block-id="blk-${n}"]`;
const [MEMSET, SPRITE_POS, MAP_COPY, TURBO, INCBIN, SID, INCLUDE] = [3, 4, 5, 6, 7, 8, 9].map(card);

const block = (driver, n) => driver.execAsync(`const [n, done] = arguments;
  import('./js/model/state.js').then(({ doc }) => done(JSON.parse(JSON.stringify(doc.program.find((b) => b.id === 'blk-' + n)))));`, [n]);
const prgBytes = (driver) => driver.execAsync(`const done = arguments[0];
  Promise.all([import('./js/model/state.js'), import('./js/asm/prg.js')]).then(([{ doc }, { assembleProgramToPrg }]) => {
    // the file blocks have no file yet
    const program = doc.program.filter((b) => !b.isIncBinMacro && !b.isSidMacro && !b.isIncludeMacro);
    const r = assembleProgramToPrg({ program, userMacros: doc.userMacros, options: {} });
    done(r.ok ? [...r.bytes].join(',') : 'error: ' + r.error);
  });`);
const macros = (driver) => driver.execAsync(`const done = arguments[0];
  import('./js/model/state.js').then(({ doc }) => done([...doc.userMacros.keys()]));`);
const shown = (driver, css) => driver.exec(`const e = document.querySelector(arguments[0]); return e ? getComputedStyle(e).display !== 'none' : null;`, [css]);

// the test answers the host's file methods: each call waits in window.__pending until the test resolves it
const REPLACE_BRIDGE = `window.__pending = [];
  for (const name of ['chooseIncBinFile', 'reloadIncBinFile', 'chooseSidFile', 'reloadSidFile', 'chooseIncludeFile', 'reloadIncludeFile']) {
    window.electronAPI[name] = (...args) => new Promise((resolve) => window.__pending.push({ name, args, resolve }));
  }
  return true;`;
const answer = async (driver, name, reply) => {
  const asked = await driver.waitFor(`const p = window.__pending[0]; return p && p.name === ${JSON.stringify(name)} ? { args: p.args } : null;`);
  await driver.exec('window.__pending.shift().resolve(arguments[0]); return true;', [reply]);
  await driver.nextFrames();
  return asked.args;
};

test('macro cards and file cards in the real window', async () => {
  mkdirSync(artifacts, { recursive: true });
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await driver.loadProgram(PROGRAM);
    await driver.nextFrames();

    // MEMSET: a size typed, then DEC: the fields convert and the bytes stay
    await keys(driver, `${MEMSET} .memset-size`, '0100');
    const before = await prgBytes(driver);
    assert.doesNotMatch(before, /^error/);
    await driver.click(`${MEMSET} .mini-toggle-option:nth-child(2) span`);
    assert.deepEqual([(await block(driver, 3)).memsetSize, (await block(driver, 3)).base], ['256', 'dec']);
    assert.equal(await prgBytes(driver), before);
    await shot(driver, 'memset-dec');

    // SPRITE_POS: the CONST dropdown stores SPEED in X
    await driver.click(`${SPRITE_POS} .sprite-x`);
    await driver.click('.label-picker-dropdown:not([hidden]) .label-picker-item');
    assert.equal((await block(driver, 4)).spriteX, 'SPEED');
    await shot(driver, 'sprite-pos-const');

    // MAP_COPY: unticking "Combined .bin" shows the colour rows in place
    assert.deepEqual([await shown(driver, `${MAP_COPY} .map-copy-color-row`), await shown(driver, `${MAP_COPY} .map-copy-combined-dst-row`)], [false, true]);
    await driver.exec(`document.querySelector('${MAP_COPY}').dataset.before = '1'; return true`);
    await driver.click(`${MAP_COPY} .map-copy-combined`);
    assert.deepEqual([await shown(driver, `${MAP_COPY} .map-copy-color-row`), await shown(driver, `${MAP_COPY} .map-copy-combined-dst-row`),
      await driver.exec(`return document.querySelector('${MAP_COPY}').dataset.before ?? null`)], [true, false, '1']);
    assert.equal((await block(driver, 5)).mapCopyCombined, false);

    // TURBO_SET: 12 = 24 MHz
    await driver.click(`${TURBO} .turbo-speed`);
    await driver.click(`${TURBO} .turbo-speed option[value="12"]`);
    assert.equal((await block(driver, 6)).turboSpeed, '12');
    assert.equal(await driver.exec(`return document.querySelector('${TURBO} .turbo-speed').selectedOptions[0].textContent`), '12=24MHz');
    await shot(driver, 'macro-cards');

    // the file cards, with the host's methods answered by the test
    assert.equal(await driver.exec(REPLACE_BRIDGE), true);
    await driver.exec('document.querySelector(arguments[0]).scrollIntoView(); return true', [INCBIN]);
    await driver.click(`${INCBIN} .include-browse-icon`);
    await answer(driver, 'chooseIncBinFile', { canceled: false, filePath: '/data/tiles.bin', fileName: 'tiles.bin', bytes: [1, 2, 3, 4] });
    assert.equal(await driver.exec(`return document.querySelector('${INCBIN} .file-byte-count').textContent`), '4 bytes');
    assert.equal(await driver.exec(`return document.querySelector('${INCBIN} .incbin-file-input').value`), 'tiles.bin');

    await keys(driver, `${SID} .sid-file-input`, `music/tune.sid${ENTER}`);
    const args = await answer(driver, 'reloadSidFile', { canceled: false, filePath: '/somewhere/music/tune.sid', fileName: 'tune.sid',
      title: 'Tune', author: 'Someone', loadAddress: 0x1000, initAddress: 0x1000, playAddress: 0x1003, bytes: [0x60] });
    // a typed path is the user's own choice: read wherever it leads
    assert.deepEqual(args, ['music/tune.sid', '', true]);
    const sid = await block(driver, 8);
    assert.deepEqual([sid.sidFile, sid.sidTitle, sid.validationError], ['music/tune.sid', 'Tune', '']);
    assert.equal(await driver.exec(`return document.querySelector('${SID} [data-sid-info]').textContent`),
      'Load: $9000 \u00a0 Init: $9000 \u00a0 Play: $9003 (relocated)');

    await driver.click(`${INCLUDE} .include-browse-icon`);
    await answer(driver, 'chooseIncludeFile', { canceled: false, filePath: '/lib/fx.asm', fileName: 'fx.asm', text: '.macro flash\n inc $d020\n.endm\n' });
    assert.deepEqual(await macros(driver), ['flash']);
    await driver.click(`${INCBIN} .include-browse-icon`);
    await answer(driver, 'chooseIncBinFile', { canceled: false, error: 'Permission denied' });
    assert.equal(await driver.exec('return document.querySelector("#vice-toast .vice-toast-text")?.textContent ?? null'), 'Permission denied');
    await shot(driver, 'file-cards');

    // clearing the INCLUDE path removes its macros
    await driver.click(`${INCLUDE} .include-file-input`);
    await keys(driver, `${INCLUDE} .include-file-input`, `${BACKSPACE.repeat(12)}${ENTER}`);
    assert.deepEqual(await macros(driver), []);
    assert.deepEqual((await block(driver, 9)).includedBlocks, []);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});

test('file cards against the host reading real files through its scripted dialogs', async (t) => {
  const files = join(home.root, 'files');
  mkdirSync(files, { recursive: true });
  writeFileSync(join(files, 'tiles.bin'), Uint8Array.from([1, 2, 3, 4, 5]));
  // a PSID v2 header of 124 bytes: load address 0 (taken from the data), init $1000, play $1003
  const header = Buffer.alloc(0x7C);
  header.write('PSID', 0, 'latin1');
  header.writeUInt16BE(2, 4);
  header.writeUInt16BE(0x7C, 6);
  header.writeUInt16BE(0x1000, 0x0A);
  header.writeUInt16BE(0x1003, 0x0C);
  header.writeUInt16BE(1, 0x0E);
  header.write('Tune', 0x16, 'latin1');
  writeFileSync(join(files, 'tune.sid'), Buffer.concat([header, Buffer.from([0x00, 0x10, 0x60, 0x60, 0x60])]));
  writeFileSync(join(files, 'fx.asm'), '.macro flash\n inc $d020\n.endm\n');
  const resources = join(home.root, 'resources');
  mkdirSync(join(resources, 'samples'), { recursive: true });
  writeFileSync(join(resources, 'samples', 'logo.bin'), Uint8Array.from([0xC0, 0xDE]));
  writeFileSync(join(home.root, 'secret.bin'), 'secret');
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: join(files, 'tiles.bin') }, { choose: join(files, 'tune.sid') }, { choose: join(files, 'fx.asm') }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs, QUORVEL_RESOURCE_DIR: resources } });
  try {
    await driver.openReady();
    const probe = await driver.execAsync(`const [folder, done] = arguments;
      window.electronAPI.reloadIncBinFile('tiles.bin', folder).then((r) => done(JSON.stringify(r).slice(0, 200)), (e) => done('rejected: ' + e));`, [files]);
    if (/not found/i.test(probe)) {
      t.skip(`the host does not read INCBIN, SID and INCLUDE files yet (${probe})`);
      return;
    }
    await driver.loadProgram(PROGRAM);
    await driver.nextFrames();
    for (const c of [INCBIN, SID, INCLUDE]) {
      await driver.exec('document.querySelector(arguments[0]).scrollIntoView(); return true', [c]);
      await driver.click(`${c} .include-browse-icon`);
      await driver.waitFor(`return document.querySelector('${c} .file-path-input')?.value !== ''`);
    }
    const [bin, sid, inc] = [await block(driver, 7), await block(driver, 8), await block(driver, 9)];
    assert.deepEqual(bin.incBinBytes, [1, 2, 3, 4, 5]);
    assert.deepEqual([sid.sidTitle, sid.sidInitAddress, sid.sidPlayAddress], ['Tune', 0x1000, 0x1003]);
    assert.ok(inc.includedBlocks.some((x) => x.isMacroDefStart && x.macroName === 'flash'));
    await shot(driver, 'real-host');

    // typed paths are found again by the host: an absolute one, then a name that is nowhere
    const typeInto = async (css, text) => {
      await driver.exec('document.querySelector(arguments[0]).value = ""; return true', [css]);
      await keys(driver, css, `${text}${ENTER}`);
    };
    await typeInto(`${INCBIN} .incbin-file-input`, join(files, 'tiles.bin'));
    await driver.waitFor(`return document.querySelector('${INCBIN} .file-byte-count')?.textContent === '5 bytes'`);
    assert.deepEqual([(await block(driver, 7)).incBinFile, (await block(driver, 7)).validationError], [join(files, 'tiles.bin'), '']);
    await typeInto(`${INCBIN} .incbin-file-input`, 'gone.bin');
    const notFound = 'The file was not found: gone.bin';
    await driver.waitFor(`return document.querySelector('${INCBIN}')?.textContent.includes(${JSON.stringify(notFound)})`);
    assert.deepEqual([(await block(driver, 7)).incBinBytes, (await block(driver, 7)).validationError], [[], notFound]);
    await typeInto(`${SID} .sid-file-input`, join(files, 'tune.sid'));
    await driver.waitFor(`return document.querySelector('${SID} .sid-file-input')?.value === 'tune.sid'`);
    assert.deepEqual((await block(driver, 8)).sidBytes, [0x60, 0x60, 0x60]);
    await shot(driver, 'real-host-typed');

    // the samples of the resource folder, a name that would leave it, and where snapshots go
    const host = await driver.execAsync(`const done = arguments[0];
      const api = window.electronAPI;
      Promise.all([api.loadIncBinSampleFile('logo.bin'), api.loadIncBinSampleFile('../../secret.bin'),
        api.getProjectSnapshotPath('', 'tab-7'), api.getProjectSnapshotPath('/data/demo.json', 'x')]).then(done, (e) => done('rejected: ' + e));`);
    assert.deepEqual(host[0], { fileName: 'logo.bin', filePath: join(resources, 'samples', 'logo.bin'), bytes: [0xC0, 0xDE] });
    assert.match(host[1].error, /may not leave the resource folder/);
    assert.deepEqual(host[2], { ok: true, path: join(home.configDir, 'tab-tab-7.snapshots.json') });
    assert.deepEqual(host[3], { ok: true, path: '/data/demo.snapshots.json' });

    // a whole C64 memory read again and again, as the text editor does after each
    // pause in typing: the host keeps answering (large answers once ended it)
    writeFileSync(join(files, 'mem.bin'), Buffer.alloc(65536, 0xA5));
    const sizes = await driver.execAsync(`const [folder, done] = arguments;
      (async () => {
        const sizes = [];
        for (let i = 0; i < 30; i++) sizes.push((await window.electronAPI.reloadIncBinFile('mem.bin', folder)).bytes.length);
        return [...new Set(sizes), await window.electronAPI.getAppVersion()];
      })().then(done, (e) => done('failed: ' + e));`, [files]);
    assert.deepEqual(sizes, [65536, '2.3.7']);
  } finally {
    await driver.stop();
  }
});
