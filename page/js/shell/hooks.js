// Late binding between page areas. An area calls into another through a name
// declared in areas.js; the owning area registers its function here at
// start-up. A name that is not declared is a mistake and throws, at the call
// and at the registration alike, so a misspelt name never passes for an area
// that is not built yet. A declared name nobody provides answers with its
// declared stand-in; once start-up has sealed the registry, a missing
// required name is a wiring fault and throws too.
import { entryPoint, ENTRY_POINTS } from './areas.js';

const registry = new Map();
let sealed = false;

function declared(name) {
  const entry = entryPoint(name);
  if (!entry) throw new Error(`"${name}" is not a declared entry point (page/js/shell/areas.js)`);
  return entry;
}

/**
 * Registers the functions of an area under their declared names. A name that
 * is not declared, or that another provider already holds, throws.
 * @param {Record<string, Function>} fns
 */
export function provide(fns) {
  for (const [name, fn] of Object.entries(fns)) {
    declared(name);
    if (typeof fn !== 'function') throw new Error(`"${name}" is provided with something that is not a function`);
    if (registry.has(name)) throw new Error(`"${name}" is provided twice`);
    registry.set(name, fn);
  }
}

/** True when some area has registered the declared `name`. */
export function has(name) {
  declared(name);
  return registry.has(name);
}

/**
 * Calls the function registered as `name` with the arguments and returns its
 * result; without a provider, returns what the declaration says.
 */
export function call(name, ...args) {
  const entry = declared(name);
  const fn = registry.get(name);
  if (fn) return fn(...args);
  if (sealed && !entry.optional) throw new Error(`"${name}" of the ${entry.area} area has no provider`);
  return entry.whenMissing(...args);
}

/** Declared names without a provider, optional or not. */
export function unprovidedNames() {
  return Object.keys(ENTRY_POINTS).filter((name) => !registry.has(name));
}

/**
 * Ends start-up's registrations: every required name must have a provider by
 * now, and a call of a missing required name throws from here on.
 */
export function sealHooks() {
  const missing = unprovidedNames().filter((name) => !ENTRY_POINTS[name].optional);
  if (missing.length > 0) throw new Error(`Entry points without a provider: ${missing.join(', ')}`);
  sealed = true;
}

/** Forgets every registration (tests start from a clean page). */
export function resetHooks() {
  registry.clear();
  sealed = false;
}
