// Benchmark of the Orvane editor in the real window (not run by ctest):
//   QUORVEL_BIN=build/host/quorvel xvfb-run -a node tests/e2e/orvane-bench.mjs
// For generated sources of 1,000 and 5,000 lines it prints the work of a
// keystroke (from the input event to the coloured lines, gutter and caret
// laid out, beside a plain text field of the same text as the reference),
// completion, a new search, a minimap drawing, and the coloured layer's and
// gutter's element count after 1 and after 200 keystrokes in one line.
// Target: a keystroke under 16 ms at 5,000 lines.
import { openOrvaneEditor } from './orvane-editor-session.js';
import { stats, ratio, TIME_INPUTS } from './bench-support.mjs';

const KEYS = 40;
const PIECES = ['var n = 3', 'sub draw()', '  for i = 1 to n', '    print "hello # ", i # count', '  next', 'end',
  'asm {', '  lda #$01 ; load', '  sta $d020', '}', 'if n > 2 then', '  poke 53280, n', 'end', 'rem a note'];
const generate = (lines) => Array.from({ length: lines }, (_, i) => `${PIECES[i % PIECES.length]}${i % 3 ? '' : ` # ${i}`}`).join('\n');

const CARET_AT_LINE = `const [id, line] = arguments; const f = document.getElementById(id);
  const at = f.value.split('\\n').slice(0, line).join('\\n').length + (line ? 1 : 0) + 2;
  f.focus(); f.setSelectionRange(at, at);
  f.scrollTop = Math.max(0, line * parseFloat(getComputedStyle(f).lineHeight) - 100); return true;`;

async function typeAndTime(ed, id, line) {
  await ed.exec(CARET_AT_LINE, [id, line]);
  await ed.frames();
  await ed.exec(TIME_INPUTS);
  await ed.keys('x'.repeat(KEYS));
  return ed.exec('return window.__times');
}

// a plain text field of the same size, font and text: what the engine alone needs for a keystroke
async function referenceTimes(ed, text, line) {
  await ed.exec(`const [text] = arguments; const f = document.getElementById('nq-editor');
    const r = f.getBoundingClientRect(); const cs = getComputedStyle(f);
    let ref = document.getElementById('bench-reference');
    if (!ref) { ref = document.createElement('textarea'); ref.id = 'bench-reference'; document.body.append(ref); }
    Object.assign(ref.style, { position: 'fixed', left: r.left + 'px', top: r.top + 'px', width: r.width + 'px', height: r.height + 'px',
      font: cs.font, lineHeight: cs.lineHeight, padding: cs.padding, whiteSpace: 'pre', zIndex: 5000 });
    ref.wrap = 'off'; ref.value = text; return true;`, [text]);
  const times = await typeAndTime(ed, 'bench-reference', line);
  await ed.exec('document.getElementById("bench-reference").remove(); return true');
  return times;
}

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
    for (const lines of [1000, 5000]) {
      const text = generate(lines);
      const middle = Math.floor(lines / 2);
      const reference = await referenceTimes(ed, text, middle);
      await ed.startWith(text);
      const typed = await typeAndTime(ed, 'nq-editor', middle);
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

      console.log(`${lines} lines`);
      console.log(`  plain text field (reference):           ${stats(reference)}`);
      console.log(`  keystroke to coloured line and gutter:  ${stats(typed)}  (${ratio(typed, reference)})`);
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
