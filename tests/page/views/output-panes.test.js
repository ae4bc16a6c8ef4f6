// The output panel in jsdom: view tabs, the monitor and disassembly panels
// (drawn as text, stale while hidden, only changed lines replaced), copying,
// the build information dialog, zoom, the toolkit text and the minimap's
// geometry and colours.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram } from './views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { renderAsmOutput } from '../../../page/js/views/listing.js';
import { sharedAssembly } from '../../../page/js/views/assembly-inputs.js';
import {
  setOutputMode, copyDisasmSourceToClipboard, panelText, adjustZoom, currentBuildInfoSections, flushOutputPanes, drawTokenLines,
  _expertRenderSidePanes, getSelectedOutputMode,
} from '../../../page/js/views/output-panes.js';
import { toolkitReferenceText, nextZoom } from '../../../page/js/views/output-texts.js';
import { rewriteBoundTexts } from '../../../page/js/shell/bound-texts.js';
import * as B from '../support/blocks.js';
import { until } from '../support/until.js';
import { standInEditors } from '../support/stand-in-editors.js';
import { _buildToolkitPalette } from '../../../page/js/gfx/editor-ui.js';

let page;
let $;
let $$;
beforeEach(() => {
  page = openBlockPage();
  ({ $, $$ } = page);
});
afterEach(() => {
  page.restore();
  doc.program = [];
  pageState.expertMode = false;
  pageState.orvaneMode = false;
  pageState.blockScale = 0.9;
});

const click = (el) => el.dispatchEvent(new page.window.MouseEvent('click', { bubbles: true }));
// an edit draws the shown panes after its frame; the tests draw them at once
const text = (id) => {
  flushOutputPanes();
  return panelText($(`#${id}`));
};
const program = () => [B.org('0801'), B.label('start'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'), B.ins('RTS')];

describe('view tabs and panels', () => {
  test('one tab is active, ASM in the markup; a click moves it and sets the stack', () => {
    const active = () => $$('.view-mode-tab.active').map((t) => t.dataset.mode);
    assert.deepEqual(active(), ['asm']);
    click($('.view-mode-tab[data-mode="both"]'));
    assert.deepEqual(active(), ['both']);
    assert.equal($('#output-stack').dataset.mode, 'both');
    assert.deepEqual($$('.view-mode-tab').map((t) => t.getAttribute('aria-selected')), ['false', 'false', 'true', 'false', 'false']);
    assert.equal(getSelectedOutputMode(), 'both');
  });

  test('a hidden panel waits, stale, and is drawn when its tab is chosen', () => {
    setProgram(program());
    renderAsmOutput();
    assert.equal(text('disasm-output'), '');
    setOutputMode('disasm');
    assert.equal(text('disasm-output'), 'start:\n$080D  A9 01     LDA  #$01\n$080F  8D 20 D0  STA  $D020\n$0812  60        RTS');
    setOutputMode('monitor');
    assert.equal(text('monitor-output'), '>$0808  .. .. .. .. .. A9 01 8D  |     ...|\n>$0810  20 D0 60 .. .. .. .. ..  | .`     |');
  });

  test('an edit replaces only the lines that changed', () => {
    const blocks = program();
    setProgram(blocks);
    setOutputMode('disasm');
    const before = $$('#disasm-output .output-rows > .output-line');
    blocks[3].rawOperand = 'D021';
    renderAsmOutput();
    flushOutputPanes();
    const after = $$('#disasm-output .output-rows > .output-line');
    assert.equal(after[2].textContent, '$080F  8D 21 D0  STA  $D021');
    assert.deepEqual([0, 1, 3].map((i) => after[i] === before[i]), [true, true, true]);
  });

  test('edits draw the shown pane once, after their frame: never stale once idle', async () => {
    const blocks = program();
    setProgram(blocks);
    setOutputMode('both');
    const shown = () => $$('#monitor-output .output-rows > .output-line').map((e) => e.textContent).join('\n');
    const before = shown();
    for (const v of ['D021', 'D022', 'D023']) {
      blocks[3].rawOperand = v;
      renderAsmOutput();
    }
    // the keystroke itself leaves the pane alone
    assert.equal(shown(), before);
    await until(() => /^>\$0810 {2}23 D0 60/m.test(shown()));
    assert.match(shown(), /^>\$0810 {2}23 D0 60/m);
    assert.equal(shown(), panelText($('#monitor-output')));
  });

  test('a long panel draws the rows in view and pads for the rest', () => {
    const panel = page.document.createElement('pre');
    panel.className = 'disasm-output';
    page.document.body.append(panel);
    const lines = Array.from({ length: 3000 }, (_, i) => [['dsm-addr', `row ${i}`]]);
    // no layout yet (jsdom, a hidden panel): a first screenful
    drawTokenLines(panel, lines);
    const rows = () => [...panel.querySelectorAll('.output-line')];
    assert.equal(rows().length, 120);
    assert.equal(panelText(panel).split('\n').length, 3000);
    // 320 px high, rows of 16 px, scrolled to row 1000: 20 rows in view and 40 each side
    page.window.HTMLElement.prototype.getBoundingClientRect = () => ({ top: 0, bottom: 16, height: 16 });
    Object.defineProperty(panel, 'clientHeight', { value: 320 });
    let scrollTop = 8 + 16 * 1000;
    Object.defineProperty(panel, 'scrollTop', { get: () => scrollTop });
    drawTokenLines(panel, lines);
    assert.equal(rows().length, 100);
    assert.deepEqual([rows()[0].textContent, rows().at(-1).textContent], ['row 960', 'row 1059']);
    // the rows stand in one box between the two: nothing else in the panel is painted
    const [above, box, below] = panel.children;
    assert.equal(panel.children.length, 3);
    assert.deepEqual([box.className, [...box.children]], ['output-rows', rows()]);
    assert.deepEqual([above.className, above.style.height], ['output-spacer', `${960 * 16}px`]);
    assert.deepEqual([below.className, below.style.height], ['output-spacer', `${(3000 - 1060) * 16}px`]);
    // a changed row and a scroll of ten rows: the other drawn rows stay
    const kept = rows()[60];
    const replaced = rows()[50];
    const changed = lines.slice();
    changed[1010] = [['dsm-addr', 'row 1010 changed']];
    scrollTop += 160;
    drawTokenLines(panel, changed);
    assert.equal(rows()[0].textContent, 'row 970');
    assert.equal(rows()[50], kept);
    assert.equal(rows()[40].textContent, 'row 1010 changed');
    assert.notEqual(rows()[40], replaced);
  });

  test('the BASIC start line setting moves the code and shows the start line', () => {
    setProgram(program());
    setOutputMode('disasm');
    $('#basic-sys-toggle').click();
    assert.match(text('disasm-output'), /^start:\n\$C000 {2}A9 01/);
    $('#basic-sys-toggle').click();
    $('#show-basic-stub-toggle').click();
    assert.match(text('disasm-output'), /^basic_stub:\n\$0801 {2}0B 08/);
  });

  test('bad input: an empty program, a markup file name, a failing panel', () => {
    setProgram([]);
    setOutputMode('disasm');
    assert.equal(text('disasm-output'), '; Disassembly will appear here');
    const evil = '<img src=x onerror=alert(1)>';
    setProgram([B.org('2000'), { ...B.incbin([], '$4000'), incBinFileName: evil }]);
    renderAsmOutput();
    assert.equal(text('disasm-output'), `$4000  ; INCBIN "${evil}" (not loaded)`);
    assert.equal($('#disasm-output img'), null);
    // a record that fails only while the disassembly reads it: that panel says so, the others still draw
    setOutputMode('both');
    const hostile = B.bytes('1');
    Object.defineProperty(hostile, 'operand', { get() { throw new Error('broken record'); }, enumerable: false });
    setProgram([B.org('2000'), B.ins('NOP'), hostile]);
    renderAsmOutput();
    assert.match(panelText($('#asm-output')), /NOP/);
    setOutputMode('disasm');
    assert.equal(text('disasm-output'), '$2000  EA        NOP\n; Error: broken record');
    setOutputMode('monitor');
    assert.equal(text('monitor-output'), '>$2000  EA 01 .. .. .. .. .. ..  |..      |');
  });

  test('copying writes the panel as shown, drawing a stale one first', async () => {
    const written = [];
    Object.defineProperty(page.window.navigator, 'clipboard', { value: { writeText: async (s) => written.push(s) }, configurable: true });
    globalThis.navigator = page.window.navigator;
    setProgram(program());
    renderAsmOutput();
    click($('#disasm-copy-source-btn'));
    await new Promise((r) => setTimeout(r, 0));
    assert.deepEqual(written, [text('disasm-output')]);
    assert.match(written[0], /^start:\n\$080D/);
    assert.equal(await copyDisasmSourceToClipboard(false), written[0]);
  });
});

describe('one assembly per change', () => {
  test('the views share it until the program, its list or a setting changes', () => {
    const blocks = [B.org('2000'), B.label('start'), B.ins('INX'), B.ins('RTS')];
    setProgram(blocks);
    renderAsmOutput();
    const own = sharedAssembly();
    // code placed at the program's own origin is the listing's assembly
    assert.equal(sharedAssembly(0x2000), own);
    assert.notEqual(sharedAssembly(0x3000), own);
    assert.equal(sharedAssembly(0x3000), sharedAssembly(0x3000));
    // an edit, which ends in the listing's refresh
    blocks[2].mnemonic = 'INY';
    renderAsmOutput();
    assert.notEqual(sharedAssembly(), own);
    assert.equal(sharedAssembly().compiled(2).bytes[0], 0xC8);
    // another list, and the start-line setting, without a refresh in between
    const again = sharedAssembly();
    setProgram([B.org('2000'), B.ins('NOP')]);
    assert.notEqual(sharedAssembly(), again);
    const before = sharedAssembly();
    $('#basic-sys-toggle').click();
    assert.notEqual(sharedAssembly(), before);
  });
});

describe('the text editor\'s panes', () => {
  test('show the program of the text; the document is untouched, also when reading the text fails', () => {
    const blocks = program();
    setProgram(blocks);
    const macros = doc.userMacros;
    let source = '* = $2000\n    INX\n';
    standInEditors({ expert: { getText: () => {
      if (source === null) throw new Error('no text');
      return source;
    } } });
    $('#expert-disasm-pane').hidden = false;
    $('#expert-monitor-pane').hidden = false;
    _expertRenderSidePanes();
    assert.equal(text('expert-disasm-output'), '$2000  E8        INX');
    assert.equal(text('expert-monitor-output'), '>$2000  E8 .. .. .. .. .. .. ..  |.       |');
    source = null;
    _expertRenderSidePanes();
    assert.equal(text('expert-disasm-output'), 'no text');
    assert.equal(doc.program, blocks);
    assert.equal(doc.userMacros, macros);
  });
});

describe('build information dialog', () => {
  test('opens with the document\'s summary, closes by OK and by the backdrop', () => {
    setProgram(program());
    click($('#build-info-btn'));
    const dialog = $('#build-info-dialog');
    assert.ok(dialog.open);
    assert.deepEqual([...$$('#build-info-content td')].slice(0, 2).map((td) => td.textContent), ['Origin', '$080D']);
    click($('#build-info-close'));
    assert.ok(!dialog.open);
    click($('#build-info-btn'));
    click(dialog);
    assert.ok(!dialog.open);
  });

  test('in text mode it shows the text\'s program; the document is untouched, also when reading the text throws', () => {
    const blocks = program();
    setProgram(blocks);
    const macros = doc.userMacros;
    pageState.expertMode = true;
    let source = '* = $2000\n    NOP\n';
    standInEditors({ expert: { getText: () => {
      if (source === null) throw new Error('no text');
      return source;
    } } });
    const rows = currentBuildInfoSections()[0].rows.map((r) => r.value);
    assert.deepEqual(rows.slice(0, 3), ['$2000', '$2000', '1 bytes']);
    source = null;
    assert.deepEqual(currentBuildInfoSections(), [{ label: '', rows: [{ kind: 'error', text: 'Error: no text' }] }]);
    assert.equal(doc.program, blocks);
    assert.equal(doc.userMacros, macros);
  });

  test('in the Orvane mode it reads the last compile answer', () => {
    pageState.orvaneMode = true;
    assert.equal(currentBuildInfoSections()[0].rows[0].text, 'Build the Orvane program first.');
  });
});

describe('zoom and toolkit', () => {
  test('zoom steps: up to 1.25 and down to 0.72, on the block list', () => {
    const up = [];
    for (let i = 0; i < 6; i++) {
      adjustZoom(0.08);
      up.push(pageState.blockScale);
    }
    assert.deepEqual(up, [0.98, 1.06, 1.14, 1.22, 1.25, 1.25]);
    assert.equal($('#program-list').style.getPropertyValue('--block-scale'), '1.25');
    assert.deepEqual([nextZoom(0.9, -0.08), nextZoom(0.82, -0.08), nextZoom(0.74, -0.08), nextZoom(2, 0)], [0.82, 0.74, 0.72, 1.25]);
  });

  test('the toolkit reference text', () => {
    const lines = toolkitReferenceText().split('\n');
    assert.deepEqual(lines.slice(0, 4), ['COMMON PETSCII CONTROL CODES', '═'.repeat(32), '', '  5   $05   White text']);
    assert.ok(lines.includes('147   $93   Clear screen'));
    assert.equal(lines.length, 3 + 29 + 1 + 3 + 6);
    assert.equal(lines.at(-1), '192-223  Same as 96-127');
    assert.equal(lines.at(-4), '91-95    [ £ ] ↑ ←');
    assert.equal($('#toolkit-reference').textContent, toolkitReferenceText());
    // its words follow the language; the codes and signs stay in their columns
    globalThis.currentLanguage = 'de';
    try {
      rewriteBoundTexts(page.document);
      const german = $('#toolkit-reference').textContent.split('\n');
      assert.deepEqual([german[0], german[3], german.at(-4), german.at(-1)],
        ['HÄUFIGE PETSCII-STEUERCODES', '  5   $05   Weißer Text', '91-95    [ £ ] ↑ ←', '192-223  Wie 96-127']);
      assert.equal(german.length, lines.length);
    } finally {
      globalThis.currentLanguage = 'en';
      rewriteBoundTexts(page.document);
    }
  });

  test('the toolkit\'s colour swatches are built once, however often the toolkit is chosen', () => {
    setOutputMode('toolkit');
    for (let k = 0; k < 2; k++) _buildToolkitPalette(page.document);
    assert.equal($$('#toolkit-palette .toolkit-swatch').length, 16);
  });

});
