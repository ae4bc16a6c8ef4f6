// Runs several page test files in one node process, one after another, each as if it ran
// alone: `node --test-reporter=spec tests/page/support/file-group.mjs FILE...`.
// Loading jsdom and node costs every process more than a small file's tests, so ctest runs
// the page test files in groups. Each file
// - gets modules of its own: every repository module it imports, the page's included, is
//   loaded anew for it (file-group-hooks.mjs), only node_modules and the page fixture's
//   cache of index.html are shared;
// - runs in a suite named by its path: its top-level tests and hooks (before, beforeEach...)
//   are registered in that suite and wrap its own tests only;
// - is loaded only when the file before it has finished, and leaves nothing behind: the
//   timers it left are run out (those that would keep a process of its own alive) or
//   cleared, and the globals it set or changed are put back.
// A file that fails to load fails a test in its own suite; the group fails when any file does.
import { createRequire, register } from 'node:module';
import { relative, resolve } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import vm from 'node:vm';

const ROOT = fileURLToPath(new URL('../../../', import.meta.url));
register('./file-group-hooks.mjs', import.meta.url, { data: { root: pathToFileURL(ROOT).href } });

// --- top-level calls of node:test, recorded while a file loads -----------------------------
const nodeTest = createRequire(import.meta.url)('node:test');
const NAMES = ['test', 'it', 'describe', 'suite', 'before', 'after', 'beforeEach', 'afterEach'];
const VARIANTS = ['skip', 'todo', 'only'];
const real = {};
/** The calls a loading file made at its top level; null while no file loads. */
let recorded = null;

// where a file called node:test, so that the reporter names the file's own line for its tests
function callerFrame() {
  const holder = {};
  Error.captureStackTrace(holder, callerFrame);
  const lines = holder.stack.split('\n');
  // [0] "Error", [1] the recording function, [2] its caller
  const m = /\(?((?:file:\/\/)?\/[^()]*?):(\d+):(\d+)\)?$/.exec(lines[2] ?? '');
  return m ? { file: m[1].replace(/\?.*$/, ''), line: Number(m[2]), column: Number(m[3]) } : null;
}

// calls `fn(...args)` from code that stands at `frame`, as if the file called it there
function callAt(frame, fn, args) {
  if (!frame) return fn(...args);
  const at = vm.compileFunction(`return (\n${' '.repeat(frame.column - 1)}f(...a))`, ['f', 'a'], {
    filename: frame.file.startsWith('file://') ? fileURLToPath(frame.file) : frame.file,
    lineOffset: frame.line - 2,
  });
  return at(fn, args);
}

// node:test names the line that called it: a call passed on is made from the caller's line
function recording(fn) {
  return function call(...args) {
    const frame = callerFrame();
    if (!recorded) return callAt(frame, fn, args);
    recorded.push(() => callAt(frame, fn, args));
    return undefined;
  };
}

// The files' modules see these from their first import of node:test on.
for (const name of NAMES) {
  const fn = nodeTest[name];
  real[name] = fn;
  const wrapped = recording(fn);
  for (const variant of VARIANTS) if (typeof fn[variant] === 'function') wrapped[variant] = recording(fn[variant]);
  nodeTest[name] = wrapped;
}

// --- timers a file leaves behind --------------------------------------------------------------
const pending = new Set();
const clocks = [
  ['setTimeout', 'clearTimeout', true],
  ['setImmediate', 'clearImmediate', true],
  ['setInterval', 'clearInterval', false],
];
const own = {};
for (const [set, clear, once] of clocks) {
  const make = globalThis[set];
  const cancel = globalThis[clear];
  own[set] = make;
  globalThis[set] = function tracked(callback, ...rest) {
    let handle = null;
    const run = typeof callback !== 'function' || !once ? callback : function ran(...a) {
      pending.delete(handle);
      return callback.apply(this, a);
    };
    handle = make(run, ...rest);
    pending.add(handle);
    handle.cancelTimer = () => cancel(handle);
    return handle;
  };
  globalThis[clear] = function untracked(handle) {
    pending.delete(handle);
    return cancel(handle);
  };
}
const waitATick = () => new Promise((done) => own.setTimeout(done, 5));

// A process of its own would wait for the timeouts still set that hold it open, and end
// without running the rest: so do the same before the next file.
async function runOutTimers() {
  const holding = () => [...pending].some((h) => h._repeat == null && h.hasRef?.() !== false && !h._destroyed);
  while (holding()) await waitATick();
  for (const handle of pending) handle.cancelTimer();
  pending.clear();
}

// --- globals ------------------------------------------------------------------------------------
const snapshotGlobals = () => new Map(Reflect.ownKeys(globalThis).map((k) => [k, Object.getOwnPropertyDescriptor(globalThis, k)]));
function restoreGlobals(saved) {
  for (const key of Reflect.ownKeys(globalThis)) {
    // what node defines for good on first use (fetch's dispatcher) stays
    if (!saved.has(key) && Object.getOwnPropertyDescriptor(globalThis, key).configurable) delete globalThis[key];
  }
  for (const [key, desc] of saved) {
    const now = Object.getOwnPropertyDescriptor(globalThis, key);
    const same = now && ['value', 'get', 'set', 'writable', 'enumerable', 'configurable'].every((f) => now[f] === desc[f]);
    if (!same && (now === undefined || now.configurable)) Object.defineProperty(globalThis, key, desc);
  }
}

// --- the files ------------------------------------------------------------------------------------
const files = process.argv.slice(2).map((f) => resolve(f));
for (const [index, file] of files.entries()) {
  const name = relative(ROOT, file);
  // the file running now, for the output of a group that a hang stopped
  process.stderr.write(`${name}\n`);
  const globals = snapshotGlobals();
  recorded = [];
  let failedToLoad = null;
  try {
    await import(`${pathToFileURL(file).href}?group-file=${index}`);
  } catch (err) {
    failedToLoad = err;
  }
  const calls = recorded;
  recorded = null;
  const top = { file, line: 1, column: 1 };
  await callAt(top, real.describe, [name, () => {
    if (failedToLoad) callAt(top, real.test, ['loads', () => { throw failedToLoad; }]);
    else for (const call of calls) call();
  }]);
  await runOutTimers();
  restoreGlobals(globals);
}
