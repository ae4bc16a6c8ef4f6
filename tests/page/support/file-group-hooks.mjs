// Module resolution for file-group.mjs: a test file loaded as FILE?group-file=N loads every
// repository module it imports as MODULE?group-file=N too, so each file of a group gets the
// page's modules (and their state) of its own, as in a process of its own. Modules from
// node_modules are shared, and so is the page fixture, whose only state is its cache of the
// page's files and of the parsed index.html.
const SHARED = ['tests/page/shell/page-fixture.js', 'tests/page/support/jsdom-gaps.js'];
let root = null;
let shared = new Set();

export function initialize(data) {
  root = data.root;
  shared = new Set(SHARED.map((rel) => new URL(rel, root).href));
}

const tagOf = (url) => (url ? /[?&](group-file=\d+)/.exec(url)?.[1] : undefined);

export async function resolve(specifier, context, next) {
  const resolved = await next(specifier, context);
  const tag = tagOf(context.parentURL);
  const url = resolved.url;
  if (!tag || !url.startsWith(root) || url.includes('/node_modules/') || url.includes('?') || shared.has(url)) return resolved;
  return { ...resolved, url: `${url}?${tag}` };
}
