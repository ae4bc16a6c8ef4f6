// The page's bridge methods, taken from the host's command table as the host
// prints it when it is built (host/tools/command_table_json.cpp) and written
// into the bridge script (page/native-bridge.js) where its marker stands. The
// build serves the written script; the page tests load it the same way.
//
//   node tools/bridge/commands.mjs COMMAND_TABLE.json BRIDGE.js OUT.js
import { existsSync, readFileSync, writeFileSync, renameSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const MARKER = '/* the command table */ []';

const isName = (value) => typeof value === 'string' && /^[A-Za-z_][A-Za-z0-9_]*$/.test(value);

/**
 * The table's rows in order, each [method, command, argument names], from the
 * host's printed table. A row that is not a command stops it, named.
 */
export function readCommandTable(text) {
  const rows = JSON.parse(text);
  if (!Array.isArray(rows)) throw new Error('command table: not a list of commands');
  return rows.map((row) => {
    const { name, method, arguments: args } = row ?? {};
    if (!isName(name) || !isName(method) || !Array.isArray(args) || !args.every(isName)) {
      throw new Error(`command table: cannot read the row ${JSON.stringify(row)}`);
    }
    return [method, name, args];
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

/** The printed table the page tests read: QUORVEL_COMMAND_TABLE, or the build folder's. */
export function builtCommandTable() {
  const table = process.env.QUORVEL_COMMAND_TABLE || fileURLToPath(new URL('build/host/command-table.json', root));
  if (!existsSync(table)) throw new Error(`command table: ${table} is printed by the build (make build)`);
  return table;
}

/** The bridge script as served, written from the printed table and this tree's script. */
export function bridgeScript(table = builtCommandTable(), script = new URL('page/native-bridge.js', root)) {
  return writeBridge(readFileSync(script, 'utf8'), readCommandTable(readFileSync(table, 'utf8')));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [table, script, out] = process.argv.slice(2);
  if (!out) {
    console.error('usage: commands.mjs COMMAND_TABLE.json BRIDGE.js OUT.js');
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
