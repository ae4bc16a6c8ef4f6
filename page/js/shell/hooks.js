// Late binding between page areas. The shell calls into areas that may not be
// wired in yet (settings, editors, run modes); each area registers its entry
// points here at start-up, and a call to a name nobody registered does nothing.
// This keeps the shell usable on its own and breaks import cycles between areas.

const registry = new Map();

/**
 * Registers the functions of an area under their names.
 * @param {Record<string, Function>} fns
 */
export function provide(fns) {
  for (const [name, fn] of Object.entries(fns)) {
    if (typeof fn === 'function') registry.set(name, fn);
  }
}

/** True when some area has registered `name`. */
export function has(name) {
  return registry.has(name);
}

/**
 * Calls the function registered as `name` with the arguments and returns its
 * result; returns undefined when no area provides it.
 */
export function call(name, ...args) {
  const fn = registry.get(name);
  return fn ? fn(...args) : undefined;
}

/** Forgets every registration (tests start from a clean page). */
export function resetHooks() {
  registry.clear();
}
