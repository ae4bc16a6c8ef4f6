// Benchmark of the text editor in the real window (not run by ctest):
//   QUORVEL_BIN=build/host/quorvel xvfb-run -a node tests/e2e/text-editor-bench.mjs
// For generated sources of 1,000 and 5,000 lines it prints the work of a
// keystroke (from the input event to the overlay laid out, beside a plain
// text field of the same text as the reference), the same with a
// folded region, the re-validation time, and the overlay's element count
// after 1 and after 200 keystrokes in one line. Targets: a keystroke under
// 16 ms, a validation under 100 ms at 5,000 lines.
import { openTextEditor } from './text-editor-session.js';
import { stats, ratio, TIME_INPUTS } from './bench-support.mjs';

const KEYS = 60;

function generate(lines) {
  const out = ['* = $C000'];
  let n = 0;
  while (out.length < lines) {
    out.push(`.region Part${n}`, `part${n}:`, '    ldx #$00', `loop${n}:`, '    lda $0400,x', '    sta $d800,x ; copy',
      '    inx', `    bne loop${n}`, '    .byte 1,2,3,4', '    jsr $ffd2', '.endregion');
    n++;
  }
  return out.slice(0, lines).join('\n');
}

async function typeAndTime(ed, line) {
  await ed.exec(`const f = document.getElementById('expert-editor'); const [line] = arguments;
    const starts = f.value.split('\\n').slice(0, line).join('\\n').length + (line ? 1 : 0);
    f.focus(); f.setSelectionRange(starts + 4, starts + 4);
    f.scrollTop = Math.max(0, line * parseFloat(getComputedStyle(f).lineHeight) - 100); return true;`, [line]);
  await ed.exec(TIME_INPUTS);
  await ed.keys('x'.repeat(KEYS));
  return ed.exec('return window.__times');
}

// a plain text field of the same size, font and text: what the engine alone needs for a keystroke
async function referenceTimes(ed, text, line) {
  await ed.exec(`const [text, line] = arguments; const f = document.getElementById('expert-editor');
    const r = f.getBoundingClientRect(); const cs = getComputedStyle(f);
    let ref = document.getElementById('bench-reference');
    if (!ref) { ref = document.createElement('textarea'); ref.id = 'bench-reference'; document.body.append(ref); }
    Object.assign(ref.style, { position: 'fixed', left: r.left + 'px', top: r.top + 'px', width: r.width + 'px', height: r.height + 'px',
      font: cs.font, lineHeight: cs.lineHeight, padding: cs.padding, whiteSpace: 'pre', zIndex: 5000 });
    ref.wrap = 'off'; ref.value = text;
    const at = text.split('\\n').slice(0, line).join('\\n').length + 5;
    ref.focus(); ref.setSelectionRange(at, at); return true;`, [text, line]);
  await ed.exec(TIME_INPUTS);
  await ed.keys('x'.repeat(KEYS));
  const times = await ed.exec('return window.__times');
  await ed.exec('document.getElementById("bench-reference").remove(); return true');
  return times;
}


const overlayElements = (ed) => ed.exec('return document.getElementById("expert-hl-code").getElementsByTagName("*").length');

async function run() {
  const ed = await openTextEditor();
  try {
    for (const lines of [1000, 5000]) {
      const text = generate(lines);
      const reference = await referenceTimes(ed, text, Math.floor(lines / 2));
      await ed.startWith(text);
      await ed.frames();
      const plain = await typeAndTime(ed, Math.floor(lines / 2));

      // fold the region at the top, then type below it
      await ed.exec('document.getElementById("expert-editor").scrollTop = 0; return true');
      await ed.frames();
      await ed.click('.expert-region-fold-btn');
      const folded = await typeAndTime(ed, Math.floor(lines / 2) - 9);
      await ed.exec('document.getElementById("expert-editor").scrollTop = 0; return true');
      await ed.frames();
      await ed.click('.expert-region-fold-btn');

      const validation = await ed.exec(`const runs = [];
        for (let i = 0; i < 5; i++) { const t = performance.now(); window.__te.runValidation(); runs.push(performance.now() - t); }
        return runs;`);

      await ed.startWith(generate(lines));
      await ed.exec('const f = document.getElementById("expert-editor"); f.setSelectionRange(14, 14); return true');
      await ed.keys('y');
      const afterOne = await overlayElements(ed);
      await ed.keys('y'.repeat(199));
      const afterMany = await overlayElements(ed);

      console.log(`${lines} lines`);
      console.log(`  plain text field (reference):        ${stats(reference)}`);
      console.log(`  keystroke to overlay:               ${stats(plain)}  (${ratio(plain, reference)})`);
      console.log(`  keystroke to overlay, region folded: ${stats(folded)}  (${ratio(folded, reference)})`);
      console.log(`  re-validation:                       ${stats(validation)}`);
      console.log(`  overlay elements after 1 / 200 keys: ${afterOne} / ${afterMany}`);
    }
  } finally {
    const errors = await ed.stop();
    if (errors.length) console.log('page errors:', errors);
  }
}

await run();
