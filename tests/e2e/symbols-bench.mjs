// Benchmark of the project panel's symbols list in the real window (not run
// by ctest):
//   QUORVEL_BIN=build/host/quorvel xvfb-run -a node tests/e2e/symbols-bench.mjs
// For a generated 5,000-line source it prints the list's redraw after a
// check of the text: with the same names (most edits; the rows stay) and with
// a name changed (the rows are built anew), laid out, as the ratio to the
// 16 ms a keystroke may take.
import { openTextEditor } from './text-editor-session.js';

const KEYSTROKE_MS = 16;
const RUNS = 30;

function generate(lines) {
  const out = ['* = $C000'];
  let n = 0;
  while (out.length < lines) {
    out.push(`.region Part${n} ; part`, `part${n}:`, '    ldx #$00', `loop${n}:`, '    lda $0400,x', '    sta $d800,x ; copy',
      '    inx', `    bne loop${n}`, `    .byte 1,2,3,4 :table${n}`, '    jsr $ffd2', '.endregion');
    if (n % 20 === 0) out.push(`.macro draw${n}(x)`, '    lda #x', '.endmacro');
    n++;
  }
  return out.slice(0, lines).join('\n');
}

const stats = (list) => {
  const sorted = list.slice().sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `median ${median.toFixed(2)} ms (${(median / KEYSTROKE_MS).toFixed(3)} of a keystroke), max ${sorted.at(-1).toFixed(2)} ms`;
};

const session = await openTextEditor();
try {
  const source = generate(5000);
  const times = await session.driver.execAsync(`const [source, runs, done] = arguments;
    Promise.all([import('./js/docs/symbols.js'), import('./js/shell/page-state.js')]).then(([sym, ps]) => {
      ps.pageState.expertMode = true;
      ps.editorSettings.expertProjectVisible = true;
      document.getElementById('expert-project-panel').hidden = false;
      const renamed = source.replace('part0:', 'first:');
      const time = (text) => {
        if (window.__te._expertGetSourceText() !== text) window.__te._expertSetSourceText(text);
        // the editor's own layout of the new text is not the list's
        void document.body.offsetHeight;
        const t0 = performance.now();
        sym._expertRenderSymbols();
        void document.body.offsetHeight;
        return performance.now() - t0;
      };
      time(source);
      const same = [];
      const changed = [];
      for (let i = 0; i < runs; i++) same.push(time(source));
      for (let i = 0; i < runs; i++) changed.push(time(i % 2 ? source : renamed));
      const items = document.querySelectorAll('#expert-project-symbols .expert-symbol').length;
      done({ same, changed, items });
    }, (e) => done(String(e)));`, [source, RUNS]);
  if (typeof times === 'string') throw new Error(times);
  console.log(`symbols list in the window, 5000 lines, ${times.items} symbols`);
  console.log(`  redraw, the same names: ${stats(times.same)}`);
  console.log(`  redraw, a name changed: ${stats(times.changed)}`);
} finally {
  await session.stop();
}
