// Timing for the benchmarks: a function run `reps` times, the fastest run
// (the code's own cost on a busy machine) and the median (what a user may see).
import { performance } from 'node:perf_hooks';

/** {min, median} of `reps` timed runs of `fn`, in milliseconds. */
export function timeRuns(fn, reps) {
  const runs = [];
  for (let r = 0; r < reps; r++) {
    const t0 = performance.now();
    fn();
    runs.push(performance.now() - t0);
  }
  runs.sort((a, b) => a - b);
  return { min: runs[0], median: runs[Math.floor(reps / 2)] };
}
