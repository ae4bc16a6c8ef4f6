// The page's bridge methods, read from the host's command table
// (host/src/bridge/command_table.cpp) and written into the bridge script
// (page/native-bridge.js) where its marker stands. The build serves the
// written script; the page tests load it the same way.
//
//   node tools/bridge/commands.mjs COMMAND_TABLE.cpp BRIDGE.js OUT.js
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const MARKER = '/* the command table */ []';

/** The parts of `text` split at `separator` outside braces, parentheses and string literals. */
function splitTop(text, separator) {
  const parts = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') {
      for (i++; i < text.length && text[i] !== '"'; i++) if (text[i] === '\\') i++;
    } else if (c === '{' || c === '(') depth++;
    else if (c === '}' || c === ')') depth--;
    else if (c === separator && depth === 0) {
      parts.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  const last = text.slice(start).trim();
  if (last) parts.push(last);
  return parts;
}

const inner = (group) => (/^\{[\s\S]*\}$/.test(group) ? group.slice(1, -1) : null);
const literal = (text) => /^"([A-Za-z_][A-Za-z0-9_]*)"$/.exec(text)?.[1] ?? null;

/** An argument's name: text("x"), optText("x"), payload(…) or {"x", K::…}. */
function argumentName(arg) {
  const call = /^(?:text|optText)\(("[^"]*")\)$/.exec(arg);
  if (call) return literal(call[1]);
  if (/^payload\(/.test(arg)) return 'payload';
  const braced = inner(arg);
  return braced === null ? null : literal(splitTop(braced, ',')[0] ?? '');
}

/**
 * The table's rows in order, each [method, command, argument names]. A row
 * the reader does not know throws, naming it.
 */
export function readCommandTable(source) {
  const body = /std::vector<CommandInfo> buildTable\(\) \{\s*return \{([\s\S]*?)\n {4}\};/.exec(source);
  if (!body) throw new Error('command table: no "return { … };" in buildTable()');
  return splitTop(body[1], ',').map((row) => {
    const fields = splitTop(inner(row) ?? '', ',');
    const [command, method] = [literal(fields[0] ?? ''), literal(fields[1] ?? '')];
    const args = inner(fields[3] ?? '');
    if (fields.length !== 5 || !command || !method || args === null) {
      throw new Error(`command table: cannot read the row ${row.replace(/\s+/g, ' ')}`);
    }
    const names = splitTop(args, ',').map((arg) => {
      const name = argumentName(arg);
      if (!name) throw new Error(`command table: cannot read the argument ${arg} of ${command}`);
      return name;
    });
    return [method, command, names];
  });
}

/** The bridge script with the table's rows in place of its marker. */
export function writeBridge(script, rows) {
  const at = script.indexOf(MARKER);
  if (at === -1 || script.indexOf(MARKER, at + 1) !== -1) {
    throw new Error(`bridge script: the marker ${MARKER} must stand once`);
  }
  const indent = /[^\n]*$/.exec(script.slice(0, at))[0].replace(/\S.*$/, '');
  const list = rows.map((row) => `${indent}  ${JSON.stringify(row).replace(/"/g, "'").replace(/,/g, ', ')},`);
  return `${script.slice(0, at)}[\n${list.join('\n')}\n${indent}]${script.slice(at + MARKER.length)}`;
}

const root = new URL('../../', import.meta.url);

/** The bridge script as served, written from the files of this tree. */
export function bridgeScript(table = new URL('host/src/bridge/command_table.cpp', root), script = new URL('page/native-bridge.js', root)) {
  return writeBridge(readFileSync(script, 'utf8'), readCommandTable(readFileSync(table, 'utf8')));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [table, script, out] = process.argv.slice(2);
  if (!out) {
    console.error('usage: commands.mjs COMMAND_TABLE.cpp BRIDGE.js OUT.js');
    process.exit(2);
  }
  try {
    writeFileSync(`${out}.tmp`, bridgeScript(table, script));
    renameSync(`${out}.tmp`, out);
  } catch (e) {
    console.error(e.message);
    process.exit(1);
  }
}
