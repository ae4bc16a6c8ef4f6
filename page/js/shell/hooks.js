// Late binding between page areas. An area calls into another through a name
// declared in areas.js; the owning area registers its function here at
// start-up. A name that is not declared is a mistake and throws, at the call
// and at the registration alike, so a misspelt name never passes for an area
// that is not built yet. Every declared name is required: start-up ends by
// sealing the registry, which stops the page with the names nobody provides.
// Until an area is wired (a page test wires only part of the page) a call of
// its names finds nothing to run and answers undefined.
import { entryPoint, ENTRY_POINTS } from './areas.js';

const registry = new Map();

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

/**
 * Calls the function registered as `name` with the arguments and returns its
 * result (undefined while nobody provides it).
 */
export function call(name, ...args) {
  declared(name);
  return registry.get(name)?.(...args);
}

/** Declared names without a provider. */
export function unprovidedNames() {
  return Object.keys(ENTRY_POINTS).filter((name) => !registry.has(name));
}

/** Ends start-up's registrations: a name without a provider by now stops start-up with its name. */
export function sealHooks() {
  const missing = unprovidedNames();
  if (missing.length > 0) throw new Error(`Entry points without a provider: ${missing.join(', ')}`);
}

/** Forgets every registration (tests start from a clean page). */
export function resetHooks() {
  registry.clear();
}
