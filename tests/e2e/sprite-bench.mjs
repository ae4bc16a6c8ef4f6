// Benchmark of the sprite editor in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/sprite-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// Prints, with 16 frames at zoom 20, the time of a full redraw of the dialog (canvas,
// grid, preview, frame strip) in hi-res and multicolour, of each pointer move of a
// 100-point pencil stroke, and the time between frames shown while 16 frames play
// at 30 fps, as a ratio to the 33 ms the clock asks for. The page's clock ticks in
// whole milliseconds, so batches are timed and divided.
import { runPageBench, ms } from './bench-support.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const SPRITE_BENCH = `const done = arguments[arguments.length - 1];
Promise.all([import('./js/gfx/sprite-editor.js'), import('./js/gfx/sprite-model.js')]).then(([se, m]) => {
  const time = (n, fn) => { const t0 = performance.now(); for (let i = 0; i < n; i++) fn(i); return (performance.now() - t0) / n; };
  document.getElementById('sprite-editor-btn').click();
  const s = se.sp;
  for (let f = 1; f < 16; f++) m.spAddFrame(s);
  s.frames.forEach((frame, f) => frame.forEach((_, i) => { frame[i] = ((i * 7 + f) % 5) ? 0 : 1 + (i & 1); }));
  s.frame = 0;
  const zoom = document.getElementById('se-zoom');
  zoom.value = '20';
  zoom.dispatchEvent(new Event('input'));
  const canvas = document.getElementById('se-canvas');
  const ctx = canvas.getContext('2d');
  const out = {};
  for (const multi of [false, true]) {
    m.spSetMulti(s, multi);
    out[multi ? 'redrawMulticolour' : 'redrawHires'] = time(50, () => { se.redrawSprite(); ctx.getImageData(0, 0, 1, 1); });
  }
  m.spSetMulti(s, false);
  // a 100-point pencil stroke over the whole canvas, timed per pointer move
  const r = canvas.getBoundingClientRect();
  const ev = (type, i) => new PointerEvent(type, { pointerId: 3, button: 0, bubbles: true,
    clientX: r.left + 10 + (i % 100) * 4.6, clientY: r.top + 210 + Math.round(Math.sin(i / 8) * 180) });
  canvas.dispatchEvent(ev('pointerdown', 0));
  const t0 = performance.now();
  for (let i = 1; i <= 100; i++) { canvas.dispatchEvent(ev('pointermove', i)); ctx.getImageData(0, 0, 1, 1); }
  out.strokeMove = (performance.now() - t0) / 100;
  canvas.dispatchEvent(ev('pointerup', 100));
  // playback: the time between frames shown, taken when the frame label changes
  const stamps = [];
  const watch = new MutationObserver(() => stamps.push(performance.now()));
  watch.observe(document.getElementById('se-frame-label'), { childList: true, characterData: true, subtree: true });
  const fps = document.getElementById('se-fps');
  fps.value = '30';
  fps.dispatchEvent(new Event('change'));
  document.getElementById('se-play').click();
  setTimeout(() => {
    document.getElementById('se-play').click();
    watch.disconnect();
    const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
    out.frames = gaps.length;
    out.interval = gaps.reduce((a, b) => a + b, 0) / Math.max(1, gaps.length);
    out.intervalMax = Math.max(...gaps);
    out.intervalMin = Math.min(...gaps);
    out.asked = se.spritePlayer().interval();
    done(out);
  }, 2200);
}).catch((e) => done({ error: String(e) }));`;

await runPageBench(SPRITE_BENCH, (sp) => {
  console.log(`sprite editor at zoom 20, 16 frames, full redraw (canvas, grid, preview, strip), hi-res: ${ms(sp.redrawHires)}`);
  console.log(`sprite editor at zoom 20, 16 frames, full redraw, multicolour: ${ms(sp.redrawMulticolour)}`);
  console.log(`sprite editor at zoom 20, 100-point pencil stroke: ${ms(sp.strokeMove)} per pointer move`);
  console.log(`sprite playback, 16 frames at 30 fps: ${ms(sp.interval)} between frames over ${sp.frames} frames `
    + `(min ${ms(sp.intervalMin)}, max ${ms(sp.intervalMax)}; ratio ${(sp.interval / sp.asked).toFixed(2)} to the ${sp.asked} ms asked)`);
});
