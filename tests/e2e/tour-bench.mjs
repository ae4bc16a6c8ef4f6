// Benchmark of the guided tour's re-placement in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/tour-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// With a 1,000-block program in the block list and a tour step lighting one of
// its cards, the list is scrolled by several wheel-sized steps in every display
// frame for 20 frames. It prints the most placements seen in one frame (the
// tour merges the scrolls of a frame into one; every placement writes the lit
// frame's style once, and the writes are grouped by the frame's time), and the
// time of one placement (means: the page's clock ticks in whole milliseconds):
// the first one after a scroll, which also lays out the scrolled list, and
// further ones on a laid-out page, against a bare read of the target's
// rectangle at the same moments as the reference.
import { Driver, makeTestHome } from './webdriver.js';
import { ms } from './bench-support.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';
const BLOCKS = 1000;
const FRAMES = 20;
const SCROLLS_PER_FRAME = 4;

const SETUP = `const [blocks, frames, perFrame, done] = arguments;
  Promise.all([import('./js/model/state.js'), import('./js/shell/hooks.js'), import('./js/tutorial/tour.js')])
    .then(async ([{ doc }, { call }, tour]) => {
      doc.program = Array.from({ length: blocks }, (_, i) => (i === 0
        ? { id: 'b0', mnemonic: 'ORG', isOrgMacro: true, orgAddress: '0801', category: 'Szerkezet', validationError: '' }
        : { id: 'b' + i, mnemonic: 'NOP', operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex',
          category: 'Rendszer', validationError: '' }));
      doc.userMacros = new Map();
      call('renderProgram');
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      await frame();
      await frame();
      const list = document.getElementById('program-list');
      const spot = document.getElementById('tour-spotlight');
      const run = async (withTour) => {
        list.scrollTop = 0;
        await frame();
        if (withTour) {
          tour._tourStart([{ titleEn: 'Cards', descEn: 'A card of the list.', target: '[data-index="12"]' }], 'bench');
          for (let i = 0; i < 40 && spot.dataset.placed !== 'true'; i += 1) await frame();
        }
        const byFrame = new Map();
        const watch = new MutationObserver((records) => {
          const when = document.timeline.currentTime;
          byFrame.set(when, (byFrame.get(when) ?? 0) + records.length);
        });
        watch.observe(spot, { attributes: true, attributeFilter: ['style'] });
        const first = [];
        const steady = [];
        const target = () => document.querySelector('[data-index="12"]');
        for (let f = 0; f < frames; f += 1) {
          await new Promise((resolve) => requestAnimationFrame(() => {
            for (let s = 0; s < perFrame; s += 1) {
              list.scrollTop += 7;
              list.dispatchEvent(new Event('scroll'));
            }
            resolve();
          }));
          // on the next frame, after the scroll: one placement with the list's layout, then fifty on a laid-out page
          await new Promise((resolve) => requestAnimationFrame(() => {
            const measure = withTour ? tour._tourPlaceCurrentStep : () => target()?.getBoundingClientRect();
            const t0 = performance.now();
            measure();
            const t1 = performance.now();
            for (let k = 0; k < 50; k += 1) measure();
            const t2 = performance.now();
            first.push(t1 - t0);
            steady.push((t2 - t1) / 50);
            resolve();
          }));
        }
        await frame();
        watch.disconnect();
        if (withTour) tour._tourEnd();
        // the page's clock ticks in whole milliseconds: the mean over the frames is the figure
        const mean = (list) => list.reduce((a, b) => a + b, 0) / list.length;
        // the extra placements the bench itself makes are not the tour's own
        const own = [...byFrame.values()].map((n) => n - (withTour ? 51 : 0)).filter((n) => n >= 0);
        return { most: Math.max(0, ...own), framesWithOne: own.filter((n) => n === 1).length,
          first: mean(first), steady: mean(steady) };
      };
      window.__tourBench = run;
      done({});
    }).catch((e) => done({ error: String(e && e.stack || e) }));`;

// one run of the frames, without or with a tour (the page's script time limit holds per call)
const RUN = `const [withTour, done] = arguments;
  window.__tourBench(withTour).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

const load = (await import('node:os')).loadavg().map((v) => v.toFixed(2)).join(' ');
const home = makeTestHome();
const driver = await Driver.start({ env: home.env });
try {
  await driver.openReady();
  // a loaded machine draws a 1,000-card list slowly: the page's script may take longer than the default 30 s
  await driver.request('POST', driver.sessionPath('/timeouts'), { script: 600000 });
  const answer = async (script, args) => {
    const r = await driver.execAsync(script, args);
    if (r.error) throw new Error(r.error);
    return r;
  };
  await answer(SETUP, [BLOCKS, FRAMES, SCROLLS_PER_FRAME]);
  const reference = await answer(RUN, [false]);
  const withTour = await answer(RUN, [true]);
  console.log(`guided tour re-placement, ${BLOCKS} blocks, ${SCROLLS_PER_FRAME} scroll events per frame, ${FRAMES} frames (load ${load})`);
  console.log(`  placements in one frame: at most ${withTour.most} (frames with one: ${withTour.framesWithOne})`);
  const ratio = (a, b) => (b > 0 ? ` (ratio ${(a / b).toFixed(2)})` : '');
  console.log(`  one placement after a scroll, laying out the list: ${ms(withTour.first)}; `
    + `reading the target's rectangle alone there: ${ms(reference.first)}${ratio(withTour.first, reference.first)}`);
  console.log(`  one placement on a laid-out page: ${ms(withTour.steady)}; the bare read: ${ms(reference.steady)}`
    + ratio(withTour.steady, reference.steady));
} finally {
  await driver.stop();
  home.remove();
}
