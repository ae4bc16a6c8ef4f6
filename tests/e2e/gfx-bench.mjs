// Benchmark of the character editors in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/gfx-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// Prints the time of a full redraw of the character set editor (grid, map, text)
// and of the character canvas, in hi-res and multicolour, and of each pointer move
// of a 100-point pencil stroke on the canvas; the same for the screen map and the
// sprite editor at zoom 20, and the frame interval of 16 sprite frames played at
// 30 fps (against the 33 ms the clock asks for). The page's clock ticks in whole
// milliseconds, so batches are timed and divided.
import { Driver, makeTestHome } from './webdriver.js';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

// page-side helpers of every script: a batch timed and divided, and the time of each
// move of a 100-point pencil stroke on a canvas (offsets from its corner by point)
const PAGE_TOOLS = `const time = (n, fn) => { const t0 = performance.now(); for (let i = 0; i < n; i++) fn(i); return (performance.now() - t0) / n; };
const strokeMove = (canvas, id, dx, dy) => {
  const ctx = canvas.getContext('2d');
  const r = canvas.getBoundingClientRect();
  const ev = (type, i) => new PointerEvent(type, { pointerId: id, button: 0, bubbles: true, clientX: r.left + dx(i), clientY: r.top + dy(i) });
  canvas.dispatchEvent(ev('pointerdown', 0));
  const t0 = performance.now();
  for (let i = 1; i <= 100; i++) { canvas.dispatchEvent(ev('pointermove', i)); ctx.getImageData(0, 0, 1, 1); }
  const perMove = (performance.now() - t0) / 100;
  canvas.dispatchEvent(ev('pointerup', 100));
  return perMove;
};`;

const BENCH = `const done = arguments[arguments.length - 1];
${PAGE_TOOLS}
Promise.all([import('./js/gfx/char-editor.js'), import('./js/gfx/canvas-editor.js'), import('./js/gfx/canvas-model.js')])
  .then(([ce, cc, model]) => {
    document.getElementById('char-editor-btn').click();
    const charEditor = time(50, (i) => ce._ceSelect(i & 255));
    document.getElementById('char-editor-dialog').close();
    document.getElementById('charset-canvas-btn').click();
    const canvas = document.getElementById('cc-canvas');
    const ctx = canvas.getContext('2d');
    const state = cc.cc;
    for (let i = 0; i < 2048; i++) state.data[i] = (i * 37) & 255;
    const out = { charEditor };
    for (const mc of [false, true]) {
      model.ccSetMulticolor(state, mc);
      out[mc ? 'canvasMulticolour' : 'canvasHires'] = time(30, () => { cc.renderCanvas(); ctx.getImageData(0, 0, 1, 1); });
    }
    model.ccSetMulticolor(state, false);
    out.strokeMove = strokeMove(canvas, 1, (i) => 4 + (i % 100) * 5, (i) => 140 + Math.round(Math.sin(i / 8) * 30));
    document.getElementById('charset-canvas-dialog').close();
    return import('./js/gfx/map-editor.js').then((map) => import('./js/gfx/map-model.js').then((mm) => {
      document.getElementById('map-editor-btn').click();
      const s = map.me;
      Object.assign(s, { zoom: 32, multicolor: true, charSource: 'custom', customData: new Uint8Array(2048).map((_, i) => (i * 29) & 255),
        customColors: new Uint8Array(256).map((_, i) => 8 | (i & 7)) });
      for (let l = 1; l < 3; l++) mm.meAddLayer(s, 'Layer ' + l);
      s.layers.forEach((layer, l) => layer.screen.forEach((_, i) => { if ((i + l) % 3) { layer.screen[i] = (i * 7 + l) & 255; layer.color[i] = 8 | ((i + l) & 7); } }));
      const zoom = document.getElementById('me-zoom');
      zoom.value = '32';
      const mapCanvas = document.getElementById('me-canvas');
      const mctx = mapCanvas.getContext('2d');
      zoom.dispatchEvent(new Event('input'));
      out.mapRedraw = time(20, () => { map.redrawMap(); mctx.getImageData(0, 0, 1, 1); });
      out.mapStrokeMove = strokeMove(mapCanvas, 2, (i) => 16 + (i % 100) * 12, (i) => 100 + Math.round(Math.sin(i / 8) * 60));
      done(out);
    }));
  }).catch((e) => done({ error: String(e) }));`;

const SPRITE_BENCH = `const done = arguments[arguments.length - 1];
${PAGE_TOOLS}
Promise.all([import('./js/gfx/sprite-editor.js'), import('./js/gfx/sprite-model.js')]).then(([se, m]) => {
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
  out.strokeMove = strokeMove(canvas, 3, (i) => 10 + (i % 100) * 4.6, (i) => 210 + Math.round(Math.sin(i / 8) * 180));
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

const home = makeTestHome();
const driver = await Driver.start({ env: home.env });
try {
  await driver.openReady();
  const r = await driver.execAsync(BENCH);
  if (r.error) throw new Error(r.error);
  const ms = (v) => `${v.toFixed(2)} ms`;
  console.log(`character set editor, full redraw (grid, map, text): ${ms(r.charEditor)}`);
  console.log(`character canvas, full redraw, hi-res: ${ms(r.canvasHires)}`);
  console.log(`character canvas, full redraw, multicolour: ${ms(r.canvasMulticolour)}`);
  console.log(`character canvas, 100-point pencil stroke: ${ms(r.strokeMove)} per pointer move`);
  console.log(`screen map, full redraw at zoom 32, three layers, multicolour custom set: ${ms(r.mapRedraw)}`);
  console.log(`screen map, 100-point paint stroke: ${ms(r.mapStrokeMove)} per pointer move`);
  await driver.openReady();
  const sp = await driver.execAsync(SPRITE_BENCH);
  if (sp.error) throw new Error(sp.error);
  console.log(`sprite editor at zoom 20, 16 frames, full redraw (canvas, grid, preview, strip), hi-res: ${ms(sp.redrawHires)}`);
  console.log(`sprite editor at zoom 20, 16 frames, full redraw, multicolour: ${ms(sp.redrawMulticolour)}`);
  console.log(`sprite editor at zoom 20, 100-point pencil stroke: ${ms(sp.strokeMove)} per pointer move`);
  console.log(`sprite playback, 16 frames at 30 fps: ${ms(sp.interval)} between frames over ${sp.frames} frames `
    + `(min ${ms(sp.intervalMin)}, max ${ms(sp.intervalMax)}; ratio ${(sp.interval / sp.asked).toFixed(2)} to the ${sp.asked} ms asked)`);
} finally {
  await driver.stop();
  home.remove();
}
