// Benchmark of the character editors in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/gfx-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// Prints the time of a full redraw of the character set editor (grid, map, text)
// and of the character canvas, in hi-res and multicolour, and of each pointer move
// of a 100-point pencil stroke on the canvas; the same for the bitmap editor at
// zoom 8 in both modes. The page's clock ticks in whole
// milliseconds, so batches are timed and divided.
import { runPageBench, ms } from './bench-support.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const BENCH = `const done = arguments[arguments.length - 1];
Promise.all([import('./js/gfx/char-editor.js'), import('./js/gfx/canvas-editor.js'), import('./js/gfx/canvas-model.js')])
  .then(([ce, cc, model]) => {
    const time = (n, fn) => { const t0 = performance.now(); for (let i = 0; i < n; i++) fn(i); return (performance.now() - t0) / n; };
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
    const rect = canvas.getBoundingClientRect();
    const ev = (type, i) => new PointerEvent(type, { pointerId: 1, button: 0, bubbles: true,
      clientX: rect.left + 4 + (i % 100) * 5, clientY: rect.top + 40 + Math.round(Math.sin(i / 8) * 30) + 100 });
    canvas.dispatchEvent(ev('pointerdown', 0));
    const t0 = performance.now();
    for (let i = 1; i <= 100; i++) { canvas.dispatchEvent(ev('pointermove', i)); ctx.getImageData(0, 0, 1, 1); }
    out.strokeMove = (performance.now() - t0) / 100;
    canvas.dispatchEvent(ev('pointerup', 100));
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
      const r = mapCanvas.getBoundingClientRect();
      const pev = (type, i) => new PointerEvent(type, { pointerId: 2, button: 0, bubbles: true,
        clientX: r.left + 16 + (i % 100) * 12, clientY: r.top + 100 + Math.round(Math.sin(i / 8) * 60) });
      mapCanvas.dispatchEvent(pev('pointerdown', 0));
      const t1 = performance.now();
      for (let i = 1; i <= 100; i++) { mapCanvas.dispatchEvent(pev('pointermove', i)); mctx.getImageData(0, 0, 1, 1); }
      out.mapStrokeMove = (performance.now() - t1) / 100;
      mapCanvas.dispatchEvent(pev('pointerup', 100));
      document.getElementById('map-editor-dialog').close();
      return import('./js/gfx/bitmap-editor.js').then((bm) => {
        document.getElementById('hires-editor-btn').click();
        const s = bm.hg;
        s.bit.forEach((_, i) => { s.bit[i] = (i * 7919) % 3 === 0 ? 1 : 0; });
        s.fg.forEach((_, i) => { s.fg[i] = i & 15; });
        s.pix.forEach((_, i) => { s.pix[i] = (i * 31) & 15; });
        const zoom = document.getElementById('hg-zoom');
        zoom.value = '8';
        zoom.dispatchEvent(new Event('input'));
        const hc = document.getElementById('hg-canvas');
        const hctx = hc.getContext('2d');
        let id = 10;
        bm.renderAll(); // the first drawing at a new size allocates the canvas; not timed
        for (const multi of [false, true]) {
          s.multi = multi;
          const name = multi ? 'Multicolour' : 'Hires';
          out['bitmapRedraw' + name] = time(10, () => { bm.renderAll(); hctx.getImageData(0, 0, 1, 1); });
          const r = hc.getBoundingClientRect();
          const bev = (type, i) => new PointerEvent(type, { pointerId: id, button: 0, bubbles: true,
            clientX: r.left + 40 + (i % 100) * 20, clientY: r.top + 400 + Math.round(Math.sin(i / 8) * 200) });
          hc.dispatchEvent(bev('pointerdown', 0));
          const t2 = performance.now();
          for (let i = 1; i <= 100; i++) { hc.dispatchEvent(bev('pointermove', i)); hctx.getImageData(0, 0, 1, 1); }
          out['bitmapStrokeMove' + name] = (performance.now() - t2) / 100;
          hc.dispatchEvent(bev('pointerup', 100));
          id++;
        }
        done(out);
      });
    }));
  }).catch((e) => done({ error: String(e) }));`;

await runPageBench(BENCH, (r) => {
  console.log(`character set editor, full redraw (grid, map, text): ${ms(r.charEditor)}`);
  console.log(`character canvas, full redraw, hi-res: ${ms(r.canvasHires)}`);
  console.log(`character canvas, full redraw, multicolour: ${ms(r.canvasMulticolour)}`);
  console.log(`character canvas, 100-point pencil stroke: ${ms(r.strokeMove)} per pointer move`);
  console.log(`screen map, full redraw at zoom 32, three layers, multicolour custom set: ${ms(r.mapRedraw)}`);
  console.log(`screen map, 100-point paint stroke: ${ms(r.mapStrokeMove)} per pointer move`);
  for (const mode of ['Hires', 'Multicolour']) {
    console.log(`bitmap at zoom 8 (2560 x 1600), ${mode.toLowerCase()}, full redraw: ${ms(r['bitmapRedraw' + mode])}`);
    console.log(`bitmap at zoom 8, ${mode.toLowerCase()}, 100-point pencil stroke: ${ms(r['bitmapStrokeMove' + mode])} per pointer move`);
  }
});
