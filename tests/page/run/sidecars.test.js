// The debugger's side texts of block programs: the XML file checked by
// xmllint, the symbol and VICE label texts checked against the label files
// 64tass writes for the same program, and the edge cases of the formats.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { loadPage } from '../shell/page-fixture.js';
import { resetDocument, has64tass, MISSING_64TASS } from '../support/asm-env.js';
import { org, ins, label, loop, constant, table, bytes, ifSym, elseB, endif } from '../support/blocks.js';
import { programSource } from '../support/to-64tass.js';
import { doc } from '../../../page/js/model/state.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { getProgramLayout, assemblyInputs } from '../../../page/js/asm/layout.js';
import { buildProgramPrg } from '../../../page/js/build/program-image.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import {
  _collectDebuggerSymbols, _buildDebuggerSidecarTexts, _buildDebuggerSidecarPayload, _getDebuggerCodeOrigin,
  _getDebuggerPrimarySourcePath, _escapeXmlText,
} from '../../../page/js/run/sidecars.js';
import { freshAreas } from '../support/fresh-areas.js';

const hasXmllint = spawnSync('sh', ['-c', 'command -v xmllint']).status === 0;

/** xmllint's complaint about a text, or '' when it is well-formed XML. */
export function xmllintErrors(text) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-dbg-'));
  try {
    const file = join(dir, 'p.dbg');
    writeFileSync(file, text);
    const r = spawnSync('xmllint', ['--noout', file], { encoding: 'utf8' });
    return r.status === 0 ? '' : r.stderr || `status ${r.status}`;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

let page;
beforeEach(() => {
  page = loadPage();
});
afterEach(() => {
  resetHooks();
  freshAreas();
  page.restore();
});

// the texts of a program laid out at its own origin, every dbg checked by xmllint
function textsOf(blocks, origin = 0xC000, path = '/src/demo.asm') {
  resetDocument(blocks);
  const layout = getProgramLayout(assemblyInputs(doc.program, doc.userMacros), origin);
  const texts = _buildDebuggerSidecarTexts(layout, origin, path);
  if (hasXmllint) assert.equal(xmllintErrors(texts.dbg), '', texts.dbg);
  return { ...texts, layout };
}

describe('the side texts', () => {
  test('a small program gives the debug file line by line', () => {
    const lda = { ...ins('LDA', 'immediate', '01'), _srcLine: 4 };
    const { dbg, sym, vs } = textsOf([org('C000'), label('start'), lda, ins('STA', 'absolute', 'D020'), ins('RTS')]);
    assert.equal(dbg, [
      '<C64debugger version="1.0">',
      '   <Sources values="INDEX,FILE">',
      '      0,/src/demo.asm',
      '   </Sources>',
      '',
      '   <Segment name="Default" dest="" values="START,END,FILE_IDX,LINE1,COL1,LINE2,COL2">',
      '      <Block name="Main">',
      '         $c000,$c001,0,5,1,5,1',
      '         $c002,$c004,0,1,1,1,1',
      '         $c005,$c005,0,1,1,1,1',
      '      </Block>',
      '   </Segment>',
      '',
      '   <Labels values="SEGMENT,ADDRESS,NAME">',
      '      Default,$c000,start',
      '   </Labels>',
      '   <Breakpoints values="SEGMENT,ADDRESS,ARGUMENT">',
      '   </Breakpoints>',
      '   <Watchpoints values="SEGMENT,ADDRESS,SIZE,FORMAT">',
      '   </Watchpoints>',
      '</C64debugger>',
    ].join('\n'));
    assert.equal(sym, '.label start=$c000');
    assert.equal(vs, 'al C:c000 .start');
  });

  test('a LOOP label sits two bytes after the loop line', () => {
    const { sym, vs } = textsOf([org('C000'), loop('wait'), ins('NOP')]);
    assert.match(sym, /^\.label wait=\$c002$/m);
    assert.match(vs, /^al C:c002 \.wait$/m);
  });

  test('names are escaped in the debug file only', () => {
    const { dbg, sym, vs } = textsOf([org('C000'), label('a<b&"c">'), ins('RTS')], 0xC000, '/src/<odd>.asm');
    assert.match(dbg, /Default,\$c000,a&lt;b&amp;&quot;c&quot;&gt;/);
    assert.match(dbg, /0,\/src\/&lt;odd&gt;\.asm/);
    assert.equal(sym, '.label a<b&"c">=$c000');
    assert.equal(vs, 'al C:c000 .a<b&"c">');
    assert.equal(_escapeXmlText('&lt;'), '&amp;lt;');
  });

  test('a CONST naming an earlier label gets its address; a later one gets none; the first of two labels wins', () => {
    const { layout } = textsOf([
      org('C000'), label('first'), ins('NOP'), constant('early', 'first'), constant('late', 'second'),
      label('second'), ins('NOP'), label('first'), ins('RTS'),
    ]);
    const { symbols } = _collectDebuggerSymbols(layout);
    assert.deepEqual(symbols, [
      { name: 'early', address: 0xC000 }, { name: 'first', address: 0xC000 }, { name: 'second', address: 0xC001 },
    ]);
  });

  test('a name of an inactive IF branch gives way to the active branch\'s own; a name only the inactive branch has is still listed', () => {
    const { sym, vs } = textsOf([
      org('C000'), ifSym('NTSC'), constant('SPEED', '3C'), ins('LDA', 'immediate', '3C'), label('wait'), label('ntscOnly'),
      elseB(), constant('SPEED', '32'), ins('LDA', 'immediate', '32'), label('wait'), endif(), ins('RTS'),
    ]);
    assert.equal(sym, '.label SPEED=$0032\n.label ntscOnly=$c000\n.label wait=$c002');
    assert.equal(vs, 'al C:0032 .SPEED\nal C:c000 .ntscOnly\nal C:c002 .wait');
  });

  test('an empty program gives a debug file without sources or blocks, and empty symbol texts', () => {
    const { dbg, sym, vs } = textsOf([org('C000')]);
    assert.match(dbg, /<Sources values="INDEX,FILE">\n {3}<\/Sources>/);
    assert.doesNotMatch(dbg, /<Block/);
    assert.equal(sym, '');
    assert.equal(vs, '');
  });

  test('with a BASIC start line the lines below the SYS address form the "BASIC Stub" block', () => {
    // the start line written as bytes: 10 SYS2061
    resetDocument([org('0801'), bytes('0B,08,0A,00,9E,32,30,36,31,00,00,00'), label('main'), ins('INC', 'absolute', 'D020'), ins('RTS')]);
    const built = buildProgramPrg();
    assert.equal(built.sysAddress, 2061);
    const { dbg } = _buildDebuggerSidecarPayload(built, { force: true, sourcePath: 'p.asm' });
    // the program is assembled at its ORG and entered at the SYS address: the labels are where the PRG has them
    assert.match(dbg, /<Block name="BASIC Stub">\n {9}\$0801,\$080c,0,1,1,1,1\n {6}<\/Block>\n {6}<Block name="Main">\n {9}\$080d,\$080f/);
    assert.match(dbg, /Default,\$080d,main/);
    if (hasXmllint) assert.equal(xmllintErrors(dbg), '');
  });
});

describe('the page around the texts', () => {
  test('the payload is null while the setting is off, unless forced', () => {
    resetDocument([org('C000'), ins('RTS')]);
    const built = buildProgramPrg();
    assert.equal(_buildDebuggerSidecarPayload(built), null);
    pageState.writeDebugSidecars = true;
    assert.ok(_buildDebuggerSidecarPayload(built).dbg.startsWith('<C64debugger'));
    pageState.writeDebugSidecars = false;
    assert.ok(_buildDebuggerSidecarPayload(built, { force: true }).vs !== undefined);
  });

  test('the code origin: SYS address, else load address, else the origin with $0801 read as $C000', () => {
    resetDocument([org('0801')]);
    assert.equal(_getDebuggerCodeOrigin({ sysAddress: 2061, bytes: [0, 0xC0] }), 2061);
    assert.equal(_getDebuggerCodeOrigin({ bytes: new Uint8Array([0x00, 0x10]) }), 0x1000);
    assert.equal(_getDebuggerCodeOrigin({}), 0xC000);
    resetDocument([org('2000')]);
    assert.equal(_getDebuggerCodeOrigin(null), 0x2000);
  });

  test('the primary source path comes from the tab as an .asm file', async () => {
    const { tabsState } = await import('../../../page/js/docs/tabs.js');
    const cases = [
      [{ filePath: '/home/u/game.json', name: 'game.json' }, '/home/u/game.asm'],
      [{ filePath: 'C:\\c64\\intro.S', name: 'intro.S' }, 'C:\\c64\\intro.S'],
      // ACME's sources and included parts opened in the text editor are named as they are
      [{ filePath: '/home/u/intro.a', name: 'intro.a' }, '/home/u/intro.a'],
      [{ filePath: '/home/u/lib.INC', name: 'lib.INC' }, '/home/u/lib.INC'],
      [{ filePath: '/home/u/noext', name: 'noext' }, '/home/u/noext'],
      [{ filePath: null, name: 'demo.json' }, 'demo.asm'],
      [{ filePath: null, name: '.json' }, 'program.asm'],
    ];
    for (const [tab, expected] of cases) {
      Object.assign(tabsState, { tabs: [{ id: 1, ...tab }], activeTabId: 1 });
      assert.equal(_getDebuggerPrimarySourcePath(), expected, JSON.stringify(tab));
    }
  });
});

// 64tass's label list: "name = $c000" lines, or "al c000 .name" with --vice-labels
function labels64tass(source, vice) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-lbl-'));
  try {
    writeFileSync(join(dir, 'in.asm'), source);
    const args = ['--quiet', '--no-warn', '-o', join(dir, 'out.prg'), '-l', join(dir, 'out.lbl'), join(dir, 'in.asm')];
    if (vice) args.push('--vice-labels');
    const r = spawnSync('64tass', args, { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stdout + r.stderr);
    const text = readFileSync(join(dir, 'out.lbl'), 'utf8');
    const re = vice ? /^al (?:C:)?([0-9a-f]+) \.(\S+)$/gim : /^(\S+)\s*=\s*\$([0-9a-f]+)$/gim;
    return new Set([...text.matchAll(re)].map((m) => (vice ? `${m[2]}=${parseInt(m[1], 16)}` : `${m[1]}=${parseInt(m[2], 16)}`)));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const symSet = (sym) => new Set(sym.split('\n').filter(Boolean).map((l) => l.replace(/^\.label (\S+)=\$([0-9a-f]{4})$/, (_, n, a) => `${n}=${parseInt(a, 16)}`)));
const vsSet = (vs) => new Set(vs.split('\n').filter(Boolean).map((l) => l.replace(/^al C:([0-9a-f]{4}) \.(\S+)$/, (_, a, n) => `${n}=${parseInt(a, 16)}`)));

describe('against 64tass label files', { skip: has64tass() ? false : MISSING_64TASS }, () => {
  test('labels, constants and tables: .sym and .vs hold what 64tass -l lists', () => {
    const blocks = [
      org('C000'), label('start'), ins('LDX', 'immediate', '00'), label('next'), ins('LDA', 'absoluteX', 'tbl'),
      constant('screen', '0400'), constant('border', 'D020'), ins('STA', 'absolute', 'border'), ins('INX'),
      ins('BNE', 'relative', 'next'), label('done'), ins('RTS'), table('tbl', 'C100'), bytes('01,02,03'),
    ];
    const { sym, vs } = textsOf(blocks);
    const expected = labels64tass(programSource(blocks), false);
    assert.deepEqual(symSet(sym), expected);
    assert.deepEqual(vsSet(vs), expected);
  });

  test('code labels: .sym and .vs hold what 64tass --vice-labels lists', () => {
    const blocks = [org('1000'), label('init'), ins('SEI'), label('main_loop'), ins('INC', 'absolute', 'D020'), ins('JMP', 'absolute', 'main_loop')];
    const { sym, vs } = textsOf(blocks, 0x1000);
    const expected = labels64tass(programSource(blocks), true);
    assert.deepEqual(vsSet(vs), expected);
    assert.deepEqual(symSet(sym), expected);
  });
});
