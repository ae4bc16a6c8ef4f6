// Benchmark of the app's start in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/startup-bench.mjs [runs]   (QUORVEL_BIN defaults to build/host/quorvel)
// Each run starts the app on a fresh home and loads the page, as a user's first start does.
// Printed per run and as medians: the page's clock from the load's start to the moment the
// page has started (its modules read, start-up done) and to the first frame painted after it;
// the page thread's CPU from the load until that frame and until the page is idle (no more than
// 5 ms of CPU in 300 ms) once the splash is passed as the window tests pass it; the whole app's
// CPU (every process and thread of it) until then; and the start-up stretches that took 2 ms or
// more, as the page measures them.
import { readdirSync, readFileSync } from 'node:fs';
import { Driver, makeTestHome } from './webdriver.js';
import { pageThread, cpuMs } from './bench-support.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';
const RUNS = Number(process.argv[2] ?? 5);
// the kernel's clock ticks per second in /proc/<pid>/stat (USER_HZ)
const TICK = 100;

const sleep = (t) => new Promise((r) => setTimeout(r, t));

// user + system time of every process in the group, in ms (clock ticks of 10 ms)
function groupCpuMs(group) {
  let ticks = 0;
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const rest = fields.slice(fields.lastIndexOf(')') + 2).split(' ');
      if (Number(rest[2]) === group) ticks += Number(rest[11]) + Number(rest[12]);
    } catch {
      // a process that ended meanwhile
    }
  }
  return (ticks * 1000) / TICK;
}

const FIRST_FRAME = `const done = arguments[arguments.length - 1];
  const wait = () => {
    if (document.documentElement.dataset.started !== 'true') { setTimeout(wait, 1); return; }
    const steps = performance.getEntriesByType('measure').filter((m) => m.name.startsWith('start '));
    // start-up ends with its last stretch (this script may come to look a little later)
    const started = Math.max(0, ...steps.map((m) => m.startTime + m.duration));
    requestAnimationFrame(() => setTimeout(() => done({ started, painted: performance.now(),
      steps: steps.map((m) => [m.name.slice(6), m.duration]) }), 0));
  };
  wait();`;

const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function oneRun() {
  const home = makeTestHome();
  const driver = await Driver.start({ env: home.env });
  try {
    const group = driver.proc.pid;
    // the web process is there once the session is: its thread is read from the load's start
    let thread = null;
    for (let i = 0; i < 200 && !thread; i++) {
      thread = pageThread(group);
      if (!thread) await sleep(10);
    }
    const cpu0 = cpuMs(thread);
    const all0 = groupCpuMs(group);
    await driver.navigate();
    const page = await driver.look(FIRST_FRAME);
    const cpuPainted = cpuMs(thread) - cpu0;
    await driver.passSplash();
    // idle: the page thread spends no more than 5 ms in 300 ms
    let last = cpuMs(thread);
    for (let i = 0; i < 100; i++) {
      await sleep(300);
      const now = cpuMs(thread);
      if (now - last <= 5) break;
      last = now;
    }
    return {
      started: page.started,
      painted: page.painted,
      cpuPainted,
      cpuIdle: last - cpu0,
      appIdle: groupCpuMs(group) - all0,
      steps: page.steps,
    };
  } finally {
    await driver.stop();
    home.remove();
  }
}

const runs = [];
for (let i = 0; i < RUNS; i++) {
  const r = await oneRun();
  runs.push(r);
  console.log(`run ${i + 1}: started at ${r.started.toFixed(0)} ms, first frame at ${r.painted.toFixed(0)} ms; `
    + `page thread CPU to the frame ${r.cpuPainted.toFixed(0)} ms, to idle ${r.cpuIdle.toFixed(0)} ms; `
    + `the app's CPU to idle ${r.appIdle.toFixed(0)} ms`);
}
const m = (key) => median(runs.map((r) => r[key])).toFixed(0);
console.log(`median of ${RUNS}: started at ${m('started')} ms, first frame at ${m('painted')} ms; page thread CPU to the frame `
  + `${m('cpuPainted')} ms, to idle ${m('cpuIdle')} ms; the app's CPU to idle ${m('appIdle')} ms`);
const steps = new Map();
for (const r of runs) for (const [name, d] of r.steps) steps.set(name, [...(steps.get(name) ?? []), d]);
console.log('start-up stretches of 2 ms or more (median ms):');
for (const [name, list] of steps) {
  const d = median(list);
  if (d >= 2) console.log(`  ${name.padEnd(28)} ${d.toFixed(1)}`);
}
