// The page bridge on a fake host: which command each method calls, with which
// arguments, and that answers and rejections pass through untouched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createFakeNative, installFakeNative, loadBridge } from '../support/fake-native.js';
import { readCommandTable, writeBridge } from '../../../tools/bridge/commands.mjs';

test('without the host global nothing is defined', () => {
  for (const value of [undefined, null, false, '']) {
    const win = loadBridge(undefined, value === undefined ? {} : { __NATIVE__: value });
    assert.equal(win.electronAPI, undefined);
  }
});

test('59 methods, each calling its own command', () => {
  const fake = createFakeNative();
  const api = loadBridge(fake.native).electronAPI;
  const names = Object.keys(api);
  assert.equal(names.length, 59);
  const commands = new Set();
  for (const name of names) {
    api[name]().catch(() => {});
    commands.add(fake.calls.at(-1).cmd);
  }
  assert.equal(commands.size, 59);
});

test('arguments are sent under their names, with the few defaults', () => {
  const fake = createFakeNative();
  const api = loadBridge(fake.native).electronAPI;
  const cases = [
    [() => api.quitApp(), { cmd: 'quit_app' }],
    [() => api.getAppVersion('ignored'), { cmd: 'get_app_version' }],
    [() => api.setWindowTitle('C64 Quorvel - a.json'), { cmd: 'set_title', args: { title: 'C64 Quorvel - a.json' } }],
    [() => api.reloadIncBinFile('gfx/logo.bin'), { cmd: 'reload_incbin_file', args: { filePath: 'gfx/logo.bin' } }],
    [() => api.reloadSidFile('a.sid', '/music'), { cmd: 'reload_sid_file', args: { filePath: 'a.sid', baseDir: '/music' } }],
    [() => api.openProjFile(), { cmd: 'open_proj_file', args: { initialDir: '' } }],
    [() => api.openProjFile(null), { cmd: 'open_proj_file', args: { initialDir: null } }],
    [() => api.saveProjFile('p.proj', '{}'), { cmd: 'save_proj_file', args: { path: 'p.proj', content: '{}', initialDir: '' } }],
    [() => api.chooseNqFile(), { cmd: 'choose_nq_file', args: { initialDir: '' } }],
    [() => api.chooseNqFile('/src'), { cmd: 'choose_nq_file', args: { initialDir: '/src' } }],
    [() => api.compileOrvane('10 PRINT', null), { cmd: 'compile_orvane', args: { source: '10 PRINT', sourcePath: null, explicit: false } }],
    [() => api.compileOrvane('10 PRINT', 'a.nq', 1), { cmd: 'compile_orvane', args: { source: '10 PRINT', sourcePath: 'a.nq', explicit: true } }],
    [() => api.compileOrvane('x', undefined, ''), { cmd: 'compile_orvane', args: { source: 'x', explicit: false } }],
    [() => api.runOnUltimate('c64u', undefined, [1, 8]), { cmd: 'run_on_ultimate', args: { host: 'c64u', prgBytes: [1, 8] } }],
    [() => api.saveUiSettingsGlobal(null), { cmd: 'save_ui_settings', args: { settings: null } }],
  ];
  for (const [call, expected] of cases) {
    fake.calls.length = 0;
    call().catch(() => {});
    // the bridge runs in a realm of its own: compare plain copies
    assert.deepEqual(structuredClone(fake.calls), [expected]);
  }
});

test('payload records go through unchanged', () => {
  const fake = createFakeNative();
  const api = loadBridge(fake.native).electronAPI;
  const payload = { bytes: [1, 8, 0x60], fileName: 'demo.prg', sidecars: { sym: 'start = $0801' } };
  api.launchVice(payload).catch(() => {});
  assert.equal(fake.calls[0].args.payload, payload);
});

test('answers and rejections come back as the host gave them', async () => {
  const answer = { canceled: false, workingFolder: '/home/c64' };
  const { native } = createFakeNative({
    choose_working_folder: answer,
    open_manual: () => { throw 'manual not found'; },
  });
  const api = loadBridge(native).electronAPI;
  assert.equal(await api.chooseWorkingFolder(), answer);
  await assert.rejects(api.openManual(), (e) => e === 'manual not found');
  await assert.rejects(api.loadSample('x'), (e) => e === 'command load_sample not found');
});

test('the fake installs on a DOM window, as later page tests use it', async () => {
  const dom = new JSDOM('<!doctype html><body></body>', { runScripts: 'outside-only' });
  const fake = installFakeNative(dom.window, { get_app_version: '2.3.7' });
  assert.equal(await dom.window.electronAPI.getAppVersion(), '2.3.7');
  assert.deepEqual(fake.calls, [{ cmd: 'get_app_version' }]);
});

test('the methods are written from the host\'s printed command table; what the writer cannot read stops it, named', () => {
  const row = (name, method, args) => ({ name, method, arguments: args });
  assert.deepEqual(readCommandTable(JSON.stringify([row('quit_app', 'quitApp', []), row('save_nq_file', 'saveNqFile', ['path', 'suggested', 'payload', 'flag'])])),
    [['quitApp', 'quit_app', []], ['saveNqFile', 'save_nq_file', ['path', 'suggested', 'payload', 'flag']]]);
  const refusals = [
    [JSON.stringify([row('', 'quitApp', [])]), /cannot read the row \{"name":"","method":"quitApp"/],
    [JSON.stringify([row('quit_app', 'quitApp', ['a b'])]), /cannot read the row .*"a b"/],
    [JSON.stringify([row('quit_app', 'quitApp')]), /cannot read the row \{"name":"quit_app","method":"quitApp"\}/],
    [JSON.stringify([null]), /cannot read the row null/],
    ['{"name":"quit_app"}', /not a list of commands/],
  ];
  for (const [source, message] of refusals) assert.throws(() => readCommandTable(source), message);
  const script = 'var METHODS = /* the command table */ [];';
  assert.equal(writeBridge(script, [['quitApp', 'quit_app', []]]), "var METHODS = [\n  ['quitApp', 'quit_app', []],\n];");
  for (const bad of ['var METHODS = [];', `${script}\n${script}`]) assert.throws(() => writeBridge(bad, []), /the marker .* must stand once/);
});
