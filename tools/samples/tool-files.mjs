// What the sample tools share: writing their files so that a stopped run
// never leaves half a file, the --check mode that only reports stale files,
// and the command-line entry.
import { readFileSync, writeFileSync, renameSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import process from 'node:process';
import { Buffer } from 'node:buffer';

/**
 * Writes each file through a temporary file beside it, or with `check` only
 * reports (on stderr, with its `stale` text) every file whose bytes differ.
 * The exit code says whether any did. Files are made one at a time, so an
 * error in one leaves the ones before it written.
 * @param {Iterable<{path: string, data: string|number[], stale: string}>} files
 * @param {boolean} check
 */
export function writeOrCheck(files, check) {
  let stale = 0;
  for (const { path, data, stale: message } of files) {
    const bytes = Buffer.from(data);
    if (check) {
      if (!existsSync(path) || !readFileSync(path).equals(bytes)) {
        process.stderr.write(`${message}\n`);
        stale++;
      }
      continue;
    }
    writeFileSync(`${path}.tmp`, bytes);
    renameSync(`${path}.tmp`, path);
  }
  process.exitCode = stale ? 1 : 0;
}

/** Runs `main` with the command line's words when the module at `moduleUrl` is the script node started. */
export function runAsTool(moduleUrl, main) {
  if (process.argv[1] !== fileURLToPath(moduleUrl)) return;
  try {
    main(process.argv.slice(2));
  } catch (err) {
    // a missing or unreadable source: say which, without a stack
    process.stderr.write(`${err.message}\n`);
    process.exitCode = 1;
  }
}
