// Benchmark of the curve editor in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/curves-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// Prints the time of one control change (the count field typed: sample, table
// text, meta line and graph) at 512 and 4,096 values, 8-bit and 16-bit with two
// curves combined, and of one frame of the bouncing-ball preview. The page's
// clock ticks in whole milliseconds, so batches are timed and divided.
import { runPageBench, ms } from './bench-support.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const BENCH = `const done = arguments[arguments.length - 1];
import('./js/curves/model.js').then((cg) => {
  const time = (n, fn) => { const t0 = performance.now(); for (let i = 0; i < n; i++) fn(i); return (performance.now() - t0) / n; };
  document.getElementById('curve-gen-btn').click();
  const graph = document.getElementById('cg-graph').getContext('2d');
  const anim = document.getElementById('cg-anim').getContext('2d');
  const field = document.getElementById('cg-count-num');
  const out = {};
  // each change alternates the count by one, so every round samples and draws anew
  const change = (n) => (i) => { field.value = String(n - (i & 1)); field.dispatchEvent(new Event('input', { bubbles: true })); graph.getImageData(0, 0, 1, 1); };
  time(10, change(300)); // warm-up: the dialog's first layout and the engine's compiler
  for (const n of [512, 4096]) out['change8_' + n] = time(20, change(n));
  Object.assign(cg._CG_STATE, { combine: true, combineMode: 'mul', curve2: 'triangle' });
  document.getElementById('cg-bits').value = '16';
  document.getElementById('cg-bits').dispatchEvent(new Event('change', { bubbles: true }));
  for (const n of [512, 4096]) out['change16_' + n] = time(20, change(n));
  return import('./js/curves/dialog.js').then((dialog) => {
    out.sampleOnly = time(20, (i) => { cg._CG_STATE.count = 4096 - (i & 1); cg._cgGenerateSamples(); });
    out.textOnly = time(20, (i) => { cg._CG_STATE.count = 4096 - (i & 1); cg._cgGenerateSamples(); dialog._cgUpdateOutput(); document.getElementById('cg-output').scrollHeight; }) - out.sampleOnly;
    out.graphOnly = time(20, () => { dialog._cgDrawGraph(); graph.getImageData(0, 0, 1, 1); });
    out.frame = time(200, (i) => { cg._CG_STATE.animIndex = i * 3.7; dialog._cgDrawAnimation(); anim.getImageData(0, 0, 1, 1); });
    document.getElementById('curve-gen-dialog').close();
    done(out);
  });
}).catch((e) => done({ error: String(e) }));`;

await runPageBench(BENCH, (r) => {
  console.log(`one control change (sample, text, graph), 8-bit, 512 values: ${ms(r.change8_512)}`);
  console.log(`one control change (sample, text, graph), 8-bit, 4,096 values: ${ms(r.change8_4096)}`);
  console.log(`one control change, 16-bit, two curves combined, 512 values: ${ms(r.change16_512)}`);
  console.log(`one control change, 16-bit, two curves combined, 4,096 values: ${ms(r.change16_4096)}`);
  console.log(`  of which at 4,096 values: sampling ${ms(r.sampleOnly)}, the table text and meta line ${ms(r.textOnly)}, the graph ${ms(r.graphOnly)}`);
  console.log(`one animation frame of the preview (4,096 values): ${ms(r.frame)}`);
  console.log(`(a frame has 16.7 ms)`);
});
