// The page's modules as a graph: who imports whom, where each declared entry
// point's function is written, and which file calls which entry point. The
// test of the entry points asks it which calls could be plain imports.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import * as espree from 'espree';
import eslintConfig from '../../../eslint.config.js';
import { ENTRY_POINTS } from '../../../page/js/shell/areas.js';

const ROOT = resolve(dirname(new URL(import.meta.url).pathname), '../../..');
const PAGE_JS = join(ROOT, 'page/js');

function sources(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? sources(path) : path.endsWith('.js') ? [path] : [];
  });
}

/** The page folder a module belongs to (`views` for page/js/views/block-list.js). */
export const folderOf = (file) => relative(PAGE_JS, file).split(sep)[0];

// the folders each folder may not import, as ESLint's layering zones say
function forbiddenFolders() {
  const forbidden = new Map();
  for (const block of eslintConfig) {
    const rule = block.rules?.['import-x/no-restricted-paths'];
    if (!rule) continue;
    for (const zone of rule[1].zones) {
      const target = zone.target.replace('./page/js/', '');
      forbidden.set(target, new Set(zone.from.map((from) => from.replace('./page/js/', ''))));
    }
  }
  return forbidden;
}

function walk(node, visit, parents = []) {
  if (!node || typeof node.type !== 'string') return;
  visit(node, parents);
  const inner = [...parents, node];
  for (const [key, value] of Object.entries(node)) {
    if (key === 'parent') continue;
    if (Array.isArray(value)) for (const child of value) walk(child, visit, inner);
    else if (value && typeof value.type === 'string') walk(value, visit, inner);
  }
}

const isCallOf = (node, name) => node.type === 'CallExpression' && node.callee.type === 'Identifier' && node.callee.name === name;
const stringValue = (node) => (node?.type === 'Literal' && typeof node.value === 'string' ? node.value : null);

// `() => f(a, b)` or `(a) => { f(a); }`: the arrow only hands its arguments on to `f`
function forwardedName(fn) {
  if (fn.type !== 'ArrowFunctionExpression' && fn.type !== 'FunctionExpression') return null;
  let body = fn.body;
  if (body.type === 'BlockStatement') {
    if (body.body.length !== 1 || body.body[0].type !== 'ExpressionStatement') return null;
    body = body.body[0].expression;
  }
  if (body.type !== 'CallExpression' || body.callee.type !== 'Identifier') return null;
  const params = fn.params.map((p) => (p.type === 'Identifier' ? p.name : null));
  const args = body.arguments.map((a) => (a.type === 'Identifier' ? a.name : null));
  if (params.length !== args.length || params.some((p, k) => p === null || p !== args[k])) return null;
  return body.callee.name;
}

function parseModule(file) {
  const ast = espree.parse(readFileSync(file, 'utf8'), { ecmaVersion: 'latest', sourceType: 'module', loc: true, range: true });
  const here = dirname(file);
  const imports = new Set();
  const bindings = new Map(); // local name -> {from, name}
  const reexports = new Map(); // exported name -> {from, name}
  const provided = []; // {entry, local | null}
  const calls = []; // {entry, line}
  for (const node of ast.body) {
    if (node.type === 'ImportDeclaration') {
      const from = resolve(here, node.source.value);
      imports.add(from);
      for (const s of node.specifiers) {
        if (s.type === 'ImportSpecifier') bindings.set(s.local.name, { from, name: s.imported.name });
        else if (s.type === 'ImportDefaultSpecifier') bindings.set(s.local.name, { from, name: 'default' });
      }
    } else if ((node.type === 'ExportNamedDeclaration' || node.type === 'ExportAllDeclaration') && node.source) {
      const from = resolve(here, node.source.value);
      imports.add(from);
      for (const s of node.specifiers ?? []) reexports.set(s.exported.name, { from, name: s.local.name });
    }
  }
  // `for (const name of ['a', 'b']) call(name)` calls each name of the list
  const loopNames = (name, parents) => {
    for (const node of [...parents].reverse()) {
      if (node.type !== 'ForOfStatement' || node.right.type !== 'ArrayExpression') continue;
      if (node.left.declarations?.[0]?.id.name === name) return node.right.elements.map(stringValue).filter((n) => n in ENTRY_POINTS);
    }
    return [];
  };
  walk(ast, (node, parents) => {
    if (node.type === 'ImportExpression' && stringValue(node.source)) imports.add(resolve(here, node.source.value));
    if (isCallOf(node, 'provide') && node.arguments[0]?.type === 'ObjectExpression') {
      for (const prop of node.arguments[0].properties) {
        if (prop.type !== 'Property' || prop.computed || prop.key.type !== 'Identifier') continue;
        const value = prop.value;
        const local = value.type === 'Identifier' ? value.name : forwardedName(value);
        provided.push({ entry: prop.key.name, local });
      }
    }
    if (isCallOf(node, 'call') || isCallOf(node, 'has')) {
      const arg = node.arguments[0];
      const literal = stringValue(arg);
      const names = literal !== null ? [literal] : arg?.type === 'Identifier' ? loopNames(arg.name, parents) : [];
      for (const entry of names) calls.push({ entry, line: node.loc.start.line, node, literal: literal !== null, kind: node.callee.name });
    }
  });
  return { file, imports, bindings, reexports, provided, calls };
}

/** Reads every page module. */
export function readPage() {
  const modules = new Map(sources(PAGE_JS).map((file) => [file, parseModule(file)]));

  // the module that writes the function a binding names, following imports and re-exports
  function origin(file, local) {
    const mod = modules.get(file);
    const bound = mod?.bindings.get(local);
    if (bound) return exported(bound.from, bound.name);
    return { file, name: local };
  }
  function exported(file, name) {
    const re = modules.get(file)?.reexports.get(name);
    return re ? exported(re.from, re.name) : { file, name };
  }

  const providers = new Map(); // entry -> module writing its function
  const functions = new Map(); // entry -> {file, name} of a named function
  for (const mod of modules.values()) {
    for (const { entry, local } of mod.provided) {
      const at = local ? origin(mod.file, local) : { file: mod.file, name: null };
      providers.set(entry, at.file);
      functions.set(entry, at);
    }
  }

  function reaches(from, to) {
    const seen = new Set();
    const stack = [from];
    while (stack.length > 0) {
      const file = stack.pop();
      if (file === to) return true;
      if (seen.has(file)) continue;
      seen.add(file);
      for (const next of modules.get(file)?.imports ?? []) stack.push(next);
    }
    return false;
  }

  const forbidden = forbiddenFolders();
  /** Whether `caller` may import `provider` without breaking the layering or closing a cycle. */
  function mayImport(caller, provider) {
    if (caller === provider) return true;
    if (forbidden.get(folderOf(caller))?.has(folderOf(provider))) return false;
    return !reaches(provider, caller);
  }

  const calls = [...modules.values()].flatMap((mod) =>
    mod.calls.map((c) => ({ ...c, file: mod.file, provider: providers.get(c.entry) ?? null })));

  return { modules, providers, functions, calls, mayImport, relative: (file) => relative(ROOT, file) };
}
