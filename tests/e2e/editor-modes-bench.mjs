// Benchmark of the editor-mode switches in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/editor-modes-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// On a 1,000-block program it prints the time of a switch from the blocks to
// the text editor and back (each with the browser's layout; the median of 9),
// and the page's element count after 1 and after 20 round trips (equal: no leak).
import { makeTestHome } from './webdriver.js';
import { start, LONG_PROGRAM } from './editor-modes-session.js';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const SWITCHES = `const [rounds] = arguments;
  const { modes } = window.__m;
  const toText = [];
  const toBlocks = [];
  const timed = (on, into) => {
    const t0 = performance.now();
    modes.setExpertMode(on);
    document.body.offsetHeight;
    into.push(performance.now() - t0);
  };
  for (let i = 0; i < rounds; i++) {
    timed(true, toText);
    timed(false, toBlocks);
  }
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
  return { toText: median(toText), toBlocks: median(toBlocks), nodes: document.getElementsByTagName('*').length,
    blocks: window.__m.state.doc.program.length };`;

const home = makeTestHome();
const { driver } = await start(home);
try {
  const loaded = await driver.exec(LONG_PROGRAM);
  const first = await driver.exec(SWITCHES, [1]);
  const timed = await driver.exec(SWITCHES, [9]);
  const more = await driver.exec(SWITCHES, [10]);
  console.log(`editor modes, ${loaded} blocks (${timed.blocks} after the round trips)`);
  console.log(`  block -> text switch: ${timed.toText.toFixed(1)} ms (median of 9)`);
  console.log(`  text -> block switch: ${timed.toBlocks.toFixed(1)} ms (median of 9)`);
  console.log(`  elements after 1 round trip: ${first.nodes}, after 20: ${more.nodes}${first.nodes === more.nodes ? ' (equal: no leak)' : ' (GROWING)'}`);
} finally {
  await driver.stop();
  home.remove();
}
