// Waits, a few seconds at most, until `done()` holds: for what the page does in its own
// later tasks and timers, which a loaded machine runs later than an idle one.
const task = () => new Promise((resolve) => setTimeout(resolve, 0));

export async function until(done, tries = 2000) {
  for (let i = 0; i < tries && !done(); i++) await task();
  return done();
}
