// The build information: the summary, errors as a build reports them,
// labels, constants and macro counts of a block program, and the Orvane
// build's memory map.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { useLanguage } from './views-env.js';
import { collectUserMacros } from '../../../page/js/model/user-macros.js';
import { buildInfoSections, orvaneBuildInfoSections } from '../../../page/js/views/build-info-text.js';
import { _buildAutostartPrgCore } from '../../../page/js/asm/prg.js';
import * as B from '../support/blocks.js';
import { importAsmSource } from '../../../page/js/text/import-source.js';

beforeEach(() => useLanguage('en'));

const info = (program) => buildInfoSections({ program, userMacros: collectUserMacros(program), options: { basicSys: true } });
/** Sections as {label: [row texts]}, a value row as "key=value" (with "/note" when it has one). */
function shape(sections) {
  return Object.fromEntries(sections.map((s) => [s.label, s.rows.map((r) => (r.kind === 'value' ? `${r.key}=${r.value}${r.note ? `/${r.note}` : ''}` : `${r.kind}:${r.text}`))]));
}
const reu = (mnemonic) => ({ ...B.ins(mnemonic), isReuTransferMacro: true, reuC64: 'C000', reuAddr: '000000', reuLength: '0100' });

describe('block programs', () => {
  // the summary and the labels are where a build puts the code: behind the
  // generated start line, at $C000 for an ORG $0801 program without one
  const summaries = [
    ['a new document', [B.org('0801')], true, ['Origin=$080D', 'End address=$080D', 'Size=0 bytes', 'message:No errors']],
    ['LDA #$01 and RTS behind the start line', [B.org('0801'), B.ins('LDA', 'immediate', '01'), B.ins('RTS')], true,
      ['Origin=$080D', 'End address=$080F', 'Size=3 bytes', 'message:No errors']],
    ['the same without a start line', [B.org('0801'), B.ins('LDA', 'immediate', '01'), B.ins('RTS')], false,
      ['Origin=$C000', 'End address=$C002', 'Size=3 bytes', 'message:No errors']],
    ['an origin above the start line', [B.org('1000'), B.ins('RTS')], true, ['Origin=$1000', 'End address=$1000', 'Size=1 bytes', 'message:No errors']],
  ];
  for (const [name, program, basicSys, rows] of summaries) {
    test(`${name}: origin, end and size`, () => {
      const sections = buildInfoSections({ program, userMacros: collectUserMacros(program), options: { basicSys } });
      assert.deepEqual(shape(sections)['Build info'], rows);
    });
  }

  test('a label is listed at the address the built program jumps to', () => {
    for (const basicSys of [true, false]) {
      const program = [B.org('0801'), B.ins('LDA', 'immediate', '01'), B.label('loop'), B.ins('INX'), B.ins('JMP', 'absolute', 'loop')];
      const inputs = { program, userMacros: collectUserMacros(program), options: { basicSys } };
      const built = _buildAutostartPrgCore(inputs);
      assert.ok(built.ok);
      const load = built.bytes[0] | (built.bytes[1] << 8);
      const jmp = built.bytes.length - 3; // JMP loop ends the image
      assert.equal(built.bytes[jmp], 0x4C);
      const target = built.bytes[jmp + 1] | (built.bytes[jmp + 2] << 8);
      assert.equal(built.bytes[2 + target - load], 0xE8, 'the jump lands on INX');
      assert.deepEqual(shape(buildInfoSections(inputs)).Labels, [`loop=$${target.toString(16).toUpperCase().padStart(4, "0")}`]);
    }
  });

  test('labels: a LOOP label 2 bytes in, a zero-page VAR with two digits; constants', () => {
    const got = shape(info([B.org('0810'), B.label('top'), B.loop('loop1'), B.variable('v'), B.constant('SPEED', '$10'),
      B.constant('ODD', 'nonsense'), B.ins('RTS')]));
    assert.deepEqual(got.Labels, ['top=$0810', 'loop1=$0812', 'v=$02']);
    assert.deepEqual(got.Constants, ['SPEED=$0010', 'ODD=nonsense']);
    assert.deepEqual(got.Macros, ['Loop=1×']);
  });

  test('macro counts in the order of first use; REU transfers told apart', () => {
    const got = shape(info([B.org('0801'), reu('REU_STASH'), B.delay('2'), reu('REU_FETCH'), reu('REU_STASH')]));
    assert.deepEqual(got.Macros, ['ReuStash=2×', 'Delay=1×', 'ReuFetch=1×']);
  });

  test('a block inside an inactive IF adds nothing', () => {
    const inside = [B.label('gone'), B.constant('K', '1'), B.loop('l'), { ...B.ins('LDA', 'immediate', 'zz'), validationError: 'bad' }];
    assert.deepEqual(shape(info([B.org('0801'), B.ifSym('NOPE'), ...inside, B.endif(), B.ins('RTS')])),
      shape(info([B.org('0801'), B.ifSym('NOPE'), B.endif(), B.ins('RTS')])));
  });

  // every one of these fails a build; the dialog must not say "No errors"
  const failing = [
    ['an INCLUDE without its file', { ...B.include([]), includeFile: '', includeFileName: '' }, /INCLUDE/],
    ['an INCBIN without its file', { ...B.incbin([], '$C000'), incBinFile: '', incBinFileName: '' }, /INCBIN/],
    ['a SID without its file', { ...B.ins('SID'), isSidMacro: true, sidFile: '', sidFileName: '' }, /SID/],
    ['a directive the text could not read', { ...B.comment('.frob 1'), validationError: 'Unknown directive: .frob' }, /Unknown directive: \.frob/],
    // the address is where a run puts the line: behind the start line
    ['an operand that does not resolve', B.ins('LDA', 'absolute', 'nowhere'), /^\[P002\] \$080D {2}LDA nowhere — /],
  ];
  for (const [name, block, message] of failing) {
    test(`${name} is listed under Errors`, () => {
      const got = shape(info([B.org('0801'), block, B.ins('RTS')]));
      assert.equal(got.Errors?.length, 1, JSON.stringify(got));
      assert.match(got.Errors[0], /^error:\[[LP]\d{3}\] /);
      assert.match(got.Errors[0].slice('error:'.length), message);
      assert.ok(!got['Build info'].includes('message:No errors'));
    });
  }

  test('an error of a block read from a source file names the file\'s line, in every language; other blocks keep their position', () => {
    const ranged = importAsmSource('* = $c000\nlab     nop\n        !byte 1, lab+1\n').blocks;
    const refused = importAsmSource('        nop\n+border 2\n').blocks;
    const places = (program) => info(program).flatMap((section) => section.rows).filter((r) => r.kind === 'error').map((r) => r.text.split(' — ')[0]);
    for (const [lang, line2, line3] of [['en', 'line 2', 'line 3'], ['hu', '2. sor', '3. sor'], ['es', 'línea 2', 'línea 3'],
      ['de', 'Zeile 2', 'Zeile 3'], ['nl', 'regel 2', 'regel 3']]) {
      useLanguage(lang);
      assert.deepEqual(places([...ranged, B.ins('LDA', 'absolute', 'nowhere')]),
        [`[${line3}] $C001  BYTE $01,lab+1`, `[P${String(ranged.length + 1).padStart(3, '0')}] $C003  LDA nowhere`], lang);
      assert.deepEqual(places(refused), [`[${line2}] COMMENT`], lang);
    }
  });

  test('a program record that throws gives one error row', () => {
    const hostile = new Proxy({}, { get() { throw new Error('unreadable'); } });
    const got = buildInfoSections({ program: [hostile], userMacros: new Map(), options: {} });
    assert.equal(got.length, 1);
    assert.equal(got[0].rows[0].kind, 'error');
    assert.match(got[0].rows[0].text, /^Error: /);
  });
});

describe('Orvane builds', () => {
  const map = { loadAddress: 0x0801, codeSize: 100, variables: [{ name: 'x', address: 0xFB, type: 'byte' }],
    arrays: [{ name: 'a', address: 0xC000, size: 10 }], subroutines: [{ name: 'draw', address: 0x0900 }], labels: [] };

  test('before the first build, or without a map: only the build-first message', () => {
    for (const result of [null, { ok: true }]) assert.deepEqual(shape(orvaneBuildInfoSections(result)), { '': ['message:Build the Orvane program first.'] });
  });

  test('a build with a map and a crunched image', () => {
    const got = shape(orvaneBuildInfoSections({ ok: true, prg: [1, 8, 0], outputPrg: [1, 8], map }));
    assert.deepEqual(got, {
      'Orvane build': ['Origin=$0801', 'End address=$0864', 'Size=100 bytes', 'PRG size=2 bytes/Exomizer'],
      Variables: ['x=$00FB/byte'], Arrays: ['a=$C000/10 bytes'], Subroutines: ['draw=$0900'],
    });
  });

  test('a failed build with a map lists its errors below the summary', () => {
    const got = orvaneBuildInfoSections({ ok: false, errors: ['line 3: bad'], prg: [], map: { ...map, codeSize: 0 } });
    assert.deepEqual(got.map((s) => s.label).slice(0, 2), ['Orvane build', 'Errors']);
    assert.deepEqual(shape(got).Errors, ['error:line 3: bad']);
    assert.equal(shape(orvaneBuildInfoSections({ ok: false, error: 'no', map })).Errors[0], 'error:no');
  });
});
