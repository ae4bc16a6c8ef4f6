// Benchmark of the asset reloads in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/asset-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// The text editor reads every INCLUDE, INCBIN and SID file again after each pause
// in typing, one file after another; this prints the mean and worst round trip of
// such reloads (a bare include name that is nowhere, so all of its places are
// tried; a 5,000-line include source; a binary of 64 KiB, a whole C64 memory, and
// the page's own parse of such a reply), each as a ratio to a getter that does
// nothing, the reference.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeTestHome, openStartedApp } from './webdriver.js';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

// one case a script: a long script loses its answer in the driver
const BENCH = `const [folder, name, rounds, done] = arguments;
(async () => {
  const api = window.electronAPI;
  const replyText = JSON.stringify(await api.reloadIncBinFile('mem.bin', folder));
  const cases = {
    'getter (reference)': () => api.getAppVersion(),
    'INCBIN of 64 KiB': () => api.reloadIncBinFile('mem.bin', folder),
    'page parse of that reply': async () => JSON.parse(replyText),
    'include nowhere (20 places)': () => api.reloadIncludeFile('nolib', folder),
    'include of 5,000 lines': () => api.reloadIncludeFile('lines.asm', folder),
  };
  if (!name) return Object.keys(cases);
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    const r = await cases[name]();
    times.push(performance.now() - start);
    if (i === 0 && r && r.error && !name.includes('nowhere')) throw new Error(name + ': ' + r.error);
  }
  return { mean: times.reduce((a, b) => a + b, 0) / rounds, worst: Math.max(...times) };
})().then(done, (e) => done({ error: String(e) }));`;

const home = makeTestHome();
const folder = join(home.root, 'doc');
mkdirSync(folder, { recursive: true });
writeFileSync(join(folder, 'lines.asm'), Array.from({ length: 5000 }, (_, i) => ` lda #$${(i & 0xFF).toString(16)} ; line ${i}\n`).join(''));
writeFileSync(join(folder, 'mem.bin'), Buffer.alloc(65536, 0xA5));
const driver = await openStartedApp(home);
try {
  await driver.request('POST', driver.sessionPath('/timeouts'), { script: 300000 });
  const names = await driver.execAsync(BENCH, [folder, '', 0]);
  const ms = (v) => v.toFixed(3).padStart(9);
  let reference;
  for (const name of names) {
    process.stdout.write(`${name.padEnd(28)} `);
    const r = await driver.execAsync(BENCH, [folder, name, 30]);
    if (r.error) throw new Error(r.error);
    reference ??= r.mean;
    console.log(`mean ${ms(r.mean)} ms, worst ${ms(r.worst)} ms, ${(r.mean / reference).toFixed(1).padStart(7)} x the getter`);
  }
} catch (e) {
  // the app's last words, without the allocator's bit maps
  const words = driver.output.split('\n').filter((l) => /[a-z]/i.test(l) && !l.includes('bits:'));
  console.log(`\nthe run ended early: ${e.message}\n${words.slice(-5).join('\n')}`);
  process.exitCode = 1;
} finally {
  await driver.stop();
  home.remove();
}
