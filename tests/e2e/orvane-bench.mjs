// Benchmark of the Orvane editor in the real window (not run by ctest):
//   QUORVEL_BIN=build/host/quorvel xvfb-run -a node tests/e2e/orvane-bench.mjs [rounds [lines...]]
// For generated sources of 1,000 and 5,000 lines it types batches of keys,
// inserted by the engine as a key's edit command is, into the middle line
// of the editor and of a plain text field of the same text laid over it
// (the engine's part), rounds taking turns in one run, and prints, min /
// median of the rounds, the page's work of a keystroke and the page
// thread's CPU time to the frame that shows it, each with the editor's own
// part beyond the plain field; then completion, a new search, a minimap
// drawing, and the coloured layer's and gutter's element count after 1 and
// after 200 keystrokes in one line. Target: a keystroke under 16 ms at
// 5,000 lines.
import { openOrvaneEditor } from './orvane-editor-session.js';
import { stats } from './bench-support.mjs';
import { webProcessPid, typingRound, typingReport, PLACE_REFERENCE, REMOVE_REFERENCE, CARET_AT_LINE } from './typing-bench.mjs';

const KEYS = 12;
const ROUNDS = Number(process.argv[2]) || 5;
// line counts after the rounds, else 1,000 and 5,000
const SIZES = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [1000, 5000];
const PIECES = ['var n = 3', 'sub draw()', '  for i = 1 to n', '    print "hello # ", i # count', '  next', 'end',
  'asm {', '  lda #$01 ; load', '  sta $d020', '}', 'if n > 2 then', '  poke 53280, n', 'end', 'rem a note'];
const generate = (lines) => Array.from({ length: lines }, (_, i) => `${PIECES[i % PIECES.length]}${i % 3 ? '' : ` # ${i}`}`).join('\n');

const ASIDES = `const done = arguments[arguments.length - 1];
  Promise.all([import('./js/orvane/navigate.js'), import('./js/views/minimap.js')]).then(([nav, mm]) => {
    const f = document.getElementById('nq-editor');
    const time = (fn) => { const runs = []; for (let i = 0; i < 10; i++) { const t = performance.now(); fn(); void document.body.offsetHeight; runs.push(performance.now() - t); } return runs; };
    // completion: the candidates and the popup for "co" typed at the caret
    window.__settings.nqAutocompleteEnabled = true;
    f.focus(); f.setRangeText('\\nco', f.selectionStart, f.selectionEnd, 'end');
    const completion = time(() => window.__nq._nqAcUpdate());
    const offered = document.querySelectorAll('#nq-ac .nq-ac-item').length;
    window.__nq._nqAcHide(); window.__settings.nqAutocompleteEnabled = false;
    // a new search for a word on every few lines, every match kept
    const input = document.getElementById('nq-find-input'); input.value = 'print';
    const find = time(() => nav._nqFind(0));
    const matches = document.getElementById('nq-find-count').textContent;
    const canvas = document.getElementById('nq-minimap');
    const minimap = time(() => mm.drawTextMinimap(canvas, f.value, f, canvas.clientWidth, canvas.clientHeight, nav.nqLineRole));
    done({ completion, offered, find, matches, minimap });
  }, (e) => done(String(e)));`;

const elements = (ed) => ed.exec(`return document.getElementById('nq-highlight-code').getElementsByTagName('*').length
  + document.getElementById('nq-line-numbers-content').getElementsByTagName('*').length`);

async function run() {
  const ed = await openOrvaneEditor();
  try {
    const pid = webProcessPid(ed.driver);
    if (!pid) throw new Error('the web process was not found');
    for (const lines of SIZES) {
      const text = generate(lines);
      const middle = Math.floor(lines / 2);
      await ed.startWith(text);
      const editor = [];
      const reference = [];
      for (let r = 0; r < ROUNDS; r++) {
        await ed.exec(PLACE_REFERENCE, ['nq-editor', text]);
        await ed.exec(CARET_AT_LINE, ['bench-reference', middle]);
        reference.push(await typingRound(ed.driver, pid, KEYS));
        await ed.exec(REMOVE_REFERENCE);
        await ed.exec(CARET_AT_LINE, ['nq-editor', middle]);
        await ed.frames();
        editor.push(await typingRound(ed.driver, pid, KEYS));
      }
      const asides = await ed.driver.execAsync(ASIDES);
      if (typeof asides === 'string') throw new Error(asides);

      await ed.startWith(text);
      await ed.exec(CARET_AT_LINE, ['nq-editor', 3]);
      await ed.keys('y');
      await ed.frames();
      const afterOne = await elements(ed);
      // in batches: one request of 199 keys outlasts the driver's patience on a loaded machine
      for (let k = 0; k < 199; k += 20) await ed.keys('y'.repeat(Math.min(20, 199 - k)));
      await ed.frames();
      const afterMany = await elements(ed);

      console.log(`${lines} lines, ${ROUNDS} rounds of ${KEYS} keys (min / median)`);
      for (const line of typingReport(editor, reference)) console.log(line);
      console.log(`  completion for "co" (${asides.offered} offered):       ${stats(asides.completion)}`);
      console.log(`  new search for "print" (${asides.matches}):    ${stats(asides.find)}`);
      console.log(`  minimap drawing:                        ${stats(asides.minimap)}`);
      console.log(`  layer and gutter elements after 1 / 200 keys: ${afterOne} / ${afterMany}`);
    }
  } finally {
    const errors = await ed.stop();
    if (errors.length) console.log('page errors:', errors);
  }
}

await run();
