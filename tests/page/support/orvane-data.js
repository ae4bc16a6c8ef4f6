// Asks the Orvane front end what it reads from a data file (`map load` or
// `koala load`) through the test tool orvane_data_file_json. CMake passes its path
// as ORVANE_DATA_FILE_JSON; a run from the source tree falls back to the build folder.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const toolPath = process.env.ORVANE_DATA_FILE_JSON || join(repo, 'build', 'compiler', 'orvane_data_file_json');

export const hasDataTool = () => existsSync(toolPath);
export const MISSING_DATA_TOOL = 'the data file tool is not built (cmake --build build --target orvane_data_file_json)';

/** The statement's fields (or `statement: null` and the messages) for `bytes` read as `kind`. */
export function readDataFile(kind, bytes, name = 'data.bin') {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-data-'));
  try {
    const file = join(dir, name);
    writeFileSync(file, Buffer.from(bytes));
    const r = spawnSync(toolPath, [kind, file], { encoding: 'utf8', maxBuffer: 64 << 20 });
    if (r.status !== 0) throw new Error(`orvane_data_file_json failed (${r.status}): ${r.stderr}`);
    return JSON.parse(r.stdout);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
