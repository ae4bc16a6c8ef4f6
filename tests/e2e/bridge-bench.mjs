// Benchmark of the command channel in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/bridge-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// Prints the mean and worst round trip of 10,000 calls one after another and of
// 1,000 calls sent at once (a fast command, a settings save and a getter mixed),
// and the app's resident memory before and after.
import { readFileSync, readdirSync } from 'node:fs';
import { makeTestHome, openStartedApp } from './webdriver.js';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const BENCH = `const [sequential, concurrent, done] = arguments;
(async () => {
  const calls = [() => electronAPI.getAppVersion(), () => electronAPI.getWorkingFolder(),
    () => electronAPI.saveUiSettingsGlobal({ zoom: 1, bench: true })];
  const stats = (times) => ({ mean: times.reduce((a, b) => a + b, 0) / times.length, worst: Math.max(...times) });
  const one = [];
  for (let i = 0; i < sequential; i++) {
    const start = performance.now();
    await calls[i % 3]();
    one.push(performance.now() - start);
  }
  const start = performance.now();
  const all = await Promise.all(Array.from({ length: concurrent }, (_, i) => {
    const sent = performance.now();
    return calls[i % 3]().then(() => performance.now() - sent);
  }));
  return { sequential: stats(one), concurrent: { ...stats(all), total: performance.now() - start } };
})().then(done, (e) => done({ error: String(e) }));`;

function appRss(driverPid) {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid !== driverPid || readFileSync(`/proc/${pid}/comm`, 'utf8').trim() !== 'quorvel') continue;
      return Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
    } catch { /* gone meanwhile */ }
  }
  return NaN;
}

const home = makeTestHome();
const driver = await openStartedApp(home);
try {
  // 10,000 calls outlast the driver's usual limit for one script on a busy machine
  await driver.request('POST', driver.sessionPath('/timeouts'), { script: 300000 });
  const before = appRss(driver.proc.pid);
  const r = await driver.execAsync(BENCH, [10000, 1000]);
  if (r.error) throw new Error(r.error);
  const after = appRss(driver.proc.pid);
  const ms = (v) => v.toFixed(3).padStart(8);
  console.log(`10,000 sequential calls: mean ${ms(r.sequential.mean)} ms, worst ${ms(r.sequential.worst)} ms`);
  console.log(` 1,000 concurrent calls: mean ${ms(r.concurrent.mean)} ms, worst ${ms(r.concurrent.worst)} ms, all in ${ms(r.concurrent.total)} ms`);
  console.log(`resident memory of the app: ${before.toFixed(1)} MiB before, ${after.toFixed(1)} MiB after`);
} finally {
  await driver.stop();
  home.remove();
}
